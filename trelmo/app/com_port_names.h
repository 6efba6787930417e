#pragma once
// Device paths of the serial names the meter list uses ("\\.\COM3"), from "cnf.ini".

#include <string>

#include "platform/serial/device_name.h"

namespace trelmo {

// Section "ComPorts", keys "COM1".."COM256", each holding a device path such as /dev/ttyUSB0. A
// missing or empty key leaves its port at the default path; an unreadable file leaves them all.
platform::DeviceNameTable Load_Com_Port_Names(const std::string& ini_path);

}  // namespace trelmo

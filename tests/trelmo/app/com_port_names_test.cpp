/*
 * Checks that the [ComPorts] section of a settings file maps COM port names to device paths, with
 * defaults for ports it gives no device.
 */
#include "trelmo/app/com_port_names.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace trelmo {
namespace {

TEST(ComPortNames, SettingsNameTheDevicesOfComPorts) {
    testsupport::TempDir dir;
    const std::string ini = dir.Write("cnf.ini",
                                      "[Povtor_Zapros]\r\nPovtor_Zapros=1\r\n[ComPorts]\r\n"
                                      "COM3=/dev/ttyUSB0\r\ncom12 = /dev/serial/by-id/x\r\nCOM4=\r\n");
    const platform::DeviceNameTable names = Load_Com_Port_Names(ini);
    EXPECT_EQ(names.Resolve("\\\\.\\COM3"), "/dev/ttyUSB0");
    EXPECT_EQ(names.Resolve("\\\\.\\COM12"), "/dev/serial/by-id/x");
    // An empty entry counts as absent, so COM4 gets the default, ttyS plus the number less one:
    // ttyS3.
    EXPECT_EQ(names.Resolve("\\\\.\\COM4"), "/dev/ttyS3");
    EXPECT_EQ(Load_Com_Port_Names(dir.File("missing.ini")).Resolve("\\\\.\\COM1"), "/dev/ttyS0");
}

}  // namespace
}  // namespace trelmo

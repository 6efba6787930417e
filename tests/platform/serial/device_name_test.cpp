/*
 * Checks how COM port names turn into Linux device paths: a mapped number gives its table entry,
 * other valid numbers count from ttyS0, and unrecognised names pass through unchanged.
 */
#include "platform/serial/device_name.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(DeviceName, ComNamesMapThroughTheTableOthersAreKept) {
    DeviceNameTable table;
    table.Map(5, "/dev/ttyUSB0");
    table.Map(36, "/dev/serial/by-id/usb-converter");
    struct Case {
        const char* name;
        const char* path;
    };
    // COM12 gives ttyS11, as COM numbers start at 1 and ttyS at 0. A zero, a leading zero, a
    // number above 256 or a trailing colon leaves the name as given.
    const Case cases[] = {
        {"\\\\.\\COM1", "/dev/ttyS0"},
        {"\\\\.\\COM12", "/dev/ttyS11"},
        {"COM3", "/dev/ttyS2"},
        {"\\\\.\\com2", "/dev/ttyS1"},
        {"\\\\.\\COM5", "/dev/ttyUSB0"},
        {"COM36", "/dev/serial/by-id/usb-converter"},
        {"/dev/ttyUSB1", "/dev/ttyUSB1"},
        {"COM0", "COM0"},
        {"COM01", "COM01"},
        {"COM", "COM"},
        {"COM1:", "COM1:"},
        {"\\\\.\\COM9999", "\\\\.\\COM9999"},
        {"COM257", "COM257"},
        {"\\.\\COM1", "\\.\\COM1"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.Resolve(c.name), c.path) << c.name;
    }
}

TEST(DeviceName, ComPortNumberRange) {
    EXPECT_EQ(ComPortNumber("\\\\.\\COM1"), 1);
    EXPECT_EQ(ComPortNumber("COM256"), 256);
    EXPECT_EQ(ComPortNumber("COM257"), std::nullopt);
    EXPECT_EQ(ComPortNumber("127.0.0.1"), std::nullopt);
}

}  // namespace
}  // namespace platform

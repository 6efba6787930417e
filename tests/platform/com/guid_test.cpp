/*
 * Checks that GUIDs turn into braced upper-case registry text and back without loss, that
 * lower-case digits parse too, and that near misses yield an empty optional.
 */
#include "platform/com/guid.h"

#include <gtest/gtest.h>

#include "platform/com/opc_server_interfaces.h"
#include "platform/com/opc_types.h"

namespace platform {
namespace {

TEST(Guid, RegistryTextRoundTrip) {
    struct Case {
        GUID guid;
        const char* text;
    };
    // The last entry shows zero padding: 0x0001 prints as 0001, and the first two bytes of the
    // array form the group 8000.
    const Case cases[] = {
        {IID_IOPCServer, "{39C13A4D-011E-11D0-9675-0020AFD8ADB3}"},
        {CATID_OPCDAServer20, "{63D5F432-CFE4-11D1-B2C8-0060083BA1FB}"},
        {GUID_NULL, "{00000000-0000-0000-0000-000000000000}"},
        {{0xFFFFFFFF, 0xFFFF, 0x0001, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A}},
         "{FFFFFFFF-FFFF-0001-8000-00000000000A}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GuidToString(c.guid), c.text);
        const auto back = GuidFromString(c.text);
        ASSERT_TRUE(back.has_value()) << c.text;
        EXPECT_EQ(*back, c.guid) << c.text;
    }
}

TEST(Guid, ParsesLowerCaseDigits) {
    EXPECT_EQ(GuidFromString("{39c13a4d-011e-11d0-9675-0020afd8adb3}"), IID_IOPCServer);
}

TEST(Guid, RejectsMalformedText) {
    // The fifth text has the right length but a misplaced hyphen, and the last has a plus sign
    // that a general number parser could accept.
    for (const char* text :
         {"", "39C13A4D-011E-11D0-9675-0020AFD8ADB3", "{39C13A4D-011E-11D0-9675-0020AFD8ADB}",
          "{39C13A4D-011E-11D0-9675-0020AFD8ADB33}", "{39C13A4D011E-11D0-9675-0020AFD8ADB3-}",
          "{39C13A4G-011E-11D0-9675-0020AFD8ADB3}", "{39C13A4D-011E-11D0-9675-0020AFD8AD B3}",
          "(39C13A4D-011E-11D0-9675-0020AFD8ADB3)", "{+9C13A4D-011E-11D0-9675-0020AFD8ADB3}"})
        EXPECT_FALSE(GuidFromString(text).has_value()) << text;
}

}  // namespace
}  // namespace platform

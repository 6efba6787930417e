/*
 * Checks the mapping between meter or control names and MQTT topics in both directions. A name
 * becomes one topic level with its special characters escaped, and the full topics are built from
 * such levels, so a poll request can be traced back to its meter.
 */
#include "trelmo/mqtt/topic_name.h"

#include <gtest/gtest.h>

#include <string>

namespace trelmo {
namespace {

TEST(TopicLevel, EscapesWhatWouldLeaveOrWidenTheLevelAndReverses) {
    const struct {
        std::string name;
        std::string level;
    } cases[] = {{"Psum", "Psum"},
                 {"Ввод 1", "Ввод 1"},
                 {"Ввод 1/2", "Ввод 1%2F2"},
                 {"a+b#c", "a%2Bb%23c"},
                 {"100%", "100%25"},
                 {"tab\there", "tab%09here"},
                 {std::string("nul\0x", 5), "nul%00x"},
                 {"del\x7F", "del%7F"},
                 {"", ""}};
    // The nul case is built with an explicit length of 5, since a plain literal would end at the
    // zero byte.
    for (const auto& c : cases) {
        EXPECT_EQ(Topic_Level(c.name), c.level);
        EXPECT_EQ(Level_Name(c.level), c.name);
    }
}

TEST(TopicLevel, RefusesLevelsNoNameEscapesTo) {
    // Raw special characters, escapes cut short and an escape that is not hexadecimal.
    for (const char* level : {"a/b", "a+", "#", "%2", "%G0", "50%", "x\ty"})
        EXPECT_EQ(Level_Name(level), std::nullopt) << level;
}

TEST(TopicNames, BuildsTheLayoutAndReadsPollRequestsBack) {
    const TopicNames names{"site/trelmo"};
    EXPECT_EQ(names.Status(), "site/trelmo/status");
    EXPECT_EQ(names.Device_Meta("M/1"), "site/trelmo/devices/M%2F1/meta");
    EXPECT_EQ(names.Control("M/1", "Psum"), "site/trelmo/devices/M%2F1/controls/Psum");
    EXPECT_EQ(names.Meta("M", "Psum"), "site/trelmo/devices/M/controls/Psum/meta");
    EXPECT_EQ(names.Error("M", "Psum"), "site/trelmo/devices/M/controls/Psum/meta/error");
    EXPECT_EQ(names.Poll_Requests(), "site/trelmo/devices/+/controls/Opros_DEV/on");

    EXPECT_EQ(names.Poll_Request_Meter("site/trelmo/devices/M%2F1/controls/Opros_DEV/on"), "M/1");
    // Another control, a meter spread over two levels, a foreign prefix, and an empty meter, which
    // is refused although an empty level itself decodes.
    for (const char* topic :
         {"site/trelmo/devices/M/controls/Psum/on", "site/trelmo/devices/a/b/controls/Opros_DEV/on",
          "other/devices/M/controls/Opros_DEV/on", "site/trelmo/devices//controls/Opros_DEV/on"})
        EXPECT_EQ(names.Poll_Request_Meter(topic), std::nullopt) << topic;
}

}  // namespace
}  // namespace trelmo

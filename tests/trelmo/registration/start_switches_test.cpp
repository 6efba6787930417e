/*
 * Checks how command line arguments become a start mode and a per-user flag. A table of argument
 * lists runs through ParseStartSwitches, and a last case looks at the separate switch fields
 * behind the mode.
 */
#include "trelmo/registration/start_switches.h"

#include <gtest/gtest.h>

namespace trelmo {
namespace {

TEST(StartSwitches, EachSwitchIsFoundWithSlashOrDashInAnyLetterCase) {
    struct Case {
        std::vector<std::string> args;
        StartMode mode;
        bool per_user;
    };
    // When switches meet, Automation wins over RegServer and RegServer over UnregServer. Unknown
    // arguments are passed over, so "--dir" and its value may stand beside a switch.
    const Case cases[] = {
        {{}, StartMode::Standalone, false},
        {{"--dir", "/srv/t"}, StartMode::Standalone, false},
        {{"-Embedding"}, StartMode::Automation, false},
        {{"/AUTOMATION"}, StartMode::Automation, false},
        {{"/regserver", "--dir", "/x"}, StartMode::RegServer, false},
        {{"-UnRegServer"}, StartMode::UnregServer, false},
        {{"/RegServerPerUser"}, StartMode::RegServer, true},
        {{"-unregserverperuser"}, StartMode::UnregServer, true},
        {{"-Embedding", "/RegServer"}, StartMode::Automation, false},
        {{"/RegServer", "/UnregServer"}, StartMode::RegServer, false},
        // Not switches: a double dash, a bare word, a prefix.
        {{"--embedding", "regserver", "/reg", "/"}, StartMode::Standalone, false},
    };
    for (const Case& c : cases) {
        const StartSwitches s = ParseStartSwitches(c.args);
        EXPECT_EQ(s.Mode(), c.mode) << testing::PrintToString(c.args);
        EXPECT_EQ(s.PerUser(), c.per_user) << testing::PrintToString(c.args);
    }
    // Mode() gives Automation for either switch, so the fields are read directly to show that each
    // is recorded on its own.
    const StartSwitches both = ParseStartSwitches({"/embedding", "-AUTOMATION"});
    EXPECT_TRUE(both.embedding);
    EXPECT_TRUE(both.automation);
    EXPECT_FALSE(both.regserver);
}

}  // namespace
}  // namespace trelmo

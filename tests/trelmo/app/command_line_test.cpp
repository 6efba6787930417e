/*
 * Feeds argument lists to Parse_Command_Line and reads the resulting record. A list that is not
 * accepted still yields a record, with the reason in error, so a caller has to look at error
 * before it uses the other fields.
 */
#include "trelmo/app/command_line.h"

#include <gtest/gtest.h>

namespace trelmo {
namespace {

TEST(CommandLine, ReadsTheOptions) {
    const CommandLine line = Parse_Command_Line({"--headless", "--dir", "/var/lib/trelmo"});
    EXPECT_TRUE(line.headless);
    EXPECT_FALSE(line.help);
    EXPECT_EQ(line.dir, "/var/lib/trelmo");
    EXPECT_EQ(line.error, "");

    EXPECT_EQ(Parse_Command_Line({"--dir=/srv/x"}).dir, "/srv/x");
    EXPECT_TRUE(Parse_Command_Line({"--help"}).help);
    const CommandLine none = Parse_Command_Line({});
    EXPECT_FALSE(none.headless);
    // dir and screenshot test false when not given, which keeps an absent option apart from a
    // given value.
    EXPECT_FALSE(none.dir);
    EXPECT_FALSE(none.screenshot);

    EXPECT_EQ(Parse_Command_Line({"--screenshot", "shots", "--dir", "/srv/x"}).screenshot, "shots");
    EXPECT_EQ(Parse_Command_Line({"--screenshot=shots"}).screenshot, "shots");
}

TEST(CommandLine, TakesTheStartSwitchesBesideTheOptions) {
    // As a client's activation runs the registered command.
    const CommandLine started = Parse_Command_Line({"--headless", "--dir", "/srv/x", "-Embedding"});
    EXPECT_EQ(started.error, "");
    EXPECT_EQ(started.switches.Mode(), StartMode::Automation);
    EXPECT_EQ(started.dir, "/srv/x");
    EXPECT_EQ(Parse_Command_Line({"/regserver"}).switches.Mode(), StartMode::RegServer);
    // Switches match whatever their case, behind either - or /, and may follow the options.
    EXPECT_EQ(Parse_Command_Line({"--dir=/srv/x", "-UNREGSERVER"}).switches.Mode(), StartMode::UnregServer);
    EXPECT_EQ(Parse_Command_Line({"--dir", "/srv/x"}).switches.Mode(), StartMode::Standalone);
}

// Rejected are a missing or empty value, an unknown option or bare word, a switch that only begins
// like a known one, and a screenshot combined with --headless or a start switch.
TEST(CommandLine, RejectsWhatItDoesNotKnow) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--dir"},
                                               {"--dir="},
                                               {"--headless", "--verbose"},
                                               {"extra"},
                                               {"--screenshot"},
                                               {"--headless", "--screenshot", "shots"},
                                               {"-RegServerNow"},
                                               {"--screenshot", "shots", "-Embedding"}})
        EXPECT_NE(Parse_Command_Line(args).error, "") << args.back();
}

}  // namespace
}  // namespace trelmo

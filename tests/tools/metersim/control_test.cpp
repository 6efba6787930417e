/*
 * Sends control lines to a simulator built from command-line arguments and checks the reply text
 * together with the state it leaves. Successful commands put any output first and end with an ok
 * line, while mistakes give one error line. The simulator takes its time from a variable of the
 * fixture, so a test moves the clock by adding seconds to it. State carries over from line to line
 * within a test, so the order of the commands matters.
 */
#include "tools/metersim/control.h"

#include <gtest/gtest.h>

#include "tools/metersim/civil_time.h"
#include "tools/metersim/sim_config.h"

namespace metersim {
namespace {

class ControlTest : public ::testing::Test {
  protected:
    // Address 001 exists on the TCP line and on the pty line, which lets the tests tell a bare
    // address from one with a line name. The address "  2" has two leading blanks that belong to
    // it.
    ControlTest()
        : sim_(
              ParseArguments({"--tcp", "bus=127.0.0.1:0", "--pty", "-", "--meter", "bus:001:00000", "--meter",
                              "bus:  2:00000", "--meter", "pty0:001:11111", "--time", "2024-03-15T10:00:00"}),
              [this] { return host_; }) {}

    std::string Run(std::string_view line) { return RunControlLine(sim_, line); }
    // An unknown reference makes at(0) throw, which fails the test; with several matches the first
    // one is taken.
    Station& At(const char* ref) { return *sim_.FindStations(ref).at(0).station; }

    // Stands before sim_ because members are built in the order of declaration, and the
    // simulator's time source reads this value.
    std::int64_t host_ = *ParseCivil("2000-01-01T00:00:00");
    Simulator sim_;
};

TEST_F(ControlTest, FaultsReachTheNamedMeters) {
    EXPECT_EQ(Run("fault bus:001 slow ms=200"), "ok\n");
    EXPECT_EQ(At("bus:001").fault.kind, FaultKind::kSlow);
    EXPECT_EQ(At("bus:001").fault.ms, 200);
    EXPECT_EQ(At("pty0:001").fault.kind, FaultKind::kNone);

    EXPECT_EQ(Run("fault 001 silent"), "ok\n") << "an address alone names it on every line";
    EXPECT_EQ(At("pty0:001").fault.kind, FaultKind::kSilent);

    // The quotes keep the blanks inside one word; without them the address would be broken up.
    EXPECT_EQ(Run("fault \"bus:  2\" garbage"), "ok\n");
    EXPECT_EQ(At("bus:  2").fault.kind, FaultKind::kGarbage);

    EXPECT_EQ(Run("fault * none"), "ok\n");
    for (const StationRef& ref : sim_.FindStations("*"))
        EXPECT_EQ(ref.station->fault.kind, FaultKind::kNone);

    EXPECT_EQ(Run("fault bus:009 silent"), "error: no meter bus:009\n");
    EXPECT_EQ(Run("fault bus:001 loud"), "error: unknown fault loud\n");
}

TEST_F(ControlTest, EndpointModesAndDrops) {
    Line& bus = *sim_.FindLine("bus");
    EXPECT_EQ(Run("endpoint bus refuse"), "ok\n");
    EXPECT_EQ(bus.mode, LineMode::kRefuse);
    EXPECT_EQ(Run("endpoint bus normal"), "ok\n");
    EXPECT_EQ(Run("drop bus"), "ok\n");
    EXPECT_EQ(bus.drops, 1u);
    EXPECT_EQ(Run("endpoint pty0 stall"), "ok\n");
    EXPECT_EQ(Run("endpoint pty0 refuse"), "error: a pty can only be normal or stall\n");
    EXPECT_EQ(Run("drop pty0"), "error: only TCP connections can be dropped\n");
    EXPECT_EQ(Run("endpoint nowhere stall"), "error: no endpoint nowhere\n");
}

TEST_F(ControlTest, ClockCanBeSetFrozenAndRun) {
    EXPECT_EQ(Run("clock"), "2024-03-15 10:00:00\nok\n");
    host_ += 60;
    EXPECT_EQ(Run("clock freeze"), "2024-03-15 10:01:00 frozen\nok\n");
    // These 60 seconds must not show, since the clock is frozen. Setting it afterwards changes the
    // time but leaves it frozen.
    host_ += 60;
    EXPECT_EQ(Run("clock set 2024-12-31T23:59:00"), "2024-12-31 23:59:00 frozen\nok\n");
    EXPECT_EQ(Run("clock run"), "2024-12-31 23:59:00\nok\n");
    // The clock runs on from the set time, not from the host's: 23:59:00 plus 120 seconds is
    // 00:01:00 on the next day, here in the next year.
    host_ += 120;
    EXPECT_EQ(Run("clock"), "2025-01-01 00:01:00\nok\n");
    // The text has the right form, but February has no day 30, so the date itself is checked too.
    EXPECT_EQ(Run("clock set 2024-02-30T00:00:00"),
              "error: bad time (YYYY-MM-DDThh:mm:ss): 2024-02-30T00:00:00\n");
}

TEST_F(ControlTest, ExpectedValuesAndStatusDescribeTheMeters) {
    const std::string json = Run("expected bus:001");
    EXPECT_EQ(json.substr(0, 40), "{\"time\":\"2024-03-15 10:00:00\",\"meters\":[");
    EXPECT_NE(json.find("\"name\":\"Psum\",\"request\":\"=M\",\"answer\":\"~001M"), std::string::npos);
    // In the answer 5 is Friday, 100000 the time and 150324 the date. The bytes before the sum add
    // up to 984, and 984 mod 256 is 216, or D8. The closing CR appears as a JSON escape.
    EXPECT_NE(
        json.find(
            "\"name\":\"Data_Time_Counter\",\"request\":\"D\",\"answer\":\"~001D5100000150324D8\\u000d\","
            "\"date\":\"2024-03-15 10:00:00\""),
        std::string::npos);
    // The second meter on the same line must stay out when one meter is named.
    EXPECT_EQ(json.find("\"address\":\"  2\""), std::string::npos);
    EXPECT_EQ(json.substr(json.size() - 6), "]}\nok\n");

    const std::string profile = Run("profile bus:001");
    EXPECT_EQ(profile.substr(0, 14), "bus:001 0001 0");
    EXPECT_NE(profile.find(" 01.03.24 00:00;"), std::string::npos);

    Run("fault bus:001 split bytes=2");
    const std::string status = Run("status");
    EXPECT_NE(status.find("endpoint bus tcp mode=normal baud=9600\n"), std::string::npos);
    EXPECT_NE(status.find("meter bus:001 seed="), std::string::npos);
    // The command gave no ms, so the 1000 shown here is the default for a split.
    EXPECT_NE(status.find(" fault=split ms=1000 bytes=2\n"), std::string::npos);
}

TEST_F(ControlTest, QuitAndMistakes) {
    // An empty line gets no reply at all, not even ok.
    EXPECT_EQ(Run(""), "");
    EXPECT_EQ(Run("jump"), "error: unknown command jump (try help)\n");
    EXPECT_EQ(Run("fault \"bus:001 silent"), "error: unclosed quote\n");
    EXPECT_EQ(Run("drop"), "error: wrong number of words for drop\n");
    EXPECT_FALSE(sim_.quit);
    // The trailing CR is not part of the command, so lines ended with CR LF work as well. Quitting
    // sets a flag for the simulator's owner to see.
    EXPECT_EQ(Run("quit\r"), "ok\n");
    EXPECT_TRUE(sim_.quit);
}

}  // namespace
}  // namespace metersim

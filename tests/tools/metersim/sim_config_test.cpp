/*
 * Checks how metersim's options become a configuration, from the command line and from a file, and
 * that mistakes end in std::invalid_argument. ParseArguments turns text into endpoints, meters and
 * faults, and a Simulator built from that result links them by name. Some tests therefore go on to
 * build the Simulator, to see that settings reach the lines and meters and that options which
 * contradict each other are refused.
 */
#include "tools/metersim/sim_config.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "tools/metersim/civil_time.h"
#include "tools/metersim/deterministic_hash.h"
#include "tools/metersim/simulator.h"

namespace metersim {
namespace {

TEST(SimConfig, CommandLineDescribesLinesAndMeters) {
    const SimConfig config = ParseArguments({"--tcp",
                                             "127.0.0.1:32100",
                                             "--tcp",
                                             "b=::1:0,baud=1200,stall",
                                             "--pty",
                                             "/tmp/x/ttySIM0",
                                             "--pty",
                                             "p=-",
                                             "--meter",
                                             "32100:001:00000",
                                             "--meter=b: :1:pa:ss,seed=7,dtr",
                                             "--baud",
                                             "0",
                                             "--mode-letters",
                                             "cp1251",
                                             "--time",
                                             "2024-03-15T10:00:00",
                                             "--freeze",
                                             "--fault",
                                             "32100:001=split,ms=5",
                                             "--control",
                                             "127.0.0.1:0"});
    ASSERT_EQ(config.endpoints.size(), 4u);
    // Without a "name=" prefix a TCP line is named after its port, and the meter and fault options
    // refer to it by that name.
    EXPECT_EQ(config.endpoints[0].name, "32100");
    EXPECT_EQ(config.endpoints[0].host, "127.0.0.1");
    EXPECT_EQ(config.endpoints[1].name, "b");
    // The port is what follows the last colon, so the colons of an IPv6 address stay in the host:
    // "::1:0" is host "::1" and port 0.
    EXPECT_EQ(config.endpoints[1].host, "::1");
    EXPECT_EQ(config.endpoints[1].baud, 1200);
    EXPECT_EQ(config.endpoints[1].mode, LineMode::kStall);
    // The first pseudo-terminal has no name of its own and gets a numbered one.
    EXPECT_EQ(config.endpoints[2].name, "pty0");
    EXPECT_EQ(config.endpoints[2].link, "/tmp/x/ttySIM0");
    EXPECT_EQ(config.endpoints[3].name, "p");
    // A "-" in place of a path asks for a terminal without a link.
    EXPECT_EQ(config.endpoints[3].link, "");
    ASSERT_EQ(config.meters.size(), 2u);
    // No seed was given, so it is derived from the address.
    EXPECT_EQ(config.meters[0].setup.seed, SeedFromAddress("001"));
    EXPECT_EQ(config.meters[1].endpoint, "b");
    // Address and password have fixed lengths of three and five characters and may contain colons
    // and spaces: "b: :1:pa:ss" splits into "b", " :1" and "pa:ss".
    EXPECT_EQ(config.meters[1].setup.address, " :1");
    EXPECT_EQ(config.meters[1].setup.password, "pa:ss");
    EXPECT_EQ(config.meters[1].setup.seed, 7u);
    EXPECT_TRUE(config.meters[1].setup.dtr);
    // The letter set is a separate option that comes later on the command line, yet it applies to
    // this meter too.
    EXPECT_EQ(config.meters[1].setup.letters, ModeLetters::kCp1251);
    EXPECT_EQ(config.baud, 0);
    EXPECT_TRUE(config.freeze);
    EXPECT_EQ(config.start_time, ParseCivil("2024-03-15T10:00:00"));
    ASSERT_EQ(config.faults.size(), 1u);
    EXPECT_EQ(config.faults[0].meter, "32100:001");
    // Only the first equals sign separates the meter from the fault, so "ms=5" stays whole.
    EXPECT_EQ(config.faults[0].tokens, (std::vector<std::string>{"split", "ms=5"}));

    Simulator sim(config);
    EXPECT_EQ(sim.FindStations("32100:001").at(0).station->fault.kind, FaultKind::kSplit);
    // A line's own baud wins over the general one, which is 0 here and applies to the line without
    // a setting.
    EXPECT_EQ(sim.FindLine("b")->bus.Baud(), 1200);
    EXPECT_EQ(sim.FindLine("32100")->bus.Baud(), 0);
}

TEST(SimConfig, FileHoldsTheSameOptions) {
    const std::string path = ::testing::TempDir() + "metersim_config.txt";
    {
        std::ofstream file(path);
        // Mixes a comment, an empty line, both kinds of line ending and an indented option. The
        // first meter's password is five spaces at the end of its line, so the carriage return has
        // to go but the spaces must stay.
        file << "# two meters\r\n\r\ntcp bus=127.0.0.1:0\r\nmeter bus:  1:     \r\n   meter "
                "bus:002:00000,seed=3\n"
                "freeze\n";
    }
    const SimConfig config = ParseArguments({"--config", path});
    // Removed before the checks, so a failed assertion leaves no file behind; the configuration is
    // already in memory.
    std::remove(path.c_str());
    ASSERT_EQ(config.meters.size(), 2u);
    EXPECT_EQ(config.meters[0].setup.address, "  1");
    EXPECT_EQ(config.meters[0].setup.password, "     ");
    EXPECT_EQ(config.meters[1].setup.seed, 3u);
    EXPECT_TRUE(config.freeze);
}

TEST(SimConfig, MistakesAreReported) {
    // Each row has one mistake, such as a missing port, a port above 65535, an address of two
    // characters, a password of four, or an option without its value.
    const std::vector<std::vector<std::string>> bad = {
        {"--tcp", "32100"},
        {"--tcp", "h:70000"},
        {"--pty", "x,refuse"},
        {"--meter", "b:01:00000"},
        {"--meter", "b:001:0000"},
        {"--meter", "b:001:00000,color=red"},
        {"--fault", "b:001"},
        {"--fault", "b:001=loud"},
        {"--time", "2024-03-15"},
        {"--baud"},
        {"--mode-letters", "greek"},
        {"--config", "/nonexistent/metersim.cfg"},
        {"--colour"},
        {"stray"},
    };
    for (const auto& args : bad)
        EXPECT_THROW(ParseArguments(args), std::invalid_argument) << args[0];
    // From here on each option is well formed by itself and the conflict lies between them: this
    // meter names a line that was not declared.
    EXPECT_THROW(Simulator(ParseArguments({"--meter", "x:001:00000"})), std::invalid_argument);
    EXPECT_THROW(Simulator(ParseArguments({"--tcp", "a=h:1", "--tcp", "a=h:2"})), std::invalid_argument);
    // Two meters on one line may not share an address, even when their passwords differ.
    EXPECT_THROW(
        Simulator(ParseArguments({"--tcp", "h:1", "--meter", "1:001:00000", "--meter", "1:001:11111"})),
        std::invalid_argument);
    // The line exists but has no meter 002 for the fault to act on.
    EXPECT_THROW(Simulator(ParseArguments({"--tcp", "h:1", "--fault", "1:002=silent"})),
                 std::invalid_argument);
}

}  // namespace
}  // namespace metersim

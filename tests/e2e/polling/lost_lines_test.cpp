// Lines that go away under trelmo: the pseudo-terminal closes mid-run (its simulator stops) and
// comes back later, one TCP converter refuses connections and another drops every one it accepts.
// trelmo keeps polling, gives the meters behind the lost lines bad values, picks the pseudo-terminal
// up again once it is back and still ends cleanly on SIGTERM.

#include <signal.h>

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "tests/e2e/polling/polling_run.h"
#include "tests/e2e/polling/value_file_reader.h"

namespace e2e {
namespace {

// Threads are numbered in list order of their first meters.
enum Thread { kPtyThread = 1, kRefusingThread = 2, kDroppingThread = 3 };

// User and system CPU time of a process so far, in clock ticks.
long Cpu_Ticks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    // Fields 14 and 15 of the line; the first two (pid, name) are cut off above.
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14)
            ticks += std::stol(field);
    return ticks;
}

class LostLines : public PollingRun {};

TEST_F(LostLines, PollingGoesOnWithAlarmsAndResumesWhenTheLineIsBack) {
    // The converters stay while the pseudo-terminal comes and goes with a simulator of its own.
    ASSERT_NO_FATAL_FAILURE(
        Start_Metersim({"--tcp", "gone=127.0.0.1:0,refuse", "--tcp", "cut=127.0.0.1:0,drop", "--meter",
                        "gone:011:00000", "--meter", "cut:012:00000"}));
    const std::string pty = File("ttySIM0");
    const std::vector<std::string> pty_sim = {bin_ + "/metersim", "--pty",          "line=" + pty,
                                              "--meter",          "line:008:00000", "--meter",
                                              "line:009:00000",   "--baud",         "0"};
    auto line = std::make_unique<testsupport::ChildProcess>(pty_sim);
    ASSERT_TRUE(line->ReadUntil([](const std::string& l) { return l.starts_with("ready "); }, kPatience));

    const auto port = [&](const std::string& name) {
        return std::stoi(places_[name].substr(places_[name].rfind(':') + 1));
    };
    const std::vector<ListedMeter> meters = {
        {.Name = "PtyAuto", .Port = pty, .Adress_SEB_2 = "008", .params = {1, 15}},
        {.Name = "PtyOnRequest",
         .Port = pty,
         .Adress_SEB_2 = "009",
         .params = {1, 15},
         .Zapret_Avto_Opros = true},
        {.Name = "Refused",
         .Port = "127.0.0.1",
         .Adress_SEB_2 = "011",
         .params = {1, 15},
         .Zapret_Avto_Opros = true,
         .PortTCP = port("gone")},
        {.Name = "Dropped",
         .Port = "127.0.0.1",
         .Adress_SEB_2 = "012",
         .params = {1, 15},
         .Zapret_Avto_Opros = true,
         .PortTCP = port("cut")},
    };
    ASSERT_NO_FATAL_FAILURE(Start_Trelmo(meters, {"[Save_Obmen_v_File]", "Save_Obmen_v_File=1"}));

    const auto answered = [&](const std::string& adress) {
        const std::vector<LoggedFrame> frames = Frames(kPtyThread);
        int count = 0;
        for (std::size_t i = 0; i + 1 < frames.size(); ++i)
            if (Commands_To({frames[i]}, adress) == std::vector<std::string>{"R"} && !frames[i + 1].sent &&
                !frames[i + 1].bytes.empty())
                ++count;
        return count;
    };
    ASSERT_TRUE(Eventually([&] { return answered("008") >= 2; }));

    // The pseudo-terminal goes away mid-run.
    EXPECT_EQ(line->Terminate(kPatience), 0);
    const int answered_before = answered("008");

    // Every meter is asked to poll once more: those behind the converters get no link.
    const long ticks_before = Cpu_Ticks(trelmo_->Pid());
    const auto since = std::chrono::steady_clock::now();
    trelmo_->Signal(SIGUSR1);
    ASSERT_TRUE(Eventually([&] {
        return Count(Commands(kRefusingThread, "011"), "R") >= 2 &&
               Count(Commands(kDroppingThread, "012"), "R") >= 2;
    }));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    // A dead line must not keep a processor busy.
    EXPECT_LT((Cpu_Ticks(trelmo_->Pid()) - ticks_before) / (seconds * ::sysconf(_SC_CLK_TCK)), 0.25)
        << "share of a processor while the line is lost";
    EXPECT_EQ(answered("008"), answered_before);
    EXPECT_TRUE(Commands(kPtyThread, "009").empty()) << "requests sent into a closed line";

    // The line comes back at the same place: polling resumes there, the request still pending.
    line = std::make_unique<testsupport::ChildProcess>(pty_sim);
    ASSERT_TRUE(line->ReadUntil([](const std::string& l) { return l.starts_with("ready "); }, kPatience));
    ASSERT_TRUE(Eventually([&] { return answered("008") >= answered_before + 2 && answered("009") >= 1; }))
        << "polling did not resume on the line";
    ASSERT_TRUE(Eventually([&] { return Count(Commands(kPtyThread, "009"), "R") >= 2; }));

    EXPECT_TRUE(trelmo_->Running());
    EXPECT_EQ(Stop_Trelmo(), 0);
    const std::optional<std::vector<StoredMeter>> stored = Parse_Value_File(Read("SEB_2.val"), meters);
    ASSERT_TRUE(stored) << Read("SEB_2.val");
    for (std::size_t m = 1; m < meters.size(); ++m) {
        ASSERT_EQ((*stored)[m].values.size(), 2u);
        for (const StoredValue& v : (*stored)[m].values)
            EXPECT_EQ(v.quality, m == 1 ? 0 : 1) << meters[m].Name << " " << v.number;
    }
    // Nothing went to the log of unexpected faults.
    EXPECT_FALSE(std::filesystem::exists(File("error_set4.log"))) << Read("error_set4.log");
}

}  // namespace
}  // namespace e2e

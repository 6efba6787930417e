// trelmo polls metersim's meters over TCP and a pseudo-terminal: automatic meters all the time,
// meters on request only after SIGUSR1 (the profile command), group answers filling their sibling
// parameters, a silent meter in alarm. The values of the on-request meters are read back from the
// value file trelmo writes on exit and compared with what metersim says it answered.

#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "platform/datetime/ole_date.h"
#include "tests/e2e/polling/expected_values.h"
#include "tests/e2e/polling/polling_run.h"
#include "tests/e2e/polling/value_file_reader.h"

namespace e2e {
namespace {

constexpr char kSimTime[] = "2024-03-15T10:00:00";

// Pa and Qc come with one "36", Ia..Uc with one "37"; then frequency, energy of tariff 1, the meter's
// clock, its category and the text of its output mode.
const std::vector<int32_t> kOnRequestParams = {2, 8, 9, 10, 11, 12, 13, 14, 15, 17, 82, 86, 88};
// The requests of one poll of such a meter, the second "R" being the profile download's link check.
const std::vector<std::string> kOnRequestPoll = {"R", "36", "37", "1F", "E", "D", "C", "GS", "R", "?0001"};

// Threads are numbered in list order of their first meters.
enum Thread { kBusThread = 1, kConverterThread = 2, kPtyThread = 3 };

std::vector<ListedMeter> Meters(const std::map<std::string, std::string>& places, const std::string& pty) {
    const auto port = [&](const std::string& line) {
        return std::stoi(places.at(line).substr(places.at(line).rfind(':') + 1));
    };
    return {
        {.Name = "TcpOnRequest",
         .Port = "127.0.0.1",
         .Adress_SEB_2 = "001",
         .params = kOnRequestParams,
         .Zapret_Avto_Opros = true,
         .PortTCP = port("bus")},
        {.Name = "TcpAuto",
         .Port = "127.0.0.1",
         .Adress_SEB_2 = "010",
         .params = {1, 15},
         .PortTCP = port("conv")},
        {.Name = "PtyAuto", .Port = pty, .Adress_SEB_2 = "003", .params = {1, 15}},
        {.Name = "PtyOnRequest",
         .Port = pty,
         .Adress_SEB_2 = "004",
         .params = kOnRequestParams,
         .Zapret_Avto_Opros = true},
        {.Name = "PtySilent",
         .Port = pty,
         .Adress_SEB_2 = "005",
         .params = {1, 2, 15},
         .Zapret_Avto_Opros = true},
    };
}

double Ole_Of(const std::string& date) {
    platform::DateTime dt;
    std::sscanf(date.c_str(), "%d-%d-%d %d:%d:%d", &dt.year, &dt.month, &dt.day, &dt.hour, &dt.minute,
                &dt.second);
    return platform::EncodeDateTime(dt).value_or(-1);
}

// The first `count` requests of a meter.
std::vector<std::string> First(std::vector<std::string> commands, std::size_t count) {
    commands.resize(std::min(commands.size(), count));
    return commands;
}

void Expect_Values_As_Answered(const StoredMeter& stored, const ExpectedMeter& expected,
                               const std::string& name) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(stored.on_request);
    ASSERT_EQ(stored.values.size(), kOnRequestParams.size());
    for (std::size_t j = 0; j < kOnRequestParams.size(); ++j) {
        const StoredValue& v = stored.values[j];
        SCOPED_TRACE("catalogue number " + std::to_string(v.number));
        EXPECT_EQ(v.number, kOnRequestParams[j]);
        EXPECT_EQ(v.quality, 0);
        const ExpectedEntry& e = expected.entries.at(v.number);
        if (e.value) {
            EXPECT_NEAR(v.value, *e.value, 1e-9 * std::max(1.0, std::fabs(*e.value)));
        } else if (e.date) {
            EXPECT_NEAR(v.value, Ole_Of(*e.date), 1e-6);
        }
    }
}

class PolledValues : public PollingRun {};

TEST_F(PolledValues, AutomaticAndOnRequestMetersOverTcpAndPty) {
    const std::string pty = File("ttySIM0");
    const std::vector<std::string> sim = {"--tcp",   "bus=127.0.0.1:0", "--tcp",   "conv=127.0.0.1:0",
                                          "--pty",   "line=" + pty,     "--meter", "bus:001:00000",
                                          "--meter", "conv:010:00000",  "--meter", "line:003:00000",
                                          "--meter", "line:004:00000",  "--meter", "line:005:00000",
                                          "--fault", "line:005=silent", "--baud",  "0",
                                          "--time",  kSimTime,          "--freeze"};
    ASSERT_NO_FATAL_FAILURE(Start_Metersim(sim));
    const std::vector<ListedMeter> meters = Meters(places_, pty);
    // A group that names no meter: it is kept, and polls nothing whenever it is due.
    dir_.Write("SEB_2.gr", "1\r\nNobody\r\n1\r\n00:00\r\n1\r\nNobody\r\n");
    ASSERT_NO_FATAL_FAILURE(
        Start_Trelmo(meters, {"[Save_Obmen_v_File]", "Save_Obmen_v_File=1", "[P_S_Q_kVt]", "P_S_Q_kVt=1"}));

    // Automatic meters go round and round; those on request wait.
    ASSERT_TRUE(Eventually([&] {
        return Count(Commands(kPtyThread, "003"), "R") >= 2 &&
               Count(Commands(kConverterThread, "010"), "R") >= 2;
    }));
    EXPECT_TRUE(Commands(kBusThread, "001").empty());
    EXPECT_TRUE(Commands(kPtyThread, "004").empty());
    EXPECT_TRUE(Commands(kPtyThread, "005").empty());

    // The profile command polls every meter once more, on-request ones included.
    trelmo_->Signal(SIGUSR1);
    ASSERT_TRUE(Eventually([&] {
        return Count(Commands(kBusThread, "001"), "?0001") == 1 &&
               Count(Commands(kPtyThread, "005"), "R") == 2 &&
               Count(Commands(kPtyThread, "004"), "?2976") == 1;
    }));
    // The TCP meter's download is cut short: the program stops within moments.
    const auto stopping = std::chrono::steady_clock::now();
    EXPECT_EQ(Stop_Trelmo(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(5));

    // One group request each for the powers and for the currents and voltages.
    EXPECT_EQ(First(Commands(kBusThread, "001"), kOnRequestPoll.size()), kOnRequestPoll);
    EXPECT_EQ(First(Commands(kPtyThread, "004"), kOnRequestPoll.size()), kOnRequestPoll);
    // A meter that misses its link check costs no parameter requests.
    EXPECT_EQ(Commands(kPtyThread, "005"), (std::vector<std::string>{"R", "R"}));

    const auto expected = Parse_Expected(Metersim_Print(sim, "--print-expected"));
    ASSERT_EQ(expected.size(), 5u);
    // The automatic meters' exchanges carry the answers metersim gives.
    for (const auto& [thread, line, adress] :
         {std::tuple{kPtyThread, "line", "003"}, std::tuple{kConverterThread, "conv", "010"}}) {
        SCOPED_TRACE(adress);
        const ExpectedMeter& meter = expected.at(std::string(line) + ":" + adress);
        const std::map<std::string, std::string> answers = {
            {"R", meter.link}, {"=M", meter.entries.at(1).answer}, {"1F", meter.entries.at(15).answer}};
        const std::vector<LoggedFrame> frames = Frames(thread);
        int exchanges = 0;
        std::vector<std::string> wrong;
        for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
            const std::vector<std::string> command = Commands_To({frames[i]}, adress);
            if (command.empty() || frames[i + 1].sent || !answers.contains(command[0]))
                continue;
            ++exchanges;
            if (frames[i + 1].bytes != answers.at(command[0]))
                wrong.push_back(command[0] + " answered " + frames[i + 1].bytes);
        }
        EXPECT_GE(exchanges, 6);
        EXPECT_THAT(wrong, ::testing::IsEmpty());
    }

    const std::optional<std::vector<StoredMeter>> stored = Parse_Value_File(Read("SEB_2.val"), meters);
    ASSERT_TRUE(stored) << Read("SEB_2.val");
    Expect_Values_As_Answered((*stored)[0], expected.at("bus:001"), "TcpOnRequest");
    Expect_Values_As_Answered((*stored)[3], expected.at("line:004"), "PtyOnRequest");
    // The silent meter: every parameter bad, with value 0.
    const StoredMeter& silent = (*stored)[4];
    ASSERT_EQ(silent.values.size(), 3u);
    for (const StoredValue& v : silent.values) {
        EXPECT_EQ(v.quality, 1) << "catalogue number " << v.number;
        EXPECT_EQ(v.value, 0) << "catalogue number " << v.number;
    }
    // Automatic meters carry only their last poll time.
    EXPECT_FALSE((*stored)[1].on_request);
    EXPECT_GT((*stored)[2].last_poll, Ole_Of("2024-01-01 00:00:00"));

    // The lists are saved on the way out.
    EXPECT_TRUE(Read("SEB_2.cfg").starts_with("5\r\nTcpOnRequest\r\n127.0.0.1\r\n"));
    EXPECT_EQ(Read("SEB_2.gr"), "1\r\nNobody\r\n1\r\n00:00\r\n1\r\nNobody\r\n");
}

}  // namespace
}  // namespace e2e

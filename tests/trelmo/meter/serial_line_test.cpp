// A serial channel against the real metersim on a pseudo-terminal at 115200 Bd, whose meter sends
// each answer in two bursts with 16 ms of silence between them, as a USB-serial adapter hands bytes
// on. During a profile download (T = 10, P = 10) the rate alone would give a 12 ms interval.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/trelmo/meter/fake_clock.h"
#include "tests/trelmo/meter/recording_log.h"
#include "trelmo/meter/answer_frame_end.h"
#include "trelmo/meter/frame.h"
#include "trelmo/meter/serial_channel.h"

namespace trelmo {
namespace {

constexpr std::chrono::milliseconds kPatience{10'000};

TEST(SerialLineTest, AnAnswerInTwoBurstsSixteenMillisecondsApartIsReadWhole) {
    const char* bin = std::getenv("TRELMO_BIN_DIR");
    ASSERT_NE(bin, nullptr) << "run through ctest, which sets TRELMO_BIN_DIR";
    testsupport::TempDir dir;
    const std::string link = dir.File("ttySIM0");
    testsupport::ChildProcess metersim({std::string(bin) + "/metersim", "--pty",
                                        "line=" + link + ",baud=115200", "--meter", "line:001:12345",
                                        "--fault", "line:001=split,ms=16,bytes=20", "--time",
                                        "2024-03-15T10:00:00", "--freeze"});
    ASSERT_TRUE(metersim.Started());
    const std::string ready = metersim.ReadLine(kPatience).value_or("");
    ASSERT_EQ(ready.rfind("ready ", 0), 0u) << ready;

    Settings settings;
    settings.Timeout_Merc230 = 10;
    settings.Fast_Frame_End = true;
    platform::DeviceNameTable names;
    names.Map(1, link);
    FakeClock clock(*platform::EncodeDateTime({2024, 3, 15, 10, 0, 0, 0}));
    RecordingLog log;
    NoModemLink no_modem;
    SerialChannel channel("\\\\.\\COM1", names, settings, clock, log, no_modem);
    TSET4TM meter;
    meter.skorost = 115200;
    meter.parity = "N";
    ASSERT_TRUE(channel.Open_Port());
    channel.Set_Timeout_Profil(10);
    ASSERT_TRUE(channel.Setup_Port(meter));
    EXPECT_EQ(channel.Device().Timeouts().ReadIntervalTimeout, 20u);

    // Currents and voltages: 45 characters, cut after the 20th. The simulator is a process like any
    // other: on a busy machine it may send its second burst later than the line would, and that
    // exchange proves nothing. Three whole answers are wanted, within ten tries; with a 12 ms interval
    // every answer on time is cut.
    const std::string request = Close_Frame("#0011234537");
    int whole = 0;
    for (int exchange = 0; exchange < 10 && whole < 3; ++exchange) {
        channel.Send_Packet(request);
        std::string sr = channel.Read_Packet();
        if (Is_Whole_Answer(sr)) {
            EXPECT_TRUE(Check_KS(sr)) << sr;
            EXPECT_EQ(sr.size(), 45u) << sr;
            ++whole;
            continue;
        }
        // Take the rest, so that it is not left for the next exchange.
        sr += channel.Read_Packet();
        EXPECT_TRUE(Is_Whole_Answer(sr)) << "the rest of a cut answer never came: " << sr;
    }
    EXPECT_EQ(whole, 3);
    channel.Close();
    EXPECT_EQ(metersim.Terminate(kPatience), 0);
}

}  // namespace
}  // namespace trelmo

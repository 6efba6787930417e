/*
 * Checks the arithmetic that turns a meter's time-out, line speed and optional modem into the five
 * serial time-out values. One parameterised test feeds a table of named inputs to Meter_Timeouts
 * and compares the result field by field. Two plain tests cover the modem dialogue and the
 * replacement of unusable baud rates.
 */
#include "trelmo/meter/port_timeouts.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace trelmo {
namespace {

using platform::CommTimeouts;

// The name doubles as the test's suffix, so it must be unique in the table and made of letters and
// digits.
struct Case {
    const char* name;
    // Inputs a row leaves out keep their defaults. Leaving out modem_packet_timeout means no
    // modem, which differs from giving 0: a modem with 0 still gets the 1100 ms minimum.
    MeterTimeoutInputs in;
    CommTimeouts expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class MeterTimeoutsTest : public ::testing::TestWithParam<Case> {};

// At 9600 baud the line itself accounts for 12 ms of the interval and 23 ms of the total. With a
// time-out of 10 the interval is 12 + 10 = 22 and the total 23 + 10 + 100 = 133. A profile
// time-out of 10 raises both, to 32 and 143, while total_added of 50 moves only the total, to 173.
// With -50 the interval stops at 0 and the total is 23 - 50 + 100 = 73.
TEST_P(MeterTimeoutsTest, Compute) {
    const CommTimeouts got = Meter_Timeouts(GetParam().in);
    const CommTimeouts& want = GetParam().expected;
    // Separate checks make a failure name the field that differs.
    EXPECT_EQ(got.ReadIntervalTimeout, want.ReadIntervalTimeout);
    EXPECT_EQ(got.ReadTotalTimeoutMultiplier, want.ReadTotalTimeoutMultiplier);
    EXPECT_EQ(got.ReadTotalTimeoutConstant, want.ReadTotalTimeoutConstant);
    EXPECT_EQ(got.WriteTotalTimeoutMultiplier, want.WriteTotalTimeoutMultiplier);
    EXPECT_EQ(got.WriteTotalTimeoutConstant, want.WriteTotalTimeoutConstant);
}

// {interval, total multiplier, total constant, write multiplier, write constant}
INSTANTIATE_TEST_SUITE_P(
    Cases, MeterTimeoutsTest,
    ::testing::Values(
        Case{"9600Bd",
             {.Timeout_Obmen = 10, .Timeout_Profil = 0, .skorost = 9600, .total_added = 10},
             {22, 0, 133, 0, 0}},
        Case{"ProfileDownload",
             {.Timeout_Obmen = 10, .Timeout_Profil = 10, .skorost = 9600, .total_added = 10},
             {32, 0, 143, 0, 0}},
        // Faster lines: eleven character times plus T would be shorter than a USB adapter's 16 ms.
        Case{"19200BdIntervalFloor",
             {.Timeout_Obmen = 10, .skorost = 19200, .total_added = 10},
             {20, 0, 121, 0, 0}},
        Case{"115200BdProfileDownloadIntervalFloor",
             {.Timeout_Obmen = 10, .Timeout_Profil = 10, .skorost = 115200, .total_added = 10},
             {20, 0, 122, 0, 0}},
        Case{"115200BdLongTimeoutAboveTheFloor",
             {.Timeout_Obmen = 30, .skorost = 115200, .total_added = 30},
             {31, 0, 132, 0, 0}},
        Case{"MetersOwnTimeoutInTheTotal",
             {.Timeout_Obmen = 10, .skorost = 9600, .total_added = 50},
             {22, 0, 173, 0, 0}},
        Case{
            "JustBelow700", {.Timeout_Obmen = 699, .skorost = 9600, .total_added = 699}, {711, 0, 822, 0, 0}},
        Case{"From700OneFixedTotal",
             {.Timeout_Obmen = 700, .skorost = 9600, .total_added = 700},
             {0, 0, 700, 1000, 1000}},
        Case{"Baud0CountsAs300", {.Timeout_Obmen = 10, .skorost = 0, .total_added = 10}, {394, 0, 843, 0, 0}},
        Case{"NegativeTimeoutGivesNone",
             {.Timeout_Obmen = -50, .skorost = 9600, .total_added = -50},
             {0, 0, 73, 0, 0}},
        Case{"ModemPacketTimeoutRaisedTo1100",
             {.Timeout_Obmen = 10, .skorost = 9600, .total_added = 10, .modem_packet_timeout = 600},
             {0, 0, 1100, 1000, 1000}},
        Case{"ModemPacketTimeoutAbove1100",
             {.Timeout_Obmen = 10, .skorost = 9600, .total_added = 10, .modem_packet_timeout = 2000},
             {0, 0, 2000, 1000, 1000}},
        Case{"ModemWithZeroPacketTimeout",
             {.Timeout_Obmen = 10, .skorost = 9600, .total_added = 10, .modem_packet_timeout = 0},
             {0, 0, 1100, 1000, 1000}},
        Case{"ModemKeepsALongerTotal",
             {.Timeout_Obmen = 500, .skorost = 300, .total_added = 500, .modem_packet_timeout = 600},
             {884, 0, 1333, 0, 0}},
        Case{"ModemAndLongExchange",
             {.Timeout_Obmen = 1500, .skorost = 9600, .total_added = 1500, .modem_packet_timeout = 600},
             {0, 0, 1500, 1000, 1000}},
        Case{"ModemWithT111",
             {.Timeout_Obmen = 111, .skorost = 9600, .total_added = 111, .modem_packet_timeout = 5000},
             {0, 0, 111, 200, 200}},
        Case{"T111WithoutModem",
             {.Timeout_Obmen = 111, .skorost = 9600, .total_added = 111},
             {123, 0, 234, 0, 0}}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(PortTimeoutsTest, ModemDialogueWaitsItsAnswerTimeout) {
    // The answer time-out becomes the whole read total, with no interval, so a pause between a
    // modem's replies does not end the read early.
    EXPECT_EQ(Modem_Dialogue_Timeouts(400), (CommTimeouts{0, 0, 400, 1000, 1000}));
}

TEST(PortTimeoutsTest, BaudBelowOneMeans300) {
    // The table's zero-baud row rests on this: at 300 baud the line takes 384 ms of the interval,
    // which with a time-out of 10 gives 394.
    EXPECT_EQ(Effective_Baud(0), 300);
    EXPECT_EQ(Effective_Baud(-9600), 300);
    EXPECT_EQ(Effective_Baud(1), 1);
    EXPECT_EQ(Effective_Baud(19200), 19200);
}

}  // namespace
}  // namespace trelmo

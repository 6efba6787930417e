/*
 * Converts calendar dates and times to a day count held in a double and back, then turns such
 * values into text. Whole days count from 30 December 1899 and the fraction is the time of day.
 * The tests encode fields with EncodeDateTime and hand the double to DecodeDateTime or to a
 * formatter, so a fault in encoding shows up in several of them.
 */
#include "platform/datetime/ole_date.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(OleDate, KnownDatesEncode) {
    struct Case {
        DateTime dt;
        double ole;
    };
    // Before day zero the fraction still counts forward from midnight: 29 December 1899 06:00 is
    // day -1 with a quarter day, written -1.25 and not -0.75.
    const Case cases[] = {
        {{1899, 12, 30}, 0.0},
        {{1900, 1, 1}, 2.0},
        {{2024, 1, 1}, 45292.0},
        {{2024, 1, 1, 12}, 45292.5},
        {{2024, 2, 29, 6}, 45351.25},
        {{1899, 12, 29, 6}, -1.25},
    };
    for (const auto& c : cases) {
        auto ole = EncodeDateTime(c.dt);
        ASSERT_TRUE(ole.has_value());
        EXPECT_DOUBLE_EQ(*ole, c.ole) << c.dt.year << "-" << c.dt.month << "-" << c.dt.day;
        const DateTime back = DecodeDateTime(c.ole);
        EXPECT_EQ(back.year, c.dt.year);
        EXPECT_EQ(back.month, c.dt.month);
        EXPECT_EQ(back.day, c.dt.day);
        EXPECT_EQ(back.hour, c.dt.hour);
    }
}

// Century years are leap years only when divisible by 400, so 29 February passes for 2000 and
// fails for 1900.
TEST(OleDate, RejectsImpossibleDates) {
    EXPECT_FALSE(EncodeDateTime({2023, 2, 29}));
    EXPECT_FALSE(EncodeDateTime({2024, 4, 31}));
    EXPECT_FALSE(EncodeDateTime({2024, 13, 1}));
    EXPECT_FALSE(EncodeDateTime({2024, 1, 1, 24}));
    EXPECT_TRUE(EncodeDateTime({2000, 2, 29}));
    EXPECT_FALSE(EncodeDateTime({1900, 2, 29}));
}

TEST(OleDate, SecondsSurviveRoundTripThroughDouble) {
    // 23:59:59 must not come back as 23:59:58 through floating-point loss.
    for (int s = 0; s < 86400; s += 7) {
        // For s = 3661 this gives 1, 61 % 60 = 1 and 1, that is 01:01:01.
        DateTime dt{2026, 12, 16, s / 3600, s / 60 % 60, s % 60};
        const DateTime back = DecodeDateTime(*EncodeDateTime(dt));
        ASSERT_EQ(back.hour * 3600 + back.minute * 60 + back.second, s);
    }
}

TEST(OleDate, Formats) {
    const double ole = *EncodeDateTime({2024, 3, 5, 7, 8, 9});
    EXPECT_EQ(FormatProfileStamp(ole), "05.03.24 07:08");
    EXPECT_EQ(FormatHandoffStamp(ole), "05.03.2024 07:08:09");
    EXPECT_EQ(FormatShortDate(ole), "05.03.2024");
    EXPECT_EQ(FormatLongTime(ole), "07:08:09");
    EXPECT_EQ(FormatDateTimeText(ole), "05.03.2024 07:08:09");
    // A value without a fraction is midnight, and its text then leaves the time out.
    EXPECT_EQ(FormatDateTimeText(45292.0), "01.01.2024");
}

TEST(OleDate, TimeOfDayTexts) {
    EXPECT_EQ(FormatTimeOfDay(1), "00:00:01");
    EXPECT_EQ(FormatTimeOfDay(3661), "01:01:01");
    EXPECT_EQ(ParseTimeOfDay("01:01:01"), 3661);
    EXPECT_EQ(ParseTimeOfDay("7:05"), 7 * 3600 + 300);
    for (const char* bad : {"", "24:00:00", "12:60:00", "aa:bb", "12", "1:2:3:4", "12::00", "123:00:00"})
        EXPECT_FALSE(ParseTimeOfDay(bad)) << bad;
}

TEST(OleDate, LocalClockRoundTrip) {
    const auto now = std::chrono::system_clock::now();
    const auto back = FromOleLocal(ToOleLocal(now));
    // The trip through a double may lose the finest clock digits, hence the tolerance.
    EXPECT_LE(std::chrono::abs(back - now), std::chrono::milliseconds(2));
}

}  // namespace
}  // namespace platform

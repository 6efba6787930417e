/*
 * Compares energy readings of a simulated meter with one another: running totals, day and month
 * starts, profile records and the tariff schedule. No absolute amounts are expected; what counts
 * is that different commands agree and that the right register moves. The moment is passed with
 * the request, and the tests also ask for earlier moments after later ones, so a reading must
 * depend on the moment and not on the order of calls.
 */
#include <gtest/gtest.h>

#include "tools/metersim/civil_time.h"
#include "tools/metersim/energy_register.h"
#include "tools/metersim/meter.h"
#include "tools/metersim/tariff_schedule.h"

namespace metersim {
namespace {

// The text must be a valid date and time, as the result is used without a check.
std::int64_t At(const char* text) {
    return *ParseCivil(text);
}

// Takes the exact number behind the answer instead of parsing its text; a command without values
// makes at(0) throw.
double Value(Meter& meter, std::string_view command, std::int64_t now) {
    return meter.Read(command, now).expected.values.at(0);
}

TEST(Energy, DayStartReadingsDifferByTheDaysProfileEnergy) {
    Meter meter({"001", "00000", 31337});
    const std::int64_t now = At("2024-03-15T10:00:00");
    double day_growth_wh = 0;
    for (int t = 0; t < 4; ++t) {
        const std::string index = std::to_string(t);
        // Commands 3000 to 3003 read the registers at the start of today and 3010 to 3013 at the
        // start of yesterday, so the difference is what 14 March added, summed over the four
        // tariffs.
        day_growth_wh += Value(meter, "300" + index, now) - Value(meter, "301" + index, now);
    }
    // Records of 14 March: slots 13 * 48 + 1 .. 14 * 48; energy field in 0.1 Wh.
    double profile_wh = 0;
    // Runs from record 625 to 672, the 48 half-hours of one day. The factor 1000 brings the
    // profile values to the Wh of the day readings.
    for (int record = 13 * 48 + 1; record <= 14 * 48; ++record) {
        char command[8];
        std::snprintf(command, sizeof command, "?%04d", record);
        profile_wh += Value(meter, command, now) * 1000;
    }
    // Both sums add fractions in a different order, so a tiny rounding difference is allowed. The
    // check after it rules out that they agree merely because both are zero.
    EXPECT_NEAR(day_growth_wh, profile_wh, 1e-6);
    EXPECT_GT(day_growth_wh, 0);
}

TEST(Energy, TotalsGrowOnlyInTheTariffOfTheRunningZone) {
    Meter meter({"001", "00000", 4242});
    struct Case {
        const char* from;
        const char* to;
        int growing;  // tariff 1..4 whose register must grow; the others stand still
    };
    // Both ends of a case lie in the same tariff zone. An interval running past a switch, such as
    // 17:00 on a March working day, would make a second register grow and break the exact
    // comparison for standing ones.
    const Case cases[] = {
        {"2024-03-14T08:00:00", "2024-03-14T16:30:00", 1},  // working day
        {"2024-03-14T17:00:00", "2024-03-14T22:59:00", 2},
        {"2024-03-14T23:00:00", "2024-03-15T06:59:00", 3},  // across midnight
        {"2024-03-17T07:00:00", "2024-03-17T22:00:00", 4},  // Sunday
        {"2024-03-08T07:00:00", "2024-03-08T22:00:00", 4},  // holiday on a Friday
        {"2024-06-14T17:00:00", "2024-06-14T19:59:00", 1},  // summer evening still tariff 1
    };
    // The position of a letter is its tariff less one: E reads tariff 1, W 2, V 3 and U 4.
    constexpr std::string_view kLetters = "EWVU";
    for (const Case& c : cases) {
        for (int t = 1; t <= 4; ++t) {
            const std::string command(1, kLetters[t - 1]);
            const double before = Value(meter, command, At(c.from));
            const double after = Value(meter, command, At(c.to));
            if (t == c.growing)
                EXPECT_GT(after, before) << c.from << " tariff " << t;
            else
                EXPECT_EQ(after, before) << c.from << " tariff " << t;
        }
    }
}

TEST(Energy, RegistersNeverDecreaseAndOverLimitStaysAPart) {
    const LoadCurve curve(99);
    EnergyRegister reg(curve, 99, 3);
    // One day before the start must read the same as the start itself, so early moments are held
    // at the starting totals.
    EnergyTotals previous = reg.At(EnergyRegister::StartSeconds() - 86400);
    EXPECT_EQ(reg.At(EnergyRegister::StartSeconds()).tariff, previous.tariff) << "nothing before the start";
    bool over_grew = false;
    // 437 has no common factor with the 1800 seconds of a half-hour, so the samples shift through
    // the half-hours instead of hitting the same points in each.
    for (std::int64_t t = At("2024-01-01T00:00:00"); t < At("2024-01-08T00:00:00"); t += 437) {
        const EnergyTotals now = reg.At(t);
        for (int i = 0; i < 4; ++i) {
            ASSERT_GE(now.tariff[i], previous.tariff[i]);
            ASSERT_GE(now.over_limit[i], previous.over_limit[i]);
            // Energy over the limit is a part of the energy in the same tariff, so between two
            // samples it cannot grow by more than the tariff's register.
            ASSERT_LE(now.over_limit[i] - previous.over_limit[i], now.tariff[i] - previous.tariff[i]);
            over_grew |= now.over_limit[i] > previous.over_limit[i];
        }
        previous = now;
    }
    EXPECT_TRUE(over_grew) << "a limit at 3 kW is exceeded somewhere in a week (base load 2.99 kW)";
}

TEST(Energy, MonthReadingsLookBackAtMostAYear) {
    Meter meter({"001", "00000", 8});
    const std::int64_t now = At("2024-03-15T10:00:00");
    EXPECT_EQ(Value(meter, "[B03", now), Value(meter, "E", At("2024-03-01T00:00:00")));
    // In March 2024 the coming April has no reading yet, so month 04 means April 2023, while month
    // 03 is the current one.
    EXPECT_EQ(Value(meter, "[F04", now), Value(meter, "W", At("2023-04-01T00:00:00")));
    EXPECT_EQ(Value(meter, "3001", now), Value(meter, "W", At("2024-03-15T00:00:00")));
    EXPECT_EQ(Value(meter, "3013", now), Value(meter, "U", At("2024-03-14T00:00:00")));
}

TEST(TariffSchedule, DayTypesAndSwitchTimes) {
    EXPECT_EQ(DayType(2024, 3, 17), 0);            // Sunday
    EXPECT_EQ(DayType(2024, 3, 15), 5);            // Friday
    EXPECT_EQ(DayType(2024, 3, 8), kHolidayType);  // holiday on a Friday
    // Times are minutes of the day: 419 is 06:59 and still tariff 3, 420 is 07:00 and tariff 1.
    EXPECT_EQ(TariffAt(2024, 3, 15, 6 * 60 + 59), 3);
    EXPECT_EQ(TariffAt(2024, 3, 15, 7 * 60), 1);
    EXPECT_EQ(TariffAt(2024, 7, 15, 19 * 60), 1);
    EXPECT_EQ(TariffAt(2024, 7, 15, 20 * 60), 2);
    // -1 lies outside the minutes 0 to 1439 of a day, so it cannot be mistaken for midnight, which
    // is 0.
    EXPECT_EQ(SwitchOnMinute(2, 1, 0), -1);
    EXPECT_EQ(SwitchOnMinute(2, 1, 3), 17 * 60);
}

}  // namespace
}  // namespace metersim

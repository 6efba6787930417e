/*
 * Checks when the handoff timer lets a pass run. Start_Polling takes the settings and the start
 * time, and Due answers true at most once per period, so asking it also uses up the period. The
 * tests pass all times in, so nothing waits for a real clock.
 */
#include "trelmo/handoff/handoff_timer.h"

#include <gtest/gtest.h>

namespace trelmo {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

// The interval counts minutes, as the tests below show.
Settings Handoff_On(int32_t interval) {
    Settings settings;
    settings.Arch_To_bd_SQL = true;
    settings.Interval_arch = interval;
    return settings;
}

const HandoffTimer::Time kStart{std::chrono::hours(1)};

TEST(HandoffTimerTest, FirstPassOneFullPeriodAfterTheStartThenEveryPeriod) {
    HandoffTimer timer;
    timer.Start_Polling(Handoff_On(10), kStart);
    EXPECT_FALSE(timer.Due(kStart));
    EXPECT_FALSE(timer.Due(kStart + minutes(10) - seconds(1)));
    EXPECT_TRUE(timer.Due(kStart + minutes(10)));
    EXPECT_FALSE(timer.Due(kStart + minutes(10) + seconds(1)));
    EXPECT_TRUE(timer.Due(kStart + minutes(20)));
}

TEST(HandoffTimerTest, MissedPeriodsAreNotMadeUp) {
    HandoffTimer timer;
    timer.Start_Polling(Handoff_On(1), kStart);
    EXPECT_TRUE(timer.Due(kStart + minutes(5) + seconds(30)));
    EXPECT_FALSE(timer.Due(kStart + minutes(5) + seconds(31)));
    // Periods stay aligned to the start: after the late pass at 5:30 the next one is due at 6:00,
    // not at 6:30.
    EXPECT_TRUE(timer.Due(kStart + minutes(6)));
}

TEST(HandoffTimerTest, OffWhenTheSettingIsOffOrTheIntervalIsNotPositive) {
    Settings off = Handoff_On(10);
    off.Arch_To_bd_SQL = false;
    // A disabled timer must stay quiet however much time passes, so zero or negative intervals
    // must not count as always due.
    for (const Settings& settings : {off, Handoff_On(0), Handoff_On(-5)}) {
        HandoffTimer timer;
        timer.Start_Polling(settings, kStart);
        EXPECT_FALSE(timer.Enabled());
        EXPECT_FALSE(timer.Due(kStart + std::chrono::hours(1000)));
    }
}

TEST(HandoffTimerTest, CreatedDisabledAndStoppedWithPolling) {
    HandoffTimer timer;
    EXPECT_FALSE(timer.Due(kStart));
    timer.Start_Polling(Handoff_On(10), kStart);
    timer.Stop_Polling();
    EXPECT_FALSE(timer.Due(kStart + minutes(30)));
}

TEST(HandoffTimerTest, NewStartOfPollingTakesTheChangedSettings) {
    HandoffTimer timer;
    timer.Start_Polling(Handoff_On(10), kStart);
    timer.Start_Polling(Handoff_On(2), kStart + minutes(5));
    // The second start replaces the first: 5 + 2 gives minute 7, while the old settings would have
    // waited until minute 10.
    EXPECT_FALSE(timer.Due(kStart + minutes(6)));
    EXPECT_TRUE(timer.Due(kStart + minutes(7)));
}

TEST(HandoffTimerTest, LongIntervalsDoNotOverflow) {
    // Two billion minutes still fit in 32 bits, but the same span in seconds, 120 billion, does
    // not.
    EXPECT_EQ(HandoffTimer::Period(Handoff_On(2'000'000'000)), minutes(2'000'000'000));
}

}  // namespace
}  // namespace trelmo

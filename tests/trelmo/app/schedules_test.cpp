/*
 * Feeds hand-built moments to the two functions that decide whether values are to be saved and
 * whether profiles are to be read now. The moment and the settings come in as arguments, so no
 * test needs a clock or a wait. The cases sit on both sides of the time limits, with half seconds
 * added where a rounded time would give another answer.
 */
#include "trelmo/app/schedules.h"

#include <gtest/gtest.h>

#include "tests/trelmo/app/polling_test_support.h"

namespace trelmo {
namespace {

using testing::Ole;

TEST(Schedules, ValuesAreSavedInSecondZeroOfEvenMinutesOnly) {
    EXPECT_TRUE(Value_Save_Due(Ole(2024, 3, 15, 14, 2, 0)));
    EXPECT_TRUE(Value_Save_Due(Ole(2024, 3, 15, 14, 2, 0, 500)));  // the second tick of that second
    EXPECT_TRUE(Value_Save_Due(Ole(2024, 3, 15, 0, 0, 0)));
    EXPECT_FALSE(Value_Save_Due(Ole(2024, 3, 15, 14, 3, 0)));
    EXPECT_FALSE(Value_Save_Due(Ole(2024, 3, 15, 14, 2, 1)));
    // Half a second before 14:02:00: a time rounded to whole seconds would pass as an even minute
    // here.
    EXPECT_FALSE(Value_Save_Due(Ole(2024, 3, 15, 14, 1, 59, 500)));
}

TEST(Schedules, PeriodicProfilesAreDueInTheFirstElevenSecondsOfMultipleHours) {
    Settings settings;
    settings.Can_Arhc_period = true;
    for (const int period : {6, 12}) {
        settings.Arhc_Period_Timeout = period;
        for (int hour = 0; hour < 24; ++hour) {
            // Period 6 gives hours 0, 6, 12 and 18, period 12 gives 0 and 12; midnight belongs to
            // both.
            const bool due_hour = hour % period == 0;
            EXPECT_EQ(Profile_Due(settings, Ole(2024, 3, 15, hour, 0, 0)), due_hour) << period << " " << hour;
            EXPECT_EQ(Profile_Due(settings, Ole(2024, 3, 15, hour, 0, 10, 500)), due_hour)
                << period << " " << hour;
            EXPECT_FALSE(Profile_Due(settings, Ole(2024, 3, 15, hour, 0, 11)));
            EXPECT_FALSE(Profile_Due(settings, Ole(2024, 3, 15, hour, 1, 0)));
        }
    }
    // With period 0 nothing is due even at midnight, and hour % 0 must not be computed.
    settings.Arhc_Period_Timeout = 0;
    EXPECT_FALSE(Profile_Due(settings, Ole(2024, 3, 15, 0, 0, 0)));
    settings.Arhc_Period_Timeout = 6;
    settings.Can_Arhc_period = false;
    EXPECT_FALSE(Profile_Due(settings, Ole(2024, 3, 15, 6, 0, 0)));
}

TEST(Schedules, DailyProfileIsDueAtTimeArchToTheSecond) {
    Settings settings;
    settings.CanArch_Profil_by_Timer = true;  // TimeArch 00:00:01
    EXPECT_TRUE(Profile_Due(settings, Ole(2024, 3, 15, 0, 0, 1)));
    EXPECT_TRUE(Profile_Due(settings, Ole(2024, 3, 15, 0, 0, 1, 500)));
    EXPECT_FALSE(Profile_Due(settings, Ole(2024, 3, 15, 0, 0, 2)));
    EXPECT_FALSE(Profile_Due(settings, Ole(2024, 3, 15, 0, 0, 0)));
    settings.CanArch_Profil_by_Timer = false;
    EXPECT_FALSE(Profile_Due(settings, Ole(2024, 3, 15, 0, 0, 1)));
}

}  // namespace
}  // namespace trelmo

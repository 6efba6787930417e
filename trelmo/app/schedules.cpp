/*
 * Stateless tests of the time passed in: nothing records that a moment was already reported, so a
 * condition holds for each tick inside its window.
 */
#include "trelmo/app/schedules.h"

#include <cstdio>

#include "platform/datetime/ole_date.h"

namespace trelmo {
namespace {

constexpr int kGroupStartSeconds = 10;
constexpr int kPeriodicProfileSeconds = 10;

}  // namespace

std::string Time_HHNN(double now) {
    const platform::DateTime dt = platform::DecodeDateTime(now);
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", dt.hour, dt.minute);
    return text;
}

bool Value_Save_Due(double now) {
    const platform::DateTime dt = platform::DecodeDateTime(now);
    return dt.minute % 2 == 0 && dt.second == 0;
}

bool Group_Start_Window(double now) {
    return platform::DecodeDateTime(now).second < kGroupStartSeconds;
}

bool Profile_Due(const Settings& settings, double now) {
    const platform::DateTime dt = platform::DecodeDateTime(now);
    // Compared as text to the second, so a day whose matching second gets no tick has no daily
    // download.
    const bool daily = settings.CanArch_Profil_by_Timer &&
                       platform::FormatLongTime(now) == platform::FormatTimeOfDay(settings.TimeArch);
    // The > 0 test comes first, so a zero period never reaches the division. A period of 6 gives
    // hours 0, 6, 12 and 18.
    const bool periodic = settings.Can_Arhc_period && settings.Arhc_Period_Timeout > 0 &&
                          dt.hour % settings.Arhc_Period_Timeout == 0 && dt.minute == 0 &&
                          dt.second <= kPeriodicProfileSeconds;
    return daily || periodic;
}

}  // namespace trelmo

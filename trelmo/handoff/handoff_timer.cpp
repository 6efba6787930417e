/*
 * Keeps a deadline that moves on by whole periods, so a late call does not shift the rhythm.
 */
#include "trelmo/handoff/handoff_timer.h"

namespace trelmo {

std::optional<std::chrono::milliseconds> HandoffTimer::Period(const Settings& settings) {
    if (!settings.Arch_To_bd_SQL || settings.Interval_arch <= 0)
        return std::nullopt;
    return std::chrono::minutes(settings.Interval_arch);
}

void HandoffTimer::Start_Polling(const Settings& settings, Time now) {
    period_ = Period(settings);
    if (period_)
        next_ = now + *period_;
}

void HandoffTimer::Stop_Polling() {
    period_.reset();
}

bool HandoffTimer::Due(Time now) {
    if (!period_ || now < next_)
        return false;
    // Ends because Period lets only positive intervals through. With a 5-minute period and a
    // deadline at minute 5, a call at minute 17 moves it to 20.
    while (next_ <= now)
        next_ += *period_;
    return true;
}

}  // namespace trelmo

/*
 * Forwards Qt timer timeouts to the control's periodic steps, passing each the clock's local time
 * read at that tick.
 */
#include "trelmo/app/polling_timers.h"

#include <utility>

namespace trelmo {

PollingTimers::PollingTimers(PollingControl& control, platform::TimeSource& clock) {
    QObject::connect(&main_, &QTimer::timeout, [this, &control, &clock] {
        control.Timer_Step(clock.NowLocal());
        if (after_step_)
            after_step_();
    });
    QObject::connect(&profile_, &QTimer::timeout,
                     [&control, &clock] { control.Profile_Step(clock.NowLocal()); });
}

void PollingTimers::Start(std::function<void()> after_step) {
    // Stored before the timers start, so the first tick already finds it; an empty function is
    // skipped.
    after_step_ = std::move(after_step);
    main_.start(kMainPeriod);
    profile_.start(kProfilePeriod);
}

void PollingTimers::Stop() {
    main_.stop();
    profile_.stop();
}

}  // namespace trelmo

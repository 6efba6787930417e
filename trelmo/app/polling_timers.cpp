#include "trelmo/app/polling_timers.h"

#include <utility>

namespace trelmo {

PollingTimers::PollingTimers(PollingControl& control, Clock& clock, std::function<void()> after_step) {
    QObject::connect(&main_, &QTimer::timeout, [&control, &clock, after_step = std::move(after_step)] {
        control.Timer_Step(clock.NowLocal());
        if (after_step)
            after_step();
    });
    QObject::connect(&profile_, &QTimer::timeout,
                     [&control, &clock] { control.Profile_Step(clock.NowLocal()); });
}

void PollingTimers::Start() {
    main_.start(kMainPeriod);
    profile_.start(kProfilePeriod);
}

void PollingTimers::Stop() {
    main_.stop();
    profile_.stop();
}

}  // namespace trelmo

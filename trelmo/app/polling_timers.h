#pragma once
// The two timers of a running program, for the window and the headless server alike: every 500 ms
// the control's Timer_Step (then the caller's own refresh), every second its Profile_Step.

#include <QTimer>

#include <chrono>
#include <functional>

#include "platform/clock/clock.h"
#include "trelmo/app/polling_control.h"

namespace trelmo {

class PollingTimers {
  public:
    static constexpr std::chrono::milliseconds kMainPeriod{500};
    static constexpr std::chrono::milliseconds kProfilePeriod{1000};

    // The control and clock must outlive the timers.
    PollingTimers(PollingControl& control, platform::TimeSource& clock);

    // `after_step` runs after each Timer_Step (the window's counters).
    void Start(std::function<void()> after_step = {});
    void Stop();

  private:
    std::function<void()> after_step_;
    QTimer main_;
    QTimer profile_;
};

}  // namespace trelmo

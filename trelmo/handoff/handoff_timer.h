#pragma once
// Timer_arch_ToDB: created disabled; each start of polling enables it with a period of Interval_arch
// minutes when Arch_To_bd_SQL is set (and disables it otherwise), each stop disables it. The first
// pass is due one full period after the start.

#include <chrono>
#include <optional>

#include "trelmo/model/settings.h"

namespace trelmo {

class HandoffTimer {
  public:
    using Time = std::chrono::steady_clock::time_point;

    // The period the settings ask for; none when hand-off files are off or the interval is not
    // positive (such a timer never fires).
    static std::optional<std::chrono::milliseconds> Period(const Settings& settings);

    void Start_Polling(const Settings& settings, Time now);
    void Stop_Polling();

    bool Enabled() const { return period_.has_value(); }
    // True once for each period that has ended by `now`; periods missed while the caller was busy
    // are not made up.
    bool Due(Time now);

  private:
    std::optional<std::chrono::milliseconds> period_;
    Time next_{};
};

}  // namespace trelmo

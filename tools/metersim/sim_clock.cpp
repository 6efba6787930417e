/*
 * Gives the time as host seconds plus an offset while running, or as a stored instant while
 * frozen; Freeze and Run convert between the two without a jump.
 */
#include "tools/metersim/sim_clock.h"

#include <ctime>
#include <utility>

#include "tools/metersim/civil_time.h"

namespace metersim {

std::int64_t HostLocalSeconds() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return SecondsFromCivil(
        {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec});
}

SimClock::SimClock(Source host) : host_(std::move(host)) {}

std::int64_t SimClock::Now() const {
    return frozen_ ? frozen_at_ : host_() + offset_;
}

void SimClock::Set(std::int64_t seconds) {
    if (frozen_)
        frozen_at_ = seconds;
    else
        offset_ = seconds - host_();
}

void SimClock::Freeze() {
    if (frozen_)
        return;
    // Must come before frozen_ is set, or Now() would return the old frozen_at_.
    frozen_at_ = Now();
    frozen_ = true;
}

void SimClock::Run() {
    if (!frozen_)
        return;
    frozen_ = false;
    // Frozen at 1000 with the host now at 1060, the offset becomes -60 and time goes on from 1000.
    offset_ = frozen_at_ - host_();
}

}  // namespace metersim

/*
 * Takes elapsed time as the difference of two monotonic readings; the mutex is not recursive, so
 * methods holding it use Elapsed_Locked instead of msTime.
 */
#include "trelmo/opc/stopwatch.h"

namespace trelmo {

sTimer::sTimer(platform::TimeSource& clock, bool AutoStart) : clock_(clock) {
    if (AutoStart)
        Start();
}

void sTimer::Start() {
    const std::lock_guard lock(mutex_);
    Time = clock_.Monotonic();
    FRunning = true;
}

void sTimer::Stop() {
    const std::lock_guard lock(mutex_);
    if (!FRunning)
        return;
    FStopTime = clock_.Monotonic();
    FRunning = false;
}

bool sTimer::isRunning() const {
    const std::lock_guard lock(mutex_);
    return FRunning;
}

double sTimer::Elapsed_Locked() const {
    const auto end = FRunning ? clock_.Monotonic() : FStopTime;
    if (end < Time)
        return 0;
    return std::chrono::duration<double, std::milli>(end - Time).count();
}

double sTimer::msTime() const {
    const std::lock_guard lock(mutex_);
    return Elapsed_Locked();
}

int64_t sTimer::secTime() const {
    // Drops the fraction: 1999.9 ms gives 1.
    return static_cast<int64_t>(msTime() / 1000);
}

bool sTimer::Restart_If_Past(double period) {
    const std::lock_guard lock(mutex_);
    if (!FRunning || Elapsed_Locked() <= period)
        return false;
    // Counts from now, so lateness is not made up: with period 1000, a call at 1030 ms lets the
    // next one pass only after 2030.
    Time = clock_.Monotonic();
    return true;
}

}  // namespace trelmo

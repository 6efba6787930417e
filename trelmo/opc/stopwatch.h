#pragma once
// sTimer: the stopwatch a group measures its update period with, on the clock's monotonic time.
// Item management starts and stops it while the group timer reads and restarts it, so every
// operation is one step under its own lock.

#include <chrono>
#include <cstdint>
#include <mutex>

#include "platform/clock/clock.h"

namespace trelmo {

class sTimer {
  public:
    sTimer(platform::TimeSource& clock, bool AutoStart);

    // Running, from now.
    void Start();
    // Keeps the time of the first stop while it is not running.
    void Stop();
    bool isRunning() const;
    // From the start to now while running, to the stop otherwise; 0 when the stop precedes the start.
    double msTime() const;
    int64_t secTime() const;
    // msTime above `period` ms: restarts and says so; a stopped watch never has.
    bool Restart_If_Past(double period);

  private:
    double Elapsed_Locked() const;

    platform::TimeSource& clock_;
    mutable std::mutex mutex_;
    std::chrono::steady_clock::time_point Time;
    std::chrono::steady_clock::time_point FStopTime;
    bool FRunning = false;
};

}  // namespace trelmo

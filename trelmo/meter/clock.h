#pragma once
// Time as the polling engine sees it. Everything that waits or stamps goes through a Clock, so
// tests of the 40-second, 6000 ms and schedule rules run on a fake one without sleeping.

#include <chrono>
#include <thread>

#include "platform/datetime/ole_date.h"

namespace trelmo {

class Clock {
  public:
    virtual ~Clock() = default;
    // Monotonic time for intervals.
    virtual std::chrono::steady_clock::time_point Monotonic() = 0;
    // Wall-clock local time as an OLE date, for stamps, schedules and file names.
    virtual double NowLocal() = 0;
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

class SystemClock final : public Clock {
  public:
    std::chrono::steady_clock::time_point Monotonic() override { return std::chrono::steady_clock::now(); }
    double NowLocal() override { return platform::ToOleLocal(std::chrono::system_clock::now()); }
    void Sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace trelmo

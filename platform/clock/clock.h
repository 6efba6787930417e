#pragma once
// Time as the programs see it. Everything that waits or stamps goes through a TimeSource, so tests
// of the 40-second, 6000 ms and schedule rules run on a fake one without sleeping.

#include <chrono>
#include <thread>

#include "platform/datetime/ole_date.h"

namespace platform {

class TimeSource {
  public:
    virtual ~TimeSource() = default;
    // Monotonic time for intervals.
    virtual std::chrono::steady_clock::time_point Monotonic() = 0;
    // Wall-clock local time as an OLE date, for stamps, schedules and file names.
    virtual double NowLocal() = 0;
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

class SystemClock final : public TimeSource {
  public:
    std::chrono::steady_clock::time_point Monotonic() override { return std::chrono::steady_clock::now(); }
    double NowLocal() override { return ToOleLocal(std::chrono::system_clock::now()); }
    void Sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace platform

#pragma once
// A clock that stands still until someone sleeps on it; every sleep advances it at once. A hook
// sees each sleep, so a test can act at a given moment of the run from the polling thread itself.

#include <chrono>
#include <functional>

#include "platform/clock/clock.h"

namespace trelmo {

class FakeClock final : public platform::TimeSource {
  public:
    explicit FakeClock(double start_ole) : start_(start_ole) {}

    std::chrono::steady_clock::time_point Monotonic() override {
        return std::chrono::steady_clock::time_point{} + elapsed_;
    }
    double NowLocal() override {
        return start_ + std::chrono::duration<double, std::ratio<86400>>(elapsed_).count();
    }
    void Sleep(std::chrono::milliseconds duration) override {
        elapsed_ += duration;
        if (on_sleep)
            on_sleep(elapsed_);
    }

    std::chrono::milliseconds elapsed() const { return elapsed_; }

    std::function<void(std::chrono::milliseconds elapsed)> on_sleep;

  private:
    double start_;
    std::chrono::milliseconds elapsed_{0};
};

}  // namespace trelmo

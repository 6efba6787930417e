#pragma once
// The one place that waits on a descriptor: poll until ready or a monotonic deadline,
// riding over signals.

#include <chrono>
#include <optional>
#include <system_error>

namespace platform {

using Clock = std::chrono::steady_clock;
// Empty: wait without limit.
using Deadline = std::optional<Clock::time_point>;

Deadline DeadlineAfter(std::optional<std::chrono::milliseconds> limit, Clock::time_point from);

struct WaitResult {
    short revents = 0;  // 0 when the deadline passed first
    std::error_code error;
};

// A deadline already past still looks once, so what is ready now is seen.
WaitResult WaitFd(int fd, short events, Deadline deadline);

}  // namespace platform

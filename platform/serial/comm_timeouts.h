#pragma once
// Serial time-outs as the Windows COMMTIMEOUTS record states them, and the limits a read or
// write of a given length gets from them.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/fdwait/read_deadline.h"

namespace platform {

inline constexpr std::uint32_t kMaxDword = 0xFFFFFFFF;

// All in milliseconds; zero means "not used".
struct CommTimeouts {
    std::uint32_t ReadIntervalTimeout = 0;
    std::uint32_t ReadTotalTimeoutMultiplier = 0;
    std::uint32_t ReadTotalTimeoutConstant = 0;
    std::uint32_t WriteTotalTimeoutMultiplier = 0;
    std::uint32_t WriteTotalTimeoutConstant = 0;

    bool operator==(const CommTimeouts&) const = default;
};

// A read of `size` bytes. Besides the plain rules, an interval of kMaxDword means: with both
// totals zero, take what is buffered and return at once; otherwise return as soon as any byte
// is there, within the total (a multiplier of kMaxDword then counts as zero).
ReadLimits ReadLimitsFor(const CommTimeouts& timeouts, std::size_t size);

// A write of `size` bytes; empty when both write values are zero.
std::optional<std::chrono::milliseconds> WriteLimitFor(const CommTimeouts& timeouts, std::size_t size);

}  // namespace platform

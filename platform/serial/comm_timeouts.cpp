#include "platform/serial/comm_timeouts.h"

namespace platform {

namespace {

std::optional<std::chrono::milliseconds> TotalLimit(std::uint32_t multiplier, std::uint32_t constant,
                                                    std::size_t size) {
    if (multiplier == 0 && constant == 0) {
        return std::nullopt;
    }
    // 64-bit arithmetic: a 32-bit multiplier times the length must not wrap.
    return std::chrono::milliseconds(std::uint64_t{multiplier} * size + constant);
}

}  // namespace

ReadLimits ReadLimitsFor(const CommTimeouts& t, std::size_t size) {
    if (t.ReadIntervalTimeout != kMaxDword) {
        ReadLimits limits{TotalLimit(t.ReadTotalTimeoutMultiplier, t.ReadTotalTimeoutConstant, size), {}};
        if (t.ReadIntervalTimeout != 0) {
            limits.interval = std::chrono::milliseconds(t.ReadIntervalTimeout);
        }
        return limits;
    }
    if (t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0) {
        return {std::chrono::milliseconds(0), {}};
    }
    if (t.ReadTotalTimeoutConstant == kMaxDword) {
        // The Windows driver starts no timer at all in this case.
        return {};
    }
    const std::uint32_t multiplier =
        t.ReadTotalTimeoutMultiplier == kMaxDword ? 0 : t.ReadTotalTimeoutMultiplier;
    // A zero interval ends the read right after the first bytes that arrive.
    return {std::chrono::milliseconds(std::uint64_t{multiplier} * size + t.ReadTotalTimeoutConstant),
            std::chrono::milliseconds(0)};
}

std::optional<std::chrono::milliseconds> WriteLimitFor(const CommTimeouts& t, std::size_t size) {
    return TotalLimit(t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant, size);
}

}  // namespace platform

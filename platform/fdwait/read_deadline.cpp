/*
 * Works out when a read must stop waiting, from a fixed total end and an interval end that moves
 * with each arrival.
 */
#include "platform/fdwait/read_deadline.h"

#include <algorithm>

namespace platform {

ReadDeadline::ReadDeadline(const ReadLimits& limits, Clock::time_point start)
    : limits_(limits), total_end_(DeadlineAfter(limits.total, start)) {}

void ReadDeadline::BytesArrived(Clock::time_point at) {
    last_byte_ = at;
}

Deadline ReadDeadline::Next() const {
    const Deadline interval_end = last_byte_ ? DeadlineAfter(limits_.interval, *last_byte_) : std::nullopt;
    if (!total_end_) {
        return interval_end;
    }
    if (!interval_end) {
        return total_end_;
    }
    // With a total end at 1000 ms and an interval of 50 ms, a last byte at 300 gives 350 and one
    // at 980 gives 1000.
    return std::min(*total_end_, *interval_end);
}

}  // namespace platform

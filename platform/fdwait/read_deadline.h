#pragma once
// When a read must give up: a total limit counted from the start and an interval limit
// counted from the last byte, the latter only once the first byte has come.

#include <chrono>
#include <optional>

#include "platform/fdwait/fd_wait.h"

namespace platform {

struct ReadLimits {
    std::optional<std::chrono::milliseconds> total;     // empty: no total limit
    std::optional<std::chrono::milliseconds> interval;  // empty: no interval limit
};

class ReadDeadline {
  public:
    ReadDeadline(const ReadLimits& limits, Clock::time_point start);

    void BytesArrived(Clock::time_point at);
    // The earlier of the two limits; empty while neither applies.
    Deadline Next() const;

  private:
    ReadLimits limits_;
    Deadline total_end_;
    Deadline last_byte_;
};

}  // namespace platform

#pragma once
// Output at line speed: ten bits per byte at the baud rate (0: no pacing). On a serial line each
// byte is readable once it has crossed the wire; a TCP converter forwards each part of an answer
// in one packet once its last byte has arrived.

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "tools/metersim/session.h"

namespace metersim {

enum class Delivery { kPerByte, kPerPart };

class PacedOutput {
  public:
    PacedOutput(int baud, Delivery delivery);

    std::chrono::nanoseconds WireTime(std::size_t bytes) const;
    // Queues bytes to start at `start` or when the line is free, whichever is later; returns the
    // time their last byte is through.
    SteadyTime Schedule(SteadyTime start, std::string bytes);
    std::string TakeDue(SteadyTime now);
    std::optional<SteadyTime> NextDue() const;
    void Clear();

  private:
    struct Part {
        SteadyTime start;
        std::string bytes;
        std::size_t sent = 0;
    };
    SteadyTime Due(const Part& part, std::size_t index) const;

    std::chrono::nanoseconds byte_time_;
    Delivery delivery_;
    std::deque<Part> parts_;
    SteadyTime free_at_{};
};

}  // namespace metersim

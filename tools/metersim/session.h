#pragma once
// What a line endpoint talks to: bytes in, paced bytes out. A bus of meters is one kind; a modem
// or gateway in front of meters can be another without the endpoints knowing.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace metersim {

using SteadyTime = std::chrono::steady_clock::time_point;

class Session {
  public:
    virtual ~Session() = default;
    virtual void Receive(std::string_view bytes, SteadyTime now) = 0;
    // Bytes whose time on the line has come.
    virtual std::string TakeDue(SteadyTime now) = 0;
    virtual std::optional<SteadyTime> NextDue() const = 0;
    // Forgets unfinished input and pending output, as after a stalled line.
    virtual void Reset() = 0;
};

}  // namespace metersim

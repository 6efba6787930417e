/*
 * Releases queued bytes as the clock reaches their time on the line. Schedule queues parts and
 * moves free_at_ on so that they never overlap; the user asks NextDue when to come back and then
 * calls TakeDue.
 */
#include "tools/metersim/paced_output.h"

#include <algorithm>
#include <utility>

namespace metersim {

PacedOutput::PacedOutput(int baud, Delivery delivery)
    : byte_time_(baud > 0 ? std::chrono::nanoseconds(10'000'000'000LL / baud) : std::chrono::nanoseconds(0)),
      delivery_(delivery) {}

std::chrono::nanoseconds PacedOutput::WireTime(std::size_t bytes) const {
    return byte_time_ * static_cast<long long>(bytes);
}

SteadyTime PacedOutput::Schedule(SteadyTime start, std::string bytes) {
    start = std::max(start, free_at_);
    free_at_ = start + WireTime(bytes.size());
    // Since empty parts are not queued and TakeDue pops finished ones, the front part has an
    // unsent byte left, which NextDue relies on.
    if (!bytes.empty())
        parts_.push_back({start, std::move(bytes)});
    return free_at_;
}

SteadyTime PacedOutput::Due(const Part& part, std::size_t index) const {
    // At 10000 baud a byte takes 1 ms, so the first byte of a three-byte part is due 1 ms after
    // its start with kPerByte, but 3 ms after it otherwise.
    const std::size_t through = delivery_ == Delivery::kPerByte ? index + 1 : part.bytes.size();
    return part.start + WireTime(through);
}

std::string PacedOutput::TakeDue(SteadyTime now) {
    std::string due;
    while (!parts_.empty()) {
        Part& part = parts_.front();
        while (part.sent < part.bytes.size() && Due(part, part.sent) <= now)
            due += part.bytes[part.sent++];
        if (part.sent < part.bytes.size())
            break;
        parts_.pop_front();
    }
    return due;
}

std::optional<SteadyTime> PacedOutput::NextDue() const {
    if (parts_.empty())
        return std::nullopt;
    return Due(parts_.front(), parts_.front().sent);
}

void PacedOutput::Clear() {
    parts_.clear();
    free_at_ = {};
}

}  // namespace metersim

/*
 * Cuts request frames out of the byte stream, however it is split, and queues their answers in
 * output_, from which the session's due bytes are taken.
 */
#include "tools/metersim/bus_session.h"

namespace metersim {
namespace {

// Longer than any request; a run without CR beyond this is noise.
constexpr std::size_t kLongestRequest = 32;

}  // namespace

BusSession::BusSession(Bus& bus, const SimClock& clock, Delivery delivery)
    : bus_(bus), clock_(clock), output_(bus.Baud(), delivery) {}

void BusSession::Receive(std::string_view bytes, SteadyTime now) {
    for (char c : bytes) {
        // Between frames everything up to the next '#' is skipped; inside a frame a further '#' is
        // kept as data.
        if (frame_.empty() && c != '#')
            continue;
        frame_ += c;
        if (c == '\r') {
            Answer(now);
            frame_.clear();
        } else if (frame_.size() > kLongestRequest) {
            frame_.clear();
        }
    }
}

void BusSession::Answer(SteadyTime now) {
    SteadyTime at = now + output_.WireTime(frame_.size());
    for (ReplyPart& part : bus_.Handle(frame_, clock_.Now())) {
        // A pause counts from the time Schedule returned for the part before.
        at += part.pause;
        at = output_.Schedule(at, std::move(part.bytes));
    }
}

void BusSession::Reset() {
    frame_.clear();
    output_.Clear();
}

}  // namespace metersim

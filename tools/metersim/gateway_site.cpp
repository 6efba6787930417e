/*
 * Gathers call bytes in input_ until a whole packet can be cut off, turns each packet into at most
 * one scheduled answer, and leaves output_ to release it. Receive loops over the buffer and hands
 * each complete frame to Answer, which asks the bus and may spoil the reply according to fault_.
 * Reset drops partial input, the remembered answer and pending output together, so nothing carries
 * over into a later exchange.
 */
#include "tools/metersim/gateway_site.h"

namespace metersim {
namespace {

constexpr std::uint16_t kNumberOffset = 7;  // a wrong number that is no late answer either

}  // namespace

GatewaySite::GatewaySite(Bus& bus, const SimClock& clock, GatewayFault fault, int baud)
    : bus_(bus), clock_(clock), fault_(fault), output_(baud, Delivery::kPerByte) {}

void GatewaySite::Receive(std::string_view bytes, SteadyTime now) {
    input_ += bytes;
    for (;;) {
        const FrameScan scan = ScanGatewayFrame(input_);
        if (scan.state == FrameState::kIncomplete)
            return;
        if (scan.state == FrameState::kBad) {
            // No packet starts here: drop it all, as the gateway's packet pause would.
            input_.clear();
            return;
        }
        input_.erase(0, scan.size);
        Answer(scan.frame, now);
    }
}

void GatewaySite::Answer(const GatewayFrame& request, SteadyTime now) {
    GatewayFrame answer{request.number, request.port, {}};
    SteadyTime at = now + output_.WireTime(request.data.size());
    if (request.port == 0) {
        answer.data = request.data;
    } else {
        for (ReplyPart& part : bus_.Handle(request.data, clock_.Now())) {
            at += part.pause;
            answer.data += part.bytes;
        }
        if (answer.data.empty())
            return;  // a silent meter: the gateway sends nothing
    }
    // The cast wraps within 16 bits: 10 becomes 17, and 65535 becomes 6.
    if (fault_ == GatewayFault::kWrongNumber)
        answer.number = static_cast<std::uint16_t>(answer.number + kNumberOffset);
    std::string bytes = BuildGatewayFrame(answer);
    if (fault_ == GatewayFault::kBadCrc)
        bytes[0] = static_cast<char>(bytes[0] ^ 1);
    if (fault_ == GatewayFault::kTwoPackets) {
        const std::string before =
            last_answer_.empty() ? BuildGatewayFrame({static_cast<std::uint16_t>(answer.number - 1), 1, {}})
                                 : last_answer_;
        // Stored before the prefix is added, so each piece holds two packets instead of growing
        // with every answer.
        last_answer_ = bytes;
        bytes = before + bytes;
    }
    output_.Schedule(at, std::move(bytes));
}

void GatewaySite::Reset() {
    input_.clear();
    last_answer_.clear();
    output_.Clear();
}

}  // namespace metersim

#pragma once
// A Mercury-228 GSM gateway at a meter site, once the call is up: takes packets from the call,
// passes the frame of each to the meters behind its port and sends their answer back in a packet
// with the request's number. The set-up packet (port 0) is answered with its own data.

#include <string>

#include "tools/metersim/bus.h"
#include "tools/metersim/gateway_frame.h"
#include "tools/metersim/paced_output.h"
#include "tools/metersim/session.h"
#include "tools/metersim/sim_clock.h"
#include "tools/metersim/sim_config.h"

namespace metersim {

class GatewaySite : public Session {
  public:
    // Answers go out at `baud` on the call.
    GatewaySite(Bus& bus, const SimClock& clock, GatewayFault fault, int baud);

    void Receive(std::string_view bytes, SteadyTime now) override;
    std::string TakeDue(SteadyTime now) override { return output_.TakeDue(now); }
    std::optional<SteadyTime> NextDue() const override { return output_.NextDue(); }
    void Reset() override;

  private:
    void Answer(const GatewayFrame& request, SteadyTime now);

    Bus& bus_;
    const SimClock& clock_;
    GatewayFault fault_;
    PacedOutput output_;
    std::string input_;
    std::string last_answer_;  // for two packets in one piece
};

}  // namespace metersim

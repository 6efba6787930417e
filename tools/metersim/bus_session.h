#pragma once
// One connection to a bus: collects request frames from the byte stream and puts the answers on
// the line. An answer starts once the request has crossed the wire (its own wire time after it
// arrived) and the line is free; faults may delay or split it.

#include <string>

#include "tools/metersim/bus.h"
#include "tools/metersim/paced_output.h"
#include "tools/metersim/session.h"
#include "tools/metersim/sim_clock.h"

namespace metersim {

class BusSession : public Session {
  public:
    BusSession(Bus& bus, const SimClock& clock, Delivery delivery);

    void Receive(std::string_view bytes, SteadyTime now) override;
    std::string TakeDue(SteadyTime now) override { return output_.TakeDue(now); }
    std::optional<SteadyTime> NextDue() const override { return output_.NextDue(); }
    void Reset() override;

  private:
    void Answer(SteadyTime now);

    Bus& bus_;
    const SimClock& clock_;
    PacedOutput output_;
    std::string frame_;
};

}  // namespace metersim

#pragma once
// A GSM modem on a serial line: AT commands with echo, "+CREG" registration, "ATD" dialling one of
// the line's numbers with the answer scripted for it, and, once connected, the call to the site: a
// Mercury-228 gateway, or a modem passing bytes straight to the meters. "+++" returns to command
// mode, "ATH" ends the call.

#include <memory>
#include <string>

#include "tools/metersim/paced_output.h"
#include "tools/metersim/session.h"
#include "tools/metersim/sim_clock.h"
#include "tools/metersim/simulator.h"

namespace metersim {

class GsmModem : public Session {
  public:
    GsmModem(Line& line, const SimClock& clock);

    void Receive(std::string_view bytes, SteadyTime now) override;
    std::string TakeDue(SteadyTime now) override;
    std::optional<SteadyTime> NextDue() const override;
    void Reset() override;

  private:
    void Command(const std::string& command, SteadyTime now);
    void Dial(const std::string& number, SteadyTime now);
    void Say(const std::string& text, SteadyTime now);

    Line& line_;
    const SimClock& clock_;
    PacedOutput output_;
    std::string command_;
    std::unique_ptr<Session> call_;  // the far end while a call is up
    bool online_ = false;            // bytes go to the call (not "+++"-escaped)
};

}  // namespace metersim

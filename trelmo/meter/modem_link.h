#pragma once
// The GSM modem side of a polling thread: which modem serves the port, the registration check, the
// dial, the end of a call, and the packet filters of a gateway at the far end. A thread without a
// modem gets NoModemLink, whose operations do nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "trelmo/meter/answer_frame_end.h"
#include "trelmo/meter/modem_call.h"
#include "trelmo/meter/port_timeouts.h"

namespace trelmo {

class ModemLink {
  public:
    virtual ~ModemLink() = default;

    // The modem whose port is the thread's Port, 0 when none; that modem records the thread.
    virtual int32_t Find_Modem(const std::string& Port, int32_t Number_of_Thread) = 0;
    // A thread has just bound the modem: its first dial sends the whole initialisation and its first
    // prepare runs the registration check.
    virtual void Begin_Session(int32_t nomer_gsm_modem) = 0;
    // The modem calls the meters' own numbers in turn (a telephone pass) instead of one number.
    virtual bool Calls_Several_Numbers(int32_t nomer_gsm_modem) = 0;

    // Prepare: the registration check, when due.
    virtual void Check_Registration(const ModemCall& call) = 0;
    // True when the call is up.
    virtual bool Dial(const ModemCall& call) = 0;
    // End of a pass: hangs up per the modem's settings and may wait its interval between collections.
    // True when the line was released.
    virtual bool Finish_Pass(const ModemCall& call) = 0;

    // What the port's time-outs take from the modem bound to the thread now; empty when none is.
    virtual std::optional<ModemTimeouts> Bound_Timeouts() = 0;
    // Applied by the channel to every frame sent and every answer read.
    virtual std::string Filter_Outgoing(const std::string& frame) = 0;
    virtual std::string Filter_Incoming(const std::string& answer) = 0;
    // The bytes read so far are a whole answer to the last frame sent, so the read may end early:
    // a meter frame, or through a gateway the packet its length field announces.
    virtual bool Is_Whole(std::string_view received) = 0;
};

class NoModemLink final : public ModemLink {
  public:
    int32_t Find_Modem(const std::string&, int32_t) override { return 0; }
    void Begin_Session(int32_t) override {}
    bool Calls_Several_Numbers(int32_t) override { return false; }
    void Check_Registration(const ModemCall&) override {}
    bool Dial(const ModemCall&) override { return false; }
    bool Finish_Pass(const ModemCall&) override { return false; }
    std::optional<ModemTimeouts> Bound_Timeouts() override { return std::nullopt; }
    std::string Filter_Outgoing(const std::string& frame) override { return frame; }
    std::string Filter_Incoming(const std::string& answer) override { return answer; }
    bool Is_Whole(std::string_view received) override { return Is_Whole_Answer(received); }
};

}  // namespace trelmo

#pragma once
// The GSM modem side of a polling thread: which modem serves the port, the registration check, the
// dial, the end of a call, and the packet filters of a gateway at the far end. A thread without a
// modem gets NoModemLink, whose operations do nothing.

#include <cstdint>
#include <string>

namespace trelmo {

class TOpros_device;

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
    virtual void Check_Registration(TOpros_device& thread) = 0;
    // True when the call is up.
    virtual bool Dial(TOpros_device& thread) = 0;
    // End of a pass: hangs up per the modem's settings and may wait its interval between collections.
    // True when the line was released.
    virtual bool Finish_Pass(TOpros_device& thread) = 0;

    // Applied by the channel to every frame sent and every answer read.
    virtual std::string Filter_Outgoing(const std::string& frame) = 0;
    virtual std::string Filter_Incoming(const std::string& answer) = 0;
};

class NoModemLink final : public ModemLink {
  public:
    int32_t Find_Modem(const std::string&, int32_t) override { return 0; }
    void Begin_Session(int32_t) override {}
    bool Calls_Several_Numbers(int32_t) override { return false; }
    void Check_Registration(TOpros_device&) override {}
    bool Dial(TOpros_device&) override { return false; }
    bool Finish_Pass(TOpros_device&) override { return false; }
    std::string Filter_Outgoing(const std::string& frame) override { return frame; }
    std::string Filter_Incoming(const std::string& answer) override { return answer; }
};

}  // namespace trelmo

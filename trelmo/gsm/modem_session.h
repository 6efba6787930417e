#pragma once
// The AT dialogue of a polling thread with the GSM modem on its serial port: the registration check,
// the dial with its initialisation and repeats, the hang-up and the end of a pass. Everything runs
// in the polling thread and blocks it; every wait and read gives up as soon as polling goes off or
// the thread is asked to stop, and nothing more is written then.

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

#include "trelmo/gsm/gateway_filter.h"
#include "trelmo/gsm/gsm_logs.h"
#include "trelmo/gsm/modem_list.h"
#include "trelmo/meter/modem_call.h"

namespace trelmo {

// The initialisation sent by a dial, in this order; "AT+CBST=" takes the modem's init string.
inline constexpr const char* AT_Init_Commands[] = {"ATE1", "AT&W", "ATZ", "AT+CBST=", "AT&D2", "ATS7=60"};

class ModemSession {
  public:
    // The list, logs and filter must outlive the session.
    ModemSession(ModemList& list, GsmLogs& logs, GatewayFilter& filter);

    // Writes the text to the line and logs it; nothing while polling is off.
    void Modem_Write(const ModemCall& call, const std::string& text);
    // One read of at most 4096 bytes, ended by the port's time-outs, logged; empty without reading
    // while polling is off.
    std::string Modem_Read(const ModemCall& call);

    // Every operation does nothing and returns false for modem number 0.
    // When the thread has just started, or in the first 15 s of every third minute: "AT" and
    // "AT+CREG?", with the registration state in the modem's Errors.
    void Check_Registration(const ModemCall& call, int32_t nomer_gsm_modem);
    // True when "CONNECT 9600" came.
    bool Dial(const ModemCall& call, int32_t nomer_gsm_modem);
    // True when the modem confirmed the hang-up.
    bool Hang_Up(const ModemCall& call, int32_t nomer_gsm_modem);
    // Hangs up when the modem is set to after every pass or the line has been silent for two
    // minutes, then waits the modem's interval between collections. The result of Hang_Up when it
    // ran, else false.
    bool Finish_Pass(const ModemCall& call, int32_t nomer_gsm_modem);

  private:
    // Polling is on and the thread may go on.
    static bool On(const ModemCall& call);
    // False when polling went off meanwhile.
    static bool Wait(const ModemCall& call, std::chrono::milliseconds duration);
    static bool Poll_Requested_On_Request(const ModemCall& call);

    // A command and its answer; `ok` when the answer holds "OK".
    struct Reply {
        std::string answer;
        bool ok = false;
    };
    Reply Command(const ModemCall& call, const std::string& text);
    void Initialise(const ModemCall& call, int32_t nomer_gsm_modem);
    // One dial attempt; true when connected. `stopped` is set when polling went off.
    bool Attempt(const ModemCall& call, int32_t nomer_gsm_modem, int attempt, bool& stopped);
    // "+++" and "ATH" before a repeated dial; false when polling went off.
    bool Break_Call(const ModemCall& call, int32_t nomer_gsm_modem, int attempt);
    std::string Collect_Dial_Answer(const ModemCall& call, double Time_Start_Nabor, bool& stopped);
    void Set_Up_Gateway(const ModemCall& call, int32_t nomer_gsm_modem);

    template <class F>
    decltype(auto) Modem(int32_t nomer_gsm_modem, F&& f) {
        return With_Modem(list_, nomer_gsm_modem, std::forward<F>(f));
    }
    void Set_Errors(int32_t nomer_gsm_modem, std::string text);

    ModemList& list_;
    GsmLogs& logs_;
    GatewayFilter& filter_;
};

}  // namespace trelmo

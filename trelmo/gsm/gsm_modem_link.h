#pragma once
// The modem link of a polling thread for real GSM modems: binds the modem of the thread's port from
// the modem list, runs the AT dialogue around the polling and, when a Mercury-228 gateway answers
// the calls, carries every frame in gateway packets. A thread whose port has no modem gets frames
// through unchanged and no dialogue.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock/clock.h"
#include "trelmo/gsm/gateway_filter.h"
#include "trelmo/gsm/gsm_logs.h"
#include "trelmo/gsm/modem_list.h"
#include "trelmo/gsm/modem_session.h"
#include "trelmo/meter/modem_link.h"

namespace trelmo {

class GsmModemLink final : public ModemLink {
  public:
    // The logs go to `log_folder` while `logging` (exchange logging) and polling are on. The list,
    // clock and flag must outlive the link.
    GsmModemLink(ModemList& list, platform::TimeSource& clock, bool logging,
                 const std::filesystem::path& log_folder, const std::atomic<bool>& Opros_On);

    int32_t Find_Modem(const std::string& Port, int32_t Number_of_Thread) override;
    void Begin_Session(int32_t nomer_gsm_modem) override;
    bool Calls_Several_Numbers(int32_t nomer_gsm_modem) override;
    void Check_Registration(const ModemCall& call) override;
    bool Dial(const ModemCall& call) override;
    bool Finish_Pass(const ModemCall& call) override;
    std::optional<ModemTimeouts> Bound_Timeouts() override;
    std::string Filter_Outgoing(const std::string& frame) override;
    std::string Filter_Incoming(const std::string& answer) override;
    bool Is_Whole(std::string_view received) override;

  private:
    ModemList& list_;
    GsmLogs logs_;
    GatewayFilter filter_;
    ModemSession session_;
    int32_t nomer_gsm_modem_ = 0;  // the modem bound by the last Find_Modem
};

}  // namespace trelmo

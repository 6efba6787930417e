#include "trelmo/gsm/gsm_modem_link.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "trelmo/gsm/gateway_packet.h"
#include "trelmo/meter/answer_frame_end.h"

namespace trelmo {

GsmModemLink::GsmModemLink(ModemList& list, platform::TimeSource& clock, bool logging,
                           const std::filesystem::path& log_folder, const std::atomic<bool>& Opros_On)
    : list_(list),
      logs_(logging, log_folder, clock, Opros_On),
      filter_(list, clock, logs_),
      session_(list, logs_, filter_) {}

int32_t GsmModemLink::Find_Modem(const std::string& Port, int32_t Number_of_Thread) {
    // The search and the entry of the thread number form one step under the lock. With_Modem would
    // lock the same mutex again, so the records are reached directly.
    const std::lock_guard hold(list_.lock);
    nomer_gsm_modem_ = 0;
    const int32_t count = std::min(list_.Kol_Modems, kMaxModems);
    // Runs downwards, so of several modems on the same port the highest number wins: with modems 2
    // and 5 on it, 5 is bound.
    for (int32_t i = count; i >= 1 && nomer_gsm_modem_ == 0; --i)
        if (list_.Modems[static_cast<std::size_t>(i)].ComPort == Port)
            nomer_gsm_modem_ = i;
    if (nomer_gsm_modem_ != 0)
        list_.Modems[static_cast<std::size_t>(nomer_gsm_modem_)].Nomer_Thread = Number_of_Thread;
    return nomer_gsm_modem_;
}

void GsmModemLink::Begin_Session(int32_t nomer_gsm_modem) {
    if (nomer_gsm_modem == 0)
        return;
    // Clearing Param_Ustanovl makes the next Dial send the whole initialisation. First_Zapusk
    // forces the registration check until Dial clears it.
    With_Modem(list_, nomer_gsm_modem, [](TGSMmodem& m) {
        m.Param_Ustanovl = false;
        m.First_Zapusk = true;
    });
}

bool GsmModemLink::Calls_Several_Numbers(int32_t nomer_gsm_modem) {
    return nomer_gsm_modem != 0 && With_Modem(list_, nomer_gsm_modem, [](const TGSMmodem& m) {
               return m.Zvonit_na_neskolko_GSMmodemov;
           });
}

void GsmModemLink::Check_Registration(const ModemCall& call) {
    session_.Check_Registration(call, nomer_gsm_modem_);
}

bool GsmModemLink::Dial(const ModemCall& call) {
    return session_.Dial(call, nomer_gsm_modem_);
}

bool GsmModemLink::Finish_Pass(const ModemCall& call) {
    return session_.Finish_Pass(call, nomer_gsm_modem_);
}

std::optional<ModemTimeouts> GsmModemLink::Bound_Timeouts() {
    if (nomer_gsm_modem_ == 0)
        return std::nullopt;
    return With_Modem(list_, nomer_gsm_modem_, [](const TGSMmodem& m) {
        return ModemTimeouts{.Timeout_propuska_packeta_merc228 = m.Timeout_propuska_packeta_merc228,
                             .Timeout_Wait_otvet_from_GSMmodem = m.Timeout_Wait_otvet_from_GSMmodem};
    });
}

std::string GsmModemLink::Filter_Outgoing(const std::string& frame) {
    return filter_.Wrap_Packet(nomer_gsm_modem_, frame);
}

std::string GsmModemLink::Filter_Incoming(const std::string& answer) {
    return filter_.Unwrap_Packet(nomer_gsm_modem_, answer);
}

bool GsmModemLink::Is_Whole(std::string_view received) {
    if (nomer_gsm_modem_ == 0)
        return Is_Whole_Answer(received);
    // Type and number are copied under one lock, and the bytes are examined after it is released.
    // Nomer_Packeta is the number of the last packet wrapped, hence the one awaited.
    const auto [gateway, expected] = With_Modem(list_, nomer_gsm_modem_, [](const TGSMmodem& m) {
        return std::pair(m.TypeGSMmodem == kGatewayMerc228, m.Nomer_Packeta);
    });
    return gateway ? Is_Whole_Gateway_Answer(received, expected) : Is_Whole_Answer(received);
}

}  // namespace trelmo

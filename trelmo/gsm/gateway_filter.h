#pragma once
// The packet filters of a polling thread whose modem calls a Mercury-228 gateway: every meter frame
// goes out wrapped in a gateway packet, every answer is checked and unwrapped. For modem number 0,
// or a modem of another type, frames pass unchanged. Runs in the polling thread that owns the modem.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock/clock.h"
#include "trelmo/gsm/gsm_logs.h"
#include "trelmo/gsm/modem_list.h"

namespace trelmo {

// What an unwrapped answer is when it arrived late, in reply to the request before: no meter frame,
// so the exchange fails.
inline constexpr char kLateAnswer[] = "+++++";

class GatewayFilter {
  public:
    // The list, clock and logs must outlive the filter.
    GatewayFilter(ModemList& list, platform::TimeSource& clock, GsmLogs& logs);

    // The frame in the next packet to the modem's gateway port.
    std::string Wrap_Packet(int32_t nomer_gsm_modem, std::string_view frame);
    // The data in the next packet to the gateway itself (port 0).
    std::string Wrap_Gateway_Command(int32_t nomer_gsm_modem, std::string_view data);
    // The port set-up of the gateway, sent at the end of every dial.
    std::string Gateway_Setup_Packet(int32_t nomer_gsm_modem);
    // The data of the answer to the last packet sent; empty when it is faulty, kLateAnswer when it
    // answers the packet before. Sets the modem's Errors and, for a non-empty read,
    // Last_Time_otvet_OK.
    std::string Unwrap_Packet(int32_t nomer_gsm_modem, std::string_view s);

  private:
    bool Through_Gateway(int32_t nomer_gsm_modem);
    std::string Wrap(int32_t nomer_gsm_modem, std::string_view data, bool to_gateway_itself);
    void Report(int32_t nomer_gsm_modem, const std::string& text, bool logged);

    ModemList& list_;
    platform::TimeSource& clock_;
    GsmLogs& logs_;
};

}  // namespace trelmo

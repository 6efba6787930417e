#pragma once
// The serial time-outs of a polling thread's port: for meter exchange, worked out from the exchange
// time-out, the baud rate and an attached GSM modem, and for a modem's AT dialogue.

#include <cstdint>
#include <optional>

#include "platform/serial/comm_timeouts.h"

namespace trelmo {

// What the time-outs take from the GSM modem bound to the port.
struct ModemTimeouts {
    int32_t Timeout_propuska_packeta_merc228 = 600;  // gateway packet skip time-out, ms
    int32_t Timeout_Wait_otvet_from_GSMmodem = 400;  // read time-out for AT commands, ms
};

struct MeterTimeoutInputs {
    int32_t Timeout_Obmen = 10;  // T
    int32_t Timeout_Profil = 0;  // P: 10 while a power profile is downloaded
    int32_t skorost = 9600;      // B, at least 1 (see Effective_Baud)
    int32_t total_added = 10;    // added to the total constant below 700 ms: T, or the meter's Timeout
    std::optional<int32_t> modem_packet_timeout = std::nullopt;  // set when a modem is bound to the port
};

// The baud rate a meter record stands for: below 1 means 300.
int32_t Effective_Baud(int32_t skorost);

// Time-outs for exchanging frames with a meter.
platform::CommTimeouts Meter_Timeouts(const MeterTimeoutInputs& in);

// Time-outs for the AT dialogue with the modem on the port.
platform::CommTimeouts Modem_Dialogue_Timeouts(int32_t Timeout_Wait_otvet_from_GSMmodem);

}  // namespace trelmo

#include "trelmo/meter/port_timeouts.h"

#include <algorithm>
#include <cmath>

namespace trelmo {
namespace {

constexpr int32_t kLongExchange = 700;  // from this T on the read is one fixed total time-out
constexpr int64_t kModemMinimumTotal = 1100;
constexpr int32_t kModemShortExchange = 111;  // a T that asks for a short fixed time-out on a modem
// A USB-serial adapter hands bytes on every 16 ms, and a loaded machine may run the thread that late:
// a shorter gap between bytes cuts an answer. A whole frame ends the read anyway (fast frame end).
constexpr int64_t kIntervalFloor = 20;

// Negative settings give no time-out rather than a huge one; the all-ones interval would mean
// "return at once".
uint32_t Milliseconds(int64_t value) {
    return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, platform::kMaxDword - 1));
}

// A read that ends by its total constant alone.
platform::CommTimeouts Total_Only(int64_t total, uint32_t write) {
    return {0, 0, Milliseconds(total), write, write};
}

}  // namespace

int32_t Effective_Baud(int32_t skorost) {
    return skorost < 1 ? 300 : skorost;
}

platform::CommTimeouts Meter_Timeouts(const MeterTimeoutInputs& in) {
    const int64_t T = in.Timeout_Obmen;
    const int64_t P = in.Timeout_Profil;
    const double B = Effective_Baud(in.skorost);
    int64_t total = 0;
    platform::CommTimeouts timeouts;
    if (T >= kLongExchange) {
        total = T;
        timeouts = Total_Only(total, 1000);
    } else {
        // Scaled to the meter's rate: the interval allows about eleven character times, the total
        // constant twenty-two.
        total = std::llround(220 / B * 1000) + P + in.total_added + 100;
        const int64_t interval = std::llround((P + 12) * 9600 / B) + T;
        // Zero or less means no interval time-out at all, which cuts nothing.
        timeouts = {Milliseconds(interval > 0 ? std::max(interval, kIntervalFloor) : interval), 0,
                    Milliseconds(total), 0, 0};
    }
    if (!in.modem_packet_timeout)
        return timeouts;
    const int64_t packet = *in.modem_packet_timeout;
    if (packet >= 0 && packet > total) {
        total = packet;
        timeouts = Total_Only(total, 1000);
    }
    if (total < kModemMinimumTotal)
        timeouts = Total_Only(kModemMinimumTotal, 1000);
    if (T == kModemShortExchange)
        timeouts = Total_Only(kModemShortExchange, 200);
    return timeouts;
}

platform::CommTimeouts Modem_Dialogue_Timeouts(int32_t Timeout_Wait_otvet_from_GSMmodem) {
    return Total_Only(Timeout_Wait_otvet_from_GSMmodem, 1000);
}

}  // namespace trelmo

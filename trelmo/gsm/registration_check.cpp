/*
 * Turns the clock into a yes or no for the registration check, and the modem's raw answer into a
 * message by using the state digit as a table index.
 */
#include "trelmo/gsm/registration_check.h"

#include <algorithm>
#include <array>

#include "platform/datetime/ole_date.h"

namespace trelmo {
namespace {

constexpr int kEveryMinutes = 3;
constexpr int kWithinSeconds = 15;

// Ordered by state digit, so the bounds '0' to '5' checked below must change together with this
// table.
constexpr std::array<const char*, 6> kStates = {
    "GSM-модем не зарегистрирован и не пытается искать сигнал базовой станции",
    "GSM-модем зарегистрирован в домашней сети",
    "GSM-модем не зарегистрирован, но пытается найти сигнал базовой станции",
    "В регистрации GSM-модему отказано",
    "GSM-модем. Ситуация не определена",
    "GSM-модем зарегистрирован, роуминг",
};

}  // namespace

bool Registration_Due(double now) {
    const platform::DateTime t = platform::DecodeDateTime(now);
    // Second 15 itself still counts: 12:06:15 is due, 12:06:16 and 12:07:00 are not.
    return t.minute % kEveryMinutes == 0 && t.second <= kWithinSeconds;
}

std::optional<std::string> Registration_Text(std::string_view answer) {
    constexpr std::string_view kTag = "CREG";
    const std::size_t tag = answer.find(kTag);
    if (tag == std::string_view::npos)
        return std::nullopt;
    // After "CREG" and its colon, past the first comma if there is one: "+CREG: <n>,<state>".
    std::string_view rest = answer.substr(std::min(answer.size(), tag + kTag.size() + 1));
    if (const std::size_t comma = rest.find(','); comma != std::string_view::npos)
        rest.remove_prefix(comma + 1);
    // Spaces are not skipped: "+CREG: 0,1" leaves "1" and picks entry 1, but "+CREG: 1" leaves "
    // 1" and gives nothing.
    if (rest.empty() || rest[0] < '0' || rest[0] > '5')
        return std::nullopt;
    return kStates[static_cast<std::size_t>(rest[0] - '0')];
}

}  // namespace trelmo

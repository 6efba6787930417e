/*
 * Parses a fault description into a Fault, turns a Fault back into text, and applies it to a
 * meter's answer. ApplyFault yields the pieces to send with the pause before each; it also updates
 * the caller's Fault, counting down limited faults, and the caller's noise state. The same Fault
 * and noise must therefore be passed in from one answer to the next.
 */
#include "tools/metersim/fault.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <utility>

#include "tools/metersim/ascii_frame.h"
#include "tools/metersim/deterministic_hash.h"

namespace metersim {
namespace {

struct KindName {
    FaultKind kind;
    std::string_view name;
};

// Parsing and describing both use this table, so a new kind needs an entry here as well as a case
// in ApplyFault.
constexpr KindName kKindNames[] = {
    {FaultKind::kNone, "none"},           {FaultKind::kSilent, "silent"}, {FaultKind::kBadSum, "badsum"},
    {FaultKind::kWrongEcho, "wrongecho"}, {FaultKind::kSplit, "split"},   {FaultKind::kSlow, "slow"},
    {FaultKind::kGarbage, "garbage"},
};

// The whole value must be a number from 0 up to the int maximum: an empty value, "12x", "+5", "-1"
// and an overflow all throw.
int OptionNumber(std::string_view key, std::string_view value) {
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size() || number < 0)
        throw std::invalid_argument("bad number in " + std::string(key) + "=" + std::string(value));
    return number;
}

// The answer with its sum recomputed after a change to its text.
std::string Resummed(std::string_view answer) {
    // The three characters cut off are the old sum and the carriage return, so the answer must be
    // at least that long.
    std::string text(answer.substr(0, answer.size() - 3));
    return text + AsciiSum(text) + '\r';
}

std::string BadSum(std::string_view answer) {
    std::string text(answer.substr(0, answer.size() - 3));
    // The extra byte of value 1 enters the sum but not the text sent. It has to be a char so that
    // + appends it as a byte.
    const char bump = 1;
    return text + AsciiSum(text + bump) + '\r';
}

}  // namespace

// Options are accepted with any kind, and a repeated option replaces the earlier one.
Fault ParseFault(const std::vector<std::string>& tokens) {
    if (tokens.empty())
        throw std::invalid_argument("fault kind missing");
    Fault fault;
    bool known = false;
    for (const KindName& k : kKindNames) {
        if (k.name == tokens[0]) {
            fault.kind = k.kind;
            known = true;
        }
    }
    if (!known)
        throw std::invalid_argument("unknown fault " + tokens[0]);
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const std::string_view option = tokens[i];
        // Without "=" the whole token is the key and the value is empty: "ms" is then refused as a
        // bad number, while "cmd" gives an empty prefix.
        const std::size_t eq = option.find('=');
        const std::string_view key = option.substr(0, eq);
        const std::string_view value = eq == std::string_view::npos ? "" : option.substr(eq + 1);
        if (key == "ms")
            fault.ms = OptionNumber(key, value);
        else if (key == "bytes")
            fault.bytes = OptionNumber(key, value);
        else if (key == "count" && OptionNumber(key, value) > 0)
            fault.count = OptionNumber(key, value);
        else if (key == "count")
            throw std::invalid_argument("count must be at least 1");
        else if (key == "cmd")
            fault.command = value;
        else
            throw std::invalid_argument("unknown fault option " + std::string(option));
    }
    return fault;
}

// The text uses the option syntax of ParseFault, for example "split ms=1000 bytes=3 count=2
// cmd=?". The count shown is what remains, and an unlimited fault shows none.
std::string DescribeFault(const Fault& fault) {
    std::string text;
    for (const KindName& k : kKindNames) {
        if (k.kind == fault.kind)
            text = k.name;
    }
    if (fault.kind == FaultKind::kNone)
        return text;
    if (fault.kind == FaultKind::kSplit || fault.kind == FaultKind::kSlow)
        text += " ms=" + std::to_string(fault.ms);
    if (fault.kind == FaultKind::kSplit)
        text += " bytes=" + std::to_string(fault.bytes);
    if (fault.count >= 0)
        text += " count=" + std::to_string(fault.count);
    if (!fault.command.empty())
        text += " cmd=" + fault.command;
    return text;
}

Reply ApplyFault(Fault& fault, std::string_view command, std::string answer, std::uint64_t& noise) {
    // An empty fault.command matches every request. A request that doesn't match uses up no count.
    if (fault.kind == FaultKind::kNone || !command.starts_with(fault.command))
        return {{std::chrono::milliseconds(0), std::move(answer)}};
    // The copy must come before the countdown: with count=1 the next line resets the caller's
    // fault to none, yet this answer still has to show it. A count of -1 is never lowered.
    const Fault applied = fault;
    if (fault.count > 0 && --fault.count == 0)
        fault = Fault{};
    // Sum and echo faults need a full answer; a shorter one goes out unchanged.
    const bool framed = answer.size() >= 8;
    switch (applied.kind) {
        case FaultKind::kNone:
            break;
        case FaultKind::kSilent:
            // A reply without parts means nothing is sent.
            return {};
        case FaultKind::kBadSum:
            if (framed)
                answer = BadSum(answer);
            break;
        case FaultKind::kWrongEcho:
            if (framed) {
                // An echo that is already "Q" becomes "W", so the character always changes.
                answer[4] = answer[4] == 'Q' ? 'W' : 'Q';
                answer = Resummed(answer);
            }
            break;
        case FaultKind::kSplit: {
            // Capped at the answer's length: 3 of 13 bytes leaves 10 for the second part, while
            // bytes=20 sends all 13 first and leaves the second part empty.
            const std::size_t first =
                std::min<std::size_t>(static_cast<std::size_t>(applied.bytes), answer.size());
            return {{std::chrono::milliseconds(0), answer.substr(0, first)},
                    {std::chrono::milliseconds(applied.ms), answer.substr(first)}};
        }
        case FaultKind::kSlow:
            return {{std::chrono::milliseconds(applied.ms), std::move(answer)}};
        case FaultKind::kGarbage: {
            noise = Scramble(noise);
            // noise % 17 is 0 to 16, giving lengths of 8 to 24.
            std::string bytes(8 + noise % 17, '\0');
            for (char& b : bytes) {
                noise = Scramble(noise);
                b = static_cast<char>(noise & 0xFF);
            }
            return {{std::chrono::milliseconds(0), std::move(bytes)}};
        }
    }
    // Reached by sum and echo faults, with the answer altered or, if too short, as it was.
    return {{std::chrono::milliseconds(0), std::move(answer)}};
}

}  // namespace metersim

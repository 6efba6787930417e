#pragma once
// Misbehaviour a meter can be told to show, applied to its answers:
//   none       answers as it should
//   silent     no answer
//   badsum     the sum digits are one too high
//   wrongecho  the echo character is replaced ("Q"), the sum fits the changed answer
//   split      the answer goes out in two parts: the first `bytes` (default 3) characters, a pause of
//              `ms` (default 1000), then the rest
//   slow       the answer starts `ms` (default 1000) later
//   garbage    8..24 random bytes instead of the answer
// Options: ms=N, bytes=N, count=N (only the next N answers, then none again), cmd=TEXT (only
// requests whose command starts with TEXT, e.g. cmd=? for profile records).

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace metersim {

enum class FaultKind { kNone, kSilent, kBadSum, kWrongEcho, kSplit, kSlow, kGarbage };

struct Fault {
    FaultKind kind = FaultKind::kNone;
    int ms = 1000;
    int bytes = 3;
    int count = -1;  // -1: until changed
    std::string command;
};

// One piece of an answer on the line, sent `pause` after the previous piece ended.
struct ReplyPart {
    std::chrono::milliseconds pause{0};
    std::string bytes;
};
using Reply = std::vector<ReplyPart>;

// tokens: kind, then key=value options; throws std::invalid_argument with a message.
Fault ParseFault(const std::vector<std::string>& tokens);
std::string DescribeFault(const Fault& fault);

// The reply for an answer to `command`; uses up one of a counted fault. noise is the state of the
// random source for garbage.
Reply ApplyFault(Fault& fault, std::string_view command, std::string answer, std::uint64_t& noise);

}  // namespace metersim

#include "trelmo/meter/frame_log.h"

#include <algorithm>

#include "trelmo/meter/frame.h"

namespace trelmo {
namespace {

constexpr std::size_t kPasswordStart = 4;  // after "#" and the three address characters
constexpr std::size_t kPasswordLength = 5;
constexpr std::size_t kSumLength = 2;

std::string Dump_Line(std::string_view arrow, std::string_view bytes) {
    return std::string(arrow) + Hex_Str(bytes) + "  " + Frame_Text(bytes);
}

}  // namespace

std::string Hex_Str(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 3);
    // An unsigned byte keeps the shift within the table: D0 gives indexes 13 and 0, where a
    // negative char would index before it.
    for (const unsigned char byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
        hex += ' ';
    }
    return hex;
}

std::string Mask_Password(std::string_view frame) {
    std::string masked(frame);
    if (masked.empty() || masked.front() != '#' || masked.size() <= kPasswordStart)
        return masked;
    const std::size_t length = std::min(kPasswordLength, masked.size() - kPasswordStart);
    masked.replace(kPasswordStart, length, length, '*');
    // The sum covers the password: with it and the rest of the frame the password's byte sum, and
    // so a few hundred candidates, could be read back from the log.
    const std::size_t sum_end = masked.ends_with('\r') ? masked.size() - 1 : masked.size();
    const std::size_t password_end = kPasswordStart + length;
    const std::size_t sum_start = std::max(password_end, sum_end - std::min(sum_end, kSumLength));
    masked.replace(sum_start, sum_end - sum_start, sum_end - sum_start, '*');
    return masked;
}

std::string Sent_Frame_Line(std::string_view frame) {
    return Dump_Line(" -> ", Mask_Password(frame));
}

std::string Received_Answer_Line(std::string_view answer) {
    return Dump_Line(" <- ", answer);
}

}  // namespace trelmo

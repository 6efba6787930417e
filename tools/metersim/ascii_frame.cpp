/*
 * Builds and checks the character frames of the meter line. Both builders join their fields in
 * order and let WithSum close the frame; ParseRequest recomputes that sum before it cuts the
 * fields out by position, so it depends on the fixed field widths.
 */
#include "tools/metersim/ascii_frame.h"

#include <utility>

namespace metersim {
namespace {

constexpr std::size_t kAddressLength = 3;
constexpr std::size_t kPasswordLength = 5;
// 1 + 3 + 5 + 2 + 1 = 12 characters, a frame with an empty command. Checking it first keeps the
// substr positions in ParseRequest in range.
constexpr std::size_t kShortestRequest = 1 + kAddressLength + kPasswordLength + 2 + 1;

std::string WithSum(std::string text) {
    text += AsciiSum(text);
    text += '\r';
    return text;
}

}  // namespace

std::string AsciiSum(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    unsigned sum = 0;
    for (char c : text)
        sum += static_cast<unsigned char>(c);
    // Only the low byte counts: a total of 0x1A7 becomes 0xA7 and is written "A7".
    sum &= 0xFF;
    return {kHex[sum >> 4], kHex[sum & 0xF]};
}

std::string MakeAnswer(std::string_view address, std::string_view body) {
    std::string text = "~";
    text += address;
    text += body;
    return WithSum(std::move(text));
}

std::string MakeRequest(std::string_view address, std::string_view password, std::string_view command) {
    std::string text = "#";
    text += address;
    text += password;
    text += command;
    return WithSum(std::move(text));
}

std::optional<Request> ParseRequest(std::string_view frame) {
    if (frame.size() < kShortestRequest || frame.front() != '#' || frame.back() != '\r')
        return std::nullopt;
    const std::string_view text = frame.substr(0, frame.size() - 3);
    if (frame.substr(frame.size() - 3, 2) != AsciiSum(text))
        return std::nullopt;
    Request request;
    request.address = text.substr(1, kAddressLength);
    request.password = text.substr(1 + kAddressLength, kPasswordLength);
    request.command = text.substr(1 + kAddressLength + kPasswordLength);
    return request;
}

}  // namespace metersim

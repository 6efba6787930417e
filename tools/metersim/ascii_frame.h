#pragma once
// The character frames on the meter line:
//   request "#" + address(3) + password(5) + command + sum(2) + CR
//   answer  "~" + address(3) + echo + data + sum(2) + CR
// The sum is the byte total of everything before it, modulo 256, as two upper-case hex digits.

#include <optional>
#include <string>
#include <string_view>

namespace metersim {

struct Request {
    std::string address;
    std::string password;
    std::string command;
};

std::string AsciiSum(std::string_view text);
// A complete answer frame; the body starts with the echo character.
std::string MakeAnswer(std::string_view address, std::string_view body);
std::string MakeRequest(std::string_view address, std::string_view password, std::string_view command);
// A frame from "#" to CR inclusive; empty when it is too short or its sum is wrong (a meter does
// not answer what line noise may have changed).
std::optional<Request> ParseRequest(std::string_view frame);

}  // namespace metersim

#include "platform/com/guid.h"

#include <cstdio>

#include "platform/ascii/ascii_text.h"

namespace platform {
namespace {

// Reads `digits` hexadecimal digits at `pos`; empty when one is not a digit.
std::optional<uint32_t> ReadHex(std::string_view text, size_t pos, size_t digits) {
    // Each digit shifts the value by four bits, so "1A" gives 1, then 1 * 16 + 10 = 26. Eight
    // digits are the most that fit.
    uint32_t value = 0;
    for (size_t i = 0; i < digits; ++i) {
        const int d = HexDigit(text[pos + i]);
        if (d < 0)
            return std::nullopt;
        value = value << 4 | static_cast<uint32_t>(d);
    }
    return value;
}

}  // namespace

std::string GuidToString(const GUID& guid) {
    // The text takes 38 characters and a terminator, 39 in all.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1,
                  guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
                  guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return buf;
}

std::optional<GUID> GuidFromString(std::string_view text) {
    // "{" 8 "-" 4 "-" 4 "-" 4 "-" 12 "}"
    if (text.size() != 38 || text.front() != '{' || text.back() != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-')
        return std::nullopt;
    // Offsets of the two-digit pairs for Data4; the step from 22 to 25 skips the dash at 24.
    static constexpr size_t kBytePositions[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    GUID guid{};
    const auto d1 = ReadHex(text, 1, 8);
    const auto d2 = ReadHex(text, 10, 4);
    const auto d3 = ReadHex(text, 15, 4);
    if (!d1 || !d2 || !d3)
        return std::nullopt;
    guid.Data1 = *d1;
    // Four hexadecimal digits stay within 0xFFFF, so the cast loses nothing.
    guid.Data2 = static_cast<uint16_t>(*d2);
    guid.Data3 = static_cast<uint16_t>(*d3);
    for (size_t i = 0; i < 8; ++i) {
        const auto b = ReadHex(text, kBytePositions[i], 2);
        if (!b)
            return std::nullopt;
        guid.Data4[i] = static_cast<uint8_t>(*b);
    }
    return guid;
}

}  // namespace platform

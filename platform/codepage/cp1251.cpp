#include "platform/codepage/cp1251.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "platform/codepage/utf8.h"

namespace platform {
namespace {

// Characters of the bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
constexpr std::array<char32_t, 64> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  //
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  //
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  //
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  //
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  //
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

constexpr char32_t kCyrillicA = 0x0410;

char32_t ByteToChar(uint8_t byte) {
    if (byte < 0x80)
        return byte;
    if (byte < 0xC0)
        return kHighHalf[byte - 0x80];
    // For example 0xE0 gives 0x0410 + 0x20 = U+0430.
    return kCyrillicA + (byte - 0xC0);
}

// The byte of a character, or '?' when the code page has none.
char CharToByte(char32_t c) {
    if (c < 0x80)
        return static_cast<char>(c);
    // U+0401 and U+0451 lie outside this run of 64 letters and are found by the table search
    // below.
    if (c >= kCyrillicA && c < kCyrillicA + 64)
        return static_cast<char>(0xC0 + (c - kCyrillicA));
    // The index gives the byte: U+2116 is entry 57, so it becomes 0x80 + 57 = 0xB9.
    for (std::size_t i = 0; i < kHighHalf.size(); ++i) {
        if (kHighHalf[i] == c)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view bytes) {
    // Most lines are plain ASCII, which is the same in both.
    const auto first_high = std::find_if(bytes.begin(), bytes.end(), [](char b) { return b & 0x80; });
    std::string out(bytes.begin(), first_high);
    if (first_high == bytes.end())
        return out;
    // Only an estimate: a character such as U+2116 takes three bytes, and the string then grows by
    // itself.
    out.reserve(bytes.size() * 2);
    for (auto b = first_high; b != bytes.end(); ++b)
        AppendUtf8(out, ByteToChar(static_cast<uint8_t>(*b)));
    return out;
}

std::string Utf8ToCp1251(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::optional<char32_t> c = NextUtf8(text, pos);
        out += c ? CharToByte(*c) : '?';
    }
    return out;
}

}  // namespace platform

/*
 * Converts between Windows-1251 bytes and UTF-8 one character at a time, with a Unicode code point
 * as the step in between. Both directions share the same table and the same offset for the main
 * Cyrillic letters, so a byte turned into text turns back into the same byte. Neither direction
 * reports an error, and no state is kept between calls.
 */
#include "platform/codepage/cp1251.h"

#include <algorithm>
#include <array>
#include <cstdint>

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
// Lies above U+10FFFF, the largest value NextChar accepts, so it cannot be mistaken for a decoded
// character.
constexpr char32_t kInvalid = 0xFFFFFFFF;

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

// Three bytes are enough because the largest character ByteToChar returns is U+2122. U+0410 takes
// the two-byte branch and becomes 0xD0 0x90.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one character at pos and advances past it; a malformed sequence yields kInvalid and
// skips one byte, so decoding always makes progress.
char32_t NextChar(std::string_view text, std::size_t& pos) {
    // The caller must ensure pos < text.size().
    const auto lead = static_cast<uint8_t>(text[pos++]);
    if (lead < 0x80)
        return lead;
    int extra;
    char32_t c;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, c = lead & 0x07, minimum = 0x10000;
    } else {
        return kInvalid;
    }
    // A separate index leaves pos just after the lead byte on failure, so the bytes that follow
    // are decoded afresh: 0xD0 followed by "A" yields kInvalid and then "A".
    std::size_t p = pos;
    for (int i = 0; i < extra; ++i, ++p) {
        if (p >= text.size())
            return kInvalid;
        const auto next = static_cast<uint8_t>(text[p]);
        if ((next & 0xC0) != 0x80)
            return kInvalid;
        c = (c << 6) | (next & 0x3F);
    }
    // The minimum rejects characters written with more bytes than they need: 0xC1 0x81 would
    // decode to 0x41, below 0x80. Surrogates are not characters in UTF-8.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return kInvalid;
    pos = p;
    return c;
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
    // Enough for any input, since each output byte uses up at least one input byte.
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = NextChar(text, pos);
        out += c == kInvalid ? '?' : CharToByte(c);
    }
    return out;
}

}  // namespace platform

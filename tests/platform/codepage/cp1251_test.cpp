/*
 * Checks the conversion between CP1251 and UTF-8 in both directions: byte by byte, on known text,
 * across NUL bytes and on input that has no CP1251 form. Going to UTF-8 loses nothing, since every
 * byte comes back, while going to CP1251 puts question marks where no byte fits.
 */
#include "platform/codepage/cp1251.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(Cp1251, EveryByteRoundTrips) {
    // The counter is an int because a char could not reach 256 and the loop would never end.
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(byte)), byte) << "byte " << b;
    }
}

TEST(Cp1251, KnownCharacters) {
    struct Case {
        const char* bytes;
        const char* utf8;
    };
    const Case cases[] = {
        {"\xD1\xF7\xE5\xF2\xF7\xE8\xEA", "Счетчик"},
        {"\xC0\xDF\xE0\xFF", "АЯая"},
        {"\xA8\xB8", "Ёё"},
        {"\xB9", "№"},
        {"\x88", "€"},
        {"\xAB\xBB", "«»"},
        {"\x96\x97", "–—"},
        {"\xA5\xB4\xAA\xBA\xB2\xB3\xAF\xBF", "ҐґЄєІіЇї"},
        {"\x80\x8A\x9F", "ЂЉџ"},
        {"\x98", "\xC2\x98"},  // unassigned byte kept as U+0098
        {"\xA0", "\xC2\xA0"},
        {"\\\\.\\COM1", "\\\\.\\COM1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp1251ToUtf8(c.bytes), c.utf8) << c.utf8;
        EXPECT_EQ(Utf8ToCp1251(c.utf8), c.bytes) << c.utf8;
    }
}

TEST(Cp1251, NulBytesSurvive) {
    // The length is given because a string built from the bare literal would stop at the NUL and
    // hold just "a".
    const std::string bytes("a\0b", 3);
    EXPECT_EQ(Cp1251ToUtf8(bytes), bytes);
    EXPECT_EQ(Utf8ToCp1251(bytes), bytes);
}

TEST(Cp1251, UnmappableAndMalformedBecomeQuestionMarks) {
    struct Case {
        const char* utf8;
        const char* bytes;
    };
    const Case cases[] = {
        {"caf\xC3\xA9", "caf?"},            // é has no byte
        {"\xE4\xB8\xAD\xD0\x96", "?\xC6"},  // CJK then Ж
        {"x\xF0\x9F\x98\x80y", "x?y"},      // four-byte sequence
        {"a\xC0\x80z", "a??z"},             // overlong NUL
        {"a\xED\xA0\x80z", "a???z"},        // surrogate
        {"a\xD0", "a?"},                    // cut short
        {"\x80\xBF", "??"},                 // stray continuation bytes
        {"\xF4\x90\x80\x80", "????"},       // above U+10FFFF
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToCp1251(c.utf8), c.bytes) << c.utf8;
}

}  // namespace
}  // namespace platform

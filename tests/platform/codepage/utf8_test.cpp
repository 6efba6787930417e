/*
 * Checks AppendUtf8 and NextUtf8 against each other around the limits of each encoded length, then
 * NextUtf8 alone on malformed input. The position is passed by reference and moved by each read,
 * which lets Decode walk a whole text.
 */
#include "platform/codepage/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

// Every character read from `text`; nothing for each malformed sequence.
std::vector<std::optional<char32_t>> Decode(std::string_view text) {
    std::vector<std::optional<char32_t>> chars;
    // There is no increment here: the loop ends only because NextUtf8 moves pos even when it
    // returns nothing.
    for (std::size_t pos = 0; pos < text.size();)
        chars.push_back(NextUtf8(text, pos));
    return chars;
}

TEST(Utf8, EncodesEveryLengthAndDecodesItBack) {
    for (const char32_t c : {char32_t{0x41}, char32_t{0x7F}, char32_t{0x80}, char32_t{0x416}, char32_t{0x7FF},
                             char32_t{0x800}, char32_t{0x20AC}, char32_t{0xFFFD}, char32_t{0x10000},
                             char32_t{0x1F600}, char32_t{0x10FFFF}}) {
        std::string text;
        AppendUtf8(text, c);
        std::size_t pos = 0;
        EXPECT_EQ(NextUtf8(text, pos), c) << std::hex << static_cast<std::uint32_t>(c);
        EXPECT_EQ(pos, text.size()) << std::hex << static_cast<std::uint32_t>(c);
    }
}

TEST(Utf8, MalformedSequencesGiveNothingAndMoveOneByte) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"lone continuation byte", "\x80"},
        {"overlong slash", "\xC0\xAF"},
        {"overlong three bytes", "\xE0\x80\xAF"},
        {"surrogate", "\xED\xA0\x80"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
        {"cut short", "\xE2\x82"},
        {"lead byte 0xFF", "\xFF"},
    };
    for (const Case& c : cases) {
        std::size_t pos = 0;
        EXPECT_EQ(NextUtf8(c.text, pos), std::nullopt) << c.name;
        EXPECT_EQ(pos, 1u) << c.name;
    }
    // Decoding resumes at the next good character.
    const std::vector<std::optional<char32_t>> chars = Decode("\xE2\x82" "A");
    // 0xE2 and 0x82 each give one empty entry, then 'A' is read at position 2, hence three. The
    // literal is split because the hex escape would otherwise take 'A' as another digit.
    ASSERT_EQ(chars.size(), 3u);
    EXPECT_EQ(chars[2], U'A');
}

}  // namespace
}  // namespace platform

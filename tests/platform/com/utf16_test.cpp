/*
 * Checks that UTF-8 and UTF-16 convert both ways without loss, and that malformed input turns into
 * U+FFFD instead of failing.
 */
#include "platform/com/utf16.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Utf16, RoundTripKeepsEveryCharacter) {
    for (const char* text : {"", "Seb3.Alarm", "Счётчик №1", "\xF0\x9F\x98\x80 outside the basic plane"}) {
        const std::string utf8(text);
        EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(utf8)), utf8);
    }
    EXPECT_EQ(Utf8ToUtf16("Я"), u"Я");
    EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"), u"\U0001F600");
}

TEST(Utf16, MalformedInputBecomesReplacementCharacters) {
    // The literal is split because the b would otherwise be read as a further digit of the hex
    // escape.
    EXPECT_EQ(Utf8ToUtf16("a\xFF"
                          "b"),
              u"a\uFFFDb");
    // Each rejected byte gets its own replacement character here: two for this pair, three for the
    // surrogate below.
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");            // overlong "/"
    EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
    EXPECT_EQ(Utf8ToUtf16("\xD0"), u"\uFFFD");                      // cut short
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(Utf16, NullWideStringReadsEmpty) {
    EXPECT_TRUE(WideView(nullptr).empty());
    EXPECT_EQ(WideView(u"abc"), u"abc");
}

}  // namespace
}  // namespace platform

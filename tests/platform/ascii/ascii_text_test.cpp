/*
 * Pins the trimming, comparison and prefix helpers to plain ASCII rules: blanks are removed at the
 * ends and kept inside the text, and a byte that is no ASCII letter has to match exactly.
 */
#include "platform/ascii/ascii_text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(AsciiText, TrimBlanksTakesSpacesAndTabsOnly) {
    EXPECT_EQ(TrimBlanks(" \t key = 1\t "), "key = 1");
    EXPECT_EQ(TrimBlanks(" \t "), "");
    EXPECT_EQ(TrimBlanks(""), "");
    EXPECT_EQ(TrimBlanks("\r\nx\r\n"), "\r\nx\r\n");  // line ends belong to the caller
}

TEST(AsciiText, CaseIsIgnoredForAsciiLettersOnly) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"Provider", "PROVIDER", true},
        {"inf", "INF", true},
        {"COM", "cOm", true},
        {"a[", "A{", false},                    // '[' and '{' are 0x20 apart but no letters
        {"\xD1\xF7", "\xF1\xD7", false},        // Windows-1251 letters are not folded
        {"Data Source", "Data Source ", false},
        {"", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EqualsIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_TRUE(StartsWithIgnoringCase("com12", "COM"));
    // A text that runs out before the prefix does is no match, even though its two letters agree
    // with the first two of "COM".
    EXPECT_FALSE(StartsWithIgnoringCase("CO", "COM"));
    EXPECT_FALSE(StartsWithIgnoringCase("LPT1", "COM"));
}

}  // namespace
}  // namespace platform

/*
 * Reads integers and real numbers from text and returns an empty optional unless the whole text is
 * a number. Blanks around it are ignored, one sign is allowed, and the decimal separator is a
 * point. ParseInteger also refuses what doesn't fit in 32 bits, and ParseNumber knows the words
 * for infinity and not-a-number.
 */
#include "platform/numfmt/number_parse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace platform {
namespace {

TEST(NumberParse, Integers) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    };
    // Leading zeros stay decimal, so "007" is 7. The limits are exact: 2147483647 passes and
    // 2147483648 fails, while the negative side reaches one further. A number followed by other
    // text is refused as a whole, not cut short.
    const Case cases[] = {
        {"0", 0},
        {"12", 12},
        {" 12\t", 12},
        {"+7", 7},
        {"-32100", -32100},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"2147483648", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"1.0", std::nullopt},
        {"12abc", std::nullopt},
        {"1 2", std::nullopt},
        {"0x10", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseInteger(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumberParse, RealNumbers) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // The largest double rounded to 15 digits is 1.79769313486232E+0308, slightly more than a
    // double can hold. It is read as the maximum, so that formatted text can be read back, while
    // 1.8E308 is refused. A value too small to hold, such as 1E-400, becomes zero and is no error.
    // Digits may be missing on one side of the point, but not on both.
    const Case cases[] = {
        {" 1.50000000000000E+0002", 150},
        {"-5.00000000000000E-0001", -0.5},
        {"150", 150},
        {"0.1", 0.1},
        {"-2.5", -2.5},
        {"+3.", 3},
        {".25", 0.25},
        {"1e5", 1e5},
        {"1E-20", 1e-20},
        {"1.5E300", 1.5e300},
        {" 4.94065645841247E-0324", 5e-324},
        {"  42  ", 42},
        {"1E400", std::nullopt},
        {"1.8E308", std::nullopt},
        {"1.79769313486232E+0308", std::numeric_limits<double>::max()},
        {"-1.79769313486232E308", -std::numeric_limits<double>::max()},
        {"1E-400", 0.0},
        {"", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"1,5", std::nullopt},
        {"1.5.0", std::nullopt},
        {"1e", std::nullopt},
        {"e5", std::nullopt},
        {"--1", std::nullopt},
        {"0x1p3", std::nullopt},
        {"infinity", std::nullopt},
        {"12 kWh", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumberParse, NotANumberAndInfinities) {
    // isnan is needed because NaN is not equal even to itself. The words are accepted in either
    // letter case.
    EXPECT_TRUE(std::isnan(*ParseNumber(" NAN")));
    EXPECT_TRUE(std::isnan(*ParseNumber("nan")));
    EXPECT_EQ(ParseNumber(" INF"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(ParseNumber("+inf"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(ParseNumber("-INF"), -std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace platform

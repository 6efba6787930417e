/*
 * Turns doubles into text in three forms: the shortest general form, a fixed number of decimals,
 * and a padded scientific form. All of them work from at most 15 significant digits, drop the sign
 * of zero, write NAN and INF as words, and keep the decimal point whatever the C locale says.
 * ParseNumber reads the general and scientific texts back to show that they are stable.
 */
#include "platform/numfmt/number_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "platform/numfmt/number_parse.h"

namespace platform {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

struct Case {
    double value;
    const char* text;
};

TEST(NumberFormat, GeneralIsShortestWithFifteenDigits) {
    // Fifteen digits hide binary noise, so 0.1 + 0.2 gives 0.3. A number that needs more than 15
    // digits before the point takes an exponent: 999999999999999 stays plain and 1e15 does not. On
    // the small side 0.0001 is still plain, while 0.00001 becomes 1E-5.
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {0.1, "0.1"},
        {150, "150"},
        {-2.5, "-2.5"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {123456789012345, "123456789012345"},
        {999999999999999, "999999999999999"},
        {9999999999999998.0, "1E16"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {-1.5e300, "-1.5E300"},
        {123456789012345678.0, "1.23456789012346E17"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {0.00001, "1E-5"},
        {1.5e-7, "1.5E-7"},
        {1e-20, "1E-20"},
        {5e-324, "4.94065645841247E-324"},
        {kNan, "NAN"},
        {kInf, "INF"},
        {-kInf, "-INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatGeneral(c.value), c.text) << c.text;
}

TEST(NumberFormat, FixedRoundsToTheGivenDecimals) {
    struct FixedCase {
        double value;
        int decimals;
        const char* text;
    };
    // Halves go away from zero and are judged on the decimal digits, not the binary value. The
    // double nearest 9.995 lies slightly below it, yet the result is 10.00; 0.125 is exact and
    // gives 0.13, not the even 0.12. Digits past the fifteenth turn into zeros, and a negative
    // value that rounds to zero loses its minus.
    const FixedCase cases[] = {
        {2.345, 2, "2.35"},
        {0.125, 2, "0.13"},
        {1.5, 0, "2"},
        {2.5, 0, "3"},
        {0.5, 0, "1"},
        {0.4, 0, "0"},
        {9.995, 2, "10.00"},
        {999.96, 1, "1000.0"},
        {150, 3, "150.000"},
        {0.05, 1, "0.1"},
        {-0.5, 1, "-0.5"},
        {-0.0005, 3, "-0.001"},
        {-0.001, 2, "0.00"},
        {-0.0, 1, "0.0"},
        {0.0004, 3, "0.000"},
        {1e-20, 2, "0.00"},
        {1e20, 1, "100000000000000000000.0"},
        {123456789012345678.0, 1, "123456789012346000.0"},
        {kNan, 2, "NAN"},
        {-kInf, 2, "-INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << c.text;
}

TEST(NumberFormat, ScientificIsTheValueFileForm) {
    // A blank stands where a minus would be, then come one digit, 14 decimals and an exponent of
    // at least four digits, so finite numbers here have equal width. Rounding may carry into the
    // exponent: 9.999999999999999e22 has 16 digits and becomes 1.00000000000000E+0023.
    const Case cases[] = {
        {150, " 1.50000000000000E+0002"},
        {-0.5, "-5.00000000000000E-0001"},
        {0.0, " 0.00000000000000E+0000"},
        {-0.0, " 0.00000000000000E+0000"},
        {1.0 / 3, " 3.33333333333333E-0001"},
        {45292.5, " 4.52925000000000E+0004"},
        {1.7976931348623157e308, " 1.79769313486232E+0308"},
        {5e-324, " 4.94065645841247E-0324"},
        {9.999999999999999e22, " 1.00000000000000E+0023"},
        {kNan, " NAN"},
        {kInf, " INF"},
        {-kInf, "-INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatScientific(c.value), c.text) << c.text;
}

TEST(NumberFormat, TextsReadBackToTheSameText) {
    const double values[] = {0,
                             0.1,
                             150,
                             -2.5,
                             1.0 / 3,
                             1e-20,
                             1e20,
                             45292.999988426,
                             -1.7976931348623157e308,
                             5e-324,
                             2.2250738585072014e-308};
    for (double v : values) {
        for (const auto& format : {FormatGeneral, FormatScientific}) {
            const std::string text = format(v);
            const auto back = ParseNumber(text);
            ASSERT_TRUE(back.has_value()) << text;
            // The texts are compared, not the doubles: 1.0 / 3 is written with 15 digits and reads
            // back as a slightly different number, which must still give the same text.
            EXPECT_EQ(format(*back), text);
        }
    }
}

TEST(NumberFormat, LocaleWithCommaChangesNothing) {
    // The second locale is tried only if the first is not installed.
    if (std::setlocale(LC_ALL, "ru_RU.UTF-8") == nullptr &&
        std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "no locale with a comma separator installed";
    }
    EXPECT_EQ(FormatGeneral(2.5), "2.5");
    EXPECT_EQ(FormatFixed(2.5, 2), "2.50");
    EXPECT_EQ(FormatScientific(2.5), " 2.50000000000000E+0000");
    EXPECT_EQ(ParseNumber("2.5"), 2.5);
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace platform

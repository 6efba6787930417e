#include "trelmo/handoff/handoff_value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/numfmt/number_format.h"
#include "platform/numfmt/number_parse.h"

namespace trelmo {
namespace {

constexpr int kSignificantDigits = 13;
constexpr int kDecimals = 2;
// The general form is plain from here up to kFirstExponentMagnitude.
constexpr double kFirstPlainMagnitude = 1e-4;
constexpr double kFirstExponentMagnitude = 1e15;
// Far more than fifteen digits of rounding can move a value near the mark.
constexpr double kNearTheMark = 1e-3;

// The general form, except that large magnitudes are written out: with their "E" removed by the
// clean-up, 1.5E20 would otherwise read as 1.52.
std::string General_Text(double value) {
    if (std::isfinite(value) && std::fabs(value) >= kFirstExponentMagnitude)
        return platform::FormatFixed(value, 0);
    return platform::FormatGeneral(value);
}

std::string Cleaned(std::string text) {
    std::replace(text.begin(), text.end(), ',', '.');
    std::erase_if(text, [](char c) {
        return !((c >= '0' && c <= '9') || c == '.' || c == ',' || c == '?' || c == '-');
    });
    return text;
}

// A finite magnitude as its fifteen-digit decimal form: digits d (10^14 <= d < 10^15, or 0) and
// the decimal exponent of the first one.
struct FifteenDigits {
    int64_t digits = 0;
    int exponent = 0;
};

FifteenDigits Fifteen_Digits(double magnitude) {
    char text[32];
    const auto end =
        std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 14).ptr;
    FifteenDigits form;
    const char* c = text;
    for (; *c != 'e'; ++c) {
        if (*c != '.')
            form.digits = form.digits * 10 + (*c - '0');
    }
    ++c;
    std::from_chars(c + (*c == '+' ? 1 : 0), end, form.exponent);
    return form;
}

// Hundredths (a run of digits) as the value line: the point before the last two, a leading zero.
std::string Hundredths_Text(std::string digits, bool negative) {
    if (digits.size() <= static_cast<std::size_t>(kDecimals))
        digits.insert(0, static_cast<std::size_t>(kDecimals) + 1 - digits.size(), '0');
    digits.insert(digits.size() - kDecimals, 1, '.');
    const bool zero = digits.find_first_not_of("0.") == std::string::npos;
    return negative && !zero ? "-" + digits : digits;
}

// Two decimals, rounded once, half away from zero on the fifteen-digit form, at the second decimal
// or at the 13th significant digit, whichever comes first; places past the 13th digit read 0.
std::string Fixed_Two_Decimals(double value) {
    const FifteenDigits form = Fifteen_Digits(std::fabs(value));
    const int kept = std::min(kSignificantDigits, form.exponent + 1 + kDecimals);
    int64_t digits = 0;  // the kept digits, rounded
    if (kept >= 0) {
        int64_t unit = 1;
        for (int i = kept; i < 15; ++i)
            unit *= 10;
        digits = form.digits / unit + (form.digits % unit * 2 >= unit ? 1 : 0);
    }
    // The last kept digit stands for 10^(exponent - kept + 1).
    std::string text = std::to_string(digits);
    if (digits != 0)
        text.append(static_cast<std::size_t>(form.exponent - kept + 1 + kDecimals), '0');
    return Hundredths_Text(std::move(text), value < 0);
}

// The same for most values without the decimal form: below 1E11 the value in hundredths is off its
// fifteen-digit form by less than 0.01, so away from a tie both round alike.
std::string Two_Decimals(double value) {
    constexpr double kLargestFast = 1e13;  // hundredths
    constexpr double kTieMargin = 0.01;
    const double hundredths = std::fabs(value) * 100;
    if (hundredths >= kLargestFast)
        return Fixed_Two_Decimals(value);
    const double whole = std::floor(hundredths);
    const double fraction = hundredths - whole;
    if (std::fabs(fraction - 0.5) < kTieMargin)
        return Fixed_Two_Decimals(value);
    const auto rounded = static_cast<int64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    return Hundredths_Text(std::to_string(rounded), value < 0);
}

}  // namespace

std::string Handoff_Value(double value, int32_t quality) {
    // A good value in the plain range survives the text steps unchanged but for rounding to 15
    // digits, which the two-decimal form does anyway: skip them unless the value may be the mark.
    const double magnitude = std::fabs(value);
    if (quality <= 0 &&
        (value == 0 || (magnitude >= kFirstPlainMagnitude && magnitude < kFirstExponentMagnitude)) &&
        std::fabs(value - kNoValueMark) > kNearTheMark)
        return Two_Decimals(value);
    const std::string text = Cleaned(quality > 0 ? "???" : General_Text(value));
    const double result = platform::ParseNumber(text).value_or(kNoValueMark);
    if (result == kNoValueMark)
        return "NULL";
    return Two_Decimals(result);
}

}  // namespace trelmo

/*
 * Turns doubles into text in general, fixed-point and scientific form. Each formatter hands
 * not-a-number and infinities to NonFinite; other values go through ToDecimal, which rounds the
 * magnitude to fifteen significant digits plus a decimal exponent, except that FormatGeneral
 * answers zero at once. From there the work is done on the digit string alone, and the sign comes
 * from the original value.
 */
#include "platform/numfmt/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace platform {
namespace {

constexpr int kSignificantDigits = 15;

// A finite non-negative value as significant digits d1 d2 ... and the decimal exponent of d1.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

Decimal ToDecimal(double magnitude, int significant) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                      std::chars_format::scientific, significant - 1);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    // "d.ddd" with significant - 1 decimals, or a lone "d", before the exponent.
    const std::size_t e = significant > 1 ? static_cast<std::size_t>(significant) + 1 : 1;
    Decimal decimal;
    decimal.digits.assign(1, text.front());
    if (e > 2)
        decimal.digits.append(text.substr(2, e - 2));
    const std::string_view exponent = text.substr(e + 1);
    // from_chars accepts a minus but no plus, so the plus of "e+02" is stepped over.
    std::from_chars(exponent.data() + (exponent.front() == '+' ? 1 : 0), exponent.data() + exponent.size(),
                    decimal.exponent);
    return decimal;
}

// The texts of not-a-number and the infinities, or empty for a finite value.
std::string NonFinite(double value, const char* positive_prefix) {
    if (std::isnan(value))
        return std::string(positive_prefix) + "NAN";
    // Negative infinity ignores the prefix: its minus already fills the sign column that
    // FormatScientific otherwise pads with a blank.
    if (std::isinf(value))
        return value < 0 ? "-INF" : std::string(positive_prefix) + "INF";
    return {};
}

}  // namespace

std::string FormatGeneral(double value) {
    if (!std::isfinite(value))
        return NonFinite(value, "");
    if (value == 0)
        return "0";
    Decimal d = ToDecimal(std::fabs(value), kSignificantDigits);
    // Zero has returned above, so the first digit is nonzero and at least one digit survives: 150
    // leaves "15".
    d.digits.erase(d.digits.find_last_not_of('0') + 1);
    const int count = static_cast<int>(d.digits.size());
    std::string text = value < 0 ? "-" : "";
    // Digits before the point; a negative count gives the zeros right after it. 0.0001 has -3 and
    // becomes "0." + "000" + "1", while 0.00001 has -4 and takes the scientific form.
    const int integer_digits = d.exponent + 1;
    if (integer_digits > kSignificantDigits || integer_digits < -3) {
        text += d.digits.front();
        if (count > 1)
            text += "." + d.digits.substr(1);
        text += "E" + std::to_string(d.exponent);
    } else if (integer_digits <= 0) {
        text += "0." + std::string(static_cast<std::size_t>(-integer_digits), '0') + d.digits;
    } else if (count <= integer_digits) {
        text += d.digits + std::string(static_cast<std::size_t>(integer_digits - count), '0');
    } else {
        text += d.digits.substr(0, integer_digits) + "." + d.digits.substr(integer_digits);
    }
    return text;
}

std::string FormatFixed(double value, int decimals) {
    if (!std::isfinite(value))
        return NonFinite(value, "");
    // The upper bound matches the decimals the text buffer below has room for.
    decimals = std::clamp(decimals, 0, 30);
    Decimal d = ToDecimal(std::fabs(value), kSignificantDigits);
    // Round the fifteen-digit decimal form half away from zero, so 2.345 gives 2.35 as it reads.
    const int kept = d.exponent + 1 + decimals;
    if (kept < static_cast<int>(d.digits.size())) {
        // For 2.345 with two decimals kept is 3 and the digit there is '5', so "234" becomes
        // "235". A negative kept means the value is below a tenth of the last place and goes to
        // zero.
        const bool up = kept >= 0 && d.digits[static_cast<std::size_t>(kept)] >= '5';
        d.digits.resize(static_cast<std::size_t>(std::max(kept, 0)));
        int i = static_cast<int>(d.digits.size()) - 1;
        for (; up && i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9'; --i) {
            d.digits[static_cast<std::size_t>(i)] = '0';
        }
        if (up && i >= 0) {
            ++d.digits[static_cast<std::size_t>(i)];
        } else if (up) {
            // The carry ran off the front: 9.99 with one decimal goes from "99" to "00" to "100"
            // with exponent 1, read as 10.0. With no digit kept, 0.5 to zero decimals becomes "1"
            // the same way.
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    // Digit at a decimal position: 0 is the units, 1 the tens, -1 the tenths.
    const auto digit_at = [&](int position) {
        const int index = d.exponent - position;
        return index >= 0 && index < static_cast<int>(d.digits.size())
                   ? d.digits[static_cast<std::size_t>(index)]
                   : '0';
    };
    // Room for a sign, the integer digits of the largest double, the point and 30 decimals.
    char text[1 + 309 + 1 + 30];
    // Slot 0 waits for the minus, which is decided only once all digits are written.
    std::size_t size = 1;
    bool zero = true;
    // Starting no lower than the units gives 0.5 its leading zero.
    for (int position = std::max(d.exponent, 0); position >= -decimals; --position) {
        if (position == -1)
            text[size++] = '.';
        const char digit = digit_at(position);
        zero = zero && digit == '0';
        text[size++] = digit;
    }
    // -0.004 with two decimals leaves only zeros and reads "0.00".
    const bool minus = value < 0 && !zero;
    text[0] = '-';
    return std::string(text + (minus ? 0 : 1), text + size);
}

std::string FormatScientific(double value) {
    if (!std::isfinite(value))
        return NonFinite(value, " ");
    const Decimal d = ToDecimal(std::fabs(value), kSignificantDigits);
    const int exponent = std::abs(d.exponent);
    std::string text = value < 0 ? "-" : " ";
    text += d.digits.front();
    text += "." + d.digits.substr(1) + "E" + (d.exponent < 0 ? "-" : "+");
    const std::string exponent_digits = std::to_string(exponent);
    // A double's decimal exponent has at most three digits, so the pad length cannot wrap below
    // zero.
    text += std::string(4 - exponent_digits.size(), '0') + exponent_digits;
    return text;
}

}  // namespace platform

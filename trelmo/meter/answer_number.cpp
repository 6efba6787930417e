/*
 * Checks the shape of the text first and converts it afterwards, so malformed input and a real
 * zero both come back as 0.
 */
#include "trelmo/meter/answer_number.h"

#include <algorithm>
#include <charconv>

namespace trelmo {
namespace {

bool Is_Digit(char c) {
    return c >= '0' && c <= '9';
}

bool All_Digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), Is_Digit);
}

}  // namespace

double Answer_Number(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    // One sign is removed, so "--5" leaves "-5", which fails the digit test.
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    // from_chars alone would accept "1e5", "inf" and a bare ".5"; only digits with an optional
    // decimal part count.
    const auto point = text.find('.');
    // Without a point, substr takes the whole text; "12." fails below on its empty decimal part.
    if (!All_Digits(text.substr(0, point)))
        return 0;
    if (point != std::string_view::npos && !All_Digits(text.substr(point + 1)))
        return 0;
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // A number too large for a double also ends here.
    if (error != std::errc{} || end != text.data() + text.size())
        return 0;
    return negative ? -value : value;
}

}  // namespace trelmo

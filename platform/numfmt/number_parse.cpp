#include "platform/numfmt/number_parse.h"

#include <charconv>
#include <limits>

#include "platform/ascii/ascii_text.h"

namespace platform {
namespace {

constexpr long double kLargestDoubleText = 1.79769313486232e308L;

// Takes an optional leading sign off the text; true when it was a minus.
bool TakeSign(std::string_view& text) {
    if (text.empty() || (text.front() != '+' && text.front() != '-'))
        return false;
    const bool negative = text.front() == '-';
    text.remove_prefix(1);
    return negative;
}

template <typename T, typename... Format>
std::optional<T> ParseWhole(std::string_view text, Format... format) {
    T value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, format...);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Digits a double cannot hold. The largest double written with fifteen digits rounds up past
// itself and is taken back as the largest double; magnitudes below the smallest one read as zero.
std::optional<double> BeyondDouble(std::string_view text) {
    const std::optional<long double> wide = ParseWhole<long double>(text, std::chars_format::general);
    if (!wide)
        return std::nullopt;
    if (*wide <= std::numeric_limits<double>::max())
        return static_cast<double>(*wide);
    if (*wide <= kLargestDoubleText)
        return std::numeric_limits<double>::max();
    return std::nullopt;
}

}  // namespace

std::optional<int32_t> ParseInteger(std::string_view text) {
    text = TrimBlanks(text);
    const bool negative = TakeSign(text);
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    // Read as 64 bits so that the magnitude of INT32_MIN fits before the sign is applied.
    const std::optional<int64_t> magnitude = ParseWhole<int64_t>(text);
    if (!magnitude)
        return std::nullopt;
    const int64_t value = negative ? -*magnitude : *magnitude;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

std::optional<double> ParseNumber(std::string_view text) {
    text = TrimBlanks(text);
    const bool negative = TakeSign(text);
    if (EqualsIgnoringCase(text, "INF")) {
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (EqualsIgnoringCase(text, "NAN"))
        return std::numeric_limits<double>::quiet_NaN();
    // from_chars takes no sign of its own here and no "inf" or "nan" spelling inside digits.
    if (text.empty() || !((text.front() >= '0' && text.front() <= '9') || text.front() == '.')) {
        return std::nullopt;
    }
    std::optional<double> magnitude = ParseWhole<double>(text, std::chars_format::general);
    if (!magnitude)
        magnitude = BeyondDouble(text);
    if (!magnitude)
        return std::nullopt;
    return negative ? -*magnitude : *magnitude;
}

}  // namespace platform

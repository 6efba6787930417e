#include "hourview/table/profile_field.h"

#include <cmath>
#include <optional>

#include "platform/numfmt/number_parse.h"

namespace hourview {
namespace {

// Blanks here are every control character and the space, as the Windows trim took them.
std::string_view SkipBlanks(std::string_view text) {
    std::size_t first = 0;
    while (first < text.size() && static_cast<unsigned char>(text[first]) <= ' ')
        ++first;
    return text.substr(first);
}

// The n-th field; empty when the text runs out of ";" before it.
std::optional<std::string_view> FindField(std::string_view text, int n) {
    text = SkipBlanks(text);
    for (int i = 1; i < n; ++i) {
        const std::size_t separator = text.find(';');
        if (separator == std::string_view::npos)
            return std::nullopt;
        text = SkipBlanks(text.substr(separator + 1));
    }
    return text.substr(0, text.find(';'));
}

}  // namespace

std::string ProfileField(std::string_view text, int n) {
    return std::string(FindField(text, n).value_or("0"));
}

double ProfileNumber(std::string_view field) {
    const std::optional<double> value = platform::ParseNumber(field);
    // NaN and positive infinity are not below zero, so without this test they would miss the "-"
    // display.
    return value && std::isfinite(*value) ? *value : -1.0;
}

double ProfileValue(std::string_view line, int n) {
    const std::optional<std::string_view> field = FindField(line, n);
    return field ? ProfileNumber(*field) : -1.0;
}

}  // namespace hourview

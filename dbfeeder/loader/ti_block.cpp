#include "dbfeeder/loader/ti_block.h"

#include <cmath>

#include "platform/numfmt/number_parse.h"

namespace dbfeeder {
namespace {

std::optional<double> Number(std::string_view text) {
    const std::optional<double> value = platform::ParseNumber(text);
    // Not-a-number and infinities have no place in a Decimal column.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

}  // namespace

std::string PS_Name(std::string_view block_name) {
    if (block_name.substr(0, kMinutePrefix.size()) == kMinutePrefix)
        block_name.remove_prefix(kMinutePrefix.size());
    return std::string(block_name);
}

std::optional<std::string> Checked_Value(std::string_view text) {
    if (text == "NULL")
        return std::string(text);
    const std::optional<double> value = Number(text);
    if (!value || *value == -12345678.0)
        return std::nullopt;
    return std::string(text);
}

std::optional<SqlValue> Bound_Value(std::string_view text) {
    if (text == "NULL")
        return SqlValue{};
    if (const std::optional<double> value = Number(text))
        return SqlValue{*value};
    return std::nullopt;
}

}  // namespace dbfeeder

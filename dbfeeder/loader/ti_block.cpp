/*
 * Interprets the texts of a block: Read_Value classifies a value once, and Passes_Value_Check and
 * Bound_Value then work from that result without parsing again.
 */
#include "dbfeeder/loader/ti_block.h"

#include <cmath>

#include "platform/numfmt/number_parse.h"

namespace dbfeeder {

std::string PS_Name(std::string_view block_name) {
    // "TI1min_A" gives "A", while "ti1min_A" stays whole.
    if (block_name.substr(0, kMinutePrefix.size()) == kMinutePrefix)
        block_name.remove_prefix(kMinutePrefix.size());
    return std::string(block_name);
}

TI_Value Read_Value(std::string_view text) {
    if (text == "NULL")
        return {TI_Value::Kind::Null, 0};
    const std::optional<double> number = platform::ParseNumber(text);
    // Not-a-number and infinities have no place in a Decimal column.
    if (!number || !std::isfinite(*number))
        return {};
    return {TI_Value::Kind::Number, *number};
}

bool Passes_Value_Check(const TI_Value& value) {
    // Read_Value still returns -12345678 as a Number; it is refused only here, and Bound_Value
    // would bind it.
    return value.kind == TI_Value::Kind::Null ||
           (value.kind == TI_Value::Kind::Number && value.number != -12345678.0);
}

std::optional<SqlValue> Bound_Value(const TI_Entry& entry) {
    switch (entry.read.kind) {
        case TI_Value::Kind::Null:
            // An SqlValue without content stands for NULL and differs from nullopt, which means
            // there is nothing to bind.
            return SqlValue{};
        case TI_Value::Kind::Number:
            return SqlValue{entry.read.number};
        case TI_Value::Kind::Neither:
            break;
    }
    return std::nullopt;
}

}  // namespace dbfeeder

#pragma once
// One block of a value file: the block name (the one-minute table "TI1min_" + meter name), the
// writing time and the entries (tag name, value text, a third line carried along).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbfeeder/db/database.h"
#include "platform/datetime/ole_date.h"

namespace dbfeeder {

inline constexpr std::string_view kMinutePrefix = "TI1min_";

// A value text as read: "NULL", a finite number, or neither.
struct TI_Value {
    enum class Kind : unsigned char { Null, Number, Neither };
    Kind kind = Kind::Neither;
    double number = 0;
};
TI_Value Read_Value(std::string_view text);

struct TI_Entry {
    std::string tag;  // normalised
    std::string value;
    std::string third;
    TI_Value read;  // `value` read once, by the file readers
};

struct TI_Block {
    std::string name;
    platform::DateTime time;
    std::vector<TI_Entry> entries;
};

// The block name without a leading "TI1min_" (exact letter case).
std::string PS_Name(std::string_view block_name);

// Whether a hand-off entry's value passes its check: "NULL", or a number with a point
// ("-12345678" does not count as a number).
bool Passes_Value_Check(const TI_Value& value);

// The value to bind into a one-minute row: NULL for "NULL", the number otherwise; empty for a
// text that is neither.
std::optional<SqlValue> Bound_Value(const TI_Entry& entry);

}  // namespace dbfeeder

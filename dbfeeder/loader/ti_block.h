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

struct TI_Entry {
    std::string tag;  // normalised
    std::string value;
    std::string third;
};

struct TI_Block {
    std::string name;
    platform::DateTime time;
    std::vector<TI_Entry> entries;
};

// The block name without a leading "TI1min_" (exact letter case).
std::string PS_Name(std::string_view block_name);

// The value of a hand-off entry after its check: "NULL", or the text when it reads as a number with
// a point; empty when it does not ("-12345678" does not count as a number).
std::optional<std::string> Checked_Value(std::string_view text);

// The value to bind into a one-minute row: NULL for "NULL", the number otherwise; empty for a
// text that is neither.
std::optional<SqlValue> Bound_Value(std::string_view text);

}  // namespace dbfeeder

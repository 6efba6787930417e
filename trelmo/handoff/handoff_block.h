#pragma once
// One meter's block of a hand-off file: "TI1min_" + name, the entry count, the time, then three lines
// per selected parameter (tag name, value, "0") and the status entry ("error", "1" when a value is
// "NULL" else "0", "0").

#include <cstddef>
#include <optional>
#include <string>

#include "trelmo/model/catalogue.h"
#include "trelmo/model/tables.h"

namespace trelmo {

// The block of the meter in `slot` (1..Kol_SET4TM) written at `now` (local time as an OLE date): text
// in UTF-8, every line ended by CR LF. Empty for a meter without a name, which contributes no block.
// A tag number outside the tables counts as a value without good quality.
std::optional<std::string> Handoff_Block(const Tables& tables, const Catalogue& Params, std::size_t slot,
                                         double now);

}  // namespace trelmo

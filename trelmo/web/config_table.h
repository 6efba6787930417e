#pragma once
// The configuration table: one row per meter with its address, line settings, ratios, divisors,
// polling ban and telephone data.

#include "trelmo/model/tables.h"
#include "trelmo/web/page_text.h"

namespace trelmo {

void Config_Table(PageText& page, const Tables& tables);

}  // namespace trelmo

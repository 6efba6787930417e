#pragma once
// The current-value tables "TI" (one row per meter and tag: last value and validity) and "TS" (one
// row per substation and switching element: on or off). Their failures are not caught here: they
// raise and end the cycle.

#include <string>

#include "dbfeeder/core/loader_context.h"
#include "dbfeeder/loader/table_cache.h"
#include "dbfeeder/loader/ti_block.h"

namespace dbfeeder {

// Creates "TI" when missing; then, when both names are given, adds the row of the meter and tag
// unless a row matches them (LIKE).
void Ensure_TI_Row(LoaderContext& context, TableCache& tables, const std::string& ps_name,
                   const std::string& tag);

// Creates "TS" when missing and does nothing else; otherwise adds the element's row when missing
// and sets its state: "1" when the action contains "Вкл", "0" otherwise.
void Record_Switch_State(LoaderContext& context, TableCache& tables, const std::string& substation,
                         const std::string& element, const std::string& action);

// Refreshes "TI" from a block stored at the first attempt; stops at the first failed update.
void Update_Current_Values(LoaderContext& context, const TI_Block& block);

}  // namespace dbfeeder

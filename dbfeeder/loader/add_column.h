#pragma once
// Tables of the loader grow by columns when a new tag arrives.

#include <string>

#include "dbfeeder/core/loader_context.h"

namespace dbfeeder {

inline constexpr char kDecimalColumn[] = " Decimal(15,2)";

// "Add column": adds the tag's Decimal(15,2) column to the table; a failure is logged and goes no
// further. Both names must be accepted by the context's quoting.
bool Add_Column(LoaderContext& context, const std::string& table, const std::string& tag);

}  // namespace dbfeeder

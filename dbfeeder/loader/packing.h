#pragma once
// Thirty-minute archives: one row of averages per meter and half hour in the yearly table
// PS name + "_" + year, made by the database in one insert-select from the one-minute table.

#include <string>
#include <string_view>
#include <vector>

#include "dbfeeder/core/loader_context.h"
#include "platform/datetime/ole_date.h"

namespace dbfeeder {

inline constexpr int kPrefixLength = 7;  // "TI1min_"

bool Is_Minute_Table(std::string_view table);

// "Pack half hour": brings the archive up to the one-minute table's columns (creating it when
// missing) and inserts the averages of DTa from begin to end, both included. True when the half
// hour is in the archive afterwards, or when the one-minute table has no value to keep.
bool Pack_Half_Hour(LoaderContext& context, const std::string& ps_name, int year,
                    const std::vector<std::string>& tables, const platform::DateTime& begin,
                    const platform::DateTime& end);

// The 60-second timer: in the minutes 0 and 30 packs the half hour just ended for every meter.
void Thirty_Minute_Packing(LoaderContext& context);

// The daily run: walks every one-minute table half hour by half hour from its oldest row, packs
// the half hours the archive lacks and deletes the rows older than `days_kept` days.
void Daily_Packing(LoaderContext& context, int days_kept, bool delete_old);

}  // namespace dbfeeder

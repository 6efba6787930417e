#pragma once
// The hourly table of one folded month.

#include <string>

#include "hourview/table/hour_table.h"
#include "hourview/table/month_fold.h"

namespace hourview {

// Rows for days 1 to the last of 28..31 that has data (28 when none has); as many columns as the
// header line has ";" (at least one); captions are the fields of `captions`. Values show in the
// shortest form with a point, "-" when unknown or negative.
HourTable MakeMonthTable(const MonthFold& fold, const std::string& header_line, const std::string& captions,
                         const std::string& month_label);

}  // namespace hourview

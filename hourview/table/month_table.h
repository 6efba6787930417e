#pragma once
// The hourly table of one folded month.

#include <string>

#include "hourview/table/hour_table.h"
#include "hourview/table/month_fold.h"

namespace hourview {

// The captions of a folder whose setting is empty: date, hour, energy and mean power with their
// units; the two extra fields of the profile lines hold only "-" and get no caption.
inline constexpr const char* kDefaultCaptions = "Дата;Час;Энергия, кВт·ч;Средняя мощность, кВт;;";

// Rows for days 1 to the last of 28..31 that has data (28 when none has); as many columns as the
// header line has ";" (at least one); captions are the fields of `captions`, or of kDefaultCaptions
// when that is blank. Values show in the shortest form with a point, "-" when unknown or negative.
HourTable MakeMonthTable(const MonthFold& fold, const std::string& header_line, const std::string& captions,
                         const std::string& month_label);

}  // namespace hourview

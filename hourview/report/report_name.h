#pragma once
// File names of saved reports: meter, month and form.

#include <string>

#include "hourview/report/report_kind.h"
#include "hourview/table/hour_table.h"

namespace hourview {

// The meter of a profile file: its name less ".txt" and the "_pr<N>" that profile files end in;
// "report" when no file is shown.
std::string MeterName(const std::string& profile_path);

// "<meter>_20yy-mm_form<N>", without extension. The month comes from
// the table's first date, and is left out when the table has none.
std::string ReportBaseName(const std::string& profile_path, const HourTable& table, ReportForm form);

}  // namespace hourview

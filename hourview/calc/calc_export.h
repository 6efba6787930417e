#pragma once
// The hourly table as a Calc report: form 1 (the table with monthly totals) or form 2 (days by
// hours with daily and monthly totals).

#include <optional>
#include <string>

#include "hourview/calc/oo_calc.h"
#include "hourview/report/report_kind.h"
#include "hourview/report/report_title.h"
#include "hourview/table/hour_table.h"

namespace hourview {

inline constexpr const char* kNoOpenOffice = "Ошибка при соединении с Open Office. У Вас нет Open Office";

// Dates are stored as dates; the page header names `title` and the units, the footer counts the
// pages; form 2 prints landscape, one page across. Empty on success; otherwise the error text for
// the operator.
std::optional<std::string> ExportToCalc(ReportForm form, const HourTable& table, const ReportTitle& title,
                                        calc::TOOCalc& calc, ReportOutput& output);

}  // namespace hourview

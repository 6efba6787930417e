#pragma once
// The hourly table as an Excel report, form 1 (the table as shown) or form 2 (days by hours).

#include <filesystem>
#include <optional>
#include <string>

#include "hourview/report/report_kind.h"
#include "hourview/report/report_output.h"
#include "hourview/report/report_templates.h"
#include "hourview/report/report_title.h"
#include "hourview/table/hour_table.h"

namespace hourview {

// Builds the report, from the template when one is given, and hands it to `output` to be shown.
// Dates are stored as dates; the page setup and a header and footer naming `title` come with either
// layout; title rows come without a template, and the month's totals and a total per day (form 2)
// without a template or with the program's own.
// The month label is cut to its month number when longer than four characters, and stays cut.
// Empty on success; otherwise the error text for the operator (no program for xlsx, a template
// that is no workbook, a report that could not be saved or opened).
std::optional<std::string> ExportToExcel(ReportForm form, const HourTable& table, std::string& month_label,
                                         const ReportTitle& title,
                                         const std::optional<ReportTemplateFile>& template_file,
                                         ReportOutput& output);

}  // namespace hourview

/*
 * Composes the texts that identify a report, taking the meter from MeterName and the month from
 * TableDate, so a date that does not parse just leaves the month out.
 */
#include "hourview/report/report_title.h"

#include "hourview/report/report_name.h"
#include "hourview/report/table_date.h"

namespace hourview {

std::string ReportTitle::Heading() const {
    return "Почасовой расход электроэнергии. Счетчик " + meter + (month.empty() ? "" : ", " + month);
}

ReportTitle MakeReportTitle(const std::string& profile_path, const HourTable& table) {
    static const char* const kMonths[] = {"январь", "февраль", "март",     "апрель",  "май",    "июнь",
                                          "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};
    ReportTitle title{MeterName(profile_path), {}};
    // TableDate returns only valid dates, so month - 1 stays within the twelve names: "05.03.24"
    // picks index 2 and gives "март 2024".
    if (const std::optional<platform::DateTime> date = TableDate(table.Cell(0, 1)))
        title.month = std::string(kMonths[date->month - 1]) + " " + std::to_string(date->year);
    return title;
}

std::string UnitsLine(ReportForm form) {
    return form == ReportForm::One ? "Энергия за час — кВт·ч, средняя мощность за час — кВт"
                                   : "Энергия за час и за сутки — кВт·ч";
}

}  // namespace hourview

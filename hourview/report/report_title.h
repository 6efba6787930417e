#pragma once
// What a report says about itself: the meter, the month and the units, in its title rows and in
// the page header and footer of every printed page.

#include <string>

#include "hourview/report/report_kind.h"
#include "hourview/table/hour_table.h"

namespace hourview {

struct ReportTitle {
    std::string meter;  // "Meter1"
    std::string month;  // "апрель 2024"; empty when the table has no date

    // "Почасовой расход электроэнергии. Счетчик Meter1, апрель 2024"
    std::string Heading() const;
};

// The meter from the profile file's name, the month from the table's first date.
ReportTitle MakeReportTitle(const std::string& profile_path, const HourTable& table);

// The units of the report's numbers.
std::string UnitsLine(ReportForm form);

// Page footer text around the page fields: "Страница " N " из " M.
inline constexpr const char* kPageWord = "Страница ";
inline constexpr const char* kOfWord = " из ";

// The number format of the reports' date cells.
inline constexpr const char* kDateFormat = "DD.MM.YYYY";

}  // namespace hourview

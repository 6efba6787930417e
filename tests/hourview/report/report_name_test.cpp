/*
 * Builds a report's base name from the profile file's name, the year and month in the table's
 * first date cell, and the form number.
 */
#include "hourview/report/report_name.h"

#include <gtest/gtest.h>

namespace hourview {
namespace {

TEST(ReportNameTest, NamesMeterMonthAndForm) {
    HourTable table(6, 25);
    table.SetCell(0, 1, "01.03.24");
    EXPECT_EQ(ReportBaseName("/p/profils/2024/03/ТП-5 ввод 1_pr1.txt", table, ReportForm::One),
              "ТП-5 ввод 1_2024-03_form1");
    // A bare _pr without a number stays in the name, unlike _pr1 above.
    EXPECT_EQ(ReportBaseName("/p/Meter_pr.txt", table, ReportForm::Two), "Meter_pr_2024-03_form2");
    EXPECT_EQ(ReportBaseName("", table, ReportForm::Two), "report_2024-03_form2");
    // With no year to read, the whole month part is left out.
    table.SetCell(0, 1, "01.03");  // a label cut short by an earlier export
    EXPECT_EQ(ReportBaseName("/p/m_pr1.txt", table, ReportForm::One), "m_form1");
}

}  // namespace
}  // namespace hourview

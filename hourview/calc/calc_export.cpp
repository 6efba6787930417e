/*
 * Fills a Calc document from the hourly table in one of two layouts. ExportToCalc connects first,
 * then opens a new document, sets the page header and footer, lets WriteForm1 or WriteForm2 place
 * cells and formulas, and shows it last. Totals are formulas over the cells just written, so the
 * row arithmetic of cells and formulas must change together. A ReportError thrown after connecting
 * is returned as text.
 */
#include "hourview/calc/calc_export.h"

#include <cmath>

#include "hourview/report/cell_name.h"
#include "hourview/report/report_error.h"
#include "hourview/report/table_date.h"
#include "platform/numfmt/number_parse.h"

namespace hourview {
namespace {

constexpr int kHours = 24;

// Numbers other than -1 (the unreadable value) go in as numbers, 0 included; dates as dates;
// everything else as text.
void PutCell(calc::TOOCalc& calc, int column, int row, const std::string& text) {
    // Tried before the number, so that a text TableDate accepts never goes to the number parser.
    if (const std::optional<platform::DateTime> date = TableDate(text)) {
        calc.SetDate(column, row, DateSerial(*date), kDateFormat);
        return;
    }
    const std::optional<double> number = platform::ParseNumber(text);
    if (number && std::isfinite(*number) && *number != -1)
        calc.SetValue(column, row, *number);
    else
        calc.SetString(column, row, text);
}

// Rows below are 0-based, as the office API counts them; sheet row n is row n - 1.
void WriteForm1(calc::TOOCalc& calc, const HourTable& table) {
    // The captions count as a table row. With 30 days that is 721 rows on sheet rows 2 to 722, so
    // the totals on row 723 are =SUM(C2:C722) to =SUM(F2:F722); SUM passes over texts.
    const int rows = table.RowCount();
    const int columns = table.ColCount();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            PutCell(calc, c, r + 1, table.Cell(c, r));
    calc.SetGridLines(0, 0, columns - 1, rows);
    calc.SetString(0, rows + 1, "Всего за мес.");
    for (int c = 2; c <= 5; ++c) {
        const std::string column = ColumnName(c);
        calc.SetFormula(c, rows + 1, "=SUM(" + column + "2:" + column + std::to_string(rows + 1) + ")");
    }
    calc.CenterRange(0, 0, columns, rows);
    calc.SetPrintTitles(1, 1, 0, -1);
    for (const auto& [column, width] : {std::pair{0, 2500}, {1, 1600}, {2, 3200}, {3, 4600}})
        calc.SetColumnWidth(column, width);
}

void WriteForm2(calc::TOOCalc& calc, const HourTable& table, const ReportTitle& title) {
    // Row 0 holds the captions and day d has rows 24(d - 1) + 1 to 24d, so 721 rows give 30 days.
    // Day 2 reads its hours from rows 25 to 48 and its date from row 48.
    const int days = (table.RowCount() - 1) / kHours;
    for (int h = 0; h < kHours; ++h)
        calc.SetString(h + 1, 1, std::to_string(h) + "-" + std::to_string(h + 1));
    calc.SetString(kHours + 1, 1, "Итого за расчетный день");
    calc.SetString(0, 1, table.Cell(0, 0));
    for (int d = 1; d <= days; ++d) {
        const int row = d + 1;
        const std::string sheet_row = std::to_string(d + 2);
        PutCell(calc, 0, row, table.Cell(0, kHours * d));
        for (int h = 0; h < kHours; ++h)
            PutCell(calc, h + 1, row, table.Cell(2, (d - 1) * kHours + h + 1));
        calc.SetFormula(kHours + 1, row, "=SUM(B" + sheet_row + ":Y" + sheet_row + ")");
    }
    calc.SetGridLines(0, 1, kHours + 1, days + 1);
    // Days start on sheet row 3; for 30 days this is =SUM(Z3:Z32) on row 33.
    calc.SetFormula(kHours + 1, days + 2, "=SUM(Z3:Z" + std::to_string(days + 2) + ")");
    calc.SetString(0, days + 2, "ВСЕГО за месяц");
    calc.CenterRange(0, 0, kHours + 3, days + 1);
    calc.SetString(0, 0, title.Heading());
    // Must follow CenterRange, which covers this cell too and would centre it again.
    calc.SetHoriJustify(0, 0, 0, 0, calc::CellHoriJustify::LEFT);  // runs on to the right
    calc.SetLandscapeOnePageWide();
    calc.SetPrintTitles(1, 1, 0, 0);
    calc.SetColumnWidth(0, 2300);
    for (int h = 1; h <= kHours; ++h)
        calc.SetColumnWidth(h, 1300);
    calc.SetColumnWidth(kHours + 1, 5200);
}

}  // namespace

std::optional<std::string> ExportToCalc(ReportForm form, const HourTable& table, const ReportTitle& title,
                                        calc::TOOCalc& calc, ReportOutput& output) {
    if (!calc.Connect(output))
        return kNoOpenOffice;
    try {
        calc.NewDocument();
        calc.SetPageHeaderFooter(title.Heading(), UnitsLine(form));
        if (form == ReportForm::One)
            WriteForm1(calc, table);
        else
            WriteForm2(calc, table, title);
        calc.FreezeAtPosition(0, 2);
        calc.Show();
    } catch (const ReportError& error) {
        return error.what();
    }
    return std::nullopt;
}

}  // namespace hourview

/*
 * Exports an hourly table to a workbook in one of two layouts: form one keeps a row per hour, form
 * two turns each day into a row with 24 hour columns. ExportToExcel checks for a viewer, starts
 * the workbook empty or from a template, lets WriteForm1 or WriteForm2 fill its sheet, and makes
 * the application visible last, which saves and shows the result. Both writers pass table texts
 * through ExcelCellValue and take from Layout which rows, captions and totals they must supply
 * themselves.
 */
#include "hourview/excel/excel_export.h"

#include <cmath>

#include "hourview/excel/excel_application.h"
#include "hourview/report/cell_name.h"
#include "hourview/report/report_error.h"
#include "hourview/report/table_date.h"
#include "hourview/table/utf8_text.h"
#include "platform/numfmt/number_parse.h"

namespace hourview {
namespace {

using excel::CellVariant;
using excel::VariantArray;
using excel::Worksheet;

constexpr int kHours = 24;

// Numbers other than 0 go in as numbers; 0, empty cells, hours and "-" as their texts. Dates go in
// as dates, formatted, so that they sort and compute as dates.
CellVariant ExcelCellValue(const std::string& text) {
    // Dates are tried before numbers, so a text that reads as both becomes a date.
    if (const std::optional<platform::DateTime> date = TableDate(text))
        return DateSerial(*date);
    // Infinities and NaN fail the test below and stay texts, like 0.
    const std::optional<double> number = platform::ParseNumber(text);
    if (number && std::isfinite(*number) && *number != 0)
        return *number;
    return text;
}

void DrawBorders(Worksheet& sheet, CellPos first, CellPos last, excel::XlBorderWeight weight) {
    excel::RangeBorders borders =
        sheet.Range(sheet.Cells(first.row, first.col), sheet.Cells(last.row, last.col)).Borders();
    borders.SetLineStyle(excel::xlContinuous);
    borders.SetWeight(weight);
}

std::string Row(int row) {
    return std::to_string(row);
}

// Header codes start with "&"; a name's own "&" must stay a character.
std::string HeaderText(const std::string& text) {
    // Working byte by byte is fine for UTF-8, where the byte of "&" never occurs inside a longer
    // character. "A&B" becomes "A&&B".
    std::string escaped;
    for (char c : text)
        escaped += c == '&' ? std::string("&&") : std::string(1, c);
    return escaped;
}

// Every printed page names the report and counts the pages.
void SetPrintLayout(Worksheet& sheet, const ReportTitle& title, ReportForm form) {
    excel::PageSetup& page = sheet.PageSetup();
    page.Orientation = form == ReportForm::One ? excel::xlPortrait : excel::xlLandscape;
    page.FitToPagesWide = 1;
    // Only the variable text is escaped. The "&P" and "&N" of the footer must stay single, since
    // they are the codes for page number and page count.
    page.CenterHeader = HeaderText(title.Heading() + "\n" + UnitsLine(form));
    page.CenterFooter = std::string(kPageWord) + "&P" + kOfWord + "&N";
}

// How the sheet was started: the layout without template, or a template and whose it is. Ours
// (no template, or the program's own) get the full title and the month's totals.
struct Layout {
    bool with_template = false;
    bool ours = true;
};

void WriteForm1(Worksheet& sheet, const HourTable& table, const std::string& month, const ReportTitle& title,
                Layout layout) {
    const bool with_template = layout.with_template;
    const int rows = table.RowCount();
    const int columns = table.ColCount();
    sheet.Cells(2, 2).SetValue(ExcelCellValue(month));
    // A template has its own caption row above the data; without one the captions come first.
    const int first_table_row = with_template ? 1 : 0;
    // The sheet row that holds the captions: the template's own in row 3, or the table's in row 4.
    // It is also the row repeated on each printed page.
    const int text_from = with_template ? 3 : 4;
    // Hours as texts: 01:00 must not turn into a time.
    sheet.Range("B" + Row(text_from), "B" + Row(rows + text_from)).SetNumberFormat("@");
    SetPrintLayout(sheet, title, ReportForm::One);
    sheet.PageSetup().PrintTitleRows = "$" + Row(text_from) + ":$" + Row(text_from);
    if (layout.ours)
        sheet.Cells(1, 1).SetValue(title.Heading());
    if (!with_template) {
        sheet.Cells(2, 1).SetValue(std::string("Месяц"));
        sheet.Cells(3, 1).SetValue(UnitsLine(ReportForm::One));
        for (const auto& [col, width] : {std::pair{1, 12.0}, {2, 8.0}, {3, 16.0}, {4, 24.0}})
            sheet.SetColumnWidth(col, width);
    }
    // A table of 25 rows gives 24 with a template, in sheet rows 4 to 27, and 25 without one, in
    // rows 4 to 28 with the captions in row 4.
    const int count = rows - first_table_row;
    // With no rows to write, the sheet keeps its title and page setup but gets no borders and no
    // totals.
    if (count <= 0)
        return;
    // The array must have the same shape as the range it is assigned to below, count rows by
    // columns.
    VariantArray values(count, std::vector<CellVariant>(columns));
    for (int r = 0; r < count; ++r)
        for (int c = 0; c < columns; ++c)
            values[r][c] = ExcelCellValue(table.Cell(c, first_table_row + r));
    constexpr int kFirstRow = 4;
    const int last_row = kFirstRow + count - 1;
    // Leaves the caption row out of the date format here and out of the sums below.
    const int first_hour_row = with_template ? kFirstRow : kFirstRow + 1;
    sheet.Range("A" + Row(first_hour_row), "A" + Row(last_row)).SetNumberFormat(kDateFormat);
    sheet.Range(sheet.Cells(kFirstRow, 1), sheet.Cells(last_row, columns)).SetValue(values);
    DrawBorders(sheet, {kFirstRow, 1}, {last_row, columns}, excel::xlThin);
    // Drawn after the thin grid, which covers the same row and would otherwise replace the heavier
    // lines.
    if (!with_template)
        DrawBorders(sheet, {kFirstRow, 1}, {kFirstRow, columns}, excel::xlMedium);
    if (!layout.ours)
        return;
    // The month's totals, as the Calc report has them.
    const int totals = last_row + 1;
    sheet.Cells(totals, 1).SetValue(std::string("Всего за мес."));
    // The sums go into columns C to F; A holds the label, and B, the hours as texts, gets none.
    for (int c = 2; c <= 5; ++c) {
        const std::string column = ColumnName(c);
        sheet.Cells(totals, c + 1)
            .SetFormula("=SUM(" + column + Row(first_hour_row) + ":" + column + Row(last_row) + ")");
    }
}

void WriteForm2(Worksheet& sheet, const HourTable& table, const std::string& month, const ReportTitle& title,
                Layout layout) {
    const bool with_template = layout.with_template;
    // Row 0 of the table is captions, then come 24 rows per day: 745 rows make 31 days. The
    // integer division leaves out an incomplete last day.
    const int days = (table.RowCount() - 1) / kHours;
    sheet.Cells(11, 2).SetValue(ExcelCellValue(month));
    const int header_row = with_template ? 13 : 14;
    sheet.Range("A" + Row(header_row - 1), "A" + Row(header_row)).SetNumberFormat("@");
    // With no days the range would run backwards and reach into the header row.
    if (days > 0)
        sheet.Range("A" + Row(header_row + 1), "A" + Row(days + header_row)).SetNumberFormat(kDateFormat);
    constexpr int kTotalColumn = kHours + 2;  // Z, the day totals
    // A template that is not ours gets 25 columns, A to Y, so its column Z is left alone.
    const int width = layout.ours ? kTotalColumn : kHours + 1;
    VariantArray values(days + 1, std::vector<CellVariant>(width));
    values[0][0] = table.Cell(0, 0);
    for (int h = 0; h < kHours; ++h)
        values[0][h + 1] =
            with_template ? std::to_string(h) + "-" + std::to_string(h + 1) : std::to_string(h) + ":00";
    if (layout.ours)
        values[0][kTotalColumn - 1] = std::string("Итого за расчетный день");
    for (int d = 1; d <= days; ++d) {
        // The table row where day d starts: 1 for the first day, 25 for the second. The date is
        // read from that row alone, the values from it and the 23 after it.
        const int first_row = (d - 1) * kHours + 1;
        // The sheet row of this day, needed as text because the formula names its cells: without a
        // template, day 1 sums B15:Y15.
        const std::string row = Row(header_row + d);
        values[d][0] = ExcelCellValue(table.Cell(0, first_row));
        for (int h = 0; h < kHours; ++h)
            values[d][h + 1] = ExcelCellValue(table.Cell(2, first_row + h));
        if (layout.ours)
            values[d][kTotalColumn - 1] = excel::Formula{"=SUM(B" + row + ":Y" + row + ")"};
    }
    const int last_row = header_row + days;
    sheet.Range(sheet.Cells(header_row, 1), sheet.Cells(last_row, width)).SetValue(values);
    if (layout.ours) {
        sheet.Cells(last_row + 1, 1).SetValue(std::string("ВСЕГО за месяц"));
        // Adds up the day totals in column Z, from the row below the header to the last day. For
        // 31 days without a template this is Z15:Z45, written in row 46.
        sheet.Cells(last_row + 1, kTotalColumn)
            .SetFormula("=SUM(Z" + Row(header_row + 1) + ":Z" + Row(last_row) + ")");
    }
    if (layout.ours)
        sheet.Cells(9, 1).SetValue(title.Heading());
    SetPrintLayout(sheet, title, ReportForm::Two);
    sheet.PageSetup().PrintTitleRows = "$" + Row(header_row) + ":$" + Row(header_row);
    sheet.PageSetup().PrintTitleColumns = "$A:$A";
    // No template implies layout.ours, so column Z and the totals row exist when the print area
    // and borders below include them.
    if (!with_template) {
        // Rows 1 to 8 stay empty: the print starts at the title.
        sheet.Cells(10, 1).SetValue(UnitsLine(ReportForm::Two));
        sheet.Cells(11, 1).SetValue(std::string("Месяц"));
        sheet.PageSetup().PrintArea = "$A$9:$Z$" + Row(last_row + 1);
        sheet.SetColumnWidth(1, 11);
        for (int col = 2; col <= kHours + 1; ++col)
            sheet.SetColumnWidth(col, 6);
        sheet.SetColumnWidth(kTotalColumn, 12);
        DrawBorders(sheet, {header_row, 1}, {last_row, kTotalColumn}, excel::xlThin);
        DrawBorders(sheet, {header_row, 1}, {header_row, kTotalColumn}, excel::xlMedium);
    }
}

}  // namespace

// Returns nothing on success, otherwise the message to show. month_label is also an output: the
// caller's string is shortened, and stays so even if the export fails afterwards.
std::optional<std::string> ExportToExcel(ReportForm form, const HourTable& table, std::string& month_label,
                                         const ReportTitle& title,
                                         const std::optional<ReportTemplateFile>& template_file,
                                         ReportOutput& output) {
    // Starting Excel: here, finding a program that shows the workbook.
    if (std::optional<std::string> missing = output.CheckViewer(ReportKind::Xlsx))
        return missing;
    try {
        // The callback runs inside SetVisible, so a ReportError from saving or showing is caught
        // below as well. Other exceptions pass through to the caller.
        excel::Application excel(
            [&](excel::Workbook& book) { output.Show(book.SaveToBytes(), ReportKind::Xlsx); });
        excel::Workbook& book =
            template_file ? excel.Workbooks().Add(template_file->path.string()) : excel.Workbooks().Add();
        book.Worksheets(1).SetName("Отчет");
        Worksheet& sheet = book.Worksheets("Отчет");
        if (Utf8Length(month_label) > 4)
            month_label = Utf8Prefix(month_label, 2);  // "03.24" -> "03", the month number
        // A template counts as ours only if its own flag is set; having none always does.
        const Layout layout{template_file.has_value(), !template_file || template_file->own};
        if (form == ReportForm::One)
            WriteForm1(sheet, table, month_label, title, layout);
        else
            WriteForm2(sheet, table, month_label, title, layout);
        // Must follow the writers, because the workbook is turned into bytes during this call and
        // is destroyed with the application when the block ends.
        excel.SetVisible(true);
    } catch (const ReportError& error) {
        return error.what();
    }
    return std::nullopt;
}

}  // namespace hourview

/*
 * Fills a workbook from the hourly table and has it saved and shown. ExportToExcel checks for a
 * viewer, opens a blank workbook or the template, renames the first sheet and lets WriteForm1 or
 * WriteForm2 fill it. Making the application visible then runs the callback that saves the bytes
 * and passes them to the output, so this step has to come last.
 */
#include "hourview/excel/excel_export.h"

#include <cmath>

#include "hourview/excel/excel_application.h"
#include "hourview/report/cell_name.h"
#include "hourview/report/report_error.h"
#include "hourview/table/utf8_text.h"
#include "platform/numfmt/number_parse.h"

namespace hourview {
namespace {

using excel::CellVariant;
using excel::VariantArray;
using excel::Worksheet;

constexpr int kHours = 24;

// Numbers other than 0 go in as numbers; 0, empty cells, dates, hours and "-" as their texts.
CellVariant ExcelCellValue(const std::string& text) {
    const std::optional<double> number = platform::ParseNumber(text);
    // Infinities and NaN stay texts as well, since a cell cannot hold them as numbers.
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

void WriteForm1(Worksheet& sheet, const HourTable& table, const std::string& month, bool with_template) {
    const int rows = table.RowCount();
    const int columns = table.ColCount();
    sheet.Cells(2, 2).SetValue(ExcelCellValue(month));
    // A template has its own caption row above the data; without one the captions come first.
    const int first_table_row = with_template ? 1 : 0;
    const int text_from = with_template ? 3 : 4;
    // Hours as texts: 01:00 must not turn into a time.
    sheet.Range("B" + std::to_string(text_from), "B" + std::to_string(rows + text_from)).SetNumberFormat("@");
    // For a table of 25 rows without a template, 25 rows go to sheet rows 4 to 28. With one, table
    // row 0 is skipped and 24 rows go to 4 to 27. With nothing to write the method returns, as
    // last_row would fall above the first row.
    const int count = rows - first_table_row;
    if (count <= 0)
        return;
    VariantArray values(count, std::vector<CellVariant>(columns));
    // The table is addressed by column and then row, the array and the sheet by row and then
    // column.
    for (int r = 0; r < count; ++r)
        for (int c = 0; c < columns; ++c)
            values[r][c] = ExcelCellValue(table.Cell(c, first_table_row + r));
    constexpr int kFirstRow = 4;
    const int last_row = kFirstRow + count - 1;
    sheet.Range(sheet.Cells(kFirstRow, 1), sheet.Cells(last_row, columns)).SetValue(values);
    DrawBorders(sheet, {kFirstRow, 1}, {last_row, columns}, excel::xlThin);
    // Drawn after the thin grid, so that the heavier lines of the caption row replace the thin
    // ones there.
    if (!with_template)
        DrawBorders(sheet, {kFirstRow, 1}, {kFirstRow, columns}, excel::xlMedium);
}

void WriteForm2(Worksheet& sheet, const HourTable& table, const std::string& month, bool with_template) {
    // Table row 0 holds the captions and each day takes 24 rows, so 721 rows give 30 days. The
    // division drops rows that do not fill a whole day.
    const int days = (table.RowCount() - 1) / kHours;
    sheet.Cells(11, 2).SetValue(ExcelCellValue(month));
    const int header_row = with_template ? 13 : 14;
    sheet.Range("A" + std::to_string(header_row - 1), "A" + std::to_string(days + header_row))
        .SetNumberFormat("@");
    // Row 0 of the array is the hour header and column 0 the dates; the corner where they meet
    // stays unset.
    VariantArray values(days + 1, std::vector<CellVariant>(kHours + 1));
    for (int h = 0; h < kHours; ++h)
        values[0][h + 1] =
            with_template ? std::to_string(h) + "-" + std::to_string(h + 1) : std::to_string(h) + ":00";
    for (int d = 1; d <= days; ++d) {
        // Day 1 starts at table row 1 and day 2 at row 25. The date is taken from the day's first
        // hour, and the values from table column 2.
        const int first_row = (d - 1) * kHours + 1;
        values[d][0] = table.Cell(0, first_row);
        for (int h = 0; h < kHours; ++h)
            values[d][h + 1] = ExcelCellValue(table.Cell(2, first_row + h));
    }
    // One header row plus the days: with a template and 30 days the block covers rows 13 to 43,
    // without one rows 14 to 44.
    const int last_row = header_row + days;
    sheet.Range(sheet.Cells(header_row, 1), sheet.Cells(last_row, kHours + 1)).SetValue(values);
    if (!with_template) {
        DrawBorders(sheet, {header_row, 1}, {last_row, kHours + 1}, excel::xlThin);
        DrawBorders(sheet, {header_row, 1}, {header_row, kHours + 1}, excel::xlMedium);
    }
}

}  // namespace

std::optional<std::string> ExportToExcel(ReportForm form, const HourTable& table, std::string& month_label,
                                         const std::optional<std::filesystem::path>& template_file,
                                         ReportOutput& output) {
    // Starting Excel: here, finding a program that shows the workbook.
    if (std::optional<std::string> missing = output.CheckViewer(ReportKind::Xlsx))
        return missing;
    try {
        // The callback runs inside SetVisible below, within the try block, so a ReportError from
        // saving or opening is also returned as text.
        excel::Application excel(
            [&](excel::Workbook& book) { output.Show(book.SaveToBytes(), ReportKind::Xlsx); });
        excel::Workbook& book =
            template_file ? excel.Workbooks().Add(template_file->string()) : excel.Workbooks().Add();
        book.Worksheets(1).SetName("Отчет");
        Worksheet& sheet = book.Worksheets("Отчет");
        // A label already cut to two characters passes unchanged, so exporting again with the same
        // variable is harmless.
        if (Utf8Length(month_label) > 4)
            month_label = Utf8Prefix(month_label, 2);  // "03.24" -> "03", the month number
        if (form == ReportForm::One)
            WriteForm1(sheet, table, month_label, template_file.has_value());
        else
            WriteForm2(sheet, table, month_label, template_file.has_value());
        excel.SetVisible(true);
    } catch (const ReportError& error) {
        // Only ReportError becomes a text for the operator; other exceptions go on to the caller.
        return error.what();
    }
    return std::nullopt;
}

}  // namespace hourview

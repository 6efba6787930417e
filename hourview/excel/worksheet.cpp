/*
 * Turns calls on ranges of a sheet into per-cell edit records held by the Worksheet. Cells and
 * Range check their arguments and return a CellRange that refers back to the sheet, so the sheet
 * must outlive it. Setters on the range or its borders walk the rectangle and change records
 * through Worksheet::Edit, each touching just its own field, so value, format and borders can be
 * set in any order.
 */
#include "hourview/excel/worksheet.h"

#include <algorithm>

#include "hourview/excel/workbook.h"
#include "hourview/report/report_error.h"
#include "hourview/table/utf8_text.h"

namespace hourview::excel {
namespace {

constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr std::size_t kMaxNameChars = 31;

// Relies on first being the top left corner: with swapped corners the loops would not run and the
// change would be lost silently.
template <typename Change>
void ForEachCell(Worksheet& sheet, CellPos first, CellPos last, Change change) {
    for (int row = first.row; row <= last.row; ++row)
        for (int col = first.col; col <= last.col; ++col)
            change(sheet.Edit({row, col}));
}

// Creates the border set on first use and keeps an existing one, so SetLineStyle leaves a weight
// set earlier in place.
CellBorders& BordersOf(CellEdit& edit) {
    if (!edit.borders)
        edit.borders.emplace();
    return *edit.borders;
}

}  // namespace

void RangeBorders::SetLineStyle(XlLineStyle style) {
    ForEachCell(sheet_, first_, last_, [&](CellEdit& edit) {
        for (BorderLine& line : BordersOf(edit))
            line.style = style;
    });
}

void RangeBorders::SetWeight(XlBorderWeight weight) {
    ForEachCell(sheet_, first_, last_, [&](CellEdit& edit) {
        for (BorderLine& line : BordersOf(edit))
            line = {xlContinuous, weight};
    });
}

// Sorts rows and columns separately, so corners B7 and D2 become B2 and D7. Rows() and Columns()
// are therefore at least 1.
CellRange::CellRange(Worksheet& sheet, CellPos a, CellPos b)
    : sheet_(sheet),
      first_{std::min(a.row, b.row), std::min(a.col, b.col)},
      last_{std::max(a.row, b.row), std::max(a.col, b.col)} {}

void CellRange::SetNumberFormat(const std::string& code) {
    ForEachCell(sheet_, first_, last_, [&](CellEdit& edit) { edit.number_format = code; });
}

void CellRange::SetValue(const CellVariant& value) {
    ForEachCell(sheet_, first_, last_, [&](CellEdit& edit) { edit.value = value; });
}

void CellRange::SetValue(const VariantArray& values) {
    // Each row's length is checked because the array may be ragged. The whole check precedes the
    // first write, so a refused array changes no cell.
    const bool fits = static_cast<int>(values.size()) == Rows() &&
                      std::all_of(values.begin(), values.end(), [&](const std::vector<CellVariant>& row) {
                          return static_cast<int>(row.size()) == Columns();
                      });
    if (!fits)
        throw ReportError("Массив значений не совпадает с диапазоном " + CellName(first_.row, first_.col) +
                          ":" + CellName(last_.row, last_.col));
    for (int r = 0; r < Rows(); ++r)
        for (int c = 0; c < Columns(); ++c)
            sheet_.Edit({first_.row + r, first_.col + c}).value = values[r][c];
}

void CellRange::SetFormula(const std::string& formula) {
    SetValue(Formula{formula});
}

void Worksheet::SetName(const std::string& name) {
    // The limit counts characters, not bytes: 31 Cyrillic letters take 62 bytes in UTF-8 and still
    // fit.
    if (name.empty() || Utf8Length(name) > kMaxNameChars ||
        name.find_first_of(":\\/?*[]") != std::string::npos)
        throw ReportError("Недопустимое имя листа: " + name);
    // Giving the sheet its present name again skips the lookup, which would find this very sheet.
    if (name != name_ && book_.HasSheet(name))
        throw ReportError("Лист с именем " + name + " уже есть в книге");
    // original_name_ keeps the old name, by which references to a renamed sheet can still be
    // recognised.
    name_ = name;
}

CellRange Worksheet::Cells(int row, int col) {
    if (row < 1 || row > kMaxRows || col < 1 || col > kMaxColumns)
        throw ReportError("Нет ячейки (" + std::to_string(row) + ", " + std::to_string(col) + ")");
    return CellRange(*this, {row, col}, {row, col});
}

CellRange Worksheet::Range(const std::string& first, const std::string& last) {
    const std::optional<CellPos> a = ParseCellName(first);
    const std::optional<CellPos> b = ParseCellName(last);
    if (!a || !b)
        throw ReportError("Недопустимый диапазон " + first + ":" + last);
    return CellRange(*this, *a, *b);
}

CellRange Worksheet::Range(const CellRange& first, const CellRange& last) {
    return CellRange(*this, first.First(), last.Last());
}

}  // namespace hourview::excel

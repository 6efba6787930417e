/*
 * Holds the parts of the in-memory Calc document that need more than a one-line body: filling
 * cells, spreading borders and alignment over a range, and the starting state. Range calls work
 * cell by cell on the sheet's sparse map, so they create the cells they touch, even those without
 * content.
 */
#include "hourview/calc/calc_document.h"

namespace hourview::calc {

void CalcCell::SetValue(double v) {
    kind = Kind::Value;
    value = v;
    text.clear();
}

void CalcCell::SetString(const std::string& s) {
    // The old number stays in value; kind tells which field counts.
    kind = s.empty() ? Kind::Empty : Kind::String;
    text = s;
}

void CalcCell::SetFormula(const std::string& f) {
    kind = Kind::Formula;
    text = f;
}

// Splits one range border into four lines per cell. For columns 0 to 2, column 1 gets the vertical
// inner line on both sides, while column 0 gets the outer left line and the inner one on its
// right. In a one-column range both sides are outer.
void CalcSheet::SetTableBorder(const CellRangeAddress& range, const TableBorder& border) {
    for (int row = range.StartRow; row <= range.EndRow; ++row)
        for (int col = range.StartColumn; col <= range.EndColumn; ++col) {
            CalcCell& cell = GetCellByPosition(col, row);
            // Edges of the range take the outer lines, lines between its cells the inner ones.
            const bool first_col = col == range.StartColumn, last_col = col == range.EndColumn;
            const bool first_row = row == range.StartRow, last_row = row == range.EndRow;
            // A line not marked valid leaves what the cell had from an earlier call.
            if (first_col ? border.IsLeftLineValid : border.IsVerticalLineValid)
                cell.left = first_col ? border.LeftLine : border.VerticalLine;
            if (last_col ? border.IsRightLineValid : border.IsVerticalLineValid)
                cell.right = last_col ? border.RightLine : border.VerticalLine;
            if (first_row ? border.IsTopLineValid : border.IsHorizontalLineValid)
                cell.top = first_row ? border.TopLine : border.HorizontalLine;
            if (last_row ? border.IsBottomLineValid : border.IsHorizontalLineValid)
                cell.bottom = last_row ? border.BottomLine : border.HorizontalLine;
        }
}

void CalcSheet::SetHoriJustify(const CellRangeAddress& range, CellHoriJustify justify) {
    for (int row = range.StartRow; row <= range.EndRow; ++row)
        for (int col = range.StartColumn; col <= range.EndColumn; ++col)
            GetCellByPosition(col, row).justify = justify;
}

CalcDocument::CalcDocument() : sheets_{CalcSheet("Лист1")}, page_styles_{PageStyle("Default")} {}

void CalcDocument::FreezeAtPosition(int column, int row) {
    frozen_columns_ = column;
    frozen_rows_ = row;
}

}  // namespace hourview::calc

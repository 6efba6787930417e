/*
 * Stores the table as a full rectangle of texts and tolerates positions outside it.
 */
#include "hourview/table/hour_table.h"

#include <algorithm>

namespace hourview {

// At least the caption row and six columns are stored, but ColCount() reports the number asked
// for: with 4 columns, Cell(5, 0) still works.
HourTable::HourTable(int columns, int rows)
    : columns_(columns),
      cells_(std::max(rows, 1), std::vector<std::string>(std::max(columns, kFilledColumns))) {}

const std::string& HourTable::Cell(int col, int row) const {
    // Returned by reference, so the empty text must outlive the call.
    static const std::string kEmpty;
    if (row < 0 || row >= RowCount() || col < 0 || col >= static_cast<int>(cells_[row].size()))
        return kEmpty;
    return cells_[row][col];
}

void HourTable::SetCell(int col, int row, std::string text) {
    // Writes outside the table are dropped; the table never grows.
    if (row >= 0 && row < RowCount() && col >= 0 && col < static_cast<int>(cells_[row].size()))
        cells_[row][col] = std::move(text);
}

void HourTable::ClearBody() {
    for (std::size_t row = 1; row < cells_.size(); ++row)
        std::fill(cells_[row].begin(), cells_[row].end(), std::string());
}

}  // namespace hourview

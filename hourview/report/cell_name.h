#pragma once
// Spreadsheet cell names: column letters and 1-based rows.

#include <optional>
#include <string>
#include <string_view>

namespace hourview {

// 1-based row and column of a sheet cell.
struct CellPos {
    int row = 1;
    int col = 1;
    friend auto operator<=>(const CellPos&, const CellPos&) = default;
};

// Column index 0 is "A", 25 "Z", 26 "AA", 27 "AB", ...
std::string ColumnName(int col0);

// "B4" for row 4, column 2 (both 1-based).
std::string CellName(int row, int col);

// "$B$4" and "b4" too; empty for anything that is not a cell name.
std::optional<CellPos> ParseCellName(std::string_view name);

}  // namespace hourview

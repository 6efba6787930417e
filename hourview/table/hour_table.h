#pragma once
// The hourly table as the grid shows it: row 0 holds the captions, each further row one hour.

#include <string>
#include <vector>

namespace hourview {

class HourTable {
  public:
    // Columns the table fills for every hour (date, hour, energy, power and the two extra fields);
    // they are kept even when the file asks for fewer columns, as the reports read the energy
    // column by position.
    static constexpr int kFilledColumns = 6;

    HourTable() : HourTable(kFilledColumns, 1) {}
    HourTable(int columns, int rows);

    int ColCount() const { return columns_; }
    int RowCount() const { return static_cast<int>(cells_.size()); }

    // Empty for cells outside the table.
    const std::string& Cell(int col, int row) const;
    void SetCell(int col, int row, std::string text);

    // Empties every cell below the caption row; the size stays.
    void ClearBody();

  private:
    int columns_;
    std::vector<std::vector<std::string>> cells_;  // [row][col]
};

}  // namespace hourview

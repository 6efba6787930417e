#pragma once
// The grid on the right of the main window, as the value bridge and the window write it. Its row 0
// is the table's header, so it stays in view while the rows scroll; grid row r is table row r-1.
//
// What the grid shows of a meter's values is made readable here, whatever text arrives: numbers
// in the value column all carry kValueDecimals decimals and stand right-aligned, a date before 1900
// (a clock never read) is an empty cell (rows of text values show theirs as they come), and a row
// whose status is "Bad" is greyed on a pale red.

#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

#include "trelmo/opc/grid_writer.h"

class QTableWidget;
class QTableWidgetItem;
class QWidget;

namespace trelmo {

class ValueGrid final : public GridWriter {
  public:
    // The columns of a meter's values.
    static constexpr int32_t kValueColumn = 3;
    static constexpr int32_t kStatusColumn = 4;
    static constexpr int32_t kMarkerColumn = 5;
    static constexpr int32_t kFlagColumn = 6;
    static constexpr int kValueDecimals = 2;

    // 8 columns, at first of the widths 20, 169, 429, 212, 66, 3, 68 and 4 pixels, rows 18 pixels
    // high; Fit_Columns sizes them to what they show.
    explicit ValueGrid(QWidget* parent);

    QTableWidget* Widget() const { return table_; }

    int32_t Selected_Meter() const override { return selected_meter_; }
    void Set_Selected_Meter(int32_t slot) { selected_meter_ = slot; }
    bool Showing() const override;
    int32_t Row_Count() const override;
    void Set_Cell(int32_t column, int32_t row, const std::string& text) override;

    // Empties every cell and gives the grid `rows` rows, row 0 holding `header` (a text per column
    // from column 0; missing ones stay empty).
    void Reset(int32_t rows, const QStringList& header);
    QString Cell(int32_t column, int32_t row) const;
    // The row's status is "Bad".
    bool Bad_Row(int32_t row) const;
    // The row's values are texts (a serial number of digits stays as it is); until the next Reset.
    void Mark_Text_Row(int32_t row);

    // Widths from the header and the cells, with room for the texts the value columns will get; the
    // description column takes what is left of the grid's width, so the flag stays in view. Later
    // changes of the grid's width resize only the description column.
    void Fit_Columns();

  private:
    QTableWidgetItem* Item(int32_t column, int32_t row);
    void Style_Row(int32_t row);
    void Fit_Description();

    QTableWidget* table_;
    int32_t selected_meter_ = 0;
    std::vector<bool> bad_rows_;  // by grid row
    std::vector<bool> text_rows_;
    int description_width_ = 429;  // what the descriptions need
};

}  // namespace trelmo

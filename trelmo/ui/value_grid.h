#pragma once
// The grid on the right of the main window, as the value bridge and the window write it. Its row 0
// is the table's header, so it stays in view while the rows scroll; grid row r is table row r-1.

#include <QStringList>

#include <cstdint>
#include <string>

#include "trelmo/opc/grid_writer.h"

class QTableWidget;
class QWidget;

namespace trelmo {

class ValueGrid final : public GridWriter {
  public:
    // 8 columns of the widths 20, 169, 429, 212, 66, 3, 68 and 4 pixels, rows 18 pixels high.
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

  private:
    QTableWidget* table_;
    int32_t selected_meter_ = 0;
};

}  // namespace trelmo

/*
 * Maps the grid's numbering, where row 0 is the header, onto a QTableWidget whose rows start below
 * its header. Reset sets the size and the labels, Set_Cell then fills cells and Cell reads them
 * back.
 */
#include "trelmo/ui/value_grid.h"

#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>
#include <array>

namespace trelmo {
namespace {

constexpr std::array<int, 8> kColumnWidths{20, 169, 429, 212, 66, 3, 68, 4};
constexpr int kRowHeight = 18;

}  // namespace

ValueGrid::ValueGrid(QWidget* parent) : table_(new QTableWidget(0, kColumnWidths.size(), parent)) {
    table_->setObjectName("Grid");
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Column 5 is only 3 pixels wide, so the minimum must not be larger.
    table_->horizontalHeader()->setMinimumSectionSize(3);
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(false);
    for (std::size_t c = 0; c < kColumnWidths.size(); ++c)
        table_->setColumnWidth(static_cast<int>(c), kColumnWidths[c]);
    // Leaves one empty table row and blank labels instead of Qt's column numbers.
    Reset(2, {});
}

bool ValueGrid::Showing() const {
    return !table_->window()->isMinimized();
}

int32_t ValueGrid::Row_Count() const {
    // The header counts as a row: 4 table rows make 5 grid rows.
    return table_->rowCount() + 1;
}

void ValueGrid::Set_Cell(int32_t column, int32_t row, const std::string& text) {
    // Row 0 is refused, as the header changes only through Reset. Writes outside the present size
    // are dropped.
    if (row < 1 || row > table_->rowCount() || column < 0 || column >= table_->columnCount())
        return;
    const QString value = QString::fromStdString(text);
    // A cell has no item until its first write after a Reset; the table owns the item made here.
    if (QTableWidgetItem* item = table_->item(row - 1, column))
        item->setText(value);
    else
        table_->setItem(row - 1, column, new QTableWidgetItem(value));
}

QString ValueGrid::Cell(int32_t column, int32_t row) const {
    if (row == 0) {
        const QTableWidgetItem* header = table_->horizontalHeaderItem(column);
        return header ? header->text() : QString();
    }
    const QTableWidgetItem* item = table_->item(row - 1, column);
    return item ? item->text() : QString();
}

void ValueGrid::Reset(int32_t rows, const QStringList& header) {
    table_->clearContents();
    // At least one table row stays, so Reset(0) and Reset(1) act like Reset(2).
    table_->setRowCount(std::max(rows - 1, 1));
    QStringList labels = header;
    // Qt replaces only as many labels as it is given, so a short list would leave old texts in the
    // last columns.
    while (labels.size() < table_->columnCount())
        labels.append(QString());
    table_->setHorizontalHeaderLabels(labels);
}

}  // namespace trelmo

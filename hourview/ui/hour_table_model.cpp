/*
 * Presents an HourTable to Qt views without copying it: table row 0 becomes the column headers and
 * the model's rows start at table row 1. The model only keeps a pointer, so after the table's
 * content changes SetTable must be called again, even with the same address, to make the views
 * reread it.
 */
#include "hourview/ui/hour_table_model.h"

namespace hourview {

void HourTableModel::SetTable(const HourTable* table) {
    beginResetModel();
    table_ = table;
    endResetModel();
}

int HourTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a cell, and cells have no children. The caption row is not counted: 673
    // table rows give 672 model rows.
    return table_ == nullptr || parent.isValid() ? 0 : table_->RowCount() - 1;
}

int HourTableModel::columnCount(const QModelIndex& parent) const {
    return table_ == nullptr || parent.isValid() ? 0 : table_->ColCount();
}

QVariant HourTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || table_ == nullptr || !index.isValid())
        return {};
    return QString::fromStdString(table_->Cell(index.column(), index.row() + 1));
}

QVariant HourTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || table_ == nullptr)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromStdString(table_->Cell(section, 0));
}

}  // namespace hourview

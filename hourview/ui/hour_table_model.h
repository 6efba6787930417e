#pragma once
// The hourly table for the grid: the caption row as column headers, one row per hour below.

#include <QAbstractTableModel>

#include "hourview/table/hour_table.h"

namespace hourview {

class HourTableModel : public QAbstractTableModel {
  public:
    explicit HourTableModel(QObject* parent) : QAbstractTableModel(parent) {}

    // The table must live until the next call.
    void SetTable(const HourTable* table);

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    const HourTable* table_ = nullptr;
};

}  // namespace hourview

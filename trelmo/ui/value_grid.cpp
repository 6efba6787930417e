/*
 * Turns writes addressed by grid row into styled cells of a QTableWidget. Reset comes first for
 * each new content: it sets the size and clears the two flags kept per row. Mark_Text_Row must
 * follow it and precede the values of that row, since Set_Cell consults the flag as each text
 * arrives. Fit_Columns comes after the filling, as it measures the cells present; from then on a
 * resize of the viewport only refits the description.
 */
#include "trelmo/ui/value_grid.h"

#include <QBrush>
#include <QEvent>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTableWidget>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include "platform/numfmt/number_format.h"

namespace trelmo {
namespace {

// The length of this array is also the table's column count.
constexpr std::array<int, 8> kColumnWidths{20, 169, 429, 212, 66, 3, 68, 4};
constexpr int kRowHeight = 18;
constexpr int32_t kDescriptionColumn = 2;
// What a cell needs beside its text: the style's margins and the grid line.
constexpr int kCellPadding = 14;
constexpr int kMinDescriptionWidth = 120;

const QColor kBadBackground(0xfb, 0xe4, 0xe4);
const QColor kBadText(0x80, 0x80, 0x80);

// Texts wider than any a column of a meter's values will get, so a column does not grow while
// values arrive.
QStringList Widest_Texts(int32_t column) {
    // Columns not named here get an empty list and are sized by their contents alone.
    switch (column) {
        case ValueGrid::kValueColumn:
            return {"-00000000.00", "00.00.0000 00:00:00"};
        case ValueGrid::kStatusColumn:
            return {"Good", "Bad"};
        case ValueGrid::kMarkerColumn:
            return {"**"};
        case ValueGrid::kFlagColumn:
            return {"FF"};
        default:
            return {};
    }
}

// Tells of the viewport's resizes.
class ResizeWatch final : public QObject {
  public:
    ResizeWatch(QObject* parent, std::function<void()> resized)
        : QObject(parent), resized_(std::move(resized)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The viewport already has its new width when this event arrives. The event is passed on,
        // not swallowed, so the table still handles its own resize.
        if (event->type() == QEvent::Resize)
            resized_();
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> resized_;
};

void Paint(QTableWidgetItem& item, bool bad) {
    if (bad) {
        item.setBackground(kBadBackground);
        item.setForeground(kBadText);
    } else {
        // An invalid QVariant removes the colour altogether, so the style's own colours show
        // again; a white brush would override them.
        item.setData(Qt::BackgroundRole, QVariant());
        item.setData(Qt::ForegroundRole, QVariant());
    }
}

// A value as the grid shows it: an empty cell for a date of 1899 (0 or near it: never set), every
// number with the same decimals; anything else as it came.
void Show_Value(QTableWidgetItem& item, const QString& text) {
    // Compiled once, as this runs for each value written. "12.5" matches and becomes "12.50";
    // "12,5" or "1e5" doesn't and stays as it came. "30.12.1899 00:00:00" matches the date pattern
    // and leaves the cell empty.
    static const QRegularExpression number(R"(^-?\d+(\.\d+)?$)");
    static const QRegularExpression unset_date(R"(^\d\d\.\d\d\.1899(\s|$))");
    if (unset_date.match(text).hasMatch()) {
        item.setText(QString());
    } else if (number.match(text).hasMatch()) {
        item.setText(
            QString::fromStdString(platform::FormatFixed(text.toDouble(), ValueGrid::kValueDecimals)));
        // Both paths set the alignment, because the item is reused and may have held the other
        // kind of value before.
        item.setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return;
    } else {
        item.setText(text);
    }
    item.setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

}  // namespace

ValueGrid::ValueGrid(QWidget* parent) : table_(new QTableWidget(0, kColumnWidths.size(), parent)) {
    table_->setObjectName("Grid");
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // As small as the marker column's starting width. Fit_Description reads this same number back
    // as the room it keeps for the last column.
    table_->horizontalHeader()->setMinimumSectionSize(3);
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The answer dump, last, gets what is left.
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(false);
    for (std::size_t c = 0; c < kColumnWidths.size(); ++c)
        table_->setColumnWidth(static_cast<int>(c), kColumnWidths[c]);
    // Watches the viewport, not the table, so a vertical scroll bar that appears and takes width
    // is noticed too. The table owns the filter, which calls back into this object, so this object
    // must live while the table gets resizes.
    table_->viewport()->installEventFilter(new ResizeWatch(table_, [this] { Fit_Description(); }));
    // Sizes the flag vectors, which Set_Cell indexes without a check of its own.
    Reset(2, {});
}

bool ValueGrid::Showing() const {
    // Only minimizing counts as not showing; a window covered by others still does.
    return !table_->window()->isMinimized();
}

int32_t ValueGrid::Row_Count() const {
    return table_->rowCount() + 1;
}

// Creates the item on first use and hands it to the table, which owns it from then on. `row` is a
// grid row from 1 up; the header has no item here.
QTableWidgetItem* ValueGrid::Item(int32_t column, int32_t row) {
    if (QTableWidgetItem* item = table_->item(row - 1, column))
        return item;
    auto* item = new QTableWidgetItem;
    if (Bad_Row(row))
        Paint(*item, true);
    table_->setItem(row - 1, column, item);
    return item;
}

void ValueGrid::Set_Cell(int32_t column, int32_t row, const std::string& text) {
    // Writes outside the body are dropped without notice, row 0 included: header texts come in
    // through Reset alone.
    if (row < 1 || row > table_->rowCount() || column < 0 || column >= table_->columnCount())
        return;
    const QString value = QString::fromStdString(text);
    QTableWidgetItem* item = Item(column, row);
    // In a row marked as text a serial number "000123" stays whole; Show_Value would make "123.00"
    // of it.
    if (column == kValueColumn && !text_rows_[static_cast<std::size_t>(row)])
        Show_Value(*item, value);
    else
        item->setText(value);
    // Repaints the row only when it turns bad or recovers, not on each repeated status. The flag
    // has to change before Style_Row, which reads it. Any text other than exactly "Bad" clears it.
    if (column == kStatusColumn && (value == "Bad") != Bad_Row(row)) {
        bad_rows_[static_cast<std::size_t>(row)] = value == "Bad";
        Style_Row(row);
    }
}

void ValueGrid::Style_Row(int32_t row) {
    for (int32_t column = 0; column < table_->columnCount(); ++column)
        Paint(*Item(column, row), Bad_Row(row));
}

QString ValueGrid::Cell(int32_t column, int32_t row) const {
    if (row == 0) {
        const QTableWidgetItem* header = table_->horizontalHeaderItem(column);
        return header ? header->text() : QString();
    }
    const QTableWidgetItem* item = table_->item(row - 1, column);
    return item ? item->text() : QString();
}

bool ValueGrid::Bad_Row(int32_t row) const {
    return row >= 1 && static_cast<std::size_t>(row) < bad_rows_.size() &&
           bad_rows_[static_cast<std::size_t>(row)];
}

void ValueGrid::Mark_Text_Row(int32_t row) {
    if (row >= 1 && static_cast<std::size_t>(row) < text_rows_.size())
        text_rows_[static_cast<std::size_t>(row)] = true;
}

void ValueGrid::Reset(int32_t rows, const QStringList& header) {
    table_->clearContents();
    // `rows` includes the header, and at least one body row remains: both 0 and 2 give one. The
    // flag vectors are one longer than the body, so they are indexed by grid row and entry 0 stays
    // unused.
    table_->setRowCount(std::max(rows - 1, 1));
    bad_rows_.assign(static_cast<std::size_t>(table_->rowCount()) + 1, false);
    text_rows_.assign(bad_rows_.size(), false);
    // Padded to the full column count, because Qt changes only the labels it is given and old ones
    // would stay behind a shorter header.
    QStringList labels = header;
    while (labels.size() < table_->columnCount())
        labels.append(QString());
    table_->setHorizontalHeaderLabels(labels);
}

void ValueGrid::Fit_Columns() {
    const QFontMetrics metrics = table_->fontMetrics();
    // Value columns are reserved only while a meter's values are shown.
    const bool meter = !Cell(kValueColumn, 0).isEmpty();
    // Column 0 keeps its width, and the last one is left to the stretch.
    for (int32_t column = 1; column + 1 < table_->columnCount(); ++column) {
        table_->resizeColumnToContents(column);
        if (column == kDescriptionColumn) {
            // Remembers the full width the descriptions want, so that a later, wider window can
            // give back what a narrow one took.
            description_width_ = table_->columnWidth(column);
            continue;
        }
        int width = table_->columnWidth(column);
        if (meter) {
            for (const QString& text : Widest_Texts(column))
                width = std::max(width, metrics.horizontalAdvance(text) + kCellPadding);
        }
        table_->setColumnWidth(column, width);
    }
    Fit_Description();
}

void ValueGrid::Fit_Description() {
    int others = 0;
    for (int32_t column = 0; column + 1 < table_->columnCount(); ++column) {
        if (column != kDescriptionColumn)
            others += table_->columnWidth(column);
    }
    // The answer dump keeps at least the width of its header.
    others += table_->horizontalHeader()->minimumSectionSize();
    const int room = table_->viewport()->width() - others;
    // With the starting widths the others take 538 + 3 = 541. A viewport of 1000 leaves 459, so
    // the description gets its 429; 900 leaves 359, which it takes; 600 leaves 59, and it stops at
    // 120, with the table scrolling sideways.
    table_->setColumnWidth(kDescriptionColumn,
                           std::max(std::min(description_width_, room), kMinDescriptionWidth));
}

}  // namespace trelmo

#pragma once
// A list of the meter dialog that takes rows dragged from its partner list (and from no other).
// Dropping only reports the drop: the dialog decides what moves.

#include <QListWidget>

#include <functional>

namespace trelmo {

class ParamList final : public QListWidget {
  public:
    explicit ParamList(QWidget* parent);

    // Rows dragged from `partner` and dropped here run `on_drop`; the partner's current row is the
    // row dragged.
    void Accept_From(const QListWidget* partner, std::function<void()> on_drop);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }

  private:
    const QListWidget* partner_ = nullptr;
    std::function<void()> on_drop_;
};

}  // namespace trelmo

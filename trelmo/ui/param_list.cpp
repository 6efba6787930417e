/*
 * Turns a drag between two list widgets into a callback. Qt's own drop handling is never called,
 * so no row is inserted or removed here.
 */
#include "trelmo/ui/param_list.h"

#include <QDragEnterEvent>
#include <QDropEvent>

#include <utility>

namespace trelmo {

ParamList::ParamList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // A copy, so the list the row came from never removes it on its own.
    setDefaultDropAction(Qt::CopyAction);
}

void ParamList::Accept_From(const QListWidget* partner, std::function<void()> on_drop) {
    partner_ = partner;
    on_drop_ = std::move(on_drop);
}

void ParamList::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void ParamList::dragMoveEvent(QDragMoveEvent* event) {
    // source() is null for a drag from another program, which would equal an unset partner_; hence
    // the second test.
    if (event->source() == partner_ && partner_ != nullptr)
        event->acceptProposedAction();
    else
        event->ignore();
}

void ParamList::dropEvent(QDropEvent* event) {
    if (event->source() != partner_ || partner_ == nullptr) {
        event->ignore();
        return;
    }
    // Anything but a move keeps the source list from deleting its row after the drag.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (on_drop_)
        on_drop_();
}

}  // namespace trelmo

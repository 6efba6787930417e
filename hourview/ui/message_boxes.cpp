/*
 * Show returns only after the operator closes the box, which carries the application's display
 * name as its title.
 */
#include "hourview/ui/message_boxes.h"

#include <QApplication>
#include <QMessageBox>

namespace hourview {

void MessageBoxes::Show(const QString& text) {
    QMessageBox::information(QApplication::activeWindow(), QApplication::applicationDisplayName(), text);
}

}  // namespace hourview

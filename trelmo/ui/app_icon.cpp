/*
 * Draws the same picture at five sizes and collects them in one QIcon, so Qt can choose a close
 * match; the coordinates are fractions of the size, which keeps the proportions.
 */
#include "trelmo/ui/app_icon.h"

#include <QPainter>
#include <QPixmap>

namespace trelmo {

QIcon App_Icon() {
    QIcon icon;
    for (const int size : {16, 22, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        // A new QPixmap has undefined contents; the area outside the rounded corners would show
        // them.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // A meter's face: a dark case, a lit display and a pointer.
        painter.setBrush(QColor(0x1f, 0x4e, 0x79));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
        painter.setBrush(QColor(0xc8, 0xf0, 0x8c));
        painter.drawRect(QRectF(size * 0.18, size * 0.2, size * 0.64, size * 0.28));
        painter.setPen(QPen(QColor(0xff, 0xc0, 0x30), std::max(1.0, size / 10.0)));
        painter.drawLine(QPointF(size * 0.3, size * 0.82), QPointF(size * 0.7, size * 0.58));
        // Painting must be finished before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace trelmo

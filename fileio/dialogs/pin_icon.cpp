/*
 * Paints the 16 by 16 pin icon with QPainter on each call, in one of two shapes.
 */
#include "fileio/dialogs/pin_icon.h"

#include <QPainter>
#include <QPixmap>

namespace qv {

QIcon PinIcon(bool pushed)
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined content, so it is made transparent before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    if (pushed) {
        p.setBrush(QColor(200, 40, 40));
        p.drawEllipse(QPointF(8, 8), 5, 5);
        p.drawPoint(QPointF(8, 8));
    } else {
        p.drawLine(QPointF(2, 8), QPointF(9, 8));
        p.setBrush(QColor(200, 40, 40));
        p.drawRect(QRectF(9, 4, 4, 8));
        p.drawLine(QPointF(13, 8), QPointF(15, 8));
    }
    return QIcon(pixmap);
}

} // namespace qv

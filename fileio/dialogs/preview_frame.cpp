/*
 * Holds either an image or a text and paints whichever is set: SetImage drops the text, Clear
 * drops the image, and paintEvent takes a null image as the cleared state. Both setters just store
 * and ask for a repaint.
 */
#include "fileio/dialogs/preview_frame.h"

#include <QPainter>

PreviewFrame::PreviewFrame(QWidget* parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setObjectName("preview_frame");
}

QList<QRgb> PreviewFrame::GreyTable()
{
    QList<QRgb> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = qRgb(i, i, i);
    return table;
}

void PreviewFrame::SetImage(const QImage& image)
{
    image_ = image;
    text_.clear();
    update();
}

void PreviewFrame::Clear(const QString& text)
{
    image_ = QImage();
    text_ = text;
    update();
}

void PreviewFrame::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    // Leaves one pixel on each side for the frame line: a widget 100 wide is filled from x = 1 to
    // 98.
    const QRect inside(1, 1, width() - 2, height() - 2);
    if (image_.isNull()) {
        const QColor border = palette().color(QPalette::Active, QPalette::Mid);
        painter.fillRect(inside, border);
        if (!text_.isEmpty()) {
            painter.setPen(palette().color(QPalette::Active, QPalette::WindowText));
            painter.drawText(QRect(6, 6, width() - 7, height() - 7), Qt::AlignLeft | Qt::AlignTop,
                text_);
        }
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(inside, image_);
}

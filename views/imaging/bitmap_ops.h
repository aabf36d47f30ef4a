#pragma once
// Picture helpers of the views and forms: the block-average shrink of a 24-bit picture, the
// button-face colour in place of white in button pictures, and the colour swatch of the
// owner-drawn colour buttons.

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QRect>

class QPainter;
class QWidget;

// Shrinks a 24-bit source (QImage::Format_RGB888 or Format_BGR888) into a 24-bit target of
// its own size by averaging blocks of source width / target width by source height / target
// height pixels, each byte channel separately; columns and rows beyond the last whole block are
// ignored; the row padding of the target becomes 0. Along an axis where the target is larger
// than the source, each target pixel takes the nearest source pixel. Pictures of other depths
// and empty pictures are left alone. A guarded method ("AliasBitmap").
void AliasBitmap(QImage& target, const QImage& source);

// Replaces white by the button-face colour of the application palette (or the given colour):
// in 16-bit pictures the white pixel of their format (0x7fff in RGB555, 0xffff in RGB16), in
// 24-bit pictures EVERY byte 255 by the matching channel of the face colour (so partly
// saturated colours change too), in 32-bit pictures an opaque white pixel. Other depths are
// left alone.
void MapWhiteToFace(QImage& bitmap);
void MapWhiteToFace(QImage& bitmap, const QColor& face);

// A one-pixel 3-D frame on the rectangle (top and left in the palette's Light colour, bottom
// and right in its Shadow colour) filled inside with the colour.
void DrawColorBox(QPainter& painter, const QRect& rect, const QColor& color);
void DrawColorBox(
    QPainter& painter, const QRect& rect, const QColor& color, const QPalette& palette);
// The same on the widget; call it from the widget's paint event.
void DrawColorBoxInWindow(QWidget* window, const QRect& rect, const QColor& color);

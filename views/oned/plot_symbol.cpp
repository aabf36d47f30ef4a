/*
 * Draws plot marks by number around a given pixel. The constructor unpacks the colour and stores
 * the painter and brush pointers, which it does not own, so both must outlive the object. Draw
 * then picks a shape, using the helpers for strokes and filled polygons.
 */
#include "views/oned/plot_symbol.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

PlotSymbol::PlotSymbol(QPainter* painter, int symbol, int size, std::uint32_t color, const QBrush* brush)
    : m_symbol(symbol)
    , m_size(size)
    , m_color(int(color & 0xff), int((color >> 8) & 0xff), int((color >> 16) & 0xff))
    , m_painter(painter)
    , m_brush(brush)
{
}

namespace {

// A line from (x0, y0) towards (x1, y1), the end pixel left out, as a pen line draws it.
void lineTo(QPainter& p, int x0, int y0, int x1, int y1)
{
    // The added 0.5 moves the ends to pixel centres.
    p.drawLine(QLineF(x0 + 0.5, y0 + 0.5, x1 + 0.5, y1 + 0.5));
}

// Closed outlines repeat their first point at the end; the pixel each segment leaves out is then
// the start of the next one.
void polyline(QPainter& p, std::initializer_list<QPoint> points)
{
    const QPoint* prev = nullptr;
    for (const QPoint& q : points) {
        if (prev)
            lineTo(p, prev->x(), prev->y(), q.x(), q.y());
        prev = &q;
    }
}

// Fills without stroking, so the painter's pen plays no part in these shapes.
void fillPolygon(QPainter& p, const QBrush* brush, const QPolygon& polygon)
{
    if (!brush)
        return;
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addPolygon(polygon);
    path.closeSubpath();
    p.fillPath(path, *brush);
}

} // namespace

void PlotSymbol::Draw(int x, int y) const
{
    if (!m_painter)
        return;
    QPainter& p = *m_painter;
    const int s = m_size;
    switch (m_symbol) {
    case 1: {
        // The dot has its own colour, so the caller's pen is put back for the marks that follow.
        const QPen saved = p.pen();
        p.setPen(m_color);
        p.drawPoint(x, y);
        p.setPen(saved);
        break;
    }
    case 2:
        // The end lies one pixel beyond the arm because it is left out: with s = 3 the line runs
        // from x + 3 towards x - 4 and covers x - 3 to x + 3.
        lineTo(p, x + s, y, x - s - 1, y);
        lineTo(p, x, y + s, x, y - s - 1);
        break;
    case 3:
        lineTo(p, x + s, y + s, x - s - 1, y - s - 1);
        lineTo(p, x - s, y + s, x + s + 1, y - s - 1);
        break;
    case 4:
        lineTo(p, x + s, y, x - s - 1, y);
        lineTo(p, x, y + s, x, y - s - 1);
        lineTo(p, x + s, y + s, x - s - 1, y - s - 1);
        lineTo(p, x - s, y + s, x + s + 1, y - s - 1);
        break;
    case 5: {
        const QBrush saved = p.brush();
        // Without this the painter's current brush would fill the circle.
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(x - s + 0.5, y - s + 0.5, 2 * s, 2 * s));
        p.setBrush(saved);
        break;
    }
    case 6:
        // Filled with the painter's own brush, as the square in case 8 is, and not with m_brush.
        // The caller must therefore set the brush on the painter too.
        p.drawEllipse(QRectF(x - s + 0.5, y - s + 0.5, 2 * s, 2 * s));
        break;
    case 7:
        polyline(p, { { x + s, y + s }, { x + s, y - s }, { x - s, y - s }, { x - s, y + s }, { x + s, y + s } });
        break;
    case 8:
        p.drawRect(QRectF(x - s + 0.5, y - s + 0.5, 2 * s, 2 * s));
        break;
    case 9:
        polyline(p, { { x + s, y }, { x, y + s }, { x - s, y }, { x, y - s }, { x + s, y } });
        break;
    case 10:
        fillPolygon(p, m_brush, QPolygon({ { x + s, y }, { x, y + s }, { x - s, y }, { x, y - s }, { x + s, y } }));
        break;
    case 11:
        polyline(p, { { x, y - s }, { x - s, y + s }, { x + s, y + s }, { x, y - s } });
        break;
    case 12:
        fillPolygon(p, m_brush, QPolygon({ { x, y - s }, { x - s, y + s }, { x + s, y + s }, { x, y - s } }));
        break;
    case 13:
        polyline(p, { { x, y + s }, { x - s, y - s }, { x + s, y - s }, { x, y + s } });
        break;
    case 14:
        fillPolygon(p, m_brush, QPolygon({ { x, y + s }, { x - s, y - s }, { x + s, y - s }, { x, y + s } }));
        break;
    default: // 0 and unknown symbols: nothing
        break;
    }
}

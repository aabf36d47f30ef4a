/*
 * Averages 24-bit pictures into a target of another size, recolours white pixels in place, and
 * paints framed colour swatches. The three jobs share no state. The averaging asks blockOf, for
 * each axis, which source pixels feed a target pixel, and sums them one target row at a time. The
 * shorter overloads only look up an application palette or colour and pass it to the full ones,
 * which do the work.
 */
#include "views/imaging/bitmap_ops.h"

#include "core/diagnostics.h"

#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Either byte order passes, since the averaging works on byte positions and does not need to know
// which one is red.
bool is24(const QImage& image)
{
    return image.format() == QImage::Format_RGB888 || image.format() == QImage::Format_BGR888;
}

// The source pixels (first pixel, count) averaged into target pixel c along one axis.
struct Block {
    std::int64_t first;
    std::int64_t count;
};

Block blockOf(std::int64_t c, std::int64_t sourceSize, std::int64_t targetSize)
{
    // Ten source pixels onto three targets give k = 3: blocks start at 0, 3 and 6, and pixel 9 is
    // dropped.
    const std::int64_t k = sourceSize / targetSize;
    if (k > 0)
        return { c * k, k };
    // Two source pixels onto four targets give 0, 0, 1, 1. The count stays 1, so the divisor in
    // aliasBody cannot become zero.
    return { c * sourceSize / targetSize, 1 }; // the target is larger: nearest pixel
}

void aliasBody(QImage& target, const QImage& source)
{
    if (!is24(target) || !is24(source) || target.isNull() || source.isNull())
        return;
    const std::int64_t tw = target.width();
    const std::int64_t th = target.height();
    const std::int64_t sw = source.width();
    const std::int64_t sh = source.height();
    if (tw <= 0 || th <= 0 || sw <= 0 || sh <= 0)
        return;
    // Three running sums per target pixel, reused for each target row, so they must be cleared
    // before the next row's block is added. The 64-bit type leaves room for very large blocks.
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(tw) * 3);
    for (std::int64_t r = 0; r < th; ++r) {
        const Block rows = blockOf(r, sh, th);
        std::fill(sums.begin(), sums.end(), 0);
        for (std::int64_t y = rows.first; y < rows.first + rows.count; ++y) {
            const uchar* line = source.constScanLine(static_cast<int>(y));
            for (std::int64_t c = 0; c < tw; ++c) {
                const Block cols = blockOf(c, sw, tw);
                const uchar* p = line + 3 * cols.first;
                std::uint64_t* s = &sums[static_cast<std::size_t>(3 * c)];
                for (std::int64_t x = 0; x < cols.count; ++x, p += 3) {
                    s[0] += p[0];
                    s[1] += p[1];
                    s[2] += p[2];
                }
            }
        }
        uchar* out = target.scanLine(static_cast<int>(r));
        for (std::int64_t c = 0; c < tw; ++c) {
            // The number of source pixels in this block. The division truncates: bytes 255, 255,
            // 255 and 254 sum to 1019, and 1019 / 4 stores 254.
            const std::uint64_t n
                = static_cast<std::uint64_t>(rows.count) * blockOf(c, sw, tw).count;
            for (int ch = 0; ch < 3; ++ch)
                out[3 * c + ch]
                    = static_cast<uchar>(sums[static_cast<std::size_t>(3 * c + ch)] / n);
        }
        // Scan lines are normally padded to four bytes: a target five pixels wide uses 15 of 16,
        // and the last one is zeroed here.
        const std::int64_t used = 3 * tw;
        std::memset(out + used, 0, static_cast<std::size_t>(target.bytesPerLine() - used));
    }
}

} // namespace

void AliasBitmap(QImage& target, const QImage& source)
{
    qv::Guarded("AliasBitmap", [&] { aliasBody(target, source); });
}

void MapWhiteToFace(QImage& bitmap)
{
    MapWhiteToFace(bitmap, QGuiApplication::palette().color(QPalette::Button));
}

void MapWhiteToFace(QImage& bitmap, const QColor& face)
{
    const int r = face.red();
    const int g = face.green();
    const int b = face.blue();
    const int w = bitmap.width();
    const int h = bitmap.height();
    switch (bitmap.format()) {
    case QImage::Format_RGB555: {
        // Each channel keeps its top five bits to fit the format: a face of 240, 240, 240 becomes
        // 30 per channel, packed as 0x7bde.
        const auto f = static_cast<std::uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        for (int y = 0; y < h; ++y) {
            auto* p = reinterpret_cast<std::uint16_t*>(bitmap.scanLine(y));
            for (int x = 0; x < w; ++x)
                if (p[x] == 0x7fff)
                    p[x] = f;
        }
        break;
    }
    case QImage::Format_RGB16: {
        // Green has six bits here, hence its shift by 2 and red's move up to bit 11: 240 in all
        // channels gives 30, 60, 30, packed as 0xf79e.
        const auto f = static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        for (int y = 0; y < h; ++y) {
            auto* p = reinterpret_cast<std::uint16_t*>(bitmap.scanLine(y));
            for (int x = 0; x < w; ++x)
                if (p[x] == 0xffff)
                    p[x] = f;
        }
        break;
    }
    case QImage::Format_RGB888:
    case QImage::Format_BGR888: {
        const bool rgb = bitmap.format() == QImage::Format_RGB888;
        // The face colour in the byte order of the pixels in memory, so that i % 3 picks the
        // matching channel. With face 240, 230, 220, the RGB pixel 255, 10, 255 becomes 240, 10,
        // 220.
        const uchar channel[3] = { static_cast<uchar>(rgb ? r : b), static_cast<uchar>(g),
            static_cast<uchar>(rgb ? b : r) };
        for (int y = 0; y < h; ++y) {
            uchar* p = bitmap.scanLine(y);
            // Stops at the last pixel byte, so row padding is not touched.
            for (int i = 0; i < 3 * w; ++i)
                if (p[i] == 255)
                    p[i] = channel[i % 3];
        }
        break;
    }
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: {
        // qRgb sets alpha to 255, so the replacement is opaque and is valid in the premultiplied
        // format as well.
        const QRgb f = qRgb(r, g, b);
        for (int y = 0; y < h; ++y) {
            auto* p = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
            for (int x = 0; x < w; ++x)
                if (p[x] == 0xffffffffu)
                    p[x] = f;
        }
        break;
    }
    default:
        break;
    }
}

void DrawColorBox(QPainter& painter, const QRect& rect, const QColor& color)
{
    DrawColorBox(painter, rect, color, QGuiApplication::palette());
}

void DrawColorBox(
    QPainter& painter, const QRect& rect, const QColor& color, const QPalette& palette)
{
    const int x = rect.x();
    const int y = rect.y();
    const int cx = rect.width();
    const int cy = rect.height();
    if (cx <= 0 || cy <= 0)
        return;
    const QColor light = palette.color(QPalette::Light);
    const QColor shadow = palette.color(QPalette::Shadow);
    // The corners top-right and bottom-left belong to the bottom and right edges.
    painter.fillRect(QRect(x, y, cx - 1, 1), light);
    // Both light edges stop one pixel short, leaving those corners to the shadow lines. In a box
    // one pixel wide and high they are empty and only shadow is drawn.
    painter.fillRect(QRect(x, y, 1, cy - 1), light);
    painter.fillRect(QRect(x + cx - 1, y, 1, cy), shadow);
    painter.fillRect(QRect(x, y + cy - 1, cx, 1), shadow);
    // A box two pixels or less in either direction is all frame and has no inside to fill.
    if (cx > 2 && cy > 2)
        painter.fillRect(rect.adjusted(1, 1, -1, -1), color);
}

// Takes the frame colours from the widget's own palette, which may differ from the application's.
// A null window draws nothing.
void DrawColorBoxInWindow(QWidget* window, const QRect& rect, const QColor& color)
{
    if (!window)
        return;
    QPainter painter(window);
    DrawColorBox(painter, rect, color, window->palette());
}

// Bitmap headers, the block-average shrink, white to button face and the colour box.

#include "tests/support/recording_host.h"
#include "tests/views/test_imaging_support.h"
#include "views/imaging/bitmap_info.h"
#include "views/imaging/bitmap_ops.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <array>
#include <cstring>

namespace {

// Rows are padded to a multiple of 4 bytes and the image size uses the height without its sign: 5
// pixels of 24 bits take 15 bytes, padded to 16, and 3 rows give 48. The header keeps the negative
// height itself. A zero or negative width, a zero height and a size that does not fit give an
// empty result.
TEST(BitmapInfo, Headers)
{
    auto h = NewBitmapInfo24(5, -3);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->headerSize, 40u);
    EXPECT_EQ(h->width, 5);
    EXPECT_EQ(h->height, -3);
    EXPECT_EQ(h->planes, 1);
    EXPECT_EQ(h->bitCount, 24);
    EXPECT_EQ(h->compression, 0u);
    EXPECT_EQ(h->imageSize, 48u); // rows of 16 bytes
    EXPECT_EQ(h->colorsUsed, 0u);
    EXPECT_EQ(BitmapRowBytes(5, 24), 16u);
    EXPECT_FALSE(NewBitmapInfo24(0, 3));
    EXPECT_FALSE(NewBitmapInfo24(-2, 3));
    EXPECT_FALSE(NewBitmapInfo24(3, 0));
    EXPECT_FALSE(NewBitmapInfo24(INT32_MAX, INT32_MAX)); // image size beyond 32 bits
    // INT32_MIN has no positive counterpart in 32 bits, so a plain negation to get the row count
    // would overflow.
    EXPECT_FALSE(NewBitmapInfo24(3, INT32_MIN));

    auto h32 = NewBitmapInfo32(3, -2);
    ASSERT_TRUE(h32);
    EXPECT_EQ(h32->bitCount, 32);
    // 32-bit rows need no padding: 3 * 4 = 12 bytes, times 2 rows.
    EXPECT_EQ(h32->imageSize, 24u);
    EXPECT_FALSE(NewBitmapInfo32(0, 2));

    auto h8 = NewBitmapInfo8Indexed(5, 3);
    ASSERT_TRUE(h8);
    EXPECT_EQ(h8->header.bitCount, 8);
    EXPECT_EQ(h8->header.imageSize, 24u); // 3 rows of 8 bytes
    EXPECT_EQ(h8->header.colorsUsed, 256u);
    // The index table starts as the identity, so a pixel value selects the colour of the same
    // number.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(h8->colorIndices[i], i);
}

// Fills whole scan lines, padding included, so that a test can tell padding that was cleared from
// padding that was never written.
QImage rgb(int w, int h, uchar fill = 0)
{
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        std::memset(image.scanLine(y), fill, static_cast<std::size_t>(image.bytesPerLine()));
    return image;
}

// Writes the bytes in memory order, which for RGB888 is red, green, blue. The row start comes from
// scanLine because rows may be padded; x and y must lie inside the image.
void setPixel(QImage& image, int x, int y, uchar a, uchar b, uchar c)
{
    uchar* p = image.scanLine(y) + 3 * x;
    p[0] = a;
    p[1] = b;
    p[2] = c;
}

std::array<int, 3> pixel(const QImage& image, int x, int y)
{
    const uchar* p = image.constScanLine(y) + 3 * x;
    return { p[0], p[1], p[2] };
}

// A 4 x 4 source on a 2 x 2 target gives blocks of 2 x 2. The three channels follow different
// formulas, so mixing up channels or axes shows in the results.
TEST(AliasBitmap, AveragesBlocksPerChannel)
{
    qv::test::imagingApp();
    QImage source = rgb(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            setPixel(source, x, y, static_cast<uchar>(10 * x + y), static_cast<uchar>(255 - x),
                static_cast<uchar>(y * 60));
    QImage target = rgb(2, 2, 0xaa);
    AliasBitmap(target, source);
    // block (0,0): x 0..1, y 0..1 -> first channel (0+1+10+11)/4 = 5 (integer division)
    EXPECT_EQ(pixel(target, 0, 0), (std::array<int, 3> { 5, 254, 30 }));
    // Columns 2 and 3, rows 0 and 1: (20 + 21 + 30 + 31) / 4 = 25, (253 + 253 + 252 + 252) / 4 =
    // 252 and (0 + 0 + 60 + 60) / 4 = 30, fractions dropped.
    EXPECT_EQ(pixel(target, 1, 0), (std::array<int, 3> { 25, 252, 30 }));
    EXPECT_EQ(pixel(target, 0, 1), (std::array<int, 3> { 7, 254, 150 }));
    EXPECT_EQ(pixel(target, 1, 1), (std::array<int, 3> { 27, 252, 150 }));
    // the row padding (8 bytes per row, 6 used) is cleared
    EXPECT_EQ(target.bytesPerLine(), 8);
    // The target was filled with 0xaa throughout, so a zero here was written by the shrink.
    EXPECT_EQ(target.constScanLine(0)[6], 0);
    EXPECT_EQ(target.constScanLine(1)[7], 0);
}

TEST(AliasBitmap, IgnoresColumnsBeyondTheLastBlock)
{
    QImage source = rgb(5, 1);
    for (int x = 0; x < 5; ++x)
        setPixel(source, x, 0, static_cast<uchar>(x * 10), 0, 0);
    // A bright last column makes a leak visible: averaged into the second block it would give (20
    // + 30 + 250) / 3 = 100 instead of 25.
    setPixel(source, 4, 0, 250, 250, 250);
    QImage target = rgb(2, 1);
    AliasBitmap(target, source);
    EXPECT_EQ(pixel(target, 0, 0)[0], 5); // (0 + 10) / 2
    EXPECT_EQ(pixel(target, 1, 0)[0], 25); // (20 + 30) / 2; the fifth column is unused
    EXPECT_EQ(pixel(target, 1, 0)[1], 0);
}

TEST(AliasBitmap, LargerTargetsAndOddInputsAreSafe)
{
    // Collects what is reported to the user, so the end of the test can assert that none of these
    // inputs raised a warning or a question.
    qv::test::RecordingHostScope host;
    QImage source = rgb(2, 2);
    setPixel(source, 0, 0, 1, 2, 3);
    setPixel(source, 1, 0, 4, 5, 6);
    setPixel(source, 0, 1, 7, 8, 9);
    setPixel(source, 1, 1, 10, 11, 12);
    QImage target = rgb(4, 3);
    // The block size 2 / 4 is zero in integers, so averaging would divide by zero; target column 3
    // takes source column 3 * 2 / 4 = 1 and row 2 takes row 2 * 2 / 3 = 1.
    AliasBitmap(target, source); // no block: nearest source pixel
    EXPECT_EQ(pixel(target, 0, 0), (std::array<int, 3> { 1, 2, 3 }));
    EXPECT_EQ(pixel(target, 3, 0), (std::array<int, 3> { 4, 5, 6 }));
    EXPECT_EQ(pixel(target, 1, 2), (std::array<int, 3> { 7, 8, 9 }));
    EXPECT_EQ(pixel(target, 2, 2), (std::array<int, 3> { 10, 11, 12 }));

    QImage wideOnly = rgb(4, 1); // wider, shorter: blocks of 2 rows, 1 column
    AliasBitmap(wideOnly, source);
    // Column 0 averaged over both rows: (1 + 7) / 2, (2 + 8) / 2, (3 + 9) / 2.
    EXPECT_EQ(pixel(wideOnly, 0, 0), (std::array<int, 3> { 4, 5, 6 }));

    QImage empty;
    // A null image on either side must simply return.
    AliasBitmap(empty, source);
    AliasBitmap(target, QImage());
    QImage argb(2, 2, QImage::Format_ARGB32);
    argb.fill(Qt::red);
    AliasBitmap(argb, source); // not 24-bit: untouched
    EXPECT_EQ(argb.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_TRUE(host->warnings.empty());
    EXPECT_TRUE(host->questions.empty());
}

// What counts as white depends on the depth: 24-bit images are changed byte by byte, 32-bit and
// 16-bit ones only where the whole pixel is white, and a 1-bit image is left as it is.
TEST(MapWhiteToFace, ReplacesWhiteByDepth)
{
    const QColor face(0xc0, 0x80, 0x40);

    QImage i24 = rgb(2, 1);
    setPixel(i24, 0, 0, 255, 255, 255);
    setPixel(i24, 1, 0, 255, 10, 255); // partly saturated: its 255 bytes change too
    MapWhiteToFace(i24, face);
    EXPECT_EQ(pixel(i24, 0, 0), (std::array<int, 3> { 0xc0, 0x80, 0x40 }));
    EXPECT_EQ(pixel(i24, 1, 0), (std::array<int, 3> { 0xc0, 10, 0x40 }));

    // BGR888 stores blue first, so the face colour must be written in the format's own byte order;
    // pixel() decodes it back.
    QImage bgr(1, 1, QImage::Format_BGR888);
    bgr.fill(Qt::white);
    MapWhiteToFace(bgr, face);
    EXPECT_EQ(bgr.pixel(0, 0), qRgb(0xc0, 0x80, 0x40));

    QImage i32(2, 1, QImage::Format_RGB32);
    i32.setPixel(0, 0, qRgb(255, 255, 255));
    // One step short of white in blue alone keeps the whole pixel, unlike the 24-bit case.
    i32.setPixel(1, 0, qRgb(255, 255, 254));
    MapWhiteToFace(i32, face);
    EXPECT_EQ(i32.pixel(0, 0), qRgb(0xc0, 0x80, 0x40));
    EXPECT_EQ(i32.pixel(1, 0), qRgb(255, 255, 254));

    QImage i565(2, 1, QImage::Format_RGB16);
    // The pointer is read again after the call, so the mapping has to work in place; a reallocated
    // buffer would leave it dangling.
    auto* p = reinterpret_cast<quint16*>(i565.scanLine(0));
    p[0] = 0xffff;
    p[1] = 0x7fff; // not white in 5-6-5
    MapWhiteToFace(i565, face);
    // The face colour is cut to 5, 6 and 5 bits: 24 << 11, 32 << 5 and 8 give 0xc408.
    EXPECT_EQ(p[0], (0xc0 >> 3) << 11 | (0x80 >> 2) << 5 | (0x40 >> 3));
    EXPECT_EQ(p[1], 0x7fff);

    QImage i555(1, 1, QImage::Format_RGB555);
    auto* q = reinterpret_cast<quint16*>(i555.scanLine(0));
    q[0] = 0x7fff;
    MapWhiteToFace(i555, face);
    // Here green has 5 bits too: 24 << 10, 16 << 5 and 8 give 0x6208. The value 0x7fff, kept in
    // 5-6-5, is white in this format.
    EXPECT_EQ(q[0], (0xc0 >> 3) << 10 | (0x80 >> 3) << 5 | (0x40 >> 3));

    QImage mono(8, 1, QImage::Format_Mono);
    mono.fill(1);
    // The copy shares its data until one of the two is written, so it still holds the old bits if
    // the call changes the image.
    const QImage before = mono;
    MapWhiteToFace(mono, face);
    EXPECT_EQ(mono, before);
}

TEST(MapWhiteToFace, UsesThePalettesButtonColour)
{
    qv::test::imagingApp();
    QImage image(1, 1, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Without a colour argument the face comes from the application palette, which is why the
    // application must exist first.
    MapWhiteToFace(image);
    EXPECT_EQ(image.pixel(0, 0), QGuiApplication::palette().color(QPalette::Button).rgb());
}

TEST(DrawColorBox, FrameAndFill)
{
    qv::test::imagingApp();
    QPalette palette;
    // Fixed frame colours make the expected pixels independent of the platform's style.
    palette.setColor(QPalette::Light, Qt::white);
    palette.setColor(QPalette::Shadow, Qt::black);
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::blue);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read.
        QPainter painter(&image);
        // The rectangle covers columns 1 to 5 and rows 1 to 4; a one-pixel frame leaves columns 2
        // to 4 and rows 2 to 3 for the fill.
        DrawColorBox(painter, QRect(1, 1, 5, 4), Qt::red, palette);
    }
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0), red = qRgb(255, 0, 0);
    EXPECT_EQ(image.pixel(1, 1), white); // top-left corner
    EXPECT_EQ(image.pixel(4, 1), white); // top edge
    EXPECT_EQ(image.pixel(1, 3), white); // left edge
    EXPECT_EQ(image.pixel(5, 1), black); // top-right corner belongs to the right edge
    EXPECT_EQ(image.pixel(1, 4), black); // bottom-left corner belongs to the bottom edge
    EXPECT_EQ(image.pixel(5, 4), black);
    for (int y = 2; y <= 3; ++y)
        for (int x = 2; x <= 4; ++x)
            EXPECT_EQ(image.pixel(x, y), red) << x << "," << y;
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 255)); // outside untouched
    EXPECT_EQ(image.pixel(6, 5), qRgb(0, 0, 255));
}

} // namespace

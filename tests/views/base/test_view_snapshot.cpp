// View snapshots: the formats each kind offers, the sizes of the plots' scaled and averaged
// bitmaps, the averaging against NumPy block means, and the 24-bit copy of a 2-D image.

#include "tests/views/views_fixture.h"

#include "tests/support/peer.h"
#include "views/base/view_snapshot.h"
#include "views/imaging/bitmap_info.h"
#include "views/model/display_options.h"
#include "views/oned/view1d.h"
#include "views/xy/viewxy.h"

#include <QComboBox>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs ViewSnapshot against real plot and image windows and checks the bitmap and header it hands
// back. The plot helpers open a window on generated data and force its item's size, and shoot()
// then takes one format through the whole sequence: fill the box, select, init, draw, copy. All
// tests share the one combo box, through which the format choice reaches the snapshot. The plot
// option singletons are copied when the fixture is built and put back after each test.
class ViewSnapshotTest : public qv::test::ViewsWidgetTest {
protected:
    CNew1d saved1d = CNew1d::Instance();
    CNewXy savedXy = CNewXy::Instance();
    QComboBox box;

    void TearDown() override
    {
        // The base class tears down first, so nothing it does to the options can outlast the
        // restore below.
        ViewsWidgetTest::TearDown();
        CNew1d::Instance() = saved1d;
        CNewXy::Instance() = savedXy;
    }
    // A 1-D plot of a few sine rows, its plot area w x h.
    CView1d* plot1d(int w, int h)
    {
        // The row i / 64 sets the amplitude and i % 64 the position along it: i = 130 is sample 2
        // of the third row, 3 * sin(0.4).
        COstData* a = floats("sine", 64, 3, 1,
            [](std::uint64_t i) { return float((i / 64 + 1) * std::sin(double(i % 64) * 0.2)); });
        CFrame1d* f = C1d::DisplayWindow(a, 0, 1);
        auto* v = f ? static_cast<CView1d*>(f->widget()) : nullptr;
        // The size is set on the window's item after opening, so the bitmap sizes the tests expect
        // do not depend on how large the window came up. A window that failed to open gives null,
        // which callers must check.
        if (v) {
            v->m_item->width = w;
            v->m_item->height = h;
        }
        return v;
    }
    CViewXy* plotXy(int w, int h)
    {
        COstData* x = floats("x", 50, 1, 1, [](std::uint64_t i) { return float(i); });
        COstData* y = floats("y", 50, 1, 1, [](std::uint64_t i) { return float(i * i % 37); });
        CFrameXy* f = CXy::DisplayWindow(x, y, 0, "xy");
        auto* v = f ? static_cast<CViewXy*>(f->widget()) : nullptr;
        if (v) {
            v->m_item->width = w;
            v->m_item->height = h;
        }
        return v;
    }
    QStringList texts() const
    {
        QStringList t;
        for (int i = 0; i < box.count(); ++i)
            t << box.itemText(i);
        return t;
    }
    // Makes, draws and copies the picture of format index; an empty image when none.
    QImage shoot(CMdiView* view, int index, std::unique_ptr<BitmapInfoHeader>* info = nullptr)
    {
        // The formats are filled before the index is set, because an index can only be selected
        // once its entry exists, and InitBitmap() comes after the selection it depends on.
        ViewSnapshot s(view, &box);
        s.FillFormats();
        box.setCurrentIndex(index);
        if (!s.InitBitmap())
            return QImage();
        s.Draw();
        if (info)
            *info = s.GetBitmapInfo();
        const QImage* b = s.GetBitmap();
        // GetBitmap() gives a plain pointer and the snapshot ends with this function, so the
        // caller receives a deep copy.
        return b ? b->copy() : QImage();
    }
    static int distinctColours(const QImage& image)
    {
        // Samples every third pixel both ways, so the result is a lower bound on the colours
        // present. A 150 x 100 image gives 50 * 34 = 1700 samples.
        std::vector<QRgb> seen;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3) {
                const QRgb c = image.pixel(x, y);
                if (std::find(seen.begin(), seen.end(), c) == seen.end())
                    seen.push_back(c);
            }
        return int(seen.size());
    }
};

TEST_F(ViewSnapshotTest, FormatsFollowTheKind)
{
    // The order matters: other tests select by position, 2 being "x4" and 4 "anti-alias x4".
    const QStringList plots { "normal", "x2", "x4", "anti-alias x2", "anti-alias x4" };
    CView1d* v1 = plot1d(120, 80);
    CViewXy* vxy = plotXy(120, 80);
    COstData* image = floats("img", 7, 5, 1, [](std::uint64_t i) { return float(i); });
    CView2d* v2 = viewOf(C2d::DisplayWindow(image, 0, 100.0f, 0));
    ASSERT_TRUE(v1 && vxy && v2);
    CMdiView edit(CMdiView::kKindEdit);

    struct Case {
        CMdiView* view;
        QStringList formats;
    };
    for (const Case& c : { Case { v1, plots }, Case { vxy, plots },
             Case { v2, { "24 bit bitmap" } }, Case { &edit, {} } }) {
        box.clear();
        // A stale entry shows that FillFormats() replaces the list, even for the edit view, which
        // must end up with an empty box and index -1.
        box.addItem("left over");
        ViewSnapshot s(c.view, &box);
        s.FillFormats();
        EXPECT_EQ(texts(), c.formats) << c.view->m_kind;
        EXPECT_EQ(box.currentIndex(), c.formats.isEmpty() ? -1 : 0);
    }
    // an edit view makes no bitmap
    ViewSnapshot s(&edit, &box);
    s.FillFormats();
    EXPECT_FALSE(s.InitBitmap());
    s.Draw();
    EXPECT_EQ(s.GetBitmap(), nullptr);
    EXPECT_EQ(s.GetBitmapInfo(), nullptr);
}

TEST_F(ViewSnapshotTest, PlotsAreDrawnAtTheFormatsScale)
{
    CView1d* v1 = plot1d(150, 100);
    CViewXy* vxy = plotXy(90, 70);
    ASSERT_TRUE(v1 && vxy);
    struct Case {
        CMdiView* view;
        int index;
        QSize size;
    };
    // The plain scales multiply the item's size, as in 150 x 100 at x4 giving 600 x 400, while the
    // anti-alias formats must come back at the item's own size.
    const Case cases[] = {
        { v1, 0, { 150, 100 } },
        { v1, 1, { 300, 200 } },
        { v1, 2, { 600, 400 } },
        { v1, 3, { 150, 100 } },
        { v1, 4, { 150, 100 } },
        { vxy, 0, { 90, 70 } },
        { vxy, 1, { 180, 140 } }, // the large bitmap itself
        { vxy, 2, { 360, 280 } },
        { vxy, 4, { 90, 70 } },
    };
    for (const Case& c : cases) {
        std::unique_ptr<BitmapInfoHeader> info;
        const QImage b = shoot(c.view, c.index, &info);
        ASSERT_EQ(b.size(), c.size) << c.view->m_kind << " format " << c.index;
        EXPECT_EQ(b.depth(), 24);
        // the lines and axes are drawn, not only the background
        EXPECT_GT(distinctColours(b), 1) << c.view->m_kind << " format " << c.index;
        ASSERT_TRUE(info);
        EXPECT_EQ(info->width, c.size.width());
        EXPECT_EQ(info->height, c.size.height());
        EXPECT_EQ(info->bitCount, 24);
        // The image size counts padded rows, so it can exceed 3 * width * height.
        EXPECT_EQ(
            info->imageSize, BitmapRowBytes(c.size.width(), 24) * std::uint64_t(c.size.height()));
    }
    // the views paint at their own size again
    EXPECT_EQ(v1->m_redraw, 1);
}

TEST_F(ViewSnapshotTest, AntiAliasIsTheBlockMeanOfTheLargeDrawing)
{
    CView1d* v = plot1d(300, 200);
    ASSERT_NE(v, nullptr);
    // Both pictures are converted to RGB888 so that their bytes share one channel order with the
    // array NumPy reads. The comparison also relies on two separate drawings of the same view
    // being identical.
    const QImage large = shoot(v, 2).convertToFormat(QImage::Format_RGB888); // "x4"
    const QImage small = shoot(v, 4).convertToFormat(QImage::Format_RGB888); // "anti-alias x4"
    ASSERT_EQ(large.size(), QSize(1200, 800));
    ASSERT_EQ(small.size(), QSize(300, 200));

    qv::test::TempDir dir;
    std::vector<unsigned char> packed;
    // QImage may pad its scan lines, so only the 3 * 1200 = 3600 pixel bytes of each row are
    // packed, as the reshape in the script expects no gaps.
    for (int y = 0; y < large.height(); ++y)
        packed.insert(
            packed.end(), large.constScanLine(y), large.constScanLine(y) + 3 * large.width());
    qv::test::writeFileBytes(dir / "large.raw", packed.data(), packed.size());
    // Each 4 x 4 block is summed per channel in 64 bits, since 16 * 255 = 4080 would overflow a
    // byte. The division rounds down, so a sum of 4079 gives 254, and the snapshot has to round
    // the same way.
    const auto r = qv::test::runPython(
        "import sys, numpy as np\n"
        "a = np.fromfile(sys.argv[1], np.uint8).reshape(800, 1200, 3).astype(np.int64)\n"
        "m = a.reshape(200, 4, 300, 4, 3).sum(axis=(1, 3)) // 16\n"
        "m.astype(np.uint8).tofile(sys.argv[2])\n",
        { (dir / "large.raw").string(), (dir / "mean.raw").string() });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<char> mean = qv::test::readFileBytes(dir / "mean.raw");
    ASSERT_EQ(mean.size(), std::size_t(300 * 200 * 3));
    int differing = 0;
    // Counts rows with any difference, not pixels; a row is 300 * 3 = 900 bytes.
    for (int y = 0; y < 200; ++y)
        differing
            += std::memcmp(small.constScanLine(y), mean.data() + std::size_t(y) * 900, 900) != 0;
    EXPECT_EQ(differing, 0);
    // the averaging smooths: the small picture holds mixed colours the large one lacks
    EXPECT_GT(distinctColours(small), 2);
}

TEST_F(ViewSnapshotTest, TwoDViewIsCopiedAsA24BitImage)
{
    // 7 x 5, not square, so a transposed copy fails
    COstData* a = floats("img", 7, 5, 1, [](std::uint64_t i) { return float((i * 37) % 11); });
    // The values step by 4 modulo 11 along a row and by 6 between rows, so a copy shifted by one
    // pixel would not match.
    CView2d* v = viewOf(C2d::DisplayWindow(a, 0, 300.0f, 0));
    ASSERT_NE(v, nullptr);
    (void)render(v); // the view's own 8-bit image
    // Taken only after the rendering above, so the reference is the picture as drawn.
    const QImage shown = v->Image();
    ASSERT_EQ(shown.size(), QSize(7, 5));

    std::unique_ptr<BitmapInfoHeader> info;
    const QImage b = shoot(v, 0, &info);
    ASSERT_EQ(b.size(), QSize(7, 5)); // the data's size, whatever the zoom
    EXPECT_EQ(b.format(), QImage::Format_RGB888);
    // The mask drops the alpha byte and leaves only the colours to compare.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(b.pixel(x, y) & 0xffffff, shown.pixel(x, y) & 0xffffff) << x << "," << y;
    ASSERT_TRUE(info);
    EXPECT_EQ(info->bitCount, 24);
    EXPECT_EQ(info->width, 7);
    EXPECT_EQ(info->height, 5);
    EXPECT_EQ(info->imageSize, 5u * 24u); // rows of 21 bytes padded to 24

    // only the one format exists
    ViewSnapshot s(v, &box);
    s.FillFormats();
    // The added entry can be selected but has no format behind it, so InitBitmap() must refuse
    // index 1 instead of falling back to the first format.
    box.addItem("other");
    box.setCurrentIndex(1);
    EXPECT_FALSE(s.InitBitmap());
    EXPECT_EQ(s.GetBitmap(), nullptr);
}

TEST_F(ViewSnapshotTest, NothingBeforeInitAndWithoutAView)
{
    CView1d* v = plot1d(40, 30);
    ASSERT_NE(v, nullptr);
    ViewSnapshot s(v, &box);
    s.FillFormats();
    s.Draw(); // nothing to draw into yet
    EXPECT_EQ(s.GetBitmap(), nullptr);
    EXPECT_EQ(s.GetBitmapInfo(), nullptr);

    // The box still holds the plot's five formats here, so a count of 0 shows that a null view
    // clears it.
    ViewSnapshot none(nullptr, &box);
    none.FillFormats();
    EXPECT_EQ(box.count(), 0);
    EXPECT_FALSE(none.InitBitmap());
    // Without a box there is no selection to read, so InitBitmap() fails even though the view is a
    // valid plot.
    ViewSnapshot noBox(v, nullptr);
    noBox.FillFormats();
    EXPECT_FALSE(noBox.InitBitmap());
}

} // namespace

// The plot and bitmap controls: axis ticks by pixels, back-buffer sizes, the right-click
// menus per kind, copies to the clipboard and the commands passed on.

#include "tests/shell/controls/controls_fixture.h"

#include "shell/controls/plot_controls.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QTest>

namespace {

using qv::test::ControlsTest;
using Texts = std::vector<std::string>;

// Matches pure white exactly, so it works only where the axis colour is 0xFFFFFF on a darker fill;
// a blended edge pixel would not count.
bool isAxis(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y) == QColor(Qt::white);
}

TEST_F(ControlsTest, AxisTicksLandOnTheirPixels)
{
    CStaticPlot plot(&form);
    plot.InitPlot(0x10000, "response");
    plot.m_background = 0x000000;
    plot.m_axisColor = 0xFFFFFF;
    ASSERT_EQ(plot.CreateBitmap(240, 100), 1);
    // The buffer must exist before it is filled or painted, hence the assertion on CreateBitmap
    // above.
    plot.FillBackground(QRect(0, 0, 240, 100));
    {
        // The inner block ends the painter before the pixels are read back.
        QPainter p(&plot.GetMemDC());
        // 200 pixels for a range of 1 put a 0.25 step at 50 pixels: 10, 60, 110, 160, 210.
        plot.DrawXAxis(p, 10, 210, 60, 0.0f, 1.0f, 0.25f);
        plot.DrawYAxis(p, 230, 90, 10, 0.0f, 2.0f, 1.0f);
    }
    const QImage& image = plot.GetMemDC();
    int ticks = 0;
    // Row 58 lies just above the axis line at 60, so only ticks cross it. Stopping at 220 keeps
    // the vertical line at x 230 out of the count.
    for (int x = 0; x < 220; ++x) // left of the y axis
        if (isAxis(image, x, 58))
            ++ticks;
    EXPECT_EQ(ticks, 5);
    for (int x : { 10, 60, 110, 160, 210 })
        EXPECT_TRUE(isAxis(image, x, 57)) << x;
    EXPECT_FALSE(isAxis(image, 35, 57));
    // The y axis runs upward: ticks at 90, 50 and 10 to the right of the line.
    for (int y : { 90, 50, 10 })
        EXPECT_TRUE(isAxis(image, 233, y)) << y;
    EXPECT_FALSE(isAxis(image, 233, 70));
    // Labels under the x axis, left of the y axis.
    bool label = false;
    // The columns surround the tick at 110, value 0.5. Any pixel that is not black counts, because
    // smoothed text need not contain pure white.
    for (int y = 65; y < 90 && !label; ++y)
        for (int x = 100; x < 120; ++x)
            label = label || image.pixelColor(x, y) != QColor(Qt::black);
    EXPECT_TRUE(label);
}

TEST_F(ControlsTest, FormattedAxisTicksFollowTheRecord)
{
    CStaticPlot plot(&form);
    plot.InitPlot(0x10000, "");
    plot.m_background = 0;
    plot.m_axisColor = 0xFFFFFF;
    plot.CreateBitmap(100, 120);
    plot.FillBackground(QRect(0, 0, 100, 120));
    CLookAxis axis;
    axis.range[0] = 0.0f;
    axis.range[1] = 10.0f;
    axis.tick = 5.0f;
    // On a y axis index 0 is the reach to the right (50 + 3 = 53) and index 1 the reach to the
    // left (50 - 2 = 48); the minor lengths follow the same order.
    axis.ticklen[0] = 3;
    axis.ticklen[1] = 2;
    axis.showmtick = 1;
    axis.minortick = 1.0f;
    axis.mticklen[0] = 1;
    axis.mticklen[1] = 0;
    axis.label = 0;
    axis.color = 0xFFFFFF;
    {
        QPainter p(&plot.GetMemDC());
        plot.DrawYAxisFormat(p, axis, 50, 110, 10);
    }
    const QImage& image = plot.GetMemDC();
    // Major ticks (y 110, 60, 10) reach x 48..53; minor ones (every 10 pixels) x 50..51.
    for (int y : { 110, 60, 10 }) {
        EXPECT_TRUE(isAxis(image, 48, y)) << y;
        EXPECT_TRUE(isAxis(image, 53, y)) << y;
    }
    // Value 1 lies 10 pixels above the start, at y 100, where only a minor tick falls; the major
    // lengths must not apply there.
    EXPECT_TRUE(isAxis(image, 51, 100));
    EXPECT_FALSE(isAxis(image, 53, 100));
    EXPECT_FALSE(isAxis(image, 48, 100));
}

TEST_F(ControlsTest, FormattedXAxisTakesColourTicksAndLabelsFromTheRecord)
{
    CStaticPlot plot(&form);
    plot.InitPlot(0x10000, "");
    plot.m_background = 0;
    plot.m_axisColor = 0xFFFFFF; // not used: the record has its own colour
    plot.CreateBitmap(220, 60);
    CLookAxis axis;
    axis.range[0] = -1.0f;
    axis.range[1] = 3.0f;
    axis.tick = 2.0f;
    axis.ticklen[0] = 0;
    // On an x axis index 1 reaches down: 20 + 5 = 25.
    axis.ticklen[1] = 5;
    axis.label = 1;
    // The low byte is red, so 0x0000FF is red and not blue.
    axis.color = 0x0000FF; // red
    const QColor red(255, 0, 0), black(0, 0, 0);
    for (int show : { 1, 0 }) {
        SCOPED_TRACE(show);
        axis.show = show;
        // Wiping the buffer on each pass matters: with show 0 nothing may be drawn, and red left
        // from the first pass would fail the checks.
        plot.FillBackground(QRect(0, 0, 220, 60));
        {
            QPainter p(&plot.GetMemDC());
            plot.DrawXAxisFormat(p, axis, 10, 210, 20);
        }
        const QImage& image = plot.GetMemDC();
        // Ticks at -1, 1, 3 (x 10, 110, 210) reach 5 pixels down and none up.
        for (int x : { 10, 110, 210 }) {
            EXPECT_EQ(image.pixelColor(x, 25) == red, show == 1) << x;
            EXPECT_EQ(image.pixelColor(x, 17), black) << x;
        }
        EXPECT_EQ(image.pixelColor(60, 20) == red, show == 1);
        EXPECT_EQ(image.pixelColor(60, 24), black);
        // Labels under the ticks, in the record's colour.
        bool label = false, white = false;
        // Starting at 27 skips the ticks, which end at 25, so red found here belongs to a label.
        for (int y = 27; y < 60; ++y)
            for (int x = 100; x < 120; ++x) {
                label = label || image.pixelColor(x, y) != black;
                white = white || image.pixelColor(x, y) == QColor(Qt::white);
            }
        EXPECT_EQ(label, show == 1);
        // White would mean that m_axisColor was used in place of the record's colour.
        EXPECT_FALSE(white);
    }
    // A step far below the range (ticks closer than a pixel): the line alone, at once.
    axis.show = 1;
    // About a billion ticks over 200 pixels, some five million to a pixel; even the first one, at
    // x 10, must be left out.
    axis.range[1] = 1e9f;
    axis.tick = 1.0f;
    plot.FillBackground(QRect(0, 0, 220, 60));
    {
        QPainter p(&plot.GetMemDC());
        plot.DrawXAxisFormat(p, axis, 10, 210, 20);
    }
    EXPECT_EQ(plot.GetMemDC().pixelColor(60, 20), red);
    EXPECT_EQ(plot.GetMemDC().pixelColor(10, 25), black);
}

TEST_F(ControlsTest, BackBufferSizes)
{
    CStaticPlot plot(&form);
    plot.InitPlot(0x20000, "");
    ASSERT_EQ(plot.CreateBitmap(30, -20), 1); // a top-down request: the absolute height
    EXPECT_EQ(plot.BitmapHeight(), 20);
    EXPECT_EQ(plot.GetMemDC().format(), QImage::Format_RGB888);
    struct Case {
        int w, h;
    } refused[] = { { 0, 10 }, { -4, 10 }, { 10, 0 }, { 100000, 100000 } };
    // Only the height may be negative. The last case needs 10^10 pixels, more than a 32-bit int
    // holds. A refused request must leave the earlier 30x20 buffer and its reported width
    // untouched.
    for (const Case& c : refused) {
        EXPECT_EQ(plot.CreateBitmap(c.w, c.h), 0) << c.w << "x" << c.h;
        EXPECT_EQ(plot.GetMemDC().size(), QSize(30, 20));
        EXPECT_EQ(plot.BitmapWidth(), 30);
    }
}

TEST_F(ControlsTest, RightClickMenusByKindAndTheirCommands)
{
    struct Case {
        int kind;
        Texts items;
    } cases[] = { { 0x10000, { "axis...", "background...", "copy bitmap", "refresh" } },
        { 0x20000, { "background...", "copy bitmap", "refresh" } }, { 0x40000, {} }, { 0, {} } };
    for (const Case& c : cases) {
        CStaticPlot plot(&form);
        plot.InitPlot(c.kind, "");
        plot.resize(50, 40);
        // The runner appends to this list, so it is emptied for each kind. Kinds without items
        // still reach the runner once, with an empty menu.
        menus.clear();
        QTest::mouseClick(&plot, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
        ASSERT_EQ(menus.size(), 1u);
        EXPECT_EQ(lastTexts(), c.items) << std::hex << c.kind;
    }
    CStaticPlot plot(&form);
    plot.InitPlot(0x10000, "");
    plot.resize(50, 40);
    // A buffer size unlike the widget's 50x40 shows that the copy takes the back buffer and not a
    // picture of the widget.
    plot.CreateBitmap(7, 5);
    plot.FillBackground(QRect(0, 0, 7, 5));
    pick = "copy bitmap";
    QTest::mouseClick(&plot, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(rec->status.back(), "copy complete");
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(7, 5));
    CStaticPlot empty(&form);
    empty.InitPlot(0x10000, "");
    // No CreateBitmap call came before, so there is nothing to copy and the command reports
    // failure.
    empty.RunCommand(25408);
    EXPECT_EQ(rec->status.back(), "copy failed");

    CStaticBitmap bitmap(&form);
    bitmap.resize(40, 40);
    ASSERT_EQ(bitmap.CreateBitmap(6, 4), 1);
    bitmap.FillSolid(QRect(0, 0, 3, 4), 0x0000FF);
    EXPECT_EQ(bitmap.GetMemDC().pixelColor(1, 1), QColor(255, 0, 0));
    // FillSolid covered columns 0 to 2 only; column 4 is still as CreateBitmap left it, black.
    EXPECT_EQ(bitmap.GetMemDC().pixelColor(4, 1), QColor(0, 0, 0));
    pick = "+max lines";
    QTest::mouseClick(&bitmap, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(lastTexts(), (Texts { "copy bitmap", "+max lines", "-max lines" }));
    // The list is not cleared in this test, so 1026 alone also shows that the plots' copy commands
    // were handled without reaching the form.
    EXPECT_EQ(form.received, std::vector<int> { 1026 });
}

} // namespace

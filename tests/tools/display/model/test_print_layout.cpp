// The multiple-print page's arithmetic: grid, fits of plots and images, caption and
// window/level boxes, font height, date text, window/level text; and the print state that the
// views and the main frame read.

#include "tools/display/model/print_layout.h"

#include "core/data_space.h"
#include "shell/model/print_state.h"
#include "views/model/look.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qv::display;

namespace {

PrintOptions defaults()
{
    return PrintOptions();
}

} // namespace

TEST(PrintLayout, GridCellSizesWithAndWithoutDateAndCaptions)
{
    struct Case {
        int width, height, line, columns, rows;
        bool date;
        int anyCaption;
        float cellWidth, cellHeight;
        int dateY;
    };
    const Case cases[] = {
        { 4800, 6600, 100, 2, 1, true, 0, 2350.0f, 6500.0f, 6500 },
        { 4800, 6600, 100, 2, 1, false, 0, 2350.0f, 6600.0f, -1 },
        // Two caption lines per row: (H - L - 4L) / 2.
        { 4800, 6600, 100, 2, 2, false, 1, 2350.0f, 3050.0f, -1 },
        { 4800, 6600, 100, 2, 2, true, 1, 2350.0f, 3000.0f, 6500 },
        // Not whole: 3 columns of (1000 - 2 x 7) / 3.
        { 1000, 700, 7, 3, 4, false, 0, 986.0f / 3.0f, (700.0f - 21.0f) / 4.0f, -1 },
        // Grid sizes outside 1..8 are brought back into it.
        { 900, 900, 10, 100, 0, false, 0, (900.0f - 70.0f) / 8.0f, 900.0f, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows << " date " << c.date << " captions " << c.anyCaption);
        const PageGrid g = LayoutPage(c.width, c.height, c.line, c.columns, c.rows, c.date, c.anyCaption);
        EXPECT_FLOAT_EQ(g.cellWidth, c.cellWidth);
        EXPECT_FLOAT_EQ(g.cellHeight, c.cellHeight);
        EXPECT_EQ(g.dateY, c.dateY);
        EXPECT_GE(g.columns, 1);
        EXPECT_LE(g.columns, 8);
        EXPECT_GE(g.rows, 1);
        EXPECT_LE(g.rows, 8);
    }
}

TEST(PrintLayout, SecondRowStartsThreeLinesAndOneCellHeightDownWithCaptions)
{
    const PageGrid g = LayoutPage(4800, 6600, 100, 2, 2, false, 1);
    // A tall image fills the cell's height, so no fit offset in y.
    const auto fit = FitImage(g, 1, 1, 100.0, 1000.0);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->height, 3050);
    EXPECT_EQ(fit->width, 305);
    EXPECT_EQ(fit->y, 3 * 100 + 3050);
    EXPECT_EQ(fit->x, (2350 - 305) / 2 + 2350 + 100);
    // Without captions the rows are one line apart.
    const PageGrid plain = LayoutPage(4800, 6600, 100, 2, 2, false, 0);
    EXPECT_EQ(FitImage(plain, 1, 0, 100.0, 1000.0)->y, 100 + 3250);
}

TEST(PrintLayout, CaptionFlagOnAnyCellOfTheGridCountsEvenWhenEmpty)
{
    PrintCells cells;
    for (PrintCell& c : cells)
        c.Clear(defaults());
    EXPECT_EQ(AnyCaption(cells, 2, 2), 0);
    // Cell 4 lies outside a 2 x 2 grid (index = row x columns + column).
    cells[4].captionFlag = 1;
    EXPECT_EQ(AnyCaption(cells, 2, 2), 0);
    EXPECT_EQ(AnyCaption(cells, 3, 2), 1);
    // An empty cell (no window) with the flag.
    ASSERT_EQ(cells[3].window, nullptr);
    cells[3].captionFlag = 1;
    EXPECT_EQ(AnyCaption(cells, 2, 2), 1);
    // Grid sizes past 8 look at the 64 cells only.
    EXPECT_EQ(AnyCaption(cells, 1000, 1000), 1);
}

TEST(PrintLayout, PlotsKeepTheirAspectAndFillTheCellInOneDirection)
{
    struct Case {
        int columns, rows, line, row, column, plotWidth, plotHeight;
        int width, height;
        float scale;
        int x, y;
    };
    // One cell of 1000 x 500 (columns x 1000 + gaps wide, rows x 500 + gaps high).
    const Case cases[] = {
        // Taller than the cell: f = 1.5, full height.
        { 1, 1, 0, 0, 0, 400, 300, 666, 500, 500.0f / 300.0f, 167, 0 },
        // Wider than the cell: f = 0.5, full width, centred in y.
        { 1, 1, 0, 0, 0, 400, 100, 1000, 250, 2.5f, 0, 125 },
        // Row 1, column 2 of a 3 x 2 grid with 10-pixel gaps.
        { 3, 2, 10, 1, 2, 400, 300, 666, 500, 500.0f / 300.0f, 167 + 2000 + 20, 10 + 500 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.plotWidth << "x" << c.plotHeight << " at " << c.row << "," << c.column);
        const PageGrid g = LayoutPage(1000 * c.columns + c.line * (c.columns - 1), 500 * c.rows + c.line * (c.rows - 1),
            c.line, c.columns, c.rows, false, 0);
        ASSERT_FLOAT_EQ(g.cellWidth, 1000.0f);
        ASSERT_FLOAT_EQ(g.cellHeight, 500.0f);
        const auto fit = FitPlot(g, c.row, c.column, c.plotWidth, c.plotHeight);
        ASSERT_TRUE(fit);
        EXPECT_EQ(fit->width, c.width);
        EXPECT_EQ(fit->height, c.height);
        EXPECT_FLOAT_EQ(fit->scale, c.scale);
        EXPECT_EQ(fit->x, c.x);
        EXPECT_EQ(fit->y, c.y);
    }
}

TEST(PrintLayout, NothingFitsAnEmptyPlotOrAPageWithoutRoom)
{
    const PageGrid g = LayoutPage(1000, 500, 10, 2, 2, false, 0);
    EXPECT_FALSE(FitPlot(g, 0, 0, 0, 300));
    EXPECT_FALSE(FitPlot(g, 0, 0, 400, -1));
    EXPECT_FALSE(FitImage(g, 0, 0, 0.0, 10.0));
    EXPECT_FALSE(FitImage(g, 0, 0, 10.0, std::nan("")));
    // The gaps and caption lines take the whole height.
    const PageGrid full = LayoutPage(1000, 50, 10, 2, 2, false, 1);
    EXPECT_FALSE(FitPlot(full, 0, 0, 400, 300));
    EXPECT_FALSE(FitImage(full, 0, 0, 10.0, 10.0));
}

TEST(PrintLayout, CaptionAndWindowLevelBoxes)
{
    const PageGrid g = LayoutPage(2100, 1000, 100, 2, 1, false, 1);
    ASSERT_FLOAT_EQ(g.cellWidth, 1000.0f);
    ASSERT_FLOAT_EQ(g.cellHeight, 800.0f);
    // A wide image in column 1: 1000 x 250, centred in y.
    const auto image = FitImage(g, 0, 1, 400.0, 100.0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->x, 1100);
    EXPECT_EQ(image->y, 275);
    EXPECT_EQ(ImageCaptionBox(g, *image), (qv::PrintRect { 1100, 275 + 250 + 50, 2100, 275 + 250 + 150 }));
    EXPECT_EQ(WindowLevelBox(g, *image), (qv::PrintRect { 1100, 275 + 150, 2100, 275 + 250 }));
    // A plot's caption spans the cell's width from the plot's origin.
    const auto plot = FitPlot(g, 0, 0, 200, 400);
    ASSERT_TRUE(plot);
    EXPECT_EQ(plot->width, 400);
    EXPECT_EQ(plot->x, 300);
    EXPECT_EQ(PlotCaptionBox(g, *plot), (qv::PrintRect { 300, 850, 1300, 950 }));
    const auto narrow = FitImage(g, 0, 0, 300.0, 400.0);
    EXPECT_EQ(ImageCaptionBox(g, *narrow).right, 200 + 600);
}

TEST(PrintLayout, FontHeightForTheDeviceResolution)
{
    const int cases[][3] = { { -12, 600, -75 }, { -12, 96, -12 }, { -13, 300, -40 }, { 10, 150, 15 }, { 0, 600, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(PrintFontHeight(c[0], c[1]), c[2]) << c[0] << " at " << c[1];
}

TEST(PrintLayout, DateInTheClassicLayout)
{
    std::tm t {};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 17;
    t.tm_wday = 4;
    t.tm_hour = 5;
    t.tm_min = 30;
    EXPECT_EQ(DateText(t), "Thu Dec 17 05:30:00 2026\n");
    t.tm_mon = 1;
    t.tm_mday = 2;
    t.tm_wday = 1;
    t.tm_hour = 17;
    t.tm_min = 8;
    t.tm_sec = 9;
    const std::string text = DateText(t);
    EXPECT_EQ(text, "Mon Feb  2 17:08:09 2026\n");
    EXPECT_EQ(text.size(), 25u);
}

TEST(PrintLayout, WindowLevelTextFromTheCompanionArraysOrTheCopy)
{
    CDataSpace data;
    data.InitReservedData();
    COstData* window = data.NewData(8, 4, 3, 1, 1, 1, 1, "p01.window");
    COstData* level = data.NewData(8, 4, 3, 1, 1, 1, 1, "p01.level");
    ASSERT_TRUE(window && level);
    WindowLevel wl;
    wl.window = 300.0f;
    wl.level = 40.5f;
    // No companion arrays: the copy's values in "default".
    EXPECT_EQ(WindowLevelText(nullptr, nullptr, wl), " w=300 l=40.5");
    EXPECT_EQ(WindowLevelText(nullptr, level, wl), " w=300 l=p01.level");
    EXPECT_EQ(WindowLevelText(window, level, wl), " w=p01.window l=p01.level");
    // The level in the ".window" array's number format, a refused format as "default".
    window->SetNumberFormat("%.2f");
    EXPECT_EQ(WindowLevelText(window, nullptr, wl), " w=p01.window l=40.50");
    window->SetNumberFormat("%n");
    EXPECT_EQ(WindowLevelText(window, nullptr, wl), " w=p01.window l=40.5");
}

TEST(PrintState, CellOriginAndPreviewScaling)
{
    qv::PrintState s;
    s.cellX = 30;
    s.cellY = -5;
    qv::PrintRect r { 1, 2, 11, 22 };
    s.ToCellRect(r);
    EXPECT_EQ(r, (qv::PrintRect { 31, -3, 41, 17 }));
    int x = 7, y = 8;
    s.ToCellPoint(x, y);
    EXPECT_EQ(x, 37);
    EXPECT_EQ(y, 3);
    // Without the preview nothing changes.
    s.scaleX = 0.5f;
    s.scaleY = 0.25f;
    s.previewX = 10;
    s.previewY = 20;
    qv::PrintRect p { -3, 5, 101, 203 };
    s.ScaleRect(p);
    EXPECT_EQ(p, (qv::PrintRect { -3, 5, 101, 203 }));
    // Truncated toward zero, then offset.
    s.preview = 1;
    s.ScaleRect(p);
    EXPECT_EQ(p, (qv::PrintRect { -1 + 10, 1 + 20, 50 + 10, 50 + 20 }));
    s.EndPage();
    EXPECT_EQ(s.cellX, 0);
    EXPECT_EQ(s.cellY, 0);
    EXPECT_EQ(s.preview, 0);
}

TEST(PrintState, PrintingFlagHoldsForTheJob)
{
    ASSERT_EQ(qv::printState().printing, 0);
    {
        const qv::PrintingJob job;
        EXPECT_EQ(qv::printState().printing, 1);
    }
    EXPECT_EQ(qv::printState().printing, 0);
}

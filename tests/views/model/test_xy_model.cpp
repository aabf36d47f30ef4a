// The plain part of the x-y plots: the "lock_xy_axis=" option, the repeating points of two
// arrays of different sizes, the labelled axis scales and the pointer's limit, the nearest
// point, the read-out texts, the pan step, axes from the axis tool and the plot size of a
// frame.

#include "core/mdi_view.h"
#include "tests/views/model/model_fixture.h"
#include "views/model/look.h"
#include "views/model/xy_model.h"

#include <cmath>

using namespace qv::views;

namespace {

// A look of the x-y kind with the default axes.
std::unique_ptr<CLook> xyLook()
{
    auto look = std::make_unique<CLook>(CMdiView::kKindXy);
    look->DefaultAxes();
    return look;
}

} // namespace

TEST(XyModel, LockOptionIsReadButNeverWritten)
{
    XyState s;
    s.lockAxis = 1;
    EXPECT_EQ(qv::test::writeToText([&](std::FILE* f) { s.PrintfOptions(f); }), "");
    struct Case {
        const char* text;
        int lock;
    } cases[] = { { "lock_xy_axis= 1\n", 1 }, { "lock_xy_axis= 0\n", 0 }, { "lock_axis= 1\n", 5 } };
    for (const Case& c : cases) {
        XyState read;
        read.lockAxis = 5;
        std::FILE* f = qv::test::textFile(c.text);
        OptionReader r(f, 1);
        while (r.NextToken(0))
            read.ScanfOptions(r);
        std::fclose(f);
        EXPECT_EQ(read.lockAxis, c.lock) << c.text;
    }
}

TEST(XyModel, SmallerArrayRepeatsItsRowsAndColumns)
{
    // x: 4 columns by 3 rows, y: 7 columns by 5 rows.
    const XySizes s { 4, 3, 7, 5 };
    EXPECT_EQ(s.Rows(), 5u);
    EXPECT_EQ(s.Points(), 7u);
    struct Case {
        std::uint64_t i, j, nx, ny, index;
    } cases[] = {
        { 0, 5, 4, 3, 1 }, // column 5 of a 4-column row is column 1
        { 4, 2, 4, 3, 6 }, // row 4 of 3 rows is row 1
        { 4, 6, 7, 5, 34 }, // the larger array unchanged
    };
    for (const Case& c : cases)
        EXPECT_EQ(XySizes::Index(c.i, c.j, c.nx, c.ny), c.index) << c.i << "," << c.j;
    EXPECT_EQ((XySizes { 4, 3, 0, 5 }).Points(), 0u); // an empty array draws nothing
}

TEST(XyModel, LastLabelledAxisGivesTheScaleAndTheLimit)
{
    auto look = xyLook();
    for (auto& a : look->axes)
        a->label = 0;
    XyScale none = FindXyScale(*look);
    EXPECT_EQ(none.xScale, 1.0f);
    EXPECT_EQ(none.yRange[1], 1.0f);
    // Bottom axis labelled, top axis labelled later in the list: the top one wins; the left
    // axis is shown but unlabelled, the right one labelled.
    CLookAxis& bottom = *look->axes[0];
    CLookAxis& top = *look->axes[2];
    CLookAxis& right = *look->axes[3];
    bottom.label = 1;
    bottom.tickscale = 10;
    top.show = 1;
    top.label = 1;
    top.tickscale = 2;
    top.tickoff = 1;
    top.range[0] = 1;
    top.range[1] = 5;
    right.show = 1;
    right.label = 1;
    right.tickscale = 1;
    right.tickoff = 0;
    right.range[0] = -3;
    right.range[1] = 4;
    const XyScale s = FindXyScale(*look);
    EXPECT_EQ(s.xScale, 2.0f);
    EXPECT_EQ(s.xOffset, 1.0f);
    EXPECT_EQ(s.yRange[0], -3.0f);
    // The label range [1, 5] of the top axis is [0, 2] in data units.
    struct Case {
        float x, y, lx, ly;
    } cases[] = { { -1, 0, 0, 0 }, { 2, 4, 2, 4 }, { 2.5f, 9, 2, 4 }, { 1.5f, -3.5f, 1.5f, -3 },
        { NAN, 1, 0, 1 } };
    for (const Case& c : cases) {
        float x = c.x, y = c.y;
        LimitToAxes(s, x, y);
        EXPECT_EQ(x, c.lx) << c.x;
        EXPECT_EQ(y, c.ly) << c.y;
    }
}

TEST(XyModel, NearestPointFirstOfEqualDistancesAndNonFiniteSkipped)
{
    // Line i: x = j, y = 10 i + j (x 4 columns by 2 rows, y 4 by 3); the first point drawn,
    // (0, NaN), is poisoned.
    const XySizes s { 4, 2, 4, 3 };
    const XyLineValues line = [](std::uint64_t i, std::vector<float>& xs, std::vector<float>& ys) {
        for (std::size_t j = 0; j < xs.size(); ++j) {
            xs[j] = float(j);
            ys[j] = float(10 * i + j);
        }
        if (i == 0)
            ys[0] = NAN;
    };
    struct Case {
        const char* what;
        float tx, ty;
        std::uint64_t row, column;
    } cases[] = {
        { "the third line", 3.1f, 23.2f, 2, 3 },
        { "equal distances: the first drawn", 1.5f, 11.5f, 1, 1 },
        { "nearest in both coordinates, not in x", 0.5f, 5.5f, 0, 3 },
        { "the poisoned point passed over", 0, 0.2f, 0, 1 },
    };
    for (const Case& c : cases) {
        const XyNearest n = NearestPoint(s, line, c.tx, c.ty);
        ASSERT_TRUE(n.found) << c.what;
        EXPECT_EQ(n.row, c.row) << c.what;
        EXPECT_EQ(n.column, c.column) << c.what;
        EXPECT_EQ(n.x, float(c.column)) << c.what;
    }
    EXPECT_FALSE(NearestPoint(XySizes { 0, 2, 4, 3 }, line, 0, 0).found);
}

TEST(XyModel, ReadoutTexts)
{
    struct Case {
        int c, d;
        std::uint64_t rows;
        const char* text;
    } cases[] = {
        { 0, 0, 1, " i [7] z=2 = (1.5, -2)" },
        { 2, 3, 1, " mag [7] z=2 = (mag 1.5, phase -2)" },
        { 1, 1, 3, " q [7][2] z=2 = (1.5, -2)" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(XyReadout(c.c, c.d, c.rows, 7, 2, " z=2", "1.5", "-2"), c.text);
    EXPECT_EQ(XyZoomText("1", "2", "3", "4"), " (1, 2) (3, 4)");
}

TEST(XyModel, PanShiftsByAHundredthOfTheSpanPerPixel)
{
    // Dragging 10 pixels right (anchor - pointer = -10) moves the window left by a tenth of
    // its width; 5 pixels down moves it up by a twentieth of its height.
    float z[4] = { 100, 2, 300, 6 };
    PanZoom(z, -10, -5);
    EXPECT_FLOAT_EQ(z[0], 80);
    EXPECT_FLOAT_EQ(z[2], 280);
    EXPECT_FLOAT_EQ(z[1], 2.2f);
    EXPECT_FLOAT_EQ(z[3], 6.2f);
}

TEST(XyModel, AxesFromTheAxisToolOrTheDataRanges)
{
    auto look = xyLook();
    const float dx[2] = { -7, 3 }, dy[2] = { 100, 200 };
    for (auto& a : look->axes)
        a->show = 0;
    DrawNewAxis(*look, dx, dy);
    EXPECT_EQ(look->screen.userX[0], -7.0f);
    EXPECT_EQ(look->screen.userX[1], 3.0f);
    EXPECT_EQ(look->screen.userY[0], 100.0f);
    // A shown bottom axis over label range [2, 12] at scale 2 gives x [1, 6]; the y window
    // has only its crossing and falls back to the data.
    CLookAxis& bottom = *look->axes[0];
    bottom.show = 1;
    bottom.tickscale = 2;
    bottom.tickoff = 0;
    bottom.range[0] = 2;
    bottom.range[1] = 12;
    bottom.crossat = 150;
    DrawNewAxis(*look, dx, dy);
    EXPECT_EQ(look->screen.userX[0], 1.0f);
    EXPECT_EQ(look->screen.userX[1], 6.0f);
    EXPECT_EQ(look->screen.userY[1], 200.0f);
}

TEST(XyModel, PlotSizeOfAClientStaysPositive)
{
    struct Case {
        int w, h, strip, pw, ph;
    } cases[] = { { 300, 200, 26, 296, 170 }, { 300, 20, 26, 296, 1 }, { 2, 30, 26, 1, 1 } };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        PlotSizeOfClient(c.w, c.h, c.strip, w, h);
        EXPECT_EQ(w, c.pw);
        EXPECT_EQ(h, c.ph);
    }
}

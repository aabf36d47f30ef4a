// The plain part of the 1-D plots: line styles, range finding and axis fitting, margins and
// mapping, zoom, ROI edges, read-out texts and the "concatenate" lists.

#include "core/mdi_view.h"
#include "core/number_text.h"
#include "tests/support/peer.h"
#include "tests/views/model/model_fixture.h"
#include "views/model/display_options.h"
#include "views/model/look.h"
#include "views/model/oned_model.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>

using namespace qv::views;
using qv::test::ViewsModelTest;

namespace {

// Restores the 1-D display options a test changes.
struct OptionsGuard {
    // The copy is taken when the guard is constructed, so a test must declare it before its first
    // change to the options.
    CNew1d saved = CNew1d::Instance();
    // Runs on every way out of the test, including the early return of a failed ASSERT.
    ~OptionsGuard() { CNew1d::Instance() = saved; }
};

// Packs a colour with red in the lowest byte: rgb(1, 2, 3) is 0x030201. Arguments must lie in
// 0..255, as a larger one would spill into the next channel.
std::uint32_t rgb(int r, int g, int b)
{
    return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16;
}

} // namespace

class OneDModel : public ViewsModelTest {};

TEST_F(OneDModel, FindRangeWidensFlatAndNarrowRanges)
{
    // The third case spans 8 units and is not narrow, yet its ends still move by one, from -2 to
    // -1 and from -10 to -11, because a negative maximum satisfies the relative test. The last
    // case ignores NAN and INFINITY and leaves the range -1..2 as it is.
    struct Case {
        const char* what;
        std::vector<float> values;
        float max, min;
    } cases[] = {
        { "constant", { 5, 5, 5, 5 }, 6, 4 },
        { "relative range below 1e-6", { 1000.0f, 1000.0005f, 1000.0002f }, 1001, 999 },
        { "negative maximum passes the test", { -10, -2, -7 }, -1, -11 },
        { "ordinary", { 0.25f, -3, 7.5f }, 7.5f, -3 },
        { "non-finite skipped", { NAN, 2, INFINITY, -1 }, 2, -1 },
    };
    for (const Case& c : cases) {
        COstData* a = floats("r", c.values.size(), 1, 1, [&](std::uint64_t i) { return c.values[i]; });
        float mx = 0, mn = 0;
        // The maximum comes before the minimum in the output arguments, here and in WidenRange().
        CLook::FindRange(*a, 0, mx, mn);
        EXPECT_FLOAT_EQ(mx, c.max) << c.what;
        EXPECT_FLOAT_EQ(mn, c.min) << c.what;
        // The array is deleted within the loop so that the next case can create its own under the
        // same name.
        data.DelData(a);
    }
}

// For finite data of any size (magnitudes 1e-40 .. 3.4e38, both signs, constant or spread by
// a few ulps to a few units): the widened range is finite, has width, and holds the data; a
// constant lies in its middle. Below 2^24 a constant widens by exactly 1 as before.
TEST(WidenRange, AnyFiniteRangeGetsWidthAndHoldsItsData)
{
    // A fixed seed makes a failure repeatable; the trace below prints it together with the case
    // number.
    const unsigned seed = 119u;
    std::mt19937 random(seed);
    // Exponents are drawn rather than values, so tiny and huge magnitudes are equally likely. The
    // upper limit keeps 10^38.53, about 3.39e38, below the largest float, so the cast stays
    // finite; the lower end reaches into the denormal floats.
    std::uniform_real_distribution<double> exponent(-40.0, 38.53);
    std::uniform_int_distribution<int> ulps(0, 40);
    for (int i = 0; i < 20000; ++i) {
        const float v = float((random() & 1 ? -1.0 : 1.0) * std::pow(10.0, exponent(random)));
        float lo = v, hi = v;
        // Spreads the range by up to 40 representable steps in one case out of three. The other
        // two thirds multiply the count by 0 and stay constant, which is the case with the
        // stricter checks.
        for (int k = ulps(random) * (i % 3 == 0 ? 0 : 1); k > 0; --k)
            hi = std::nextafter(hi, INFINITY);
        // WidenRange works in place, so lo and hi keep the data limits for the comparisons.
        float mx = hi, mn = lo;
        WidenRange(mx, mn);
        SCOPED_TRACE(testing::Message() << "seed " << seed << " case " << i << " lo " << lo << " hi " << hi);
        ASSERT_TRUE(std::isfinite(mx) && std::isfinite(mn));
        ASSERT_LT(mn, mx);
        ASSERT_LE(mn, lo);
        ASSERT_GE(mx, hi);
        if (lo == hi) {
            // Computed in double, because the sum of two floats near the top of the range would
            // overflow in float.
            const double middle = 0.5 * (double(mn) + double(mx));
            // The offset from the middle is measured as a fraction of the width. Up to 5% is
            // allowed because float rounding can place the two ends unevenly around a large value.
            ASSERT_NEAR((double(v) - middle) / (double(mx) - double(mn)), 0.0, 0.05);
            // This is 2^24, beyond which floats are two apart and adding 1 may not change the
            // value.
            if (std::fabs(v) < 16777216.0f) {
                ASSERT_EQ(mx, v + 1.0f);
                ASSERT_EQ(mn, v - 1.0f);
            }
        }
    }
    // The largest float keeps inside the range of the type.
    float mx = FLT_MAX, mn = FLT_MAX;
    // The upper end has no room to grow, so the width has to come from lowering the minimum.
    WidenRange(mx, mn);
    EXPECT_EQ(mx, FLT_MAX);
    EXPECT_LT(mn, FLT_MAX);
}

TEST_F(OneDModel, LineColoursRampPerChannelWithTruncation)
{
    OptionsGuard g;
    CNew1d& o = CNew1d::Instance();
    // Two colours switch on the ramp from linecolor to linecolor2.
    o.ncolor = 2;
    CLook look(CMdiView::kKind1d);
    // In the last case green falls from 200 to 100 over three steps. The offsets -33.3 and -66.7
    // lose their fractions and become -33 and -66, which gives 167 and 134, and the last line gets
    // exactly 100. With rounding the third value would be 133.
    struct Case {
        std::uint32_t c1, c2;
        std::vector<std::uint32_t> want;
    } cases[] = {
        { rgb(255, 0, 0), rgb(0, 0, 255), { rgb(255, 0, 0), rgb(128, 0, 127), rgb(0, 0, 255) } },
        { rgb(255, 0, 0), rgb(0, 0, 255), { rgb(255, 0, 0), rgb(0, 0, 255) } },
        { rgb(10, 200, 0), rgb(10, 100, 30),
            { rgb(10, 200, 0), rgb(10, 167, 10), rgb(10, 134, 20), rgb(10, 100, 30) } },
    };
    for (const Case& c : cases) {
        o.linecolor = c.c1;
        o.linecolor2 = c.c2;
        // NewLines colours the lines from the options as they stand at the call, so both colours
        // are set first.
        ASSERT_TRUE(look.NewLines(int(c.want.size())));
        for (std::size_t i = 0; i < c.want.size(); ++i)
            EXPECT_EQ(look.lines[i].color, c.want[i]) << i << " of " << c.want.size();
    }
    // A colour count other than 2 gives every line the first colour.
    o.ncolor = 1;
    // Recolours the lines already present, four of them from the last case, without creating new
    // ones.
    look.SetLineColors(o);
    for (const CLookLine& l : look.lines)
        EXPECT_EQ(l.color, rgb(10, 200, 0));
}

TEST_F(OneDModel, NewLinesTakesTheKindsOptions)
{
    OptionsGuard g;
    CNew1d& o = CNew1d::Instance();
    // With this option off the lines are stacked: line i gets overlay i.
    o.linesOverlayed = 0;
    o.iqmp = 1;
    o.thick = 3;
    o.symbol = 7;
    CLook look(CMdiView::kKind1d);
    ASSERT_TRUE(look.NewLines(3));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(look.lines[std::size_t(i)].overlay, float(i));
        EXPECT_EQ(look.lines[std::size_t(i)].iqmp, 1);
        EXPECT_EQ(look.lines[std::size_t(i)].thick, 3);
        EXPECT_EQ(look.lines[std::size_t(i)].symbol, 7);
    }
    look.SetLineOverlay(0.5f);
    EXPECT_FLOAT_EQ(look.lines[2].overlay, 1.0f);
}

TEST_F(OneDModel, LineCountRepeatsStylesCyclically)
{
    CLook look(CMdiView::kKind1d);
    look.NewLines(3);
    for (int i = 0; i < 3; ++i)
        look.lines[std::size_t(i)].symbol = i;
    ASSERT_TRUE(look.SetLineCount(5));
    std::vector<int> got;
    for (const CLookLine& l : look.lines)
        got.push_back(l.symbol);
    // New line i takes the style of old line i mod 3.
    EXPECT_EQ(got, (std::vector<int> { 0, 1, 2, 0, 1 }));
    // Shrinking: later old lines overwrite earlier copies (new i mod 2 := old i).
    ASSERT_TRUE(look.SetLineCount(2));
    // The symbols before shrinking are 0, 1, 2, 0, 1. Simply cutting the list would leave 0 and 1,
    // so the swapped pair shows that the later lines are folded onto the two slots.
    EXPECT_EQ(look.lines[0].symbol, 1); // old line 4
    EXPECT_EQ(look.lines[1].symbol, 0); // old line 3
    // From no lines: the defaults.
    CLook empty(CMdiView::kKind1d);
    ASSERT_TRUE(empty.SetLineCount(2));
    EXPECT_EQ(empty.lines.size(), 2u);
}

TEST_F(OneDModel, GrowLinesKeepsAndAppends)
{
    OptionsGuard g;
    CNew1d::Instance().linesOverlayed = 0;
    CNew1d::Instance().linecolor = rgb(1, 2, 3);
    CLook look(CMdiView::kKind1d);
    look.NewLines(2);
    look.lines[0].symbol = 5;
    look.lines[1].symbol = 6;
    ASSERT_TRUE(look.GrowLines(3, 5));
    EXPECT_EQ(look.lines[2].symbol, 5); // old line 2 mod 2
    EXPECT_EQ(look.lines[3].color, rgb(1, 2, 3));
    EXPECT_FLOAT_EQ(look.lines[4].overlay, 4.0f);
}

TEST_F(OneDModel, LabelTickSkipsTheCrossingValue)
{
    CLook look(CMdiView::kKind1d);
    CLookAxis& bottom = *look.axes[0];
    CLookAxis& left = *look.axes[1];
    // The left axis now crosses the bottom axis at 3, where a label would collide with it. With
    // skipinter on, that one label is dropped.
    left.show = 1;
    left.crossat = 3.0f;
    bottom.label = 1;
    bottom.skipinter = 1;
    EXPECT_FALSE(CLookAxis::LabelTick(look, bottom, 3.0f));
    EXPECT_TRUE(CLookAxis::LabelTick(look, bottom, 4.0f));
    look.axes[2]->crossat = 4.0f; // top axis: same direction, does not count
    EXPECT_TRUE(CLookAxis::LabelTick(look, bottom, 4.0f));
    // A hidden axis cannot collide with a label, so 3 is labelled again.
    left.show = 0;
    EXPECT_TRUE(CLookAxis::LabelTick(look, bottom, 3.0f));
    left.show = 1;
    bottom.skipinter = 0;
    EXPECT_TRUE(CLookAxis::LabelTick(look, bottom, 3.0f));
    // Without labels on the axis itself the crossing no longer matters: 4 is refused as well.
    bottom.label = 0;
    EXPECT_FALSE(CLookAxis::LabelTick(look, bottom, 4.0f));
}

TEST(AxisTicks, ValuesComeFromTheirIndexAndZeroPrintsAsZero)
{
    // -0.7 .. 0.7 by 0.1: a running sum drifts off zero (about -7e-9 in floats), which a
    // one-decimal format prints as "-0.0".
    std::vector<float> seen;
    // The callback's result is taken as the pixel of the tick, and the walk ends when a pixel
    // repeats. Returning the growing count keeps the pixels distinct, so the range alone decides
    // the number of ticks.
    ForSteps(std::ceil(-0.7f / 0.1f) * 0.1f, 0.7f, 0.1f, 0.1f, [&](float v) {
        seen.push_back(v);
        return int(seen.size());
    });
    // Seven ticks below zero, zero itself and seven above.
    ASSERT_EQ(seen.size(), 15u);
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_NEAR(seen[i], -0.7 + 0.1 * double(i), 1e-6) << i;
    EXPECT_EQ(seen[7], 0.0f);
    // Needed beside the comparison above, because -0 equals 0 in floating point but prints with a
    // minus sign.
    EXPECT_FALSE(std::signbit(seen[7]));
    for (const char* format : { "%.1f", "default" }) {
        std::string text;
        FormatAxisValue(text, seen[7], 0.7f, 0.1f, format);
        EXPECT_EQ(text.find('-'), std::string::npos) << format << ": " << text;
    }
    // The rounded first tick of a range starting just below zero is -0 in floats.
    seen.clear();
    ForSteps(std::ceil(-0.5f) * 1.0f, 2.0f, 1.0f, 1.0f, [&](float v) {
        seen.push_back(v);
        return int(seen.size());
    });
    // The ticks are 0, 1 and 2; the range is walked from the rounded start, not from -0.5.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(std::signbit(seen[0]));
}

TEST(AxisTicks, WalkIsCappedAndStopsOnARepeatedPixel)
{
    struct Case {
        float first, hi, step;
        int pixelsPerTick; // 0: every tick lands on pixel 0
        std::int64_t calls;
    };
    const Case cases[] = {
        { 0.0f, 1e7f, 1e-3f, 1, kMaxAxisTicks }, // 10^10 ticks asked for
        { 0.0f, 1e7f, 1e-3f, 0, 2 }, // the second tick repeats the first pixel
        { 0.0f, 10.0f, 2.5f, 1, 5 }, // 0, 2.5, 5, 7.5, 10
        { 0.0f, 12.2f, 2.5f, 1, 5 }, // 12.5 lies beyond 12.2 + 0.25
        { 0.0f, 12.3f, 2.5f, 1, 6 }, // the slack of a tenth of a step admits 12.5
        { 5.0f, 4.0f, 1.0f, 1, 0 }, // empty range
        { 0.0f, 1.0f, 0.0f, 1, 0 }, // no step
        { 0.0f, INFINITY, 1.0f, 1, 0 },
    };
    for (const Case& c : cases) {
        std::int64_t calls = 0;
        // Turns the call number into a pixel. A factor of 0 makes the second call repeat pixel 0,
        // and as the repeat is noticed only after that call, the expected count is 2 rather than
        // 1.
        ForSteps(c.first, c.hi, c.step, c.step, [&](float) { return int(calls++) * c.pixelsPerTick; });
        EXPECT_EQ(calls, c.calls) << c.first << " .. " << c.hi << " by " << c.step;
    }
}

TEST_F(OneDModel, FitAxes1dRoundsOutwardToNiceSteps)
{
    // 100 values from 0.2 to 0.7; the y axis carries a tick scale of 10 and an offset of 1.
    COstData* a = floats("f", 100, 1, 1, [](std::uint64_t i) { return 0.2f + 0.5f * float(i) / 99.0f; });
    CLook look(CMdiView::kKind1d);
    look.NewLines(1);
    look.lines[0].iqmp = 0;
    // The axis shows 10 * value + 1, so data from 0.2 to 0.7 reads 3 to 8 on the axis. The nice
    // step is chosen for these displayed numbers, not for the raw data.
    look.axes[1]->tickscale = 10.0f;
    look.axes[1]->tickoff = 1.0f;
    look.FitAxes1d(*a);
    const CLookAxis& x = *look.axes[0];
    // The x axis counts points, so 100 values span 0 to 99.
    EXPECT_FLOAT_EQ(x.tick, NiceStepRange(0.0f, 99.0f));
    EXPECT_FLOAT_EQ(x.range[0], 0.0f);
    EXPECT_FLOAT_EQ(std::fmod(x.range[1], x.tick), 0.0f);
    EXPECT_GE(x.range[1], 99.0f);
    // Together with the line above this pins the end to the first multiple of the step at or
    // beyond 99; a further step would be wasted space.
    EXPECT_LT(x.range[1] - x.tick, 99.0f);
    const CLookAxis& y = *look.axes[1];
    EXPECT_FLOAT_EQ(y.tick, NiceStepRange(3.0f, 8.0f));
    // The axis range is in displayed units and is undone by (r - 1) / 10 to get the plot range.
    // The smaller of that result and 0.2 is taken, so the lowest data value cannot be cut off.
    EXPECT_LE(y.range[0], 3.0f);
    EXPECT_GE(y.range[1], 8.0f);
    // The plot range holds the axis range in data units.
    EXPECT_FLOAT_EQ(look.screen.userY[0], std::min(0.2f, (y.range[0] - 1.0f) / 10.0f));
    EXPECT_FLOAT_EQ(look.screen.userX[1], x.range[1]);
    // The axes sit on the edges of the plot: bottom crosses at the lowest y, and right crosses at
    // the highest x.
    EXPECT_FLOAT_EQ(look.axes[0]->crossat, look.screen.userY[0]);
    EXPECT_FLOAT_EQ(look.axes[3]->crossat, look.screen.userX[1]);
    // A tenth of the 99 units spanned by the points, not of the rounded axis range.
    EXPECT_FLOAT_EQ(look.legend.length, 9.9f);
    EXPECT_EQ(look.screen.pixWidth, 256);
}

TEST_F(OneDModel, FitAxesXyUsesEachArraysComponent)
{
    COstData* x = floats("x", 10, 1, 1, [](std::uint64_t i) { return float(i) * 3.0f; });
    COstData* y = floats("y", 10, 1, 1, [](std::uint64_t i) { return -float(i); });
    CLook look(CMdiView::kKindXy);
    look.NewLines(1);
    // iqmp and iqmpy choose the component for the two arrays separately; both are set to the same
    // one here.
    look.lines[0].iqmp = look.lines[0].iqmpy = 0;
    look.FitAxesXy(*x, *y);
    EXPECT_LE(look.screen.userX[0], 0.0f);
    EXPECT_GE(look.screen.userX[1], 27.0f);
    EXPECT_LE(look.screen.userY[0], -9.0f);
    EXPECT_GE(look.screen.userY[1], 0.0f);
    // The y data ends at 0 while x reaches 27, so a small upper limit shows that the two ranges
    // were not mixed.
    EXPECT_LT(look.screen.userY[1], 5.0f);
}

TEST_F(OneDModel, MarginsFromLabelsTicksAndScale)
{
    CLook look(CMdiView::kKind1d);
    // The axes start hidden, so that the margins below depend on just the two that are switched
    // on.
    for (auto& a : look.axes)
        a->show = 0;
    CLookAxis& bottom = *look.axes[0];
    bottom.show = 1;
    bottom.label = 1;
    bottom.range[0] = 0;
    bottom.range[1] = 100;
    bottom.tick = 20;
    bottom.ticklen[1] = 4;
    CLookAxis& left = *look.axes[1];
    left.show = 1;
    left.label = 1;
    left.range[0] = -5;
    left.range[1] = 5;
    left.tick = 5;
    left.ticklen[1] = 3;
    // 6 pixels a character, 11 high.
    TextMeasure m = [](const std::string& t, const CLookAxis&, int& w, int& h) {
        w = 6 * int(t.size());
        h = 11;
    };
    std::string lo, hi;
    // The texts at the two ends of the bottom axis are formatted as the code under test would do
    // it, so the expected widths follow the number format instead of being fixed here.
    FormatAxisValue(lo, 0, 100, 20, "default");
    FormatAxisValue(hi, 100, 100, 20, "default");
    std::string l5;
    FormatAxisValue(l5, -5, 5, 5, "default");
    const Margins s1 = SizeBorder(look, 1.0f, m);
    // The label height 11 and the tick length 4 plus fixed gaps give 22 pixels.
    EXPECT_EQ(s1.bottom, 11 + 4 + 2 + 5);
    // The last label is centred on the right end of the bottom axis, so half its width sticks out
    // and needs room there.
    EXPECT_EQ(s1.right, 6 * int(hi.size()) / 2 + 5);
    EXPECT_EQ(s1.left, 6 * int(l5.size()) + 3 + 5 + 5);
    // The same holds for the top label of the left axis, which sticks out by half its height.
    EXPECT_EQ(s1.top, 11 / 2 + 5);
    // The scale multiplies the complete margin, gaps included.
    const Margins s2 = SizeBorder(look, 2.0f, m);
    EXPECT_EQ(s2.bottom, 2 * s1.bottom);
    EXPECT_EQ(s2.left, 2 * s1.left);
    // textat fixes the distance; no labels, no text size.
    bottom.textat = 30;
    left.label = 0;
    // The fixed distance of 30 replaces text height, tick and gap at the bottom, leaving 30 + 5.
    // On the left, with labels off, the larger of two needs counts: half of the first bottom label
    // or the tick with its gap.
    const Margins s3 = SizeBorder(look, 1.0f, m);
    EXPECT_EQ(s3.bottom, 35);
    EXPECT_EQ(s3.left, std::max(6 * int(lo.size()) / 2, 3 + 5) + 5);
}

TEST_F(OneDModel, MappingBandsAndPointer)
{
    CLook look(CMdiView::kKind1d);
    look.screen.userX[0] = 0;
    look.screen.userX[1] = 9;
    look.screen.userY[0] = -1;
    look.screen.userY[1] = 3;
    // In the order left, right, top, bottom: the plot is 300 - 30 - 10 = 260 wide and 184 - 4 - 20
    // = 160 high.
    Margins m { 30, 10, 4, 20 };
    PlotMap p;
    p.Set(look, 300, 184, m, 7.0f); // eight bands of 20 pixels
    EXPECT_EQ(p.AW, 260);
    EXPECT_EQ(p.AH, 160);
    // The highest overlay, 7, means eight bands, so each is 160 / 8 = 20 pixels high.
    EXPECT_FLOAT_EQ(p.B, 20.0f);
    EXPECT_EQ(p.X(0), 0);
    EXPECT_EQ(p.X(9), 260);
    EXPECT_EQ(p.X(4.5f), 130);
    // Row with overlay 0 is the top band; value ymin at its bottom, ymax at its top.
    EXPECT_EQ(p.YRow(-1, 0), 20);
    EXPECT_EQ(p.YRow(3, 0), 0);
    // Row 7 is the lowest band, whose bottom edge is 8 * 20 = 160.
    EXPECT_EQ(p.YRow(-1, 7), 160);
    EXPECT_EQ(p.Y(3), 140); // axes refer to the bottom band
    // The value 1 is halfway between -1 and 3, so it falls in the middle of the top band.
    EXPECT_EQ(p.YTop(1), 10);
    // Pointer: left of the plot gives 0, right of it nx - 1.
    EXPECT_EQ(p.IndexAt(0, 10), 0u);
    EXPECT_EQ(p.IndexAt(299, 10), 9u);
    EXPECT_EQ(p.IndexAt(30 + 130, 10), 5u); // 4.5 rounds up
    // Pointer positions include the left margin of 30. At 29 pixels into the plot the index is 29
    // / 260 * 9, about 1.004, which rounds to 1.
    EXPECT_EQ(p.IndexAt(30 + 29, 10), 1u);
    // Vertical positions include the top margin of 4, so 24 is the bottom edge of the top band.
    EXPECT_FLOAT_EQ(p.ValueAt(4 + 20), -1.0f);
    EXPECT_FLOAT_EQ(p.ValueAt(4), 3.0f);
    // A degenerate mapping gives bounded pixels, never undefined conversions.
    look.screen.userX[1] = 0;
    look.screen.userY[1] = -1;
    p.Set(look, 300, 184, m, 0.0f);
    EXPECT_EQ(p.X(0), 0); // 0 / 0: NaN held at 0
    // 5 / 0 is infinite and is held at a large but valid integer.
    EXPECT_GT(p.X(5), 1000000);
    EXPECT_EQ(p.IndexAt(100, 10), 0u);
    EXPECT_EQ(PixelRound(std::numeric_limits<float>::infinity()), 10000000);
    // Halves round away from zero on both sides.
    EXPECT_EQ(PixelRound(-2.5f), -3);
    EXPECT_EQ(PixelRound(2.5f), 3);
}

TEST_F(OneDModel, OverlayMaxOverTheRecordsInUse)
{
    CLook look(CMdiView::kKind1d);
    look.NewLines(4);
    // Gives the four lines the overlays 0, 1, 2 and 3.
    look.SetLineOverlayStep(0);
    // With two lines in use, overlays 0 and 1 count. A number above the four records, or 0, takes
    // in the whole list and gives 3.
    EXPECT_FLOAT_EQ(OverlayMax(look, 2), 1.0f);
    EXPECT_FLOAT_EQ(OverlayMax(look, 9), 3.0f);
    EXPECT_FLOAT_EQ(OverlayMax(look, 0), 3.0f);
}

TEST_F(OneDModel, GridColourKeepsRedAndBlueInPlace)
{
    EXPECT_EQ(GridColor(rgb(255, 0, 0), rgb(0, 0, 0)), rgb(127, 0, 0));
    // The channels are halved before they are added: for blue, 9 / 2 + 255 / 2 is 4 + 127 = 131,
    // where averaging the sum would give 132. Red gives 100 + 1 and green 50 + 25.
    EXPECT_EQ(GridColor(rgb(200, 101, 9), rgb(3, 50, 255)), rgb(101, 75, 131));
}

TEST_F(OneDModel, ZoomRoundsToMinorStepsAndRefusesEmptyRectangles)
{
    CLook look(CMdiView::kKind1d);
    look.screen.userX[0] = 0;
    look.screen.userX[1] = 99;
    EXPECT_FALSE(ApplyZoom(look, 4, 0, 4, 1));
    EXPECT_FALSE(ApplyZoom(look, 4, 1, 9, 1)); // no height
    EXPECT_FALSE(ApplyZoom(look, 4, NAN, 9, 1));
    // A refused rectangle leaves the plot range as it was.
    EXPECT_FLOAT_EQ(look.screen.userX[1], 99.0f);
    // The corners may come in any order, as from a drag to the upper left: x runs from 37 back to
    // 12 and y from 0.9 down to 0.13.
    ASSERT_TRUE(ApplyZoom(look, 37, 0.9f, 12, 0.13f));
    const CLookAxis& x = *look.axes[0];
    EXPECT_EQ(x.clip, 1);
    // The minor step is found in two stages: a nice main step for 12..37, then a nice subdivision
    // of that step.
    EXPECT_FLOAT_EQ(x.minortick, NiceStep(NiceStepRange(12, 37)));
    // The lower end rounds down and the upper end rounds up, so the chosen rectangle stays
    // completely inside the new range.
    EXPECT_FLOAT_EQ(look.screen.userX[0], std::floor(12 / x.minortick) * x.minortick);
    EXPECT_FLOAT_EQ(look.screen.userX[1], std::ceil(37 / x.minortick) * x.minortick);
    EXPECT_LE(look.screen.userY[0], 0.13f);
    EXPECT_GE(look.screen.userY[1], 0.9f);
    // The axes move along with the zoom: bottom, left and top now cross at the new edges of the
    // plot.
    EXPECT_FLOAT_EQ(look.axes[0]->crossat, look.screen.userY[0]);
    EXPECT_FLOAT_EQ(look.axes[1]->crossat, look.screen.userX[0]);
    EXPECT_FLOAT_EQ(look.axes[2]->crossat, look.screen.userY[1]);
}

TEST_F(OneDModel, RoiEdgesGrabAndDragWithinTheRow)
{
    // A pointer near one end grabs that edge, and one in the middle takes the whole region, shown
    // as -1. The edge number follows the argument order, not the position: with 20 and 10 swapped,
    // 11 is close to the second argument and gives 1. A region without width is moved as a whole.
    struct Grab {
        float a, b, i;
        int edge;
    } grabs[] = { { 10, 20, 15, -1 }, { 10, 20, 11, 0 }, { 10, 20, 19, 1 }, { 20, 10, 11, 1 },
        { 7, 7, 7, -1 }, { 7, 7, 30, -1 } };
    for (const Grab& g : grabs)
        EXPECT_EQ(GrabEdge(g.a, g.b, g.i), g.edge) << g.a << ".." << g.b << " at " << g.i;
    // The row has 30 points, so positions stay within 0..29. A whole move is shortened to what the
    // leading edge allows: from 10..20 a shift of 100 becomes 9. A single edge is limited on its
    // own and may pass the other one, as in the last case, where the second edge ends at 5 below
    // the first at 10.
    struct Drag {
        std::int64_t a, b;
        int edge;
        std::int64_t dx;
        std::int64_t wa, wb;
    } drags[] = {
        { 10, 20, -1, 5, 15, 25 },
        { 10, 20, -1, 100, 19, 29 }, // both stop at the end, width kept
        { 10, 20, -1, -50, 0, 10 },
        { 10, 20, 0, -50, 0, 20 },
        { 10, 20, 1, 50, 10, 29 },
        { 10, 20, 1, -15, 10, 5 },
    };
    for (const Drag& d : drags) {
        std::int64_t a = d.a, b = d.b;
        DragRoi(a, b, d.edge, d.dx, 30);
        EXPECT_EQ(a, d.wa) << d.edge << " by " << d.dx;
        EXPECT_EQ(b, d.wb) << d.edge << " by " << d.dx;
    }
}

TEST_F(OneDModel, ReadoutTexts)
{
    // The values come from different components, so each value carries its own name and the front
    // has none.
    EXPECT_EQ(ReadoutPoint("4", 3, " z=1", { 0, 0, 2 }, { "1", "2", "3" }),
        " [4][*] z=1 = i[1], i[2], mag[3]");
    EXPECT_EQ(ReadoutPoint("4", 1, "", { 3 }, { "0.5" }), " phase [4][0] = 0.5");
    // Both values share one component, so its name is printed once in front.
    EXPECT_EQ(ReadoutPoint("4", 2, "", { 1, 1 }, { "7", "8" }), " q [4][*] = 7, 8");
    float w = 0;
    // Points are counted with both ends included, 20 - 10 + 1 = 11.
    EXPECT_EQ(ReadoutRoi(10, 20, 0, 0.5f, "", &w), " [10]..[20][*]= 11 points");
    EXPECT_FLOAT_EQ(w, 11);
    // With a unit the width is a distance, not a count: the ends scale to 5 and 10, and the result
    // is 5.
    EXPECT_EQ(ReadoutRoi(10, 20, 2, 0.5f, "", &w), " [5]..[10][*]= 5 mm");
    EXPECT_FLOAT_EQ(w, 5);
    // The unit follows the index, not a fixed name.
    EXPECT_EQ(ReadoutRoi(20, 10, 5, 2.0f, " t=0", nullptr), " [40]..[20][*] t=0= 20 ms");
    EXPECT_EQ(ReadoutZoom("1", "2", "3", "4"), " [1, 2] [3, 4]");
}

TEST_F(OneDModel, ConcatenateListsBySide)
{
    COstData* v = data.NewData(8, 4, 3, 1, 1, 1, 1, "v");
    COstData* wide = data.NewData(8, 9, 3, 1, 1, 1, 1, "wide"); // right/left only
    COstData* tall = data.NewData(8, 4, 7, 1, 1, 1, 1, "tall"); // top/bottom only
    COstData* deep = data.NewData(8, 4, 3, 5, 1, 1, 1, "deep"); // front/back only
    COstData* ints = data.NewData(4, 4, 3, 1, 1, 1, 1, "ints"); // another type: nowhere
    // An array qualifies for a side when its type and its lengths along the other directions match
    // those of v; the length along the joined direction is free. The array itself is listed as
    // well.
    const ConcatLists l = ConcatenateLists({ v, wide, tall, deep, ints }, *v);
    auto names = [](const std::vector<ConcatItem>& items) {
        std::string s;
        for (const auto& i : items)
            s += i.name + ",";
        return s;
    };
    EXPECT_EQ(names(l.right), "v,wide,");
    EXPECT_EQ(names(l.left), "v,wide,");
    EXPECT_EQ(names(l.top), "v,tall,");
    EXPECT_EQ(names(l.bottom), "v,tall,");
    EXPECT_EQ(names(l.front), "v,deep,");
    EXPECT_EQ(names(l.back), "v,deep,");
    // One counter for all lists: unique ids inside each side's range.
    EXPECT_EQ(l.right[0].id, 13008);
    EXPECT_EQ(l.left[0].id, 16005);
    EXPECT_EQ(l.top[0].id, 7018);
    EXPECT_EQ(l.bottom[0].id, 4023);
    EXPECT_EQ(l.front[0].id, 1028);
    EXPECT_EQ(l.back[0].id, 10017);
    // Since the counter is shared, ids within one list have gaps: 13008 is followed by 13014.
    EXPECT_EQ(l.right[1].id, 13014);
    // The sides are numbered 0 front, 1 bottom, 2 top, 3 back, 4 right and 5 left, the same
    // numbers Concatenate() takes. Ranges meet without a gap where tested: 13007 still belongs to
    // back, while 13008 is the first id used for right. An id past the last range gives -1.
    EXPECT_EQ(ConcatSide(1024), 0);
    EXPECT_EQ(ConcatSide(4020), 1);
    EXPECT_EQ(ConcatSide(10011), 2);
    EXPECT_EQ(ConcatSide(13007), 3);
    EXPECT_EQ(ConcatSide(16003), 4);
    EXPECT_EQ(ConcatSide(18999), 5);
    EXPECT_EQ(ConcatSide(19000), -1);
    (void)ints;
}

TEST_F(OneDModel, ConcatenateListsStopBeforeTheRangesOverlap)
{
    std::vector<COstData*> many;
    COstData* v = data.NewData(8, 2, 1, 1, 1, 1, 1, "v");
    for (int i = 0; i < 600; ++i) // each matches three sides: 1800 counter steps
        many.push_back(v);
    const ConcatLists l = ConcatenateLists(many, *v);
    // One list of each opposite pair is counted, as both lists of a pair take the same arrays.
    const std::size_t total = l.right.size() + l.top.size() + l.front.size();
    // Fewer than the 1800 possible entries: the lists are cut short so that no id runs into the
    // range of the next side.
    EXPECT_EQ(total, 1498u);
    for (const auto& i : l.front)
        EXPECT_EQ(ConcatSide(i.id), 0);
    for (const auto& i : l.bottom)
        EXPECT_EQ(ConcatSide(i.id), 1);
    for (const auto& i : l.left)
        EXPECT_EQ(ConcatSide(i.id), 5);
    for (const auto& i : l.back)
        EXPECT_EQ(ConcatSide(i.id), 3);
}

TEST_F(OneDModel, ConcatenatingTheOwnArrayRightEqualsNumpy)
{
    COstData* v = floats("v", 3, 2, 1, [](std::uint64_t i) { return float(i) * 1.5f - 2.0f; });
    COstData out;
    ASSERT_TRUE(Concatenate(4, *v, *v, out));
    // The x lengths add up to 6 and y keeps its 2 rows.
    ASSERT_EQ(out.GetRes(0), 6u);
    ASSERT_EQ(out.GetRes(1), 2u);
    // x runs fastest in the buffer, so the 3 by 2 array has the numpy shape (2, 3), and joining
    // along x is axis 1. The values are built in float32 to match the rounding of the C++ side.
    const auto r = qv::test::runPython(
        "import numpy as np\n"
        "v = (np.arange(6, dtype=np.float32) * np.float32(1.5) - np.float32(2)).reshape(2, 3)\n"
        "print(' '.join(repr(float(x)) for x in np.concatenate([v, v], axis=1).ravel()))\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    const auto* p = static_cast<const float*>(out.GetBuffer());
    for (std::uint64_t i = 0; i < 12; ++i) {
        double want = 0;
        in >> want;
        EXPECT_FLOAT_EQ(p[i], float(want)) << i;
    }
    // Left puts the named array first; bottom joins along y.
    COstData* s = floats("s", 3, 2, 1, [](std::uint64_t) { return 9.0f; });
    COstData l;
    ASSERT_TRUE(Concatenate(5, *v, *s, l));
    EXPECT_FLOAT_EQ(static_cast<const float*>(l.GetBuffer())[0], 9.0f);
    // Element 3 is the first one after the three values of s in row 0, so it is the first value of
    // v.
    EXPECT_FLOAT_EQ(static_cast<const float*>(l.GetBuffer())[3], -2.0f);
    COstData b;
    ASSERT_TRUE(Concatenate(1, *v, *s, b));
    EXPECT_EQ(b.GetRes(1), 4u);
    // The first two rows of three come from v, so element 6 starts the rows taken from s.
    EXPECT_FLOAT_EQ(static_cast<const float*>(b.GetBuffer())[6], 9.0f);
    EXPECT_STREQ(ConcatLabel(4), "cat right");
}

TEST_F(OneDModel, LockAxisOptionRoundTrip)
{
    OneDState s;
    s.lockAxis = 1;
    const std::string text = qv::test::writeToText([&](std::FILE* f) { s.PrintfOptions(f); });
    EXPECT_EQ(text, "\n//1d options\nlock_axis= 1\n");
    struct Case {
        const char* text;
        int lock;
    } cases[] = { { "lock_axis= 1\n", 1 }, { "lock_axis= 0\n", 0 }, { "lock_axis= 7\n", 7 },
        { "other= 3\n", 5 } };
    for (const Case& c : cases) {
        OneDState read;
        // A start value that is neither 0 nor 1 shows whether the key was read: the unrelated key
        // must leave 5 in place, while 7 is stored as given.
        read.lockAxis = 5;
        std::FILE* f = qv::test::textFile(c.text);
        OptionReader r(f, 1);
        // NextToken advances to the next key and ends the loop when none is left; ScanfOptions
        // then handles the current one.
        while (r.NextToken(0))
            read.ScanfOptions(r);
        std::fclose(f);
        EXPECT_EQ(read.lockAxis, c.lock) << c.text;
    }
}

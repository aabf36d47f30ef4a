// The window/level tool's plain arithmetic.

#include "tools/display/model/winlev_model.h"
#include "tools/display/model/zoom_model.h"

#include "core/mdi_view.h"
#include "core/option_reader.h"
#include "views/model/look.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace qv::display;

namespace {

// Runs a writer callback on a temporary file and returns what it wrote, so that code which prints
// to a FILE* can be compared with a string. The file is gone once it is closed.
template <class W> std::string writeToText(W write)
{
    std::FILE* f = std::tmpfile();
    write(f);
    // A stream just written to must be flushed or repositioned before it is read. The rewind also
    // puts the read position back at the first byte.
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char buffer[1024];
    std::size_t n;
    // Reads in blocks of up to 1024 bytes and appends just the n bytes received, so a short last
    // block adds no stale buffer contents. A count of 0 ends the loop, and an empty file gives an
    // empty string.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    return text;
}

// The reverse of writeToText: puts the text in a temporary file and hands it back positioned at
// its start. The caller owns the stream and must close it, after the last read through it.
std::FILE* textFile(const std::string& text)
{
    std::FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    return f;
}

} // namespace

// With percent on, one unit of mouse travel is mouse times the data range: 0.01 x 1000 = 10, so a
// move of 3 gives 30. With percent off the step is the mouse value itself and the range plays no
// part. The third case has a negative minimum: 0.005 x (50 - -150) = 1.
TEST(WinLevModel, DragStepIsAShareOfTheRangeOrTheMouseValue)
{
    struct Case {
        int percent;
        float mouse, datamax, datamin, dx, dy, dWindow, dLevel;
    };
    const Case cases[] = {
        { 1, 0.01f, 1000.0f, 0.0f, 3.0f, -2.0f, 30.0f, -20.0f },
        { 0, 1.0f, 1000.0f, 0.0f, 3.0f, -2.0f, 3.0f, -2.0f },
        { 1, 0.005f, 50.0f, -150.0f, -4.0f, 1.0f, -4.0f, 1.0f },
    };
    for (const Case& c : cases) {
        WinLevOptions o;
        o.doMouseAsPercent = c.percent;
        o.mouse = c.mouse;
        float step = DragStep(o, c.datamax, c.datamin);
        EXPECT_FLOAT_EQ(step * c.dx, c.dWindow);
        EXPECT_FLOAT_EQ(step * c.dy, c.dLevel);
    }
}

// A new value of 7 meets a ramp from 2 to -3. Mode 0 writes both ends, mode 1 just the start and
// mode 2 just the end; the untouched end must keep its old value.
TEST(WinLevModel, RampEndsFollowTheRampMode)
{
    struct Case {
        int mode;
        float start, end;
    };
    const Case cases[] = { { 0, 7.0f, 7.0f }, { 1, 7.0f, -3.0f }, { 2, 2.0f, 7.0f } };
    for (const Case& c : cases) {
        // Set again for each case, because SetRampEnds changes both through references.
        float start = 2.0f, end = -3.0f;
        SetRampEnds(c.mode, 7.0f, start, end);
        EXPECT_EQ(start, c.start) << c.mode;
        EXPECT_EQ(end, c.end) << c.mode;
    }
}

TEST(WinLevModel, RampValuesMatchFloat32Linspace)
{
    // numpy.linspace(float32(a), float32(b), n, dtype=float32); make_ramp_fixture.py.
    struct Case {
        std::uint64_t n;
        float a, b;
        std::vector<float> expected;
    };
    const Case cases[] = {
        { 7, 0.3f, 12.7f,
            { 0x1.333334p-2f, 0x1.2eeeeep+1f, 0x1.1bbbbcp+2f, 0x1.ap+2f, 0x1.122222p+3f,
                0x1.544444p+3f, 0x1.966666p+3f } },
        { 5, 10.0f, -2.5f, { 0x1.4p+3f, 0x1.b8p+2f, 0x1.ep+1f, 0x1.4p-1f, -0x1.4p+1f } },
        { 4, -1000.0f, 3.25f, { -0x1.f4p+9f, -0x1.4ccaaap+9f, -0x1.4b2aaap+8f, 0x1.ap+1f } },
    };
    for (const Case& c : cases) {
        std::vector<float> v = RampValues(c.n, c.a, c.b);
        // Stops the test on a wrong length, since the loop below indexes both vectors with one
        // counter.
        ASSERT_EQ(v.size(), c.expected.size());
        for (std::size_t i = 0; i < v.size(); ++i)
            EXPECT_FLOAT_EQ(v[i], c.expected[i]) << c.n << " " << i;
    }
    // A ramp axis of one point holds the start value (no division by zero).
    std::vector<float> one = RampValues(1, 4.5f, 9.0f);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], 4.5f);
}

// The two sliders scale differently: the full data range is 50 steps for the window but 100 for
// the level. Over a range of 60, level 35 sits at (35 - 20) x 100 / 60 = 25, and window position
// 50 turns back into 60.
TEST(WinLevModel, SliderPositionsAndValues)
{
    // 12.5 x 50 / 60 is about 10.4, and the position is cut to 10, not rounded.
    EXPECT_EQ(WindowSliderPosition(12.5f, 80.0f, 20.0f), static_cast<int>(12.5 * 50 / 60));
    EXPECT_EQ(LevelSliderPosition(35.0f, 80.0f, 20.0f), 25);
    EXPECT_FLOAT_EQ(WindowFromSlider(50, 80.0f, 20.0f), 60.0f);
    EXPECT_FLOAT_EQ(LevelFromSlider(25, 80.0f, 20.0f), 35.0f);
    // A zero data range counts as 1.
    EXPECT_EQ(WindowSliderPosition(3.0f, 5.0f, 5.0f), 150);
    // (6 - 5) x 100 / 1. The window result of 150 above, three times the full range, shows that
    // positions are not cut off at the range's own position of 50.
    EXPECT_EQ(LevelSliderPosition(6.0f, 5.0f, 5.0f), 100);
}

// Scale 1 has a lower limit of 2, so a typed 1 becomes 2. Scale 2 keeps the exponent within 1 to
// 100. Scale 0 ignores the typed number and returns the current one.
TEST(WinLevModel, ExponentLimitsPerScale)
{
    struct Case {
        int wscale;
        float typed, current, expected;
    };
    const Case cases[]
        = { { 1, 1.0f, 5.0f, 2.0f }, { 1, 7.5f, 5.0f, 7.5f }, { 2, 500.0f, 5.0f, 100.0f },
              { 2, 0.5f, 5.0f, 1.0f }, { 2, 5.0f, 9.0f, 5.0f }, { 0, 42.0f, 5.0f, 5.0f } };
    for (const Case& c : cases)
        EXPECT_EQ(ClampExponent(c.wscale, c.typed, c.current), c.expected)
            << c.wscale << " " << c.typed;
}

// Both curves map an index t = i / 255 to a palette index. The factor 255.999 lets truncation
// reach 255 at t = 1 without ever giving 256. The log sample is about 154 and the exp sample about
// 69.
TEST(WinLevModel, LutCurvesStayInsideThePalette)
{
    // Analytic values: log with k = 10 at t = 1/3 and exp with k = 2 at t = 1/2.
    EXPECT_EQ(LutIndex(1, 10.0f, 85),
        static_cast<int>(255.999 * std::log(1.0 + 9.0 * 85 / 255.0) / std::log(10.0)));
    EXPECT_EQ(LutIndex(2, 2.0f, 128),
        static_cast<int>(255.999 * (std::exp(2.0 * 128 / 255.0) - 1) / (std::exp(2.0) - 1)));
    // The ends must be exactly 0 and 255 for each exponent. For exp with k = 1000 this also rules
    // out the direct quotient used above: exp(1000) is beyond the range of a double, so at i = 255
    // it would be infinity over infinity.
    for (int wscale : { 1, 2 })
        for (float k : { 2.0f, 25.0f, 100.0f, 1000.0f }) {
            EXPECT_EQ(LutIndex(wscale, k, 0), 0) << wscale << " " << k;
            EXPECT_EQ(LutIndex(wscale, k, 255), 255) << wscale << " " << k;
            int previous = 0;
            for (int i = 0; i < 256; ++i) {
                int y = LutIndex(wscale, k, i);
                // The curve may stay level but must not fall as the index grows; previous carries
                // the last result along.
                EXPECT_GE(y, previous);
                previous = y;
            }
        }
    // Exp with k = 100 stays low for most of the window, then rises to the top.
    EXPECT_EQ(LutIndex(2, 100.0f, 200), 0);
}

// A value's place in the window is scaled to 256 x cycles - 1 steps, rounded and wrapped into the
// palette. At the top, 511 wraps to 255; in the middle, 255.5 rounds to 256 and wraps to 0, where
// the second cycle begins. Values outside the window give -1.
TEST(WinLevModel, BarIndexRepeatsThePaletteOverTheCycles)
{
    // Window 100 at level 50, 2 cycles: 0..100 spans 511 steps, wrapping at 256.
    EXPECT_EQ(BarIndex(0.0, 100.0f, 50.0f, 2, 0), 0);
    EXPECT_EQ(BarIndex(100.0, 100.0f, 50.0f, 2, 0), 255);
    EXPECT_EQ(BarIndex(50.0, 100.0f, 50.0f, 2, 0), 0); // round(255.5) = 256
    EXPECT_EQ(BarIndex(25.0, 100.0f, 50.0f, 2, 0), 128); // round(127.75)
    // The same value with 1 as the last argument gives 127, not 128.
    EXPECT_EQ(BarIndex(25.0, 100.0f, 50.0f, 2, 1), 127);
    EXPECT_EQ(BarIndex(-0.5, 100.0f, 50.0f, 2, 0), -1);
    EXPECT_EQ(BarIndex(100.5, 100.0f, 50.0f, 2, 0), -1);
    // A window of zero width also gives -1, so no division by it may reach the result.
    EXPECT_EQ(BarIndex(10.0, 0.0f, 50.0f, 1, 0), -1);
    // Cycles below 1 count as 1: never outside 0..255.
    for (int cycles : { 0, -1, -300 })
        for (double v = 0.0; v <= 100.0; v += 0.25) {
            // Steps of 0.25 are exact in binary, so v reaches 100.0 itself and the top end is
            // covered too. Each result must equal that of one cycle.
            int idx = BarIndex(v, 100.0f, 50.0f, cycles, 0);
            ASSERT_GE(idx, 0);
            ASSERT_LE(idx, 255);
            EXPECT_EQ(idx, BarIndex(v, 100.0f, 50.0f, 1, 0));
        }
}

// The value is min + (pos - first) x (max - min) / (last - first). At pixel 60 this is -50 + 50 x
// 200 / 200 = 0. On the upward axis both differences are negative and cancel: (30 - 90) / (10 -
// 90) = 0.75, which gives 30. When first and last coincide the result is min.
TEST(WinLevModel, BarPixelsMapThroughTheAxisToData)
{
    // A vertical axis runs upward: min at the larger pixel.
    struct Case {
        int pos, first, last;
        float min, max;
        double value;
    };
    const Case cases[]
        = { { 10, 10, 210, -50.0f, 150.0f, -50.0 }, { 210, 10, 210, -50.0f, 150.0f, 150.0 },
              { 60, 10, 210, -50.0f, 150.0f, 0.0 }, { 90, 90, 10, 0.0f, 40.0f, 0.0 },
              { 30, 90, 10, 0.0f, 40.0f, 30.0 }, { 7, 7, 7, 3.0f, 9.0f, 3.0 } };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(AxisValueAt(c.pos, c.first, c.last, c.min, c.max), c.value) << c.pos;
    // label = data x scale + offset; a zero scale counts as 1.
    EXPECT_DOUBLE_EQ(AxisToData(30.0, 10.0f, 2.0f), 10.0);
    // A negative scale keeps its sign: (-6 - -1) / -0.5 = 10.
    EXPECT_DOUBLE_EQ(AxisToData(-6.0, -1.0f, -0.5f), 10.0);
    EXPECT_DOUBLE_EQ(AxisToData(30.0, 10.0f, 0.0f), 20.0);
}

// An entry stands for a pair of mode and mouse value, so 0.01 is entry 0 with percent on and entry
// 8 with it off. A value not in the list falls back to a default of its own mode and is
// overwritten: 0.3 becomes 0.005 at entry 1, and 3.0 becomes 1.0 at entry 6.
TEST(WinLevModel, MouseEntries)
{
    struct Case {
        int percent;
        float mouse;
        int entry, percentAfter;
        float mouseAfter;
    };
    const Case cases[]
        = { { 1, 0.01f, 0, 1, 0.01f }, { 0, 0.01f, 8, 0, 0.01f }, { 1, 0.0001f, 3, 1, 0.0001f },
              { 0, 100.0f, 4, 0, 100.0f }, { 1, 0.3f, 1, 1, 0.005f }, { 0, 3.0f, 6, 0, 1.0f } };
    for (const Case& c : cases) {
        // Copies, because MatchMouseEntry may change both arguments and the cases are const.
        int percent = c.percent;
        float mouse = c.mouse;
        EXPECT_EQ(MatchMouseEntry(percent, mouse), c.entry);
        EXPECT_EQ(percent, c.percentAfter);
        EXPECT_EQ(mouse, c.mouseAfter);
    }
    // Both start away from entry 8's settings, so the checks show that each one is written.
    int percent = 1;
    float mouse = 0.0f;
    MouseEntrySettings(8, percent, mouse);
    EXPECT_EQ(percent, 0);
    EXPECT_EQ(mouse, 0.01f);
    EXPECT_STREQ(MouseEntryText(8), "  .01");
}

// Checks the exact text of the default options, then reads a block with the keys in another order.
// The zoom_xy line belongs to the zoom options and must be passed over without disturbing the keys
// around it.
TEST(WinLevModel, PreferencesBlock)
{
    EXPECT_EQ(writeToText([](std::FILE* f) { PrintfWinLevOptions(f, WinLevOptions()); }),
        "\n//window/level options\ndo_mouse_as_percent= 1\nmouse= 0.005000\nwl_plot= 0\n"
        "wl_ramp= 0\n");
    std::FILE* f = textFile("wl_ramp= 2\nzoom_xy= 0\nmouse= 0.25\nwl_plot= 9\n"
                            "do_mouse_as_percent= 0\n");
    OptionReader r(f, 1);
    WinLevOptions o;
    // NextToken moves to the next token and ScanfWinLevOption takes the ones it knows. The reader
    // works on f, so the file is closed after this loop.
    while (r.NextToken(0))
        ScanfWinLevOption(r, o);
    std::fclose(f);
    EXPECT_EQ(o.rampMode, 2);
    EXPECT_EQ(o.mouse, 0.25f);
    EXPECT_EQ(o.plotKind, 4); // out of the five kinds: the last
    EXPECT_EQ(o.doMouseAsPercent, 0);
}

// Each end of the ramp covers level ± |window| / 2, and the bounds enclose both intervals. Using
// the window with its sign would turn the second interval round, into 65..35.
TEST(WinLevModel, RampPlotBoundsTakeTheWindowBySize)
{
    float lo = 0.0f, hi = 0.0f;
    // Start: level 10, window 4 (8..12); end: level 50, window -30 (35..65).
    RampPlotBounds(4.0f, -30.0f, 10.0f, 50.0f, lo, hi);
    EXPECT_EQ(lo, 8.0f);
    EXPECT_EQ(hi, 65.0f);
    // The wider window at the lower level sets both ends.
    RampPlotBounds(100.0f, 2.0f, 0.0f, 20.0f, lo, hi);
    // lo and hi still held 8 and 65 before this call. The result of 50 for hi shows that old
    // contents do not widen the new bounds.
    EXPECT_EQ(lo, -50.0f);
    EXPECT_EQ(hi, 50.0f);
}

// Control 0 means no plot, with all sizes zero. Control 1 takes the template width, and its growth
// is the height plus 4: 100 gives 104, and 13 + 6 + 52 = 71 gives 75. Control 2 is 37 + 4 + 50 =
// 91 wide and 379 high, with no growth. RGB windows have a plot for kind 2 alone, and windows that
// are neither 2-D nor RGB have none.
TEST(WinLevModel, PlotLayoutPerKindAndWindow)
{
    // Template width 301, form height 400, labels 37 x 13, frame 2 x 3.
    struct Case {
        int kind;
        bool twoD, rgb;
        int control, width, height, growth;
    };
    const Case cases[] = {
        { 0, true, false, 0, 0, 0, 0 },
        { 1, true, false, 1, 301, 100, 104 },
        { 2, true, false, 1, 301, 100, 104 },
        { 3, true, false, 1, 301, 13 + 6 + 52, 13 + 6 + 52 + 4 },
        { 4, true, false, 2, 37 + 4 + 50, 400 - 7 - 6 - 8, 0 },
        { 1, false, true, 0, 0, 0, 0 },
        { 2, false, true, 1, 301, 100, 104 },
        { 3, false, true, 0, 0, 0, 0 },
        { 4, false, true, 0, 0, 0, 0 },
        { 2, false, false, 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        WinLevLayout l = WinLevPlotLayout(c.kind, c.twoD, c.rgb, 301, 400, 37, 13, 2, 3);
        EXPECT_EQ(l.control, c.control) << c.kind << " rgb " << c.rgb;
        EXPECT_EQ(l.width, c.width) << c.kind << " rgb " << c.rgb;
        EXPECT_EQ(l.height, c.height) << c.kind << " rgb " << c.rgb;
        EXPECT_EQ(l.growth, c.growth) << c.kind << " rgb " << c.rgb;
    }
}

// Text that is empty, not a number or negative reads as zoom 0. The options are then written with
// their defaults and read back from a block in the opposite order.
TEST(ZoomModel, TypedZoomsAndBlock)
{
    struct Case {
        const char* text;
        float zoom;
    };
    const Case cases[] = { { "150", 150.0f }, { "0", 0.0f }, { "-50", 0.0f }, { "abc", 0.0f },
        { "", 0.0f }, { "12.5", 12.5f } };
    for (const Case& c : cases)
        EXPECT_EQ(ReadZoom(c.text), c.zoom) << c.text;
    EXPECT_STREQ(ZoomLabel(0), "x zoom");
    EXPECT_STREQ(ZoomLabel(1), "zoom");
    EXPECT_STREQ(ZoomPresetText(6), "200");
    EXPECT_EQ(writeToText([](std::FILE* f) { PrintfZoomOptions(f, ZoomOptions()); }),
        "\n//zoom options\nzoom_fit2window= 1\nzoom_xy= 1\n");
    // Both defaults are 1, so zeros here show that the values were really stored.
    std::FILE* f = textFile("zoom_xy= 0\nzoom_fit2window= 0\n");
    OptionReader r(f, 1);
    ZoomOptions o;
    while (r.NextToken(0))
        ScanfZoomOption(r, o);
    std::fclose(f);
    EXPECT_EQ(o.separate, 0);
    EXPECT_EQ(o.fitToWindow, 0);
}

// A 2-D look takes the zoom on its palette plane, an RGB look on planes 1 to 3, and the other
// kinds are left alone with a false result. The two zooms differ, so swapped x and y would be
// noticed.
TEST(ZoomModel, ZoomReachesThePlanesOfTheKind)
{
    struct Case {
        int kind;
        bool written, pal, colours;
    };
    const Case cases[] = { { CMdiView::kKind2d, true, true, false },
        { CMdiView::kKindRgb, true, false, true }, { CMdiView::kKind1d, false, false, false },
        { CMdiView::kKindXy, false, false, false } };
    for (const Case& c : cases) {
        CLook look(c.kind);
        EXPECT_EQ(ApplyZoomToLook(look, c.kind, 200.0f, 75.0f), c.written) << c.kind;
        EXPECT_EQ(look.PalPlane().zoomX == 200.0f && look.PalPlane().zoomY == 75.0f, c.pal);
        // Starts at 1 because the colour planes are numbered from 1. They must also stay untouched
        // when the palette plane took the zoom.
        for (int p = 1; p <= 3; ++p)
            EXPECT_EQ(look.planes[p].zoomX == 200.0f && look.planes[p].zoomY == 75.0f, c.colours)
                << c.kind << " plane " << p;
    }
}

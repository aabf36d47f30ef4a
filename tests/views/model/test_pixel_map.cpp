// Value to palette index: the table of the mapping, and the typed loops against the plain
// formula and the float cursor.

#include "tests/views/model/model_fixture.h"

#include "core/cursors.h"
#include "views/model/pixel_map.h"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace qv::views;

// The defaults give one plain linear, uninverted cycle, so a table row names only the settings it
// varies. The sixth argument, n, shapes the log and exp scales and has no effect while scale is 0.
WindowLevel wl(float w, float l, int inv = 0, int cycles = 1, int scale = 0, float n = 5.0f)
{
    WindowLevel x;
    x.window = w;
    x.level = l;
    x.inv = inv;
    x.wlcycles = cycles;
    x.wscale = scale;
    x.nonlin = n;
    return x;
}

// MapValueToIndex takes window and level apart from the struct, because companions may replace
// them for each pixel. Here both come from the struct itself.
int index(float v, const WindowLevel& w)
{
    return MapValueToIndex(v, w.window, w.level, w);
}

TEST(PixelMap, TableOfTheMapping)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The linear rows follow ((v - L) / W + 0.5) * 256, cut to 0..255: 99.9 gives 255.7 and so
    // 255. Inversion is 255 minus the index, hence 127 for 128. With two cycles the fraction is
    // doubled and wraps inside the window, so 25 lands on 128 and 50 restarts at 0, while values
    // far outside still saturate. NaN counts as the top index before inversion. The exp middle
    // fits (e^2.5 - 1) / (e^5 - 1) * 256 = 19.4.
    struct Case {
        float v;
        WindowLevel w;
        int expected;
    } cases[] = {
        { 0.0f, wl(100, 50), 0 },
        { 50.0f, wl(100, 50), 128 },
        { 99.9f, wl(100, 50), 255 },
        { 1000.0f, wl(100, 50), 255 },
        { -5.0f, wl(100, 50), 0 },
        { 0.0f, wl(100, 50, 1), 255 },
        { 50.0f, wl(100, 50, 1), 127 },
        { 99.9f, wl(100, 50, 1), 0 },
        { 1000.0f, wl(100, 50, 1), 0 },
        { -5.0f, wl(100, 50, 1), 255 },
        { 50.0f, wl(100, 50, 0, 2), 0 },
        { 25.0f, wl(100, 50, 0, 2), 128 },
        { 99.9f, wl(100, 50, 0, 2), 255 },
        { 1e9f, wl(100, 50, 0, 2), 255 },
        { -1e9f, wl(100, 50, 0, 2), 0 },
        { nan, wl(100, 50), 255 },
        { nan, wl(100, 50, 0, 3), 255 },
        { nan, wl(100, 50, 0, 1, 1), 255 },
        { nan, wl(100, 50, 0, 1, 2), 255 },
        { nan, wl(100, 50, 1), 0 },
        { 0.0f, wl(100, 50, 0, 1, 1), 0 }, // log: L - W/2
        { 100.0f, wl(100, 50, 0, 1, 1), 255 }, // log: L + W/2
        { 0.0f, wl(100, 50, 0, 1, 2), 0 },
        { 50.0f, wl(100, 50, 0, 1, 2), 19 }, // exp middle
        { 100.0f, wl(100, 50, 0, 1, 2), 255 },
        { 50.0f, wl(100, 50, 0, 1, 1, 0.5f), 128 }, // N <= 1: linear
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "v " << c.v << " inv " << c.w.inv << " cycles "
                                          << c.w.wlcycles << " scale " << c.w.wscale);
        EXPECT_EQ(index(c.v, c.w), c.expected);
    }
}

// Random elements of every type: the typed gather equals the float cursor, and the row map
// equals the formula, for every component and a few window/levels.
TEST(PixelMap, TypedLoopsEqualThePlainFormula)
{
    // The fixed seed repeats the same elements on each run, so a failing index can be reproduced.
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> uni(-300.0, 300.0);
    // 257 is one more than a power of two, so a loop that works in blocks of 2 to 256 elements is
    // left with a tail of one.
    const std::size_t n = 257;
    const WindowLevel levels[] = { wl(100, 50), wl(37.5f, -20, 1), wl(1e-3f, 0.0f), wl(600, 0, 0, 3),
        wl(80, 10, 0, 1, 1), wl(80, 10, 1, 1, 2, 3.0f) };
    // Running up to kTypeCount brings a newly added element type into the test without an edit
    // here.
    for (int type = 0; type < qv::kTypeCount; ++type) {
        CDataSpace space;
        // Declared after the space, so it is destroyed before the space it refers to.
        qv::ScopedGlobalDataSpace scope(space);
        COstData* a = space.NewData(type, n, 1, 1, 1, 1, 1, "a");
        ASSERT_TRUE(a && a->GetBuffer());
        FloatCursor w;
        w.Bind(a);
        for (std::size_t i = 0; i < n; ++i) {
            w.SeekIndex(i);
            // The values may not fit the narrower types. That does no harm, since the expected
            // values are read back from the array and not taken from this pair.
            float pair[2] = { float(uni(rng)), float(uni(rng)) };
            if (i % 17 == 0)
                pair[0] = std::numeric_limits<float>::quiet_NaN();
            w.WriteComplexAt(pair, 0);
        }
        for (int component = 0; component < 4; ++component) {
            SCOPED_TRACE(::testing::Message() << "type " << type << " component " << component);
            std::vector<float> fast(n);
            GatherComponent(a->GetBuffer(), type, component, n, fast.data());
            FloatCursor c;
            c.Bind(a);
            c.SetComponent(component);
            c.SeekIndex(0);
            for (std::size_t i = 0; i < n; ++i) {
                const float slow = c.GetAt(i);
                // NaN compares unequal to itself, so it needs its own check.
                if (std::isnan(slow))
                    EXPECT_TRUE(std::isnan(fast[i])) << i;
                else
                    EXPECT_EQ(fast[i], slow) << i;
            }
            for (const WindowLevel& l : levels) {
                std::vector<std::uint8_t> out(n);
                // The reference uses the gathered values too, so a mismatch here points to the
                // mapping and not to the gather.
                MapRow(fast.data(), n, l.window, l.level, l, out.data());
                for (std::size_t i = 0; i < n; ++i)
                    ASSERT_EQ(out[i], MapValueToIndex(fast[i], l.window, l.level, l)) << i;
            }
        }
    }
}

// Values straddling every index boundary of the linear map.
TEST(PixelMap, BranchFreeLoopAtIndexBoundaries)
{
    std::vector<float> v;
    // With W 100 and L 50 the scaled position v / 100 * 256 is k - 0.5, and d moves it by about
    // 0.000256 to either side. The first and last k lie outside 0..255, which covers the clamping
    // at both ends.
    for (int k = -2; k < 260; ++k)
        for (float d : { -1e-4f, 0.0f, 1e-4f })
            v.push_back((float(k) - 0.5f) / 256.0f * 100.0f + d);
    const WindowLevel l = wl(100, 50);
    std::vector<std::uint8_t> out(v.size());
    MapRow(v.data(), v.size(), 100.0f, 50.0f, l, out.data());
    for (std::size_t i = 0; i < v.size(); ++i)
        EXPECT_EQ(out[i], MapValueToIndex(v[i], 100.0f, 50.0f, l)) << v[i];
}

// GoogleTest does not allow TEST and TEST_F in one suite, so the cases that need the fixture's
// arrays get a suite name of their own.
class MapPlaneTest : public qv::test::ViewsModelTest { };

TEST_F(MapPlaneTest, CompanionsOverrideWindowAndLevelPerPixel)
{
    // 4 x 3 plane of 50; a ".window" companion 2 x 1: pixels beyond use its last column/row.
    COstData* a = floats("img", 4, 3, 1, [](std::uint64_t) { return 50.0f; });
    COstData* win = floats("img.window", 2, 1, 1, [](std::uint64_t i) { return i == 0 ? 100.0f : 400.0f; });
    // The level varies by row and the window by column, so exchanging the two lookups would change
    // the expected table.
    COstData* lev = floats("img.level", 1, 2, 1, [](std::uint64_t i) { return i == 0 ? 50.0f : 0.0f; });
    WindowLevel base = wl(100, 50);
    // The fill value 7 is not an expected index, so a pixel left unwritten shows up.
    std::vector<std::uint8_t> out(4 * 3, 7);
    MapCompanions c;
    // Only the window companion is set for the first pass, and the level still comes from base.
    c.window = win;
    MapPlane(a->GetBuffer(), a->GetType(), 0, 4, 3, base, out.data(), 4, c);
    // W 100 at x 0: 128; W 400 elsewhere, L 50: still the middle, 128.
    for (std::uint8_t b : out)
        EXPECT_EQ(b, 128);
    c.level = lev;
    MapPlane(a->GetBuffer(), a->GetType(), 0, 4, 3, base, out.data(), 4, c);
    // row 0: L 50 -> 128; rows 1, 2: L 0: x 0: W 100 -> (50/100+.5)*256 -> 255; x >= 1: W 400:
    // (50/400 + 0.5) * 256 = 160.
    const std::uint8_t expected[12] = { 128, 128, 128, 128, 255, 160, 160, 160, 255, 160, 160, 160 };
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(out[std::size_t(i)], expected[i]) << i;
}

} // namespace

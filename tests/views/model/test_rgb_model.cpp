// The RGB composite's plain part: one channel's bytes per scaling, the channels' placement in
// the 24-bit picture (against NumPy), per-pixel window/level, the effective mouse mode and the
// read-out texts.

#include "tests/views/model/model_fixture.h"

#include "core/mdi_view.h"
#include "tests/support/peer.h"
#include "views/model/rgb_model.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

using qv::views::ComposeChannel;
using qv::views::GetOverlayRgb;
using qv::views::MapRgbValue;
using qv::views::RgbRoiText;

// Checks how float channel values become bytes of a 24-bit picture, first value by value through
// byteOf, then as whole pictures. The picture tests compose arrays into a zero-filled Picture, one
// byte position per call, and compare the result with hand-worked bytes or a NumPy script. The
// mode and read-out tests create ROI arrays under fixed names in the fixture's data, where the
// code under test finds them by name. The overlay mode and the option state outlive a test, so the
// fixture and the option test put them back.
int byteOf(float v, float window, float level, int scale, float nonlin = 5.0f)
{
    WindowLevel wl;
    wl.window = window;
    wl.level = level;
    wl.wscale = scale;
    wl.nonlin = nonlin;
    std::uint8_t b = 77;
    // A refused scaling comes back as -1, which lies outside 0..255 and so cannot be mistaken for
    // a mapped byte.
    return MapRgbValue(v, window, level, wl, b) ? int(b) : -1;
}

TEST(RgbMapping, ScalingsGiveTheChannelBytes)
{
    struct Case {
        float v, window, level;
        int scale;
        int want;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each row is v, window, level, scale and the wanted byte. Linear is ((v - level) / window +
    // 0.5) * 256, cut to 0..255: value 11 with window 4 and level 10 gives 0.75 * 256 = 192, while
    // 1 with window 2 reaches 256 and is held at 255. NaN maps to the top byte.
    const Case cases[] = {
        // linear truncates (the 2-D mapping rounds): 254.72 -> 254
        { -1.0f, 2, 0, 0, 0 },
        { 0.0f, 2, 0, 0, 128 },
        { 0.99f, 2, 0, 0, 254 },
        { 1.0f, 2, 0, 0, 255 },
        { 7.0f, 2, 0, 0, 255 },
        { nan, 2, 0, 0, 255 },
        { 11.0f, 4, 10, 0, 192 },
        // logarithmic, n 5: the window's ends
        { -1.0f, 2, 0, 1, 0 },
        { 1.0f, 2, 0, 1, 255 },
        { -50.0f, 2, 0, 1, 0 },
        // exponential, n 5: the middle is (e^2.5 - 1) * 255.999 / (e^5 - 1)
        { 0.0f, 2, 0, 2, 19 },
        { 1.0f, 2, 0, 2, 255 },
        { -1.0f, 2, 0, 2, 0 },
        // other scalings write nothing
        { 0.0f, 2, 0, 3, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(byteOf(c.v, c.window, c.level, c.scale), c.want)
            << c.v << " W " << c.window << " L " << c.level << " scale " << c.scale;
}

class RgbModelTest : public qv::test::ViewsModelTest {
protected:
    // Mode and options are shared by the whole test program; a mode left set here would change
    // what later tests read from GetOverlayRgb.
    void TearDown() override
    {
        qv::views::SetRgbMode(0);
        qv::views::rgbState() = qv::views::RgbState();
    }
    // A packed RGB888 picture (rows padded to 4 bytes), all zero.
    struct Picture {
        std::uint64_t w, h;
        // Must stay declared before bits: members are initialised in declaration order and the
        // size of bits is computed from stride. Nine pixels need 27 bytes, so their rows are 28
        // bytes long.
        std::size_t stride;
        std::vector<std::uint8_t> bits;
        Picture(std::uint64_t w_, std::uint64_t h_)
            : w(w_)
            , h(h_)
            , stride((std::size_t(w_) * 3 + 3) / 4 * 4)
            , bits(stride * std::size_t(h_), 0)
        {
        }
        // Returned as int so that a failing comparison prints a number and not a character. c is
        // the byte within the pixel: 0 red, 1 green, 2 blue.
        int at(std::uint64_t x, std::uint64_t y, int c) const
        {
            return bits[y * stride + x * 3 + c];
        }
    };
    // Writes one channel into the picture and leaves the other two bytes of each pixel alone, so
    // three calls on the same Picture build the composite.
    void compose(Picture& p, const COstData& a, int byte, const WindowLevel& wl,
        const qv::views::MapCompanions& comp = {})
    {
        ComposeChannel(a.GetBuffer(), a.GetType(), 0, a.GetRes(0), a.GetRes(1), wl, p.bits.data(),
            p.stride, p.w, p.h, byte, comp);
    }
    static WindowLevel wl(float window, float level, int inv = 0, int scale = 0)
    {
        WindowLevel w;
        w.window = window;
        w.level = level;
        w.inv = inv;
        w.wscale = scale;
        return w;
    }
};

// Green has half the picture's rows. Its row j lands on picture row 32 + j, and the rows above
// keep the zero the picture started with.
TEST_F(RgbModelTest, ShorterChannelFillsTheBottomRowsAndInversionFlipsUntouchedBytes)
{
    COstData* red = floats("red", 64, 64, 1, [](std::uint64_t) { return 1.0f; });
    COstData* green = floats("green", 64, 32, 1, [](std::uint64_t i) { return float(i / 64); });
    COstData* blue = floats("blue", 64, 64, 1, [](std::uint64_t) { return 0.0f; });
    Picture p(64, 64);
    // Value 1 is the upper end of window 2 around level 0, so red is 255 in every row.
    compose(p, *red, 0, wl(2, 0));
    compose(p, *green, 1, wl(62, 31)); // row j: (j - 31) / 62 + 0.5, times 256
    compose(p, *blue, 2, wl(2, 0, 1, 3)); // scaling 3 writes nothing; inversion still flips
    for (std::uint64_t y = 0; y < 64; ++y) {
        EXPECT_EQ(p.at(5, y, 0), 255);
        EXPECT_EQ(p.at(5, y, 2), 255);
        // The test on y also keeps the unsigned y - 32 from wrapping. Subtraction and division are
        // done in float and the rest in double, since another precision could truncate to a
        // neighbouring byte. Row 40 is green's row 8: (8 - 31) / 62 + 0.5 = 0.129, times 256 gives
        // 33.
        const int want = y < 32 ? 0 : int((double((float(y - 32) - 31.0f) / 62.0f) + 0.5) * 256.0);
        ASSERT_EQ(p.at(63, y, 1), std::min(255, want)) << y;
    }
}

TEST_F(RgbModelTest, CompositeEqualsNumpyChannelMappings)
{
    // three sizes and value ranges; green narrower and shorter than the picture
    COstData* r
        = floats("r", 9, 6, 1, [](std::uint64_t i) { return std::sin(float(i) * 0.7f) * 3.0f; });
    COstData* g = floats("g", 7, 4, 1, [](std::uint64_t i) { return float(i % 11) - 2.5f; });
    COstData* b = floats("b", 9, 6, 1, [](std::uint64_t i) { return float(i * i % 17); });
    Picture p(9, 6);
    compose(p, *r, 0, wl(4.0f, 0.5f));
    // The window covers -2 to 4 while the data run from -2.5 to 7.5, so both ends are clipped
    // before inversion: -2.5 becomes 0 and then 255. Inversion is confined to the 7 x 4 area green
    // covers; the rest of the picture keeps 0 in this byte.
    compose(p, *g, 1, wl(6.0f, 1.0f, 1));
    compose(p, *b, 2, wl(10.0f, 8.0f));

    qv::test::TempDir dir;
    // The script opens r.raw, g.raw and b.raw as bare float32 data, so the file names have to
    // follow the array names.
    for (const COstData* a : { r, g, b })
        qv::test::writeFileBytes(
            dir / (a->GetName() + std::string(".raw")), a->GetBuffer(), std::size_t(a->GetBytes()));
    // The script repeats the arithmetic step by step: float32 for the difference and quotient,
    // float64 for the scaling, then clip, truncate and invert. The slice 6 - 4: puts green on the
    // bottom four rows, and the picture is printed row by row with the channel running fastest.
    const auto out = qv::test::runPython(
        "import sys, numpy as np\n"
        "d = sys.argv[1]\n"
        "def ch(name, shape, W, L, inv):\n"
        "    v = np.fromfile(d + '/' + name + '.raw', np.float32).reshape(shape)\n"
        "    q = ((v - np.float32(L)) / np.float32(W)).astype(np.float64)\n"
        "    q = (q + 0.5) * 256.0\n"
        "    q = np.trunc(np.clip(q, 0, 255)).astype(np.int64)\n"
        "    return 255 - q if inv else q\n"
        "pic = np.zeros((6, 9, 3), np.int64)\n"
        "pic[:, :, 0] = ch('r', (6, 9), 4.0, 0.5, 0)\n"
        "pic[6 - 4:, :7, 1] = ch('g', (4, 7), 6.0, 1.0, 1)\n"
        "pic[:, :, 2] = ch('b', (6, 9), 10.0, 8.0, 0)\n"
        "print(' '.join(str(x) for x in pic.ravel()))\n",
        { dir.path().string() });
    ASSERT_EQ(out.exitCode, 0) << out.err;
    std::vector<int> want;
    // stoi reports how many characters it used, including leading blanks. The blanks after a
    // number are skipped here as well, because otherwise the final newline would start one more
    // round and stoi would throw on text without digits.
    for (std::size_t pos = 0; pos < out.out.size();) {
        std::size_t end = 0;
        want.push_back(std::stoi(out.out.substr(pos), &end));
        pos += end;
        while (pos < out.out.size() && std::isspace(static_cast<unsigned char>(out.out[pos])))
            ++pos;
    }
    // Has to be a fatal check, as the loops below index want without looking at its size.
    ASSERT_EQ(want.size(), std::size_t(6 * 9 * 3));
    // want is packed without row padding, so it is indexed by 9 pixels per row, while Picture::at
    // steps by its 28-byte stride.
    for (std::uint64_t y = 0; y < 6; ++y)
        for (std::uint64_t x = 0; x < 9; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(p.at(x, y, c), want[(y * 9 + x) * 3 + std::size_t(c)])
                    << x << "," << y << " c" << c;
}

TEST_F(RgbModelTest, SmallerLevelArrayServesBeyondItsEdge)
{
    // The image is constant, so differences between pixels can come from the level array alone.
    COstData* a = floats("img", 5, 4, 1, [](std::uint64_t) { return 3.0f; });
    // level 3 x 2: column x, row y holds x + 10 y; the last column and row serve beyond
    COstData* level
        = floats("img.level", 3, 2, 1, [](std::uint64_t i) { return float(i % 3 + 10 * (i / 3)); });
    qv::views::MapCompanions comp;
    comp.level = level;
    Picture p(5, 4);
    compose(p, *a, 0, wl(64.0f, 0.0f), comp);
    // With window 64 one unit of level moves the byte by 4: level 0 gives 140, level 1 gives 136,
    // level 10 gives 100 and level 12 gives 92. Reading the wrong level cell therefore shows up as
    // a different byte.
    auto expect = [](float L) { return int((double((3.0f - L) / 64.0f) + 0.5) * 256.0); };
    EXPECT_EQ(p.at(0, 0, 0), expect(0));
    EXPECT_EQ(p.at(1, 0, 0), expect(1));
    EXPECT_EQ(p.at(4, 0, 0), expect(2)); // beyond the last column
    EXPECT_EQ(p.at(0, 1, 0), expect(10));
    EXPECT_EQ(p.at(4, 3, 0), expect(12)); // beyond both
}

TEST_F(RgbModelTest, EffectiveModeChecksTheRoi)
{
    COstData* x = data.NewData(qv::kTypeI4, 1, 1, 1, 1, 1, 1, "roi_x"); // a definition in progress
    struct Case {
        int mode;
        int checked;
        int unchecked;
    };
    // An x ROI needs two values and roi_x has one, so mode 2 is reported unchecked but becomes 0
    // when checked. Modes 0, 1 and 13 pass without an array, and modes 10, 12 and 14 give 0 either
    // way.
    for (const Case c : { Case { 0, 0, 0 }, Case { 1, 1, 1 }, Case { 13, 13, 13 }, Case { 7, 0, 7 },
             Case { 10, 0, 0 }, Case { 12, 0, 0 }, Case { 2, 0, 2 }, Case { 8, 0, 8 },
             Case { 11, 0, 11 }, Case { 14, 0, 0 } }) {
        qv::views::SetRgbMode(c.mode);
        EXPECT_EQ(GetOverlayRgb(true), c.checked) << c.mode;
        EXPECT_EQ(GetOverlayRgb(false), c.unchecked) << c.mode;
    }
    data.DelData(x);
    ASSERT_TRUE(data.NewData(qv::kTypeI4, 2, 1, 1, 1, 1, 1, "roi_x")); // complete
    qv::views::SetRgbMode(2);
    EXPECT_EQ(GetOverlayRgb(true), 2);
}

// Each ROI kind with its array as the mouse leaves it: in progress it draws nothing, complete
// its mode; an array of another kind's name does not count.
TEST_F(RgbModelTest, EachRoiKindCountsOnceItsArrayIsComplete)
{
    struct Case {
        int mode;
        const char* name;
        int type;
        std::uint64_t partX, partY, fullX, fullY;
    };
    // The part size is one step short of a usable definition: one value or point for most kinds,
    // two for the angle, which needs three. roi_y grows along y and the others along x.
    const Case cases[] = { { 2, "roi_x", qv::kTypeI4, 1, 1, 2, 1 },
        { 3, "roi_y", qv::kTypeI4, 1, 1, 1, 2 }, { 4, "roi_rect", qv::kTypeComplexI4, 1, 1, 2, 1 },
        { 5, "roi_ellip", qv::kTypeComplexI4, 1, 1, 2, 1 },
        { 6, "roi_draw", qv::kTypeComplexI4, 1, 1, 7, 1 },
        { 11, "ost_angle", qv::kTypeComplexI4, 2, 1, 3, 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qv::views::SetRgbMode(c.mode);
        EXPECT_EQ(GetOverlayRgb(true), 0); // none yet
        COstData* a = data.NewData(c.type, c.partX, c.partY, 1, 1, 1, 1, c.name);
        ASSERT_TRUE(a);
        EXPECT_EQ(GetOverlayRgb(true), 0);
        data.DelData(a);
        a = data.NewData(c.type, c.fullX, c.fullY, 1, 1, 1, 1, c.name);
        ASSERT_TRUE(a);
        EXPECT_EQ(GetOverlayRgb(true), c.mode);
        // Switches to a kind whose array does not exist while this one is still complete. Mode 4
        // has to move to 5, since 4 would find its own rectangle.
        qv::views::SetRgbMode(c.mode == 4 ? 5 : 4);
        EXPECT_EQ(GetOverlayRgb(true), 0);
        data.DelData(a);
    }
}

TEST(RgbModeButtons, TheTwoDButtonsWithoutProfileAndLineSegments)
{
    // Modes 7, 10 and 12 share button 25017 with mode 0.
    const std::pair<int, int> cases[] = { { 0, 25017 }, { 1, 25079 }, { 2, 25436 }, { 6, 25413 },
        { 10, 25017 }, { 11, 25000 }, { 12, 25017 }, { 13, 25052 }, { 7, 25017 } };
    for (const auto& [mode, button] : cases)
        EXPECT_EQ(qv::views::RgbModeButton(mode), button) << mode;
}

TEST_F(RgbModelTest, RoiReadouts)
{
    COstData* x = data.NewData(qv::kTypeI4, 2, 1, 1, 1, 1, 1, "roi_x");
    static_cast<std::int32_t*>(x->GetBuffer())[0] = 3;
    static_cast<std::int32_t*>(x->GetBuffer())[1] = 7;
    const std::string p = "[3]";
    // Both ends count as pixels, so 3 to 7 is 7 - 3 + 1 = 5. The position text passed in is placed
    // after the ROI's own brackets.
    EXPECT_EQ(RgbRoiText(2, p, 0, false), " [3]..[7][*][3]= 5");
    EXPECT_EQ(RgbRoiText(2, p, 2, false), " [3]..[7][*][3]= 4"); // units: the plain difference

    COstData* r = data.NewData(qv::kTypeComplexI4, 2, 1, 1, 1, 1, 1, "roi_rect");
    // The second corner has the smaller y. The extents come out positive all the same: 6 - 2 + 1 =
    // 5 by 9 - 4 + 1 = 6.
    const std::int32_t box[] = { 2, 9, 6, 4 };
    std::memcpy(r->GetBuffer(), box, sizeof box);
    EXPECT_EQ(RgbRoiText(4, "", 0, false), " [2][9]..[6][4]= 5x6");

    COstData* a = data.NewData(qv::kTypeComplexI4, 3, 1, 1, 1, 1, 1, "ost_angle");
    // The middle point is the vertex. The arms (-10, -10) and (10, -10) have dot product 0, hence
    // 90 degrees or 1.571 radians.
    const std::int32_t pts[] = { 10, 10, 20, 20, 30, 10 };
    std::memcpy(a->GetBuffer(), pts, sizeof pts);
    EXPECT_EQ(RgbRoiText(11, "", 0, true), " [10][10]..[20,20]..[30][10] = 1.571 radians");
    EXPECT_EQ(RgbRoiText(11, "", 0, false), " [10][10]..[20,20]..[30][10] = 90.000 degrees");
    // arms on both sides of the negative x axis: the difference of the directions passes pi,
    // the angle is its complement (NumPy: arccos of the arms' dot product, 169.011 degrees)
    const std::int32_t flat[] = { 10, 19, 20, 20, 30, 23 };
    // The arms (-10, -1) and (10, 3) point to -174.289 and 16.699 degrees. They differ by 190.988,
    // and 360 minus that is 169.011.
    std::memcpy(a->GetBuffer(), flat, sizeof flat);
    const std::string t = RgbRoiText(11, "", 0, false);
    EXPECT_EQ(t.substr(t.find('=')), "= 169.011 degrees");

    EXPECT_EQ(RgbRoiText(3, p, 0, false), ""); // no "roi_y"
    EXPECT_EQ(RgbRoiText(9, p, 0, false), "");
    const float values[3] = { 1.5f, -2.0f, 0.0f };
    const int bytes[3] = { 255, 0, 12 };
    EXPECT_EQ(qv::views::RgbPixelText(4, 7, "[z 1]", values, bytes),
        " [4][7][z 1] = [1.500][-2.000][0.000] = rgb[255][0][12]");
}

} // namespace

namespace {

TEST(RgbOptions, ReadsTheTwoOptionsAndRefusesOtherValues)
{
    struct Case {
        const char* text;
        int lock, stack;
    };
    // The last two rows expect the defaults, lock 0 and stack 1: a value other than 0 or 1 is
    // refused, and a key without the rgb_ prefix is not taken.
    const Case cases[] = {
        { "rgb_stack_window/level= 0\n", 0, 0 },
        { "rgb_lock_window/level= 1\nrgb_stack_window/level= 1\n", 1, 1 },
        { "rgb_stack_window/level= 7\nrgb_lock_window/level= -1\n", 0, 1 },
        { "stack_window/level= 0\n", 0, 1 }, // the 2-D kind's key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts each case from the defaults, so a value read by the case before cannot pass for a
        // default.
        qv::views::rgbState() = qv::views::RgbState();
        std::FILE* f = qv::test::textFile(c.text);
        OptionReader r(f, 1);
        while (r.NextToken(0))
            qv::views::rgbState().ScanfOptions(r);
        std::fclose(f);
        EXPECT_EQ(qv::views::rgbState().lockWindowLevel, c.lock);
        EXPECT_EQ(qv::views::rgbState().stackWindowLevel, c.stack);
    }
    // This test has no fixture to clean up after it, so the shared options are reset by hand.
    qv::views::rgbState() = qv::views::RgbState();
}

} // namespace

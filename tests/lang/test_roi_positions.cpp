// ROI arrays typed by hand ("roi_x = {-3, 5};") and then used by the ROI built-ins: a position
// that no index holds (negative, not finite, 1e30, 2^64) is refused with the built-in's own
// text instead of being taken as some other index, a position beyond the array is cut to it,
// and ordinary ROIs pick what they always picked. The same for the values of the mask arrays
// ("roi_binary", "roi_mask") and the vertices of a drawn ROI.

#include "arrayops/roi/roi_model.h"
#include "core/mdi_view.h"
#include "core/window_space.h"
#include "tests/lang/lang_fixture.h"
#include "tests/support/recording_host.h"

#include <string>
#include <vector>

namespace qv::test {
namespace {

constexpr std::uint64_t kNx = 10, kNy = 6; // the plane m; the line a has kNx samples

// Indexes lo .. hi.
std::vector<double> Span(std::uint64_t lo, std::uint64_t hi)
{
    std::vector<double> v;
    for (std::uint64_t i = lo; i <= hi; ++i)
        v.push_back(double(i));
    return v;
}

// Pixel indexes of m (y kNx + x) of the box x0 .. x1, y0 .. y1, row after row.
std::vector<double> Box(std::uint64_t x0, std::uint64_t x1, std::uint64_t y0, std::uint64_t y1)
{
    std::vector<double> v;
    for (std::uint64_t y = y0; y <= y1; ++y)
        for (std::uint64_t x = x0; x <= x1; ++x)
            v.push_back(double(y * kNx + x));
    return v;
}

class RoiPositionTest : public LangTest {
protected:
    RecordingHostScope rec_;
    CWindowSpace windows_;
    ScopedGlobalWindowSpace windowScope_ { windows_ };

    void SetUp() override
    {
        // a: 0 .. 9 along x; m: a 10 x 6 plane holding its own pixel indexes.
        Ramp("a", kNx);
        Make("m", kTypeR4, { kNx, kNy }, Span(0, kNx * kNy - 1));
        Reset();
    }
    void TearDown() override { Reset(); }
    void Reset()
    {
        qv::roiModel().FreeData();
        for (int kind : { CMdiView::kKind1d, CMdiView::kKind2d })
            CMdiView::SetMouseMode(kind, 0);
    }
};

TEST_F(RoiPositionTest, HandTypedRoiArraysAreReadThroughTheCheckedConversion)
{
    const char* const kInvalid1d = "1d roi is invalid";
    const char* const kNoMask = "invalid 2d roi"; // the ROI its reader refuses makes no mask
    struct Case {
        std::string roi; // the ROI array as the user types it
        int mode; // the views' mouse mode: the 1-D one for fill1d and crop1d, else the 2-D one
        const char* call; // fills with -1, or gives the indexes it picks
        std::vector<double> picked; // the indexes the call fills or gives
        const char* message; // the refusal, or nullptr
    };
    const std::string nan = "(0.0 / 0)", inf = "(1.0 / 0)", two64 = "18446744073709551616.0";
    const std::vector<Case> cases = {
        // 1-D: fill1d (the 1-D mode not consulted) and crop1d (in the x-range mode).
        { "roi_x = {2, 5}", 0, "fill1d(a, -1)", Span(2, 5), nullptr },
        { "roi_x = {7, 3}", 0, "fill1d(a, -1)", Span(3, 7), nullptr },
        { "roi_x = {(i8) 4, (i8) 6}", 0, "fill1d(a, -1)", Span(4, 6), nullptr },
        { "roi_x = {3.7, 1.2}", 0, "fill1d(a, -1)", Span(1, 3), nullptr },
        { "roi_x = {3, 20}", 0, "fill1d(a, -1)", Span(3, 9), nullptr },
        { "roi_x = {9223372036854775808.0, 8}", 0, "fill1d(a, -1)", Span(8, 9), nullptr },
        { "roi_x = {12, 15}", 0, "fill1d(a, -1)", {}, nullptr },
        { "roi_x = {-3, 5}", 0, "fill1d(a, -1)", {}, kInvalid1d },
        { "roi_x = {5, (i2) -1}", 0, "fill1d(a, -1)", {}, kInvalid1d },
        { "roi_x = {1e30, 5}", 0, "fill1d(a, -1)", {}, kInvalid1d },
        { "roi_x = {2, -1e20}", 0, "fill1d(a, -1)", {}, kInvalid1d },
        { "roi_x = {" + nan + ", 5}", 0, "fill1d(a, -1)", {}, kInvalid1d },
        { "roi_x = {2, " + inf + "}", 0, "fill1d(a, -1)", {}, kInvalid1d },
        { "roi_x = {" + two64 + ", 5}", 0, "fill1d(a, -1)", {}, kInvalid1d },
        { "roi_x = {6, 3}", kRoiXRange, "crop1d(a)", Span(3, 6), nullptr },
        { "roi_x = {6, 30}", kRoiXRange, "crop1d(a)", Span(6, 9), nullptr },
        { "roi_x = {-3, 5}", kRoiXRange, "crop1d(a)", {}, kInvalid1d },
        { "roi_x = {4, 1e30}", kRoiXRange, "crop1d(a)", {}, kInvalid1d },
        // 2-D, through the mask that points2d builds.
        { "roi_x = {7, 3}", kRoiXRange, "points2d(m)", Box(3, 7, 0, 5), nullptr },
        { "roi_x = {-3, 5}", kRoiXRange, "points2d(m)", {}, kNoMask },
        { "roi_y = reshape({4, 1}, 1, 2)", kRoiYRange, "points2d(m)", Box(0, 9, 1, 4), nullptr },
        { "roi_y = reshape({4, 100}, 1, 2)", kRoiYRange, "points2d(m)", Box(0, 9, 4, 5), nullptr },
        { "roi_y = reshape({-4, 1}, 1, 2)", kRoiYRange, "points2d(m)", {}, kNoMask },
        { "roi_y = reshape({1, " + nan + "}, 1, 2)", kRoiYRange, "points2d(m)", {}, kNoMask },
        { "roi_rect = {iq(4, 3), iq(2, 1)}", kRoiRect, "points2d(m)", Box(2, 4, 1, 3), nullptr },
        { "roi_rect = {iq(2, 1), iq(30, 40)}", kRoiRect, "points2d(m)", Box(2, 9, 1, 5), nullptr },
        { "roi_rect = {iq(1e9, 1e9), iq(-5, -5)}", kRoiRect, "points2d(m)", {}, kNoMask },
        { "roi_rect = {iq(2, 1), iq(4, -3)}", kRoiRect, "points2d(m)", {}, kNoMask },
        { "roi_rect = {iq(1e30, 1), iq(4, 3)}", kRoiRect, "points2d(m)", {}, kNoMask },
        { "roi_rect = {iq(2, 1), iq(4, " + nan + ")}", kRoiRect, "points2d(m)", {}, kNoMask },
        { "roi_rect = {iq(" + two64 + ", 1), iq(4, 3)}", kRoiRect, "points2d(m)", {}, kNoMask },
        // The ellipse in the box (1, 1) .. (5, 3): its middle row and the centre of the others.
        { "roi_ellip = {iq(5, 3), iq(1, 1)}", kRoiEllipse, "points2d(m)",
            { 13, 21, 22, 23, 24, 25, 33 }, nullptr },
        { "roi_ellip = {iq(5, 3), iq(-1, 1)}", kRoiEllipse, "points2d(m)", {}, kNoMask },
        { "roi_ellip = {iq(5, " + inf + "), iq(1, 1)}", kRoiEllipse, "points2d(m)", {}, kNoMask },
        // Polygon vertices are points, not indexes: one left of the plane is cut to it.
        { "roi_draw = {iq(1, 1), iq(6, 1), iq(6, 4), iq(1, 4)}", kRoiDraw, "points2d(m)",
            Box(1, 5, 1, 3), nullptr },
        { "roi_draw = {iq(-2, 1), iq(6, 1), iq(6, 4), iq(-2, 4)}", kRoiDraw, "points2d(m)",
            Box(0, 5, 1, 3), nullptr },
        { "roi_draw = {iq(1, 1), iq(1e30, 1), iq(6, 4)}", kRoiDraw, "points2d(m)", {}, kNoMask },
        { "roi_draw = {iq(1, 1), iq(6, 1), iq(6, " + nan + ")}", kRoiDraw, "points2d(m)", {},
            kNoMask },
        // Mask images: inside where the value's low byte is not 0.
        { "roi_binary = {0, 1, 0, 2.5, 256, 0, 0, 7}", kRoiBinary, "points2d(m)", { 1, 3, 7 },
            nullptr },
        { "roi_binary = {0, 1, " + nan + ", 1}", kRoiBinary, "points2d(m)", {}, kNoMask },
        { "roi_binary = {0, 1, 4294967297.0, 1}", kRoiBinary, "points2d(m)", {}, kNoMask },
        { "roi_mask = {0, 1, 1, 0, 3}", 0, "fill2d(m, -1)", { 1, 2, 4 }, nullptr },
        { "roi_mask = {0, 1, 4294967296.0, 0}", 0, "fill2d(m, -1)", {}, "invalid 2d roi" },
        { "roi_mask = {0, 1, " + nan + ", 0}", 0, "fill2d(m, -1)", {}, "invalid 2d roi" },
    };
    for (const Case& c : cases) {
        Reset();
        const std::string what = c.roi + "; " + c.call;
        const RunOutcome set = Run(c.roi);
        ASSERT_EQ(set.status, 0) << what << ": " << set.line;
        const bool oneD = std::string(c.call).find("1d") != std::string::npos;
        CMdiView::SetMouseMode(oneD ? CMdiView::kKind1d : CMdiView::kKind2d, c.mode);
        const RunOutcome o = Run(c.call);
        if (c.message) {
            EXPECT_EQ(o.status, 1) << what;
            EXPECT_EQ(o.message, c.message) << what;
            EXPECT_EQ(o.function, std::string(c.call).substr(0, std::string(c.call).find('(')) + "()")
                << what;
            continue;
        }
        ASSERT_EQ(o.status, 0) << what << ": " << o.line;
        std::vector<double> picked;
        if (std::string(c.call).find("fill") == 0) {
            for (std::size_t i = 0; i < o.values.size(); ++i)
                if (o.values[i] == -1)
                    picked.push_back(double(i));
                else
                    EXPECT_EQ(o.values[i], double(i)) << what << " at " << i;
        } else {
            picked = o.values;
        }
        EXPECT_EQ(picked, c.picked) << what;
    }
}

// A rectangle its reader refuses, typed after a good one whose mask was built: every 2-D ROI
// built-in says "invalid 2d roi" and none acts on the mask left from the good one.
TEST_F(RoiPositionTest, ARefusedRoiIsNotAnsweredWithTheMaskBeforeIt)
{
    CMdiView::SetMouseMode(CMdiView::kKind2d, kRoiRect);
    ASSERT_EQ(Run("roi_rect = {iq(1, 1), iq(4, 3)}").status, 0);
    ASSERT_EQ(Run("points2d(m)").values, Box(1, 4, 1, 3)); // builds "roi_mask"
    ASSERT_EQ(Run("roi_rect = {iq(-5, -5), iq(4, 3)}").status, 0);
    for (const char* call : { "fill2d(m, -1)", "strip2d(m, -1)", "crop2d(m)", "points2d(m)" }) {
        const RunOutcome o = Run(call);
        EXPECT_EQ(o.status, 1) << call;
        EXPECT_EQ(o.message, "invalid 2d roi") << call;
        EXPECT_FALSE(o.hasResult) << call;
    }
    // A mask the user typed, with no ROI mode, is still the one fill2d takes.
    CMdiView::SetMouseMode(CMdiView::kKind2d, 0);
    ASSERT_EQ(Run("roi_mask = {0, 1}").status, 0);
    const RunOutcome o = Run("fill2d(m, -1)");
    ASSERT_EQ(o.status, 0) << o.line;
    EXPECT_EQ(o.values[1], -1);
}

} // namespace
} // namespace qv::test

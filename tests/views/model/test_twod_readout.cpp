// The 2-D view's read-out texts and ROI statistics (the statistics against NumPy).

#include "tests/views/model/model_fixture.h"
#include "tests/views/model/plain_view.h"

#include "arrayops/roi/roi_model.h"
#include "core/mdi_view.h"
#include "core/ost_data.h"
#include "tests/support/peer.h"
#include "views/model/twod_model.h"
#include "views/model/twod_mouse.h"
#include "views/model/twod_readout.h"

#include <cmath>
#include <sstream>

namespace {

using namespace qv::views;

using qv::test::PlainView;

// Runs the 2-D view's text, pipe and per-plane calculations on small synthetic images with ROIs
// written straight into the shared arrays, without simulated mouse input. Each test fills a ROI
// through the fixture's helpers, selects an overlay mode where the calculation depends on it, and
// compares the result with hand-worked values or an external calculation. The view state, the
// overlay mode and the last read-out mode are global, so the fixture copies the state on
// construction and resets all three in TearDown; otherwise one test's mode would leak into the
// next.
class TwoDReadoutTest : public qv::test::ViewsModelTest {
protected:
    TwoDState saved = twoD();
    void TearDown() override
    {
        twoD() = saved;
        SetOverlayMode2d(0);
        LastReadoutMode() = -1;
    }
    // BeginRoi has to come first, since RoiArrayOf then returns the array to fill. Coordinates go
    // in as interleaved 32-bit x, y pairs, and the caller must not pass more points than the array
    // has room for.
    void setPoints(int mode, std::initializer_list<std::pair<int, int>> pts)
    {
        BeginRoi(mode);
        COstData* a = RoiArrayOf(mode);
        auto* p = static_cast<std::int32_t*>(a->GetBuffer());
        for (const auto& [x, y] : pts) {
            *p++ = x;
            *p++ = y;
        }
        // Resized only after filling, so that the array's first axis equals the number of points;
        // four points in mode 12 then read as " 4 points".
        a->SetRes(pts.size(), 1, 1, 1, 1, 1);
        // Ends the definition that BeginRoi opened; a pending one can suppress the pointer
        // read-out.
        twoD().defineKind = 0;
    }
    void setValues(int mode, int v0, int v1)
    {
        BeginRoi(mode);
        COstData* a = RoiArrayOf(mode);
        auto* p = static_cast<std::int32_t*>(a->GetBuffer());
        p[0] = v0;
        p[1] = v1;
        // An x ROI counts its two ends along the first axis, a y ROI along the second.
        mode == 2 ? a->SetRes(2, 1, 1, 1, 1, 1) : a->SetRes(1, 2, 1, 1, 1, 1);
        twoD().defineKind = 0;
    }
};

TEST_F(TwoDReadoutTest, RoiTextsInPixelsAndUnits)
{
    COstData* img = floats("img", 40, 30, 1, [](std::uint64_t i) { return float(i); });
    // Unequal spacings expose swapped axes: columns 10..20 are 11 pixels counted inclusively but
    // (20 - 10) * 0.5 = 5 mm, while rows 3..9 are 7 pixels and (9 - 3) * 2 = 12 mm.
    img->SetSpacing(0.5f, 2.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    ReadoutInput in;
    in.array = img;
    struct Case {
        int mode;
        int units;
        bool radians;
        const char* text;
    } cases[] = {
        { 2, 0, false, " [10]..[20][*]0 = 11 pixels" },
        { 2, 2, false, " [5]..[10][*]2 = 5 mm" },
        { 3, 0, false, " [*][3]..[*][9]0 = 7 pixels" },
        { 3, 2, false, " [*][6]..[*][18]2 = 12 mm" },
        { 4, 0, false, " [2][1]..[7][3]0 = 6x3 pixels" },
        { 4, 2, false, " [1][2]..[3.5][6]2 = 2.5x4 mm" },
        { 5, 0, false, " [2][1]..[7][3]0= 6x3 pixels" },
        { 11, 0, true, " [10][0]..[0,0]..[0,10]0= 1.571 radians" },
        { 11, 0, false, " [10][0]..[0,0]..[0,10]0= 90.000 degrees" },
        { 12, 0, false, " 4 points" },
    };
    // Every mode used here keeps its own array, so all the ROIs can be set up before the loop.
    setValues(2, 10, 20);
    setValues(3, 3, 9);
    setPoints(4, { { 2, 1 }, { 7, 3 } });
    setPoints(5, { { 2, 1 }, { 7, 3 } });
    setPoints(11, { { 10, 0 }, { 0, 0 }, { 0, 10 } });
    setPoints(12, { { 1, 1 }, { 2, 2 }, { 3, 1 }, { 4, 4 } });
    for (const Case& c : cases) {
        in.units = c.units;
        in.radians = c.radians;
        EXPECT_EQ(OverlayInfoText(c.mode, false, in).text, c.text) << c.mode << " " << c.units;
    }
    // the profile length: one more than the distance in pixel units
    img->SetSpacing(1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    setPoints(10, { { 0, 0 }, { 3, 4 } });
    in.units = 0;
    EXPECT_EQ(OverlayInfoText(10, false, in).text, " [0][0]..[3][4]0 = 6 pixels");
    in.units = 2;
    EXPECT_EQ(OverlayInfoText(10, false, in).text, " [0][0]..[3][4]2 = 5 mm");
    // an undefined ROI reads as the empty text
    BeginRoi(4);
    twoD().defineKind = 0;
    EXPECT_EQ(OverlayInfoText(4, false, in).text, "");
}

TEST_F(TwoDReadoutTest, PointerStopsAtTheLastPixelAndPipesAfterAReadout)
{
    COstData* img = floats("img", 8, 6, 1, [](std::uint64_t i) { return float(i); });
    ReadoutInput in;
    in.array = img;
    in.cursorX = 100;
    in.cursorY = 7;
    in.component = 2;
    // Starting values outside the 8 x 6 image, so a callback that is not called fails the checks
    // below.
    std::uint64_t askedX = 99, askedY = 99;
    in.valueAt = [&](std::uint64_t x, std::uint64_t y) {
        askedX = x;
        askedY = y;
        return float(x + 8 * y);
    };
    // nothing is piped before a read-out was shown
    const Readout none = OverlayInfoText(0, true, in);
    EXPECT_FALSE(none.changed);
    EXPECT_TRUE(none.pipe.empty());

    // Cursor (100, 7) is limited to (7, 5), where the callback returns 7 + 8 * 5 = 47. This call
    // also records the mode that the piped call below repeats.
    const Readout r = OverlayInfoText(0, false, in);
    EXPECT_EQ(r.text, " mag[7][5] = 47");
    EXPECT_EQ(askedX, 7u);
    EXPECT_EQ(askedY, 5u);
    EXPECT_TRUE(r.waveCursor);
    // a piped read-out repeats the last mode, whatever mode is passed
    const Readout piped = OverlayInfoText(4, true, in);
    ASSERT_EQ(piped.pipe.size(), 1u);
    EXPECT_EQ(piped.pipe[0].name, "Pipe2dPoints");
    EXPECT_EQ(piped.pipe[0].values, (std::vector<double> { 7, 5, 47 }));
    // while an angle is being defined the pointer read-out is left alone
    twoD().defineKind = 11;
    EXPECT_FALSE(OverlayInfoText(0, false, in).changed);
}

// The profile runs along y = 0 from x 0 to 4, so the pointer at (2, 3) is 3 pixels away, with no
// extra pixel added as in the profile's length. No valueAt is set, hence the value 0 although the
// image holds 1.
TEST_F(TwoDReadoutTest, PointerShowsTheDistanceToTheProfile)
{
    COstData* img = floats("img", 20, 20, 1, [](std::uint64_t) { return 1.0f; });
    setPoints(10, { { 0, 0 }, { 4, 0 } });
    SetOverlayMode2d(10);
    ReadoutInput in;
    in.array = img;
    in.cursorX = 2;
    in.cursorY = 3;
    EXPECT_EQ(OverlayInfoText(0, false, in).text, " i[2][3] = 0, |d|= 3 pixels");
}

TEST_F(TwoDReadoutTest, StatisticsPerPlaneMatchNumPy)
{
    const std::uint64_t nx = 13, ny = 9, nz = 5;
    COstData* img = floats("vol", nx, ny, nz, [](std::uint64_t i) {
        return float(std::sin(0.37 * double(i)) * 10.0 + 0.01 * double(i));
    });
    setPoints(4, { { 2, 1 }, { 9, 6 } });
    // The mask and the statistics both follow the current overlay mode, so it is set before either
    // is requested.
    SetOverlayMode2d(4);
    const qv::PlaneMask mask = qv::roiModel().GetMaskForKind(CMdiView::kKind2d, *img);
    ASSERT_TRUE(bool(mask));
    PlainView view(img);
    view.m_scrollAxis = CMdiView::kScrollZ;
    RoiStatsResult r;
    ASSERT_TRUE(CalcRoiPerPlane(view, r));
    ASSERT_EQ(r.history.size(), nz);
    ASSERT_EQ(r.pipe.size(), nz);

    qv::test::TempDir dir;
    qv::test::writeFileBytes(dir / "v.bin", img->GetBuffer(), std::size_t(img->GetBytes()));
    // NumPy gets the program's own mask, so this compares the statistics over the same pixels and
    // does not check the mask's shape.
    qv::test::writeFileBytes(dir / "m.bin", mask.data(), mask.bytes.size());
    // The shapes are listed slowest axis first because x varies fastest in the buffer. The
    // deviation is the sample one, dividing by n - 1, and the sums run in double precision.
    const char* code = R"(
import numpy as np, sys
d = sys.argv[1]
v = np.fromfile(d + "/v.bin", dtype=np.float32).reshape(5, 9, 13)
m = np.fromfile(d + "/m.bin", dtype=np.uint8).reshape(9, 13) != 0
for p in v:
    x = p[m].astype(np.float64)
    print(repr(x.mean()), repr(x.std(ddof=1)), x.size)
)";
    const auto peer = qv::test::runPython(code, { dir.path().string() });
    ASSERT_EQ(peer.exitCode, 0) << peer.err;
    std::istringstream lines(peer.out);
    for (std::uint64_t i = 0; i < nz; ++i) {
        double mean, sd;
        long n;
        lines >> mean >> sd >> n;
        // The added 1 keeps the tolerance usable for a mean near zero. The ratio below gets a
        // wider one, as it carries the errors of both mean and deviation.
        EXPECT_NEAR(r.pipe[i].values[0], mean, 1e-4 * (1 + std::fabs(mean))) << i;
        EXPECT_NEAR(r.pipe[i].values[1], sd, 1e-4 * sd) << i;
        EXPECT_NEAR(r.pipe[i].values[2], std::fabs(mean / sd), 1e-3 * std::fabs(mean / sd)) << i;
        EXPECT_EQ(r.pipe[i].values[3], double(n)) << i;
        EXPECT_EQ(r.history[i].rfind("[][]", 0), 0u) << r.history[i];
        EXPECT_NE(r.history[i].find(", " + std::to_string(n) + "\r\n"), std::string::npos) << r.history[i];
    }
    EXPECT_EQ(r.status.rfind(" mean=", 0), 0u);
    EXPECT_NE(r.status.find("; n="), std::string::npos);
}

} // namespace

namespace {

// Within a plane the ROI covers offsets 1, 2, 5, 6, 9 and 10, so plane k has minimum 10k + 1,
// maximum 10k + 10 and 6 pixels.
TEST_F(TwoDReadoutTest, MinMaxPerPlaneLogsEveryPlane)
{
    // plane k holds k * 10 + (0 .. 11); an x ROI over columns 1..2 of a 4 x 3 plane
    COstData* img = floats("v", 4, 3, 3, [](std::uint64_t i) { return float((i / 12) * 10 + i % 12); });
    setValues(2, 1, 2);
    SetOverlayMode2d(2);
    PlainView view(img);
    view.m_scrollAxis = CMdiView::kScrollZ;
    RoiStatsResult r;
    ASSERT_TRUE(CalcMinMaxPerPlane(view, r));
    ASSERT_EQ(r.history.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(r.pipe[k].values, (std::vector<double> { 10.0 * k + 1, 10.0 * k + 10, 6 })) << k;
        EXPECT_EQ(r.history[k].rfind("[][]", 0), 0u);
    }
    // The status line carries the last plane's result: k = 2 gives 21 and 30.
    EXPECT_EQ(r.status.rfind("3 min=21; max=30; n=6", 0), 0u) << r.status;
}

} // namespace

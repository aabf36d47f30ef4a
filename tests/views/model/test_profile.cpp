// Profiles and through-plane curves of the 2-D view (sampling against SciPy's
// map_coordinates), the plot names and the append messages.

#include "tests/views/model/model_fixture.h"
#include "tests/views/model/plain_view.h"

#include "core/cursors.h"
#include "core/mdi_view.h"
#include "core/ost_data.h"
#include "tests/support/peer.h"
#include "views/model/profile.h"
#include "views/model/twod_model.h"
#include "views/model/twod_mouse.h"
#include "views/tool_hooks.h"

#include <cmath>
#include <sstream>

namespace {

using namespace qv::views;

using qv::test::PlainView;

// The profile code works on state shared across tests: the twoD() settings, the ROI and the last
// plot entry. The fixture puts the settings back and clears the last plot entry around each test,
// and it replaces the opening of plot windows with a hook that records the arrays.
class ProfileTest : public qv::test::ViewsModelTest {
protected:
    // Copied when the fixture is constructed, before SetUp or a test body can change the settings.
    TwoDState saved = twoD();
    std::vector<COstData*> opened;
    void SetUp() override
    {
        ViewsModelTest::SetUp();
        // The returned item belongs to the windows list and gets no view here. A test that appends
        // to the plot has to attach one itself.
        links.link.openPlot1d = [this](COstData* a, int) {
            opened.push_back(a);
            WindowItem* w = windows.NewData();
            return w;
        };
        LastPlotEntry() = nullptr;
    }
    void TearDown() override
    {
        twoD() = saved;
        SetOverlayMode2d(0);
        LastPlotEntry() = nullptr;
    }
    // Puts the profile in place as if it had been drawn. BeginRoi has to come first, as the array
    // fetched next is the one it prepares. The buffer holds two x, y pairs of 32-bit integers, and
    // SetRes then sets the count to the two end points.
    void setProfile(int x0, int y0, int x1, int y1)
    {
        BeginRoi(10);
        COstData* a = RoiArrayOf(10);
        auto* p = static_cast<std::int32_t*>(a->GetBuffer());
        p[0] = x0, p[1] = y0, p[2] = x1, p[3] = y1;
        a->SetRes(2, 1, 1, 1, 1, 1);
        twoD().defineKind = 0;
    }
    // A complex r4 array whose real and imaginary parts differ in pattern.
    COstData* complexImage(const char* name, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
    {
        COstData* a = data.NewData(qv::kTypeComplexR4, nx, ny, nz, 1, 1, 1, name);
        auto* p = static_cast<float*>(a->GetBuffer());
        for (std::uint64_t i = 0; i < nx * ny * nz; ++i) {
            // The real part has a ramp along the columns and the imaginary part one along the
            // rows, so swapped parts or swapped axes give different samples.
            p[2 * i] = float(std::sin(0.7 * double(i)) * 5 + 0.1 * double(i % nx));
            p[2 * i + 1] = float(std::cos(0.23 * double(i)) * 3 - 0.2 * double(i / nx));
        }
        return a;
    }
};

TEST_F(ProfileTest, BandSamplesMatchMapCoordinates)
{
    const std::uint64_t nx = 24, ny = 20;
    COstData* img = complexImage("a", nx, ny, 1);
    // The ends are 3 and 4 pixels apart, a distance of 5, which gives six samples one pixel apart.
    setProfile(10, 10, 13, 14);
    EXPECT_EQ(ProfileLength(), 6u);
    qv::test::TempDir dir;
    qv::test::writeFileBytes(dir / "a.bin", img->GetBuffer(), std::size_t(img->GetBytes()));
    // The reference interpolates linearly at points set off at right angles to the profile and
    // averages them, real and imaginary parts separately. For width 3 the offsets are 1, 0 and -1,
    // for width 1 just 0. The shape 20, 24 puts rows first, matching the raw buffer, where x runs
    // fastest.
    const char* code = R"(
import numpy as np, sys
from scipy.ndimage import map_coordinates
d, w = sys.argv[1], int(sys.argv[2])
v = np.fromfile(d + "/a.bin", dtype=np.complex64).reshape(20, 24)
x0, y0, x1, y1 = 10.0, 10.0, 13.0, 14.0
n = int(np.hypot(x1 - x0, y1 - y0) + 0.5) + 1
th = np.arctan2(y1 - y0, x1 - x0)
for i in range(n):
    cx = x0 + (x1 - x0) * i / (n - 1); cy = y0 + (y1 - y0) * i / (n - 1)
    off = (w * 0.5 - 0.5) - np.arange(w)
    xs = cx - off * np.sin(th); ys = cy + off * np.cos(th)
    re = map_coordinates(v.real.astype(np.float64), [ys, xs], order=1).mean()
    im = map_coordinates(v.imag.astype(np.float64), [ys, xs], order=1).mean()
    print(repr(re), repr(im))
)";
    PlainView view(img);
    FloatCursor plane;
    plane.Bind(img);
    plane.SeekIndex(0);
    for (int width : { 1, 3 }) {
        // Six samples of two floats each, real then imaginary.
        std::vector<float> out(12);
        SampleProfile(plane, nx, ny, 10, 10, 13, 14, width, 6, out.data());
        const auto peer = qv::test::runPython(code, { dir.path().string(), std::to_string(width) });
        // Stops here when Python or SciPy fails, with its error output, since there would be no
        // numbers to parse.
        ASSERT_EQ(peer.exitCode, 0) << peer.err;
        std::istringstream lines(peer.out);
        for (int i = 0; i < 6; ++i) {
            double re, im;
            lines >> re >> im;
            EXPECT_NEAR(out[2 * i], re, 1e-4) << "width " << width << " sample " << i;
            EXPECT_NEAR(out[2 * i + 1], im, 1e-4) << "width " << width << " sample " << i;
        }
    }
    // the plot of the shown plane holds the same samples
    twoD().profileWidth = 3;
    // PlotProfile gets no coordinates or width: it takes them from the ROI and from twoD(), so
    // both must be set before the call.
    int counter = 0;
    const PlotOutcome r = PlotProfile(view, counter);
    ASSERT_TRUE(r.done);
    std::vector<float> band(12);
    SampleProfile(plane, nx, ny, 10, 10, 13, 14, 3, 6, band.data());
    const auto* p = static_cast<const float*>(r.plot->GetBuffer());
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(p[i], band[i]);
}

TEST_F(ProfileTest, ChecksCoincidingEndsAndNames)
{
    COstData* img = complexImage("a", 16, 12, 1);
    PlainView view(img);
    std::string status;
    // The image is 16 x 12. A band of width w reaches (w - 1) / 2 pixels to each side, so width 3
    // on row 0 needs row -1 and on column 15 needs column 16. Both are refused, whereas an end
    // point on the last column is allowed.
    struct Case {
        int x0, y0, x1, y1, width;
        bool valid;
    } cases[] = {
        { 2, 0, 9, 0, 3, false }, // the band reaches y = -1
        { 2, 0, 9, 0, 1, true },
        { 2, 5, 15, 5, 1, true }, // touching the last column
        { 2, 5, 15, 5, 3, true },
        { 15, 2, 15, 9, 3, false }, // a vertical band past the last column
        { 0, 2, 0, 9, 3, false },
    };
    for (const Case& c : cases) {
        setProfile(c.x0, c.y0, c.x1, c.y1);
        twoD().profileWidth = c.width;
        status.clear();
        EXPECT_EQ(CheckProfile(view, status), c.valid) << c.x0 << "," << c.y0 << " w" << c.width;
        EXPECT_EQ(status, c.valid ? "" : "invalid profile");
    }
    // a profile whose ends coincide: one sample, at that point
    twoD().profileWidth = 1;
    // Zero length is an edge case because a step of length / (n - 1) would divide by zero with a
    // single sample.
    setProfile(4, 3, 4, 3);
    EXPECT_EQ(ProfileLength(), 1u);
    int counter = 0;
    const PlotOutcome one = PlotProfile(view, counter);
    ASSERT_TRUE(one.done);
    const auto* s = static_cast<const float*>(one.plot->GetBuffer());
    const auto* v = static_cast<const float*>(img->GetBuffer());
    // Column 4 of row 3 is element 52, so its parts are floats 104 and 105.
    EXPECT_FLOAT_EQ(s[0], v[2 * (4 + 3 * 16)]);
    EXPECT_FLOAT_EQ(s[1], v[2 * (4 + 3 * 16) + 1]);
    EXPECT_STREQ(one.plot->GetName(), "a_p00");
    setProfile(1, 1, 5, 4);
    const PlotOutcome two = PlotProfile(view, counter);
    EXPECT_STREQ(two.plot->GetName(), "a_p01");
    // The caller's counter supplies the number in the plot name and goes up by one with each plot.
    EXPECT_EQ(counter, 2);
    EXPECT_TRUE(rec->historyContains(" a profile  = 6 in a\r\n")) << rec->historyLog();
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(ProfileTest, AppendsAndTheirMessages)
{
    COstData* img = complexImage("a", 16, 12, 1);
    PlainView view(img);
    setProfile(1, 1, 5, 4); // 6 samples
    // no plot yet
    EXPECT_EQ(AppendLastProfile(view).warning, "previous profile no longer exists");
    int counter = 0;
    const PlotOutcome r = PlotProfile(view, counter);
    ASSERT_TRUE(r.window);
    // Appending finds its target through the window's view, so the plot needs a view showing it
    // before the call.
    PlainView plotView(r.plot);
    r.window->view = &plotView;
    const PlotOutcome app = AppendLastProfile(view);
    EXPECT_TRUE(app.done);
    EXPECT_EQ(r.plot->GetRes(0), 6u);
    EXPECT_EQ(r.plot->GetRes(1), 2u);
    // The buffer is fetched after the append, as growing the array may move it. Row 1 starts 12
    // floats in, after six complex samples.
    const auto* p = static_cast<const float*>(r.plot->GetBuffer());
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(p[12 + i], p[i]); // the same profile again in row 1
    // The new length is the root of 73, about 8.5, which no longer fits rows of six samples.
    setProfile(1, 1, 9, 4);
    EXPECT_EQ(AppendLastProfile(view).warning, "profile has changed length");
    COstData* multi = data.NewData(qv::kTypeComplexR4, 9, 1, 2, 1, 1, 1, "multi");
    // Swapping the array in the view is enough to change the answer: the append looks at what the
    // window shows now, not at the array first plotted.
    plotView.m_data[0] = multi;
    EXPECT_EQ(AppendLastProfile(view).warning, "multi-plane append not implemented");
    // Once its window is gone the plot counts as lost, with the same message as when none was ever
    // made.
    windows.DelData(r.window);
    EXPECT_EQ(AppendLastProfile(view).warning, "previous profile no longer exists");
}

TEST_F(ProfileTest, ThroughPlanes)
{
    // f = x + 10 y + 100 z: the square average is the value at its (clamped) centre of mass
    const std::uint64_t nx = 7, ny = 5, nz = 4;
    // The index splits into x, y and z with x fastest: element 38 is x 3, y 0, z 1 and holds 103.
    COstData* vol = floats("v", nx, ny, nz, [&](std::uint64_t i) {
        return float(i % nx + 10 * ((i / nx) % ny) + 100 * (i / (nx * ny)));
    });
    // The plot runs along z, so its own first spacing must come out as this 2.5.
    vol->SetSpacing(1.0f, 1.0f, 2.5f, 1.0f, 1.0f, 1.0f);
    PlainView flat(floats("flat", 4, 4, 1, [](std::uint64_t) { return 0.0f; }));
    int counter = 0;
    EXPECT_EQ(PlotThruZ(flat, counter, 0, 0).status, "scroll dimension is 1");

    PlainView view(vol);
    view.m_scrollAxis = CMdiView::kScrollZ;
    // Positions past the edge repeat the edge pixel and still count in the mean. At 0, 4 with
    // width 3 the columns are 0, 0, 1 and the rows 3, 4, 4, so plane 0 gives 1/3 + 10 * 11/3 = 37.
    struct Case {
        std::uint64_t x, y;
        int width;
        double mx, my; // mean column and row sampled
    } cases[] = {
        { 3, 2, 1, 3, 2 },
        { 3, 2, 3, 3, 2 },
        { 6, 2, 3, (5 + 6 + 6) / 3.0, 2 }, // last column: clamped into the plane
        { 0, 4, 3, (0 + 0 + 1) / 3.0, (3 + 4 + 4) / 3.0 },
        { 3, 2, 2, 3, 2 }, // even width: between pixels, still centred
    };
    for (const Case& c : cases) {
        twoD().profileWidth = c.width;
        const PlotOutcome r = PlotThruZ(view, counter, c.x, c.y);
        ASSERT_TRUE(r.done);
        EXPECT_EQ(r.plot->GetRes(0), nz);
        EXPECT_FLOAT_EQ(r.plot->GetSpacingOf(0), 2.5f);
        // The plot is complex although the volume is real, so the value of plane k is at 2 * k.
        const auto* p = static_cast<const float*>(r.plot->GetBuffer());
        for (std::uint64_t k = 0; k < nz; ++k)
            EXPECT_NEAR(p[2 * k], c.mx + 10 * c.my + 100.0 * double(k), 1e-3) << c.x << "," << c.y << " w" << c.width;
    }
    // The history names the pixel that was picked, not the clamped mean position.
    EXPECT_TRUE(rec->historyContains(" v[6,2] through plane\r\n"));
}

} // namespace

// The spin tool's projection (against numpy.rot90 maxima, the map with anisotropic spacings,
// magnitudes, refusals, cancel) and the time-arrival measures with their backgrounds.

#include "tools/processing/model/spin_model.h"
#include "tools/processing/model/tarrive_model.h"
#include "tests/support/peer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace qv::proc;
using namespace qv::test;

namespace {

// Checks the spin projection and the arrival times against answers obtained another way: numpy's
// rotation, plain loops over the input, or small series worked by hand. Inputs start as zeroed r4
// or complex arrays, the tests write voxels through the raw buffer, and At reads results back
// through the array's own addressing. The spin writes one output plane per step, in a frame that
// may begin left of column 0. The tests therefore call SpinExtent with the same parameters and
// look for turned column p at output column p - aMin.
float* MakeZeroR4(COstData& a, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
{
    a.SetTypeRes(qv::kTypeR4, nx, ny, nz, 1, 1, 1);
    a.AllocateOrThrow();
    // The spin refuses spacings that are not positive, so every input gets unit spacing here; a
    // test that wants others must set them after this call.
    a.SetSpacing(1, 1, 1, 1, 1, 1);
    float* p = static_cast<float*>(a.GetBuffer());
    std::fill_n(p, a.GetCount(), 0.0f);
    return p;
}

float At(const COstData& a, std::uint64_t x, std::uint64_t y, std::uint64_t z)
{
    // Reads four raw bytes as a float, so it only fits r4 arrays, not complex or n4 ones.
    return *reinterpret_cast<const float*>(a.GetAddressXyz(x, y, z));
}

} // namespace

TEST(Spin, QuarterTurnsAboutYMatchRot90Maxima)
{
    // 32^3 with a zero border, so that the edge a turned sample may reach holds nothing.
    const std::uint64_t n = 32;
    COstData in;
    float* f = MakeZeroR4(in, n, n, n);
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> d(0.5f, 10.0f);
    for (std::uint64_t z = 1; z + 1 < n; ++z)
        for (std::uint64_t y = 1; y + 1 < n; ++y)
            for (std::uint64_t x = 1; x + 1 < n; ++x)
                f[(z * n + y) * n + x] = d(gen);
    TempDir dir;
    writeFileBytes(dir / "f", f, in.GetCount() * sizeof(float));
    // The maximum over z leaves [x, y]; the last transpose prints y as rows with x running
    // fastest, the order in which the loops below read the values back.
    const PeerResult r = runPython("import numpy as np\n"
        "F=np.fromfile('" + (dir / "f").string() + "',dtype=np.float32).reshape(32,32,32)\n"
        "G=F.transpose(2,1,0)\n" // [x, y, z]
        "for c in (-1, 1):\n"
        "  for s in range(4):\n"
        "    print(' '.join(repr(float(t)) for t in np.rot90(G,c*s,axes=(0,2)).max(axis=2).T.ravel()))\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(r.out);
    // Both directions read from one stream, so this order must follow the script's: c = -1 comes
    // first and pairs with clockwise 0, then c = 1 with clockwise 1.
    for (int clockwise : { 0, 1 }) {
        SpinParams params;
        params.axis = 1;
        // Step s stands at s * 360 / 4 degrees, so the planes show 0, 90, 180 and 270; the full
        // turn itself is not repeated.
        params.totalDegrees = 360;
        params.steps = 4;
        params.clockwise = clockwise;
        SpinBox box;
        ASSERT_TRUE(SpinExtent(params, n, n, 1, 1, box));
        COstData out;
        ASSERT_EQ(SpinVolume(in, params, out, nullptr, nullptr), "");
        ASSERT_EQ(out.GetType(), qv::kTypeR4);
        // aMax is one past the last column, so the difference is the width.
        ASSERT_EQ(out.GetRes(0), std::uint64_t(box.aMax - box.aMin));
        ASSERT_EQ(out.GetRes(1), n);
        ASSERT_EQ(out.GetRes(2), 4u);
        for (std::uint64_t s = 0; s < 4; ++s) {
            std::string line;
            ASSERT_TRUE(std::getline(lines, line));
            std::istringstream values(line);
            for (std::uint64_t k = 0; k < n; ++k)
                for (std::uint64_t p = 0; p < n; ++p) {
                    float want = 0;
                    // The value is taken before the border columns are skipped; skipping first
                    // would shift every later comparison by one number.
                    values >> want;
                    if (p == 0 || p + 1 >= n)
                        continue;
                    // The subtraction is done in signed numbers because aMin can be negative: with
                    // aMin -7, column 3 is found at 10.
                    EXPECT_NEAR(At(out, std::uint64_t(std::int64_t(p) - box.aMin), k, s), want,
                        1e-4f)
                        << "clockwise " << clockwise << " step " << s << " p " << p << " k " << k;
                }
        }
    }
}

TEST(Spin, FirstStepOfEachAxisIsTheMaximumWithinTheSampledEdge)
{
    // Three different sizes, so that a mix-up of two axes shows as a wrong size or value.
    const std::uint64_t n[3] = { 6, 5, 4 };
    COstData in;
    float* f = MakeZeroR4(in, n[0], n[1], n[2]);
    // Values run from 1 to 23 (i = 1 gives 37 % 23 + 1 = 15). None is 0, so an expected 0 below
    // can only come from an empty range of z.
    for (std::uint64_t i = 0; i < in.GetCount(); ++i)
        f[i] = float((i * 37) % 23) + 1;
    auto value = [&](std::uint64_t x, std::uint64_t y, std::uint64_t z) {
        return f[(z * n[1] + y) * n[0] + x];
    };
    for (int axis = 0; axis < 3; ++axis) {
        SpinParams params;
        params.axis = axis;
        params.steps = 3;
        COstData out;
        ASSERT_EQ(SpinVolume(in, params, out, nullptr, nullptr), "");
        const SpinAxes ax = SpinPlane(axis);
        SpinBox box;
        ASSERT_TRUE(SpinExtent(params, n[ax.a], n[ax.b], 1, 1, box));
        ASSERT_EQ(out.GetRes(2), 3u);
        // The output columns of unturned position 0 on both turned axes. The casts need a box that
        // starts at or below 0; a positive minimum would wrap to a huge index.
        const auto da = std::uint64_t(-box.aMin), db = std::uint64_t(-box.bMin);
        for (std::uint64_t y = 0; y < n[1]; ++y)
            for (std::uint64_t x = 0; x < n[0]; ++x) {
                // A bilinear sample needs a next neighbour on both turned axes.
                float want = 0;
                float got = 0;
                if (axis == 0) { // (x = k, y = p): over z of (k, p, z)
                    // The test on y sits in the loop condition, so the last row runs no pass and
                    // keeps 0. For the other rows z stops at 2 of 0 .. 3, as plane 3 has no next
                    // neighbour.
                    for (std::uint64_t z = 0; y + 1 < n[1] && z + 1 < n[2]; ++z)
                        want = std::max(want, value(x, y, z));
                    got = At(out, x, y + da, 0);
                } else if (axis == 1) { // (x = p, y = k): over z of (p, k, z)
                    for (std::uint64_t z = 0; x + 1 < n[0] && z + 1 < n[2]; ++z)
                        want = std::max(want, value(x, y, z));
                    got = At(out, x + da, y, 0);
                } else { // (x = p, y = q): over every z of (p, q, z)
                    // Here z is the axis of the turn and is not interpolated, so its last plane
                    // counts as well.
                    for (std::uint64_t z = 0; x + 1 < n[0] && y + 1 < n[1] && z < n[2]; ++z)
                        want = std::max(want, value(x, y, z));
                    got = At(out, x + da, y + db, 0);
                }
                // Exact equality is right at step 0: nothing is turned, so each sample falls on a
                // voxel.
                EXPECT_EQ(got, want) << "axis " << axis << " at " << x << ' ' << y;
            }
    }
}

TEST(Spin, BrightVoxelFollowsTheMapWithAnisotropicSpacing)
{
    COstData in;
    float* f = MakeZeroR4(in, 21, 3, 9);
    // Must follow MakeZeroR4, which sets all spacings to 1.
    in.SetSpacing(1, 1, 3, 1, 1, 1);
    // A short bar along x peaking at x 15, y 1, z 6 (a single voxel can fall between the
    // samples of a turned line when z is coarser than x).
    const float bar[5] = { 50, 80, 100, 80, 50 };
    for (int i = 0; i < 5; ++i)
        f[(6 * 3 + 1) * 21 + 13 + i] = bar[i];
    SpinParams params;
    // Four steps over 120 degrees stand at 0, 30, 60 and 90 degrees. The axis stays at its
    // default, which the checks read as a turn about y: x is the first turned axis (21 wide,
    // spacing 1) and z the second (9, spacing 3).
    params.totalDegrees = 120;
    params.steps = 4;
    params.clockwise = 0;
    COstData out;
    ASSERT_EQ(SpinVolume(in, params, out, nullptr, nullptr), "");
    SpinBox box;
    ASSERT_TRUE(SpinExtent(params, 21, 9, 1, 3, box));
    for (std::uint64_t s = 0; s < 4; ++s) {
        // The turned frame's point that M(theta) takes to the voxel: M(-theta) of it.
        double p = 0, q = 0;
        SpinMap(-double(s) * 30 * M_PI / 180, 21, 9, 1, 3).Apply(15, 6, p, q);
        std::uint64_t best = 0;
        for (std::uint64_t x = 0; x < out.GetRes(0); ++x)
            if (At(out, x, 1, s) > At(out, best, 1, s))
                best = x;
        // The peak may be off by a column or so because the bar is sampled between voxels; p is in
        // the unshifted frame, hence the subtraction of aMin.
        EXPECT_NEAR(double(best), p - double(box.aMin), 1.5) << "step " << s;
        EXPECT_GT(At(out, best, 1, s), 25.0f);
        // A turn about y never mixes rows, so row 0 stays exactly empty.
        EXPECT_EQ(At(out, best, 0, s), 0.0f);
    }
    // 90 degrees: the 3x spacing puts the voxel 6 columns right of the centre (12 with equal
    // spacings).
    double p = 0, q = 0;
    // Plane 6 is 2 planes from the middle plane 4, which is 2 * 3 = 6 units of x, so the column is
    // 10 + 6 = 16. With equal spacings it would be column 10 + 2 = 12.
    SpinMap(-M_PI / 2, 21, 9, 1, 3).Apply(15, 6, p, q);
    EXPECT_NEAR(p, 16.0, 1e-9);
}

TEST(Spin, MagnitudeOfComplexNegativesAsZeroAndRefusals)
{
    COstData c;
    c.SetTypeRes(qv::kTypeComplexR4, 3, 1, 2, 1, 1, 1);
    c.AllocateOrThrow();
    c.SetSpacing(1, 1, 1, 1, 1, 1);
    // Pairs of real and imaginary parts, x fastest: magnitudes 5, 1, 0 in plane 0 and 10, 0, 0 in
    // plane 1.
    const float v[12] = { 3, -4, 0, 1, 0, 0, -6, 8, 0, 0, 0, 0 };
    std::copy(v, v + 12, static_cast<float*>(c.GetBuffer()));
    SpinParams params;
    params.steps = 1;
    COstData out;
    ASSERT_EQ(SpinVolume(c, params, out, nullptr, nullptr), "");
    // Gives 5 and not the 10 behind it, because the last plane has no next neighbour in z and is
    // not sampled. A single step turns nothing, so column 0 is read without an offset.
    EXPECT_EQ(At(out, 0, 0, 0), 5.0f);
    EXPECT_EQ(At(out, 1, 0, 0), 1.0f);

    COstData neg;
    float* f = MakeZeroR4(neg, 4, 2, 3);
    std::fill_n(f, neg.GetCount(), -2.0f);
    ASSERT_EQ(SpinVolume(neg, params, out, nullptr, nullptr), "");
    // The maximum does not fall below 0, so a volume of -2 projects to 0.
    for (std::uint64_t i = 0; i < out.GetCount(); ++i)
        EXPECT_EQ(static_cast<float*>(out.GetBuffer())[i], 0.0f);

    struct Case {
        float zSpacing;
        int steps;
        const char* text;
    };
    // NaN needs its own case: a check written as spacing <= 0 would let it through, since that
    // comparison is false. The 1e30 spacing is positive but stretches the box, counted in columns
    // of x, beyond what is accepted.
    const Case refusals[] = {
        { 0.0f, 4, "spacing must be > 0" },
        { -1.0f, 4, "spacing must be > 0" },
        { NAN, 4, "spacing must be > 0" },
        { 1.0f, 0, "steps must be > 0" },
        { 1e30f, 4, "spin box too large" },
    };
    for (const Case& r : refusals) {
        neg.SetSpacing(1, 1, r.zSpacing, 1, 1, 1);
        params.steps = r.steps;
        // A new array for each case, so that the null buffer shows the refusal left nothing
        // behind.
        COstData o;
        EXPECT_EQ(SpinVolume(neg, params, o, nullptr, nullptr), r.text);
        EXPECT_EQ(o.GetBuffer(), nullptr);
    }
}

TEST(Spin, CancelAfterAStepEndsTheSpin)
{
    COstData in;
    MakeZeroR4(in, 8, 4, 6);
    SpinParams params;
    bool pressed = false;
    int ran = 0;
    COstData out;
    // The step callback gets the step's index from 0, and the cancel question is asked after it.
    // Pressing at index 2 therefore ends the spin with three steps run and no partial result in
    // out.
    EXPECT_EQ(SpinVolume(in, params, out,
                  [&](int s) {
                      ran = s + 1;
                      pressed = s == 2;
                  },
                  [&] { return pressed; }),
        "spin cancelled");
    EXPECT_EQ(ran, 3);
    EXPECT_EQ(out.GetBuffer(), nullptr);
}

TEST(TimeArrival, MeasuresAndBackgrounds)
{
    // Sample i lies at 5 + 2i. In the rising series the first value above 10 is 12 at i = 2, time
    // 9. The steps are 4, 8 and 8; the first of the equal largest starts at i = 1, time 7.
    struct Case {
        std::vector<float> series;
        float thr;
        int measure, background;
        float want;
    };
    // start 5, interval 2.
    const std::vector<float> rising { 0, 4, 12, 20 };
    // Nothing here exceeds 10, so the background decides. kOriginalValue gives the series' maximum
    // 7 for first arrival and peak, but 3 for the slope. kIntervalBeforeStart gives 5 for those
    // two and 5 - 2 = 3 for the slope.
    const std::vector<float> low { 1, 7, 3, -2 };
    // The maximum is taken from 0 upwards, so an all-negative series gives 0, not -1.
    const std::vector<float> negative { -1, -3 };
    const Case cases[] = {
        { rising, 10, kFirstArrive, kOriginalValue, 9 },
        { rising, 10, kPeak, kOriginalValue, 11 },
        { rising, 10, kBiggestSlope, kOriginalValue, 7 },
        { rising, 10, kPeak, kZero, 11 },
        // Never above the threshold.
        { low, 10, kFirstArrive, kOriginalValue, 7 },
        { low, 10, kFirstArrive, kZero, 0 },
        { low, 10, kFirstArrive, kIntervalBeforeStart, 5 },
        { negative, 10, kFirstArrive, kOriginalValue, 0 },
        { low, 10, kBiggestSlope, kOriginalValue, 3 },
        { low, 10, kBiggestSlope, kZero, 0 },
        { low, 10, kBiggestSlope, kIntervalBeforeStart, 3 },
        { low, 10, kPeak, kOriginalValue, 7 },
        { low, 10, kPeak, kZero, 0 },
        { low, 10, kPeak, kIntervalBeforeStart, 5 },
        // "peek" among the samples above the threshold only; the first of equal maxima.
        { { 12, 30, 11, 30 }, 10, kPeak, kZero, 7 },
        { { 12, 30, 11, 30 }, 10, kPeak, kOriginalValue, 7 },
        // No rising step: sample 0.
        { { 20, 15, 11 }, 10, kBiggestSlope, kZero, 5 },
        // One sample above the threshold: time(0) under every measure.
        { { 11 }, 10, kFirstArrive, kZero, 5 },
        { { 11 }, 10, kPeak, kZero, 5 },
        { { 11 }, 10, kBiggestSlope, kZero, 5 },
    };
    for (const Case& c : cases) {
        ArrivalParams p;
        p.start = 5;
        p.interval = 2;
        p.measure = c.measure;
        p.background = c.background;
        EXPECT_EQ(ArrivalTime(c.series.data(), c.series.size(), c.thr, p), c.want)
            << "measure " << c.measure << " background " << c.background << " first "
            << c.series[0];
    }
    ArrivalParams zero; // interval 0: every time is the start
    zero.start = 3;
    EXPECT_EQ(ArrivalTime(rising.data(), 4, 1, zero), 3.0f);
}

TEST(TimeArrival, RowThresholdsPixelPlacesAndTypes)
{
    // 3 x 4 x 5: pixel (x, y) rises by 10 per sample from x; rows' thresholds 0, 25, 50, 75.
    COstData in;
    in.SetTypeRes(qv::kTypeComplexR4, 3, 4, 5, 1, 1, 1);
    in.AllocateOrThrow();
    float* f = static_cast<float*>(in.GetBuffer());
    for (std::uint64_t z = 0; z < 5; ++z)
        for (std::uint64_t y = 0; y < 4; ++y)
            for (std::uint64_t x = 0; x < 3; ++x) {
                float* e = f + 2 * ((z * 4 + y) * 3 + x);
                e[0] = 0; // magnitude through the imaginary part
                e[1] = -(float(x) + 20 * float(z));
            }
    // The caller provides the output array, with one element per pixel, before the call; its type
    // decides how the times are stored.
    COstData work;
    work.SetTypeRes(qv::kTypeR4, 3, 4, 1, 1, 1, 1);
    work.AllocateOrThrow();
    ArrivalParams p;
    p.interval = 1;
    p.from = 0;
    // Row y of 4 gets the threshold from + (to - from) * y / 4, so the upper limit 100 itself is
    // not used by any row.
    p.to = 100;
    p.background = kZero;
    MapArrivalTimes(in, work, p);
    const float* t = static_cast<const float*>(work.GetBuffer());
    // x + 20 z above 0, 25, 50, 75: from samples 1, 2, 3, 4 (x 1 and 2 at once in row 0).
    const float want[4][3] = { { 1, 0, 0 }, { 2, 2, 2 }, { 3, 3, 3 }, { 4, 4, 4 } };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(t[y * 3 + x], want[y][x]) << x << ' ' << y;
    // Pixel (2, 1) of a 3 x 2 input lands at (2, 1); an n4 output truncates nothing away.
    COstData small;
    small.SetTypeRes(qv::kTypeR4, 3, 2, 2, 1, 1, 1);
    small.AllocateOrThrow();
    float* s = static_cast<float*>(small.GetBuffer());
    std::fill_n(s, 12, 0.0f);
    s[6 + 5] = 9; // z 1, (2, 1)
    COstData n4;
    n4.SetTypeRes(qv::kTypeN4, 3, 2, 1, 1, 1, 1);
    n4.AllocateOrThrow();
    ArrivalParams q;
    q.start = 4;
    q.interval = 3;
    // Equal limits give both rows the threshold 1. The only value above it is at sample 1, so its
    // time is 4 + 3 * 1 = 7.
    q.from = q.to = 1;
    q.background = kZero;
    MapArrivalTimes(small, n4, q);
    const auto* u = static_cast<const std::uint32_t*>(n4.GetBuffer());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(u[i], i == 5 ? 7u : 0u) << i;
}

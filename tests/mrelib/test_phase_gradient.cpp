// Phase-gradient frequency against physics: plane shear waves of known wavelength (wrapped
// harmonic phase and complex pairs) in 2-D and 3-D, two regions of different wavelength,
// the direction convention, the projected estimate, root-mean-square averages, the
// magnitude-weighted direction smoothing against NumPy, and the argument errors.

#include "mrelib/alloc.h"
#include "mrelib/fft.h"
#include "mrelib/phase_gradient.h"
#include "mrelib/progress.h"
#include "mrelib/sequence.h"
#include "tests/mrelib/memory_host.h"
#include "tests/mrelib/numpy_oracle.h"
#include "tests/mrelib/phantoms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using qv::test::PhantomGrid;

class PhaseGradient : public ::testing::Test {
protected:
    ~PhaseGradient() override
    {
        qv::progress_reset();
        EXPECT_EQ(qv::sequence_count(), 0);
        EXPECT_EQ(qv::mem_table_count(), 0);
    }
    qv::test::MemoryHostScope host;
};

constexpr int kN = 128;
constexpr float kFov = 0.2f;
constexpr double kPixel = kFov / kN;

struct Out {
    std::vector<float> est, dir;
};

Out run2d(const std::vector<float>& images, int n, int pairs, int average, const int* win,
    const unsigned char* mask = nullptr, float* amp2 = nullptr, int dirOn = 0, float angle = 0,
    const PhantomGrid& g = PhantomGrid {})
{
    float* e = nullptr;
    float* d = nullptr;
    const int m = phgrad_2d(images.data(), amp2, mask, g.nx, g.ny, n, pairs, average, g.fov[0],
        g.fov[1], win, nullptr, &e, &d, dirOn, angle);
    Out o;
    if (m > 0) {
        const size_t len = size_t(g.size()) * size_t(m);
        o.est.assign(e, e + len);
        o.dir.assign(d, d + len);
    }
    mem_free(&e, 0);
    mem_free(&d, 0);
    return o;
}

TEST_F(PhaseGradient, PlaneWave2dFrequencyAndDirection)
{
    PhantomGrid g;
    const double lambda = 20 * kPixel;
    const int win[3] = { 7, 7, 1 };
    const auto inside = qv::test::interiorMask(g, 20);
    struct Case {
        double dx, dy, degrees;
    };
    const double oblique = 360 - std::atan2(0.6, 1.0) * 180 / std::numbers::pi;
    for (const Case c : { Case { 1, 0, 0 }, Case { 0, 1, 270 }, Case { -1, 0, 180 },
             Case { 0, -1, 90 }, Case { 1, 0.6, oblique } }) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        const auto w = qv::test::planeWave(g, lambda, c.dx, c.dy, 0, 0.5);
        // Wrapped phase and the complex pair give the same estimate.
        for (const Out& o : { run2d(w.phase(), 1, 0, 0, win), run2d(w.pair(), 1, 1, 0, win) }) {
            const auto s = qv::test::statsInside(o.est, inside, 1 / lambda);
            EXPECT_LT(s.maxRelErr, 0.03) << s.mean;
            // A linear phase has no truncation error at the edges either.
            EXPECT_NEAR(o.est[0], 1 / lambda, 0.03 / lambda);
            EXPECT_NEAR(o.est[size_t(g.size() - 1)], 1 / lambda, 0.03 / lambda);
            const auto a = qv::test::statsInside(o.dir, inside);
            EXPECT_NEAR(a.min, c.degrees, 0.5);
            EXPECT_NEAR(a.max, c.degrees, 0.5);
        }
    }
}

TEST_F(PhaseGradient, ObliqueWavesOnNonSquarePixels)
{
    // 1.25 mm x 2 mm pixels, a 3 x 7 window: the frequency of a linear phase is exact in
    // every direction, the direction is the travel angle measured with y negated, and the
    // projected estimate follows the sign of the projection angle.
    PhantomGrid g { 48, 40, 1, { 0.06f, 0.08f, 1.0f } };
    const double lambda = 0.021;
    const int win[3] = { 3, 7, 1 };
    const auto all = qv::test::interiorMask(g, 0);
    for (double travel : { 30.0, 117.0, -64.0, 200.0 }) {
        SCOPED_TRACE(travel);
        const double a = travel * std::numbers::pi / 180;
        const auto w = qv::test::planeWave(g, lambda, std::cos(a), std::sin(a), 0, 0.4);
        const double shown = std::fmod(360.0 - travel, 360.0);
        const Out o = run2d(w.phase(), 1, 0, 0, win, nullptr, nullptr, 0, 0, g);
        const auto s = qv::test::statsInside(o.est, all, 1 / lambda);
        EXPECT_LT(s.maxRelErr, 1e-3) << s.mean;
        const auto d = qv::test::statsInside(o.dir, all);
        EXPECT_NEAR(d.min, shown, 0.05);
        EXPECT_NEAR(d.max, shown, 0.05);
        // Projected on the shown direction: the whole frequency; on a direction 60 degrees
        // further round: half of it; across: none.
        struct Projection {
            double offset, fraction;
        };
        for (const Projection pr : { Projection { 0, 1 }, Projection { 60, 0.5 },
                 Projection { -60, 0.5 }, Projection { 90, 0 } }) {
            const Out on
                = run2d(w.phase(), 1, 0, 0, win, nullptr, nullptr, 1, float(shown + pr.offset), g);
            const auto e = qv::test::statsInside(on.est, all);
            EXPECT_NEAR(e.min, pr.fraction / lambda, 0.05) << pr.offset;
            EXPECT_NEAR(e.max, pr.fraction / lambda, 0.05) << pr.offset;
            const auto dd = qv::test::statsInside(on.dir, all);
            EXPECT_NEAR(dd.min, shown, 0.05);
            EXPECT_NEAR(dd.max, shown, 0.05);
        }
    }
}

TEST_F(PhaseGradient, WindowReachFollowsItsAxis)
{
    // Two regions joined across x (then y): with a window 3 samples long across the join and
    // 9 along it, a sample whose window stays on one side gets that region's frequency
    // exactly; with the window turned round it would mix both.
    PhantomGrid g { 40, 36, 1, { 0.05f, 0.063f, 1.0f } };
    struct Case {
        int axis;
        int win[3];
    };
    for (const Case c : { Case { 0, { 3, 9, 1 } }, Case { 1, { 9, 3, 1 } } }) {
        SCOPED_TRACE(c.axis);
        const int split = c.axis == 0 ? 20 : 18;
        const double l1 = 12 * g.pixel(c.axis), l2 = 7 * g.pixel(c.axis);
        const auto w = qv::test::twoRegions(g, l1, l2, split, c.axis);
        const Out o = run2d(w.phase(), 1, 0, 0, c.win, nullptr, nullptr, 0, 0, g);
        for (int along = 0; along < (c.axis == 0 ? g.ny : g.nx); along += 5)
            for (int off : { -2, -4, 1, 3 }) {
                const int j = split + off;
                const int x = c.axis == 0 ? j : along, y = c.axis == 0 ? along : j;
                const double truth = j < split ? 1 / l1 : 1 / l2;
                EXPECT_NEAR(o.est[size_t(y * g.nx + x)], truth, 1e-3 * truth) << x << "," << y;
            }
    }
}

TEST_F(PhaseGradient, RampOfOneCyclePerTenSamples)
{
    // FOVx = nx * 1 mm: 100 cycles per metre everywhere, wrapped or not.
    PhantomGrid g { 40, 30, 1, { 0.04f, 0.03f, 1.0f } };
    std::vector<float> ramp(size_t(g.size())), wrapped(ramp.size());
    for (int y = 0; y < g.ny; ++y)
        for (int x = 0; x < g.nx; ++x) {
            const double p = 2 * std::numbers::pi * x / 10.0;
            ramp[size_t(y * g.nx + x)] = float(p);
            wrapped[size_t(y * g.nx + x)] = float(std::remainder(p, 2 * std::numbers::pi));
        }
    const int win[3] = { 5, 5, 1 };
    for (const auto* in : { &ramp, &wrapped }) {
        const Out o = run2d(*in, 1, 0, 0, win, nullptr, nullptr, 0, 0, g);
        for (size_t i = 0; i < o.est.size(); ++i) {
            ASSERT_NEAR(o.est[i], 100.0f, 0.01f) << i;
            ASSERT_NEAR(o.dir[i], 0.0f, 1e-3f) << i;
        }
    }
    // Projected on a fixed direction: the full frequency along it, none across.
    const Out along = run2d(ramp, 1, 0, 0, win, nullptr, nullptr, 1, 0.0f, g);
    EXPECT_NEAR(along.est[500], 100.0f, 0.01f);
    EXPECT_NEAR(along.dir[500], 0.0f, 1e-3f);
    const Out across = run2d(ramp, 1, 0, 0, win, nullptr, nullptr, 1, 90.0f, g);
    EXPECT_NEAR(across.est[500], 0.0f, 1e-3f);
    const Out diagonal = run2d(ramp, 1, 0, 0, win, nullptr, nullptr, 1, 60.0f, g);
    EXPECT_NEAR(diagonal.est[500], 50.0f, 0.01f);
}

TEST_F(PhaseGradient, TwoRegionsShowBothValuesAndAMonotonicStep)
{
    PhantomGrid g;
    const double l1 = 20 * kPixel, l2 = 12 * kPixel;
    const auto w = qv::test::twoRegions(g, l1, l2, kN / 2);
    const int win[3] = { 7, 7, 1 };
    const Out o = run2d(w.phase(), 1, 0, 0, win);
    const float* row = o.est.data() + size_t(kN / 2) * kN;
    for (int x = 0; x < kN / 2 - 3; ++x)
        EXPECT_NEAR(row[x], 1 / l1, 0.03 / l1) << x;
    for (int x = kN / 2 + 3; x < kN; ++x)
        EXPECT_NEAR(row[x], 1 / l2, 0.03 / l2) << x;
    for (int x = kN / 2 - 4; x < kN / 2 + 3; ++x)
        EXPECT_GE(row[x + 1], row[x]) << x;
}

TEST_F(PhaseGradient, PlaneWave3dInteriorAndZeroBorder)
{
    // Cubic voxels with the window of the pipeline, then 1.2 x 1.9 x 2.6 mm voxels with a
    // window of a different length along every axis.
    struct Case {
        PhantomGrid g;
        double lambda, dir[3];
        int win[3];
    };
    const Case cases[] = {
        { { 40, 36, 24, { float(40 * kPixel), float(36 * kPixel), float(24 * kPixel) } },
            20 * kPixel, { 1, 0.5, 0.7 }, { 5, 5, 3 } },
        { { 30, 22, 16, { 0.036f, 0.0418f, 0.0416f } }, 0.023, { -0.4, 0.8, 0.6 }, { 3, 5, 7 } },
    };
    for (const Case& cs : cases) {
        const PhantomGrid& g = cs.g;
        const auto w = qv::test::planeWave(g, cs.lambda, cs.dir[0], cs.dir[1], cs.dir[2], 0.2);
        const int h[3] = { cs.win[0] / 2, cs.win[1] / 2, cs.win[2] / 2 };
        for (int pairs : { 0, 1 }) {
            SCOPED_TRACE(testing::Message() << g.nx << " pairs " << pairs);
            float* e = nullptr;
            const auto in = pairs ? w.pair() : w.phase();
            ASSERT_EQ(phgrad_3d(in.data(), nullptr, nullptr, g.nx, g.ny, g.nz, 1, pairs, 0,
                          g.fov[0], g.fov[1], g.fov[2], cs.win, nullptr, &e),
                1);
            // Everything but the outer h layers is estimated, exactly for a linear phase.
            size_t i = 0;
            for (int z = 0; z < g.nz; ++z)
                for (int y = 0; y < g.ny; ++y)
                    for (int x = 0; x < g.nx; ++x, ++i) {
                        const bool border = x < h[0] || x >= g.nx - h[0] || y < h[1]
                            || y >= g.ny - h[1] || z < h[2] || z >= g.nz - h[2];
                        if (border)
                            ASSERT_EQ(e[i], 0.0f) << x << "," << y << "," << z;
                        else
                            ASSERT_NEAR(e[i], 1 / cs.lambda, 1e-3 / cs.lambda)
                                << x << "," << y << "," << z;
                    }
            mem_free(&e, 0);
        }
    }
}

TEST_F(PhaseGradient, InfiniteAndHugePhasesEndAndLeaveOtherWindowsAlone)
{
    // A sample of 1e9 rad or an infinite one: whole turns can no longer be taken off such
    // values (a turn vanishes in the rounding), so the walk takes them as they are instead
    // of turning for ever. Estimates that do not reach them keep the clean phase's values:
    // in 2-D those whose window misses them; in 3-D at least those off the huge sample's
    // lines, up to the rounding of the running sums (the windows themselves are checked
    // against the walk in UnfitAndMaskedSamplesReachOnlyTheirWindows).
    const int win2[2] = { 5, 3 }, win3[3] = { 5, 3, 3 };
    for (const bool d3 : { false, true }) {
        SCOPED_TRACE(d3 ? "3-D" : "2-D");
        const PhantomGrid g = d3 ? PhantomGrid { 30, 26, 14, { 0.036f, 0.0338f, 0.021f } }
                                 : PhantomGrid { 40, 34, 1, { 0.048f, 0.0442f, 1.0f } };
        const auto clean = qv::test::planeWave(g, 0.012, 1, 0.45, d3 ? 0.3 : 0.0, 0.2).phase();
        const int huge[3] = { 6, 5, d3 ? 3 : 0 }, infinite[3] = { 31, 22, d3 ? 10 : 0 };
        auto index = [&](const int* q) { return size_t((q[2] * g.ny + q[1]) * g.nx + q[0]); };
        const auto estimate = [&](const std::vector<float>& phase) {
            float* e = nullptr;
            if (d3)
                EXPECT_EQ(phgrad_3d(phase.data(), nullptr, nullptr, g.nx, g.ny, g.nz, 1, 0, 0,
                              g.fov[0], g.fov[1], g.fov[2], win3, nullptr, &e),
                    1);
            else
                EXPECT_EQ(phgrad_2d(phase.data(), nullptr, nullptr, g.nx, g.ny, 1, 0, 0, g.fov[0],
                              g.fov[1], win2, nullptr, &e, nullptr, 0, 0.0f),
                    1);
            std::vector<float> v(e, e + g.size());
            mem_free(&e, 0);
            return v;
        };
        auto dirty = clean;
        dirty[index(huge)] = 1e9f;
        if (!d3)
            dirty[index(infinite)] = std::numeric_limits<float>::infinity();
        const auto want = estimate(clean), got = estimate(dirty);
        const int h[3]
            = { (d3 ? win3[0] : win2[0]) / 2, (d3 ? win3[1] : win2[1]) / 2, d3 ? win3[2] / 2 : 0 };
        int64_t compared = 0;
        for (int z = 0; z < g.nz; ++z)
            for (int y = 0; y < g.ny; ++y)
                for (int x = 0; x < g.nx; ++x) {
                    const int p[3] = { x, y, z };
                    bool reached = false;
                    for (const int* q : { huge, infinite }) {
                        bool on[3];
                        for (int a = 0; a < 3; ++a)
                            on[a] = std::abs(q[a] - p[a]) <= h[a];
                        // 3-D: the fits of the lines through the huge sample along any
                        // axis, summed over the lines within the window across it.
                        reached = reached
                            || (d3 ? q == huge
                                        && ((on[1] && on[2]) || (on[0] && on[2])
                                            || (on[0] && on[1]))
                                   : on[0] && on[1]);
                    }
                    if (reached)
                        continue;
                    ++compared;
                    const float w = want[index(p)];
                    if (d3)
                        ASSERT_NEAR(got[index(p)], w, 1e-4 * std::abs(w) + 1e-6)
                            << x << "," << y << "," << z;
                    else
                        ASSERT_EQ(got[index(p)], w) << x << "," << y;
                }
        EXPECT_GT(compared, g.size() / 3);
        if (d3) {
            dirty[index(infinite)] = std::numeric_limits<float>::infinity();
            estimate(dirty);
        }
    }
}

TEST_F(PhaseGradient, RootMeanSquareAverages)
{
    // Ramps of 3 and 4 cycles per metre: the averages are sqrt(12.5) straight and
    // sqrt((9 + 3 * 16) / 4) with weights 1 and 3.
    PhantomGrid g { 16, 12, 1, { 1.0f, 1.0f, 1.0f } };
    const int64_t len = g.size();
    std::vector<float> two(size_t(2 * len));
    for (int64_t i = 0; i < len; ++i) {
        const double x = double(i % g.nx) / g.nx;
        two[size_t(i)] = float(2 * std::numbers::pi * 3 * x);
        two[size_t(len + i)] = float(2 * std::numbers::pi * 4 * x);
    }
    const int win[3] = { 5, 5, 1 };
    std::vector<unsigned char> mask(size_t(2 * len), 1);
    mask[0] = mask[size_t(len)] = 0; // outside in both
    mask[1] = 0; // outside in the first only
    const Out straight = run2d(two, 2, 0, 1, win, mask.data(), nullptr, 0, 0, g);
    ASSERT_EQ(straight.est.size(), size_t(len));
    EXPECT_EQ(straight.est[0], 0.0f);
    EXPECT_NEAR(straight.est[1], std::sqrt(16.0 / 2), 1e-3);
    EXPECT_NEAR(straight.est[50], std::sqrt(12.5), 1e-3);
    std::vector<float> amp2(size_t(2 * len), 1.0f);
    std::fill(amp2.begin() + len, amp2.end(), 3.0f);
    const Out weighted = run2d(two, 2, 0, 2, win, mask.data(), amp2.data(), 0, 0, g);
    EXPECT_EQ(weighted.est[0], 0.0f);
    EXPECT_NEAR(weighted.est[1], 4.0, 1e-3);
    EXPECT_NEAR(weighted.est[50], std::sqrt((9 + 3 * 16) / 4.0), 1e-3);
    // The direction of the first image is kept.
    EXPECT_NEAR(weighted.dir[50], 0.0f, 1e-3f);
    // n = 1: an average without a mask is the plain estimate.
    const std::vector<float> first(two.begin(), two.begin() + len);
    EXPECT_NEAR(run2d(first, 1, 0, 2, win, nullptr, nullptr, 0, 0, g).est[0], 3.0, 1e-3);
}

// The 3-D estimate as the window walk states it: every window line fitted on its own, the
// phase unwrapped along the walk once a sample was accepted, against the previous sample
// that can be unwrapped (a non-finite value or one of 65536 rad or more is taken as it is
// and is no previous sample); positions in single precision (a line's positions then sum
// to exactly 0, so that a huge sample at the centre of a line leaves its slope alone, as
// the mathematics says); the squared axis slopes summed in single precision.
std::vector<float> walk3d(const std::vector<float>& phase, const std::vector<unsigned char>& mask,
    const int* n, const float* fov, const int* win)
{
    const int h[3] = { win[0] / 2, win[1] / 2, win[2] / 2 };
    const int stride[3] = { 1, n[0], n[0] * n[1] };
    const auto unwrappable = [](double v) { return std::abs(v) < 65536.0; };
    std::vector<float> est(phase.size(), 0.0f);
    for (int z = h[2]; z < n[2] - h[2]; ++z)
        for (int y = h[1]; y < n[1] - h[1]; ++y)
            for (int x = h[0]; x < n[0] - h[0]; ++x) {
                const int p = z * stride[2] + y * stride[1] + x;
                if (!mask[size_t(p)])
                    continue;
                float g2 = 0;
                for (int a = 0; a < 3; ++a) {
                    const int b = (a + 1) % 3, c = (a + 2) % 3;
                    const double s = double(fov[a]) / n[a];
                    double w = 0, total = 0;
                    for (int db = -h[b]; db <= h[b]; ++db)
                        for (int dc = -h[c]; dc <= h[c]; ++dc) {
                            double cnt = 0, su = 0, sp = 0, suu = 0, sup = 0, prev = 0;
                            bool started = false, hasPrev = false;
                            for (int da = -h[a]; da <= h[a]; ++da) {
                                const int q = p + db * stride[b] + dc * stride[c] + da * stride[a];
                                double phi = phase[size_t(q)];
                                if (started && hasPrev && unwrappable(phi)) {
                                    while (phi - prev < -M_PI)
                                        phi += 2 * M_PI;
                                    while (phi - prev > M_PI)
                                        phi -= 2 * M_PI;
                                }
                                if (unwrappable(phi)) {
                                    prev = phi;
                                    hasPrev = true;
                                }
                                if (!mask[size_t(q)])
                                    continue;
                                const double u = float(da * s);
                                cnt += 1;
                                su += u;
                                sp += phi;
                                suu += u * u;
                                sup += u * phi;
                                started = true;
                            }
                            if (cnt >= 2) {
                                w += (cnt * sup - su * sp) / (cnt * suu - su * su) * cnt;
                                total += cnt;
                            }
                        }
                    const float g = total > 2 ? float(w / total) : 0.0f;
                    g2 += g * g;
                }
                est[size_t(p)] = std::sqrt(g2) / float(2 * M_PI);
            }
    return est;
}

TEST_F(PhaseGradient, VolumeLineFitsMatchTheWindowWalk)
{
    // A wrapped, curved phase with a ragged mask: the line fits from whole-line sums give
    // the estimate of the walk over each window line. Sizes whose rows do not split evenly
    // into groups of lines, and rows longer than such a group.
    const float fov[3] = { 0.05f, 0.04f, 0.03f };
    for (const auto& size : { std::vector<int> { 17, 14, 11 }, std::vector<int> { 37, 23, 8 },
             std::vector<int> { 270, 7, 9 } }) {
        const int* n = size.data();
        const int len = n[0] * n[1] * n[2];
        std::vector<float> phase(static_cast<size_t>(len));
        std::vector<unsigned char> mask(static_cast<size_t>(len));
        std::mt19937 gen(5);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        for (int i = 0; i < len; ++i) {
            const int x = i % n[0], y = (i / n[0]) % n[1], z = i / (n[0] * n[1]);
            const double p = 0.9 * x + 0.02 * x * x - 0.5 * y + 0.3 * z + 0.2 * std::sin(y * z);
            phase[size_t(i)] = float(std::remainder(p, 2 * M_PI));
            mask[size_t(i)] = u(gen) < 0.2f ? 0 : 1;
        }
        // Without a mask (and with a mask of ones, the same estimate bit for bit) every
        // window line holds its whole length; a window one sample wide along y fits no line
        // along y.
        const std::vector<unsigned char> ones(size_t(len), 1);
        for (const auto& win : { std::vector<int> { 5, 3, 3 }, std::vector<int> { 3, 5, 7 },
                 std::vector<int> { 7, 1, 5 } })
            for (const bool masked : { true, false }) {
                SCOPED_TRACE(testing::Message()
                    << n[0] << "x" << n[1] << "x" << n[2] << " window " << win[0] << "x" << win[1]
                    << "x" << win[2] << (masked ? " masked" : " no mask"));
                const auto& m = masked ? mask : ones;
                const auto want = walk3d(phase, m, n, fov, win.data());
                std::vector<float> got(size_t(len), -1.0f);
                phgrad_image_3d(phase.data(), got.data(), masked ? mask.data() : nullptr, n[0],
                    n[1], n[2], fov[0], fov[1], fov[2], win.data(), 0, 0);
                for (int i = 0; i < len; ++i)
                    ASSERT_NEAR(
                        got[size_t(i)], want[size_t(i)], 1e-4 * (1 + std::abs(want[size_t(i)])))
                        << i;
                if (masked)
                    continue;
                std::vector<float> full(size_t(len), -1.0f);
                phgrad_image_3d(phase.data(), full.data(), ones.data(), n[0], n[1], n[2], fov[0],
                    fov[1], fov[2], win.data(), 0, 0);
                EXPECT_EQ(full, got);
            }
    }
}

TEST_F(PhaseGradient, UnfitAndMaskedSamplesReachOnlyTheirWindows)
{
    // One NaN, infinite or huge sample in a wrapped oblique plane wave on non-square voxels,
    // inside or outside the mask, in the middle and near the edges. The volume estimate is
    // the walk's everywhere: a sample inside the mask spoils the windows that hold it and
    // no other; outside the mask it changes nothing (the walk unwraps past it). The slice
    // through the sample, estimated in 2-D, keeps the clean slice's estimate wherever its
    // window misses the sample, and everywhere when the sample is outside the mask.
    const int n[3] = { 33, 17, 9 };
    const float fov[3] = { 0.0495f, 0.0289f, 0.0171f }; // 1.5 x 1.7 x 1.9 mm
    const PhantomGrid g { n[0], n[1], n[2], { fov[0], fov[1], fov[2] } };
    const int win[3] = { 5, 5, 5 }, h = 2;
    const auto clean = qv::test::planeWave(g, 0.012, 1, 0.55, 0.35, 0.4).phase();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        int at[3];
        float value;
        bool masked; // the sample is outside the mask
    };
    const Case cases[] = {
        { "NaN in the middle", { 16, 8, 4 }, nan, false },
        { "+inf near the x = 0 face", { 1, 5, 3 }, inf, false },
        { "-inf on the last slice", { 20, 12, 8 }, -inf, false },
        { "1e30 near a corner", { 30, 2, 6 }, 1e30f, false },
        { "NaN outside the mask", { 17, 9, 4 }, nan, true },
        { "1e30 outside the mask, near an edge", { 3, 14, 2 }, 1e30f, true },
        { "+inf outside the mask on the first row", { 12, 0, 5 }, inf, true },
    };
    const int64_t len = g.size();
    auto volume = [&](const std::vector<float>& phase, const std::vector<unsigned char>& mask) {
        float* e = nullptr;
        EXPECT_EQ(phgrad_3d(phase.data(), nullptr, mask.data(), n[0], n[1], n[2], 1, 0, 0, fov[0],
                      fov[1], fov[2], win, nullptr, &e),
            1);
        std::vector<float> v(e, e + len);
        mem_free(&e, 0);
        return v;
    };
    const PhantomGrid slice { n[0], n[1], 1, { fov[0], fov[1], 1.0f } };
    auto plane = [&](const std::vector<float>& phase, const std::vector<unsigned char>& mask,
                     int z) {
        const size_t o = size_t(z) * size_t(n[0] * n[1]);
        const std::vector<float> ph(phase.begin() + o, phase.begin() + o + size_t(n[0] * n[1]));
        return run2d(ph, 1, 0, 0, win, mask.data() + o, nullptr, 0, 0, slice).est;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> mask(size_t(len), 1);
        const size_t b = size_t((c.at[2] * n[1] + c.at[1]) * n[0] + c.at[0]);
        mask[b] = c.masked ? 0 : 1;
        auto dirty = clean;
        dirty[b] = c.value;
        const auto got = volume(dirty, mask);
        const auto want = walk3d(dirty, mask, n, fov, win);
        const auto before = volume(clean, mask);
        int64_t spoiled = 0, reached = 0;
        for (int z = 0; z < n[2]; ++z)
            for (int y = 0; y < n[1]; ++y)
                for (int x = 0; x < n[0]; ++x) {
                    const size_t i = size_t((z * n[1] + y) * n[0] + x);
                    const bool interior = x >= h && x < n[0] - h && y >= h && y < n[1] - h && z >= h
                        && z < n[2] - h;
                    const bool holds = std::abs(x - c.at[0]) <= h && std::abs(y - c.at[1]) <= h
                        && std::abs(z - c.at[2]) <= h;
                    reached += interior && holds && mask[i];
                    if (!std::isfinite(want[i])) {
                        ASSERT_FALSE(std::isfinite(got[i])) << x << "," << y << "," << z;
                        ++spoiled;
                        continue;
                    }
                    ASSERT_NEAR(got[i], want[i], 1e-4 * (1 + std::abs(want[i])))
                        << x << "," << y << "," << z;
                    if (c.masked || !holds) {
                        ASSERT_NEAR(got[i], before[i], 1e-4 * (1 + std::abs(before[i])))
                            << x << "," << y << "," << z;
                    }
                }
        if (c.masked) {
            EXPECT_EQ(spoiled, 0);
        } else if (!std::isfinite(c.value)) {
            EXPECT_EQ(spoiled, reached);
        }
        EXPECT_GT(reached, 0);
        // The slice through the sample in 2-D (Gaussian weights: every window sample counts).
        const auto got2 = plane(dirty, mask, c.at[2]);
        const auto want2 = plane(clean, mask, c.at[2]);
        for (int y = 0; y < n[1]; ++y)
            for (int x = 0; x < n[0]; ++x) {
                const size_t i = size_t(y * n[0] + x);
                const bool holds = std::abs(x - c.at[0]) <= h && std::abs(y - c.at[1]) <= h;
                if (c.masked || !holds) {
                    ASSERT_EQ(got2[i], want2[i]) << "2-D " << x << "," << y;
                } else if (!std::isfinite(c.value) && mask[size_t(c.at[2] * n[0] * n[1]) + i]) {
                    ASSERT_FALSE(std::isfinite(got2[i])) << "2-D " << x << "," << y;
                }
            }
    }
}

TEST_F(PhaseGradient, SparseWindowsAndDegenerateVolumes)
{
    // A sample whose window holds only two accepted samples in one row gives 0.
    PhantomGrid g { 9, 9, 1, { 0.009f, 0.009f, 1.0f } };
    std::vector<float> ramp(81);
    for (int i = 0; i < 81; ++i)
        ramp[size_t(i)] = 0.1f * float(i % 9);
    std::vector<unsigned char> mask(81, 0);
    mask[40] = mask[41] = 1;
    const int win[3] = { 3, 3, 3 };
    const Out o = run2d(ramp, 1, 0, 0, win, mask.data(), nullptr, 0, 0, g);
    EXPECT_EQ(o.est[40], 0.0f);
    EXPECT_EQ(o.dir[40], 0.0f);
    // Volumes with one interior row (and none) report their progress without dividing
    // by zero.
    for (int ny : { 3, 2 }) {
        std::vector<float> vol(size_t(9 * ny * 3), 0.5f);
        std::vector<float> est(vol.size(), -1.0f);
        phgrad_image_3d(vol.data(), est.data(), nullptr, 9, ny, 3, 0.01f, 0.01f, 0.01f, win, 0, 1);
        for (float v : est)
            EXPECT_EQ(v, 0.0f);
    }
}

// The direction smoothing and the direction map of dir_on as NumPy writes them out: the
// Gaussian table of sigma (2h + 1)/4 per axis, every masked window sample weighted by its
// table weight times the gradient magnitude there, the window truncated at the edges, the
// mean renormalised, the angle measured with y negated.
const char* const kDirectionOracle = R"(
nx, ny, what, hx, hy = int(args[0]), int(args[1]), args[2], int(args[3]), int(args[4])
def gauss(h):
    d = np.arange(-h, h + 1, dtype=np.float64)
    s = (2 * h + 1) / 4.0
    return np.exp(-d * d / (2 * s * s))
table = np.outer(gauss(hy), gauss(hx)).astype(np.float32)
def smooth(ux, uy, mag, mask, weighted):
    sx = np.zeros((ny, nx)); sy = np.zeros((ny, nx))
    for y in range(ny):
        for x in range(nx):
            if not mask[y, x]:
                continue
            ax = ay = t = 0.0
            for dy in range(-min(y, hy), min(hy, ny - 1 - y) + 1):
                for dx in range(-min(x, hx), min(hx, nx - 1 - x) + 1):
                    q = (y + dy, x + dx)
                    w = float(table[dy + hy, dx + hx])
                    if not mask[q] or w == 0:
                        continue
                    e = w * float(mag[q]) if weighted else w
                    ax += e * float(ux[q]); ay += e * float(uy[q]); t += e
            if t < 1e-7:
                continue
            ax /= t; ay /= t
            l = np.hypot(ax, ay)
            if l > 1e-7:
                ax /= l; ay /= l
            sx[y, x] = ax; sy[y, x] = ay
    return sx, sy
if what == 'smooth':
    ux, uy, mag, mask = [a.reshape(ny, nx) for a in inp]
    out = list(smooth(ux, uy, mag, mask != 0, True)) + list(smooth(ux, uy, mag, mask != 0, False))
else:
    gx, gy, mask = [a.astype(np.float64).reshape(ny, nx) for a in inp]
    mask = mask != 0
    angle = float(args[5])
    mag = np.where(mask, np.sqrt(gx * gx + gy * gy), 0.0)
    unit = mag >= 1e-7
    safe = np.where(unit, mag, 1.0)
    ux = np.where(unit, gx / safe, 0.0); uy = np.where(unit, gy / safe, 0.0)
    sx, sy = smooth(ux, uy, mag, mask, True)
    th = -angle * np.pi / 180
    est = np.where(mask, np.abs(np.cos(th) * gx + np.sin(th) * gy) / (2 * np.pi), 0.0)
    deg = np.degrees(np.arctan2(sy, sx)) * -1.0
    deg = np.where(deg < 0, deg + 360, deg)
    deg = np.where(mask & ~((np.abs(sx) < 1e-30) & (np.abs(sy) < 1e-30)), deg, 0.0)
    out = [est, deg]
)";

// The smallest difference of two angles in degrees.
double angleDifference(double a, double b)
{
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

TEST_F(PhaseGradient, DirectionSmoothingWeighsByGradientMagnitude)
{
    // A strong, tilted gradient magnitude on one side of an oblique line and a weak one on
    // the other, pointing nearly opposite ways; holes in the mask where the magnitude is
    // largest of all and the direction odd. Windows longer along x, then along y.
    const int nx = 13, ny = 9;
    const int n = nx * ny;
    std::vector<float> ux(static_cast<size_t>(n)), uy(ux.size()), mag(ux.size());
    std::vector<unsigned char> mask(ux.size(), 1);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const size_t i = size_t(y * nx + x);
            const bool strong = x + 0.7 * y < 7.5;
            mask[i] = (x == 3 && y == 2) || (x == 9 && y == 6) || (y == 0 && x >= 10) ? 0 : 1;
            const double a = !mask[i] ? 1.5 : strong ? 0.5 + 0.05 * x - 0.03 * y : 3.6 + 0.04 * y;
            mag[i] = float(!mask[i] ? 50.0 : strong ? 4.0 + 0.3 * x + 0.2 * y : 0.1 + 0.02 * x);
            ux[i] = float(std::cos(a));
            uy[i] = float(std::sin(a));
        }
    const std::vector<float> maskF(mask.begin(), mask.end());
    for (const auto& h : { std::vector<int> { 2, 1 }, std::vector<int> { 1, 3 } }) {
        SCOPED_TRACE(testing::Message() << "hx " << h[0] << " hy " << h[1]);
        const auto want = qv::test::runNumpy(kDirectionOracle, { ux, uy, mag, maskF },
            { std::to_string(nx), std::to_string(ny), "smooth", std::to_string(h[0]),
                std::to_string(h[1]) });
        ASSERT_EQ(want.size(), 4u);
        std::vector<float> table(size_t((2 * h[0] + 1) * (2 * h[1] + 1)));
        gaussian_window_2d(table.data(), h[0], h[1]);
        std::vector<float> sx = ux, sy = uy;
        phgrad_smooth_direction(
            sx.data(), sy.data(), mag.data(), mask.data(), nx, ny, table.data(), h[0], h[1]);
        double unweightedGap = 0;
        for (int i = 0; i < n; ++i) {
            ASSERT_NEAR(sx[size_t(i)], want[0][size_t(i)], 1e-5) << i % nx << "," << i / nx;
            ASSERT_NEAR(sy[size_t(i)], want[1][size_t(i)], 1e-5) << i % nx << "," << i / nx;
            unweightedGap = std::max(unweightedGap,
                std::hypot(want[0][size_t(i)] - want[2][size_t(i)],
                    want[1][size_t(i)] - want[3][size_t(i)]));
        }
        // The fixture tells the weighting apart: without the magnitude the mean turns far.
        EXPECT_GT(unweightedGap, 0.5);
    }

    // Through the estimator with dir_on: a steep ramp (4.5 samples per cycle, 30 degrees
    // up from x) beside a shallow one (50 samples per cycle, pointing down-left) on
    // 1.5 mm x 2.5 mm pixels, a mask with a slanted edge and a hole. The direction map is
    // the smoothed unit gradient of the derivative passes, the estimate the raw gradient
    // projected on the fixed direction.
    PhantomGrid g { 24, 18, 1, { 0.036f, 0.045f, 1.0f } };
    const int len = int(g.size());
    std::vector<float> phase(static_cast<size_t>(len));
    std::vector<unsigned char> m(phase.size());
    for (int y = 0; y < g.ny; ++y)
        for (int x = 0; x < g.nx; ++x) {
            const double px = x * g.pixel(0), py = y * g.pixel(1);
            const bool steep = x < 11 + 0.4 * y;
            const double lambda = steep ? 4.5 * g.pixel(0) : 50 * g.pixel(0);
            const double a = steep ? std::numbers::pi / 6 : 4.0;
            const double p = 2 * std::numbers::pi * (px * std::cos(a) + py * std::sin(a)) / lambda;
            phase[size_t(y * g.nx + x)] = float(std::remainder(p, 2 * std::numbers::pi));
            m[size_t(y * g.nx + x)] = (y < 2 * x - 36 || (x == 12 && y == 8)) ? 0 : 1;
        }
    const int win[3] = { 5, 3, 1 };
    const float angle = 25.0f;
    const Out o = run2d(phase, 1, 0, 0, win, m.data(), nullptr, 1, angle, g);
    std::vector<float> table(15), gx(phase.size()), gy(phase.size());
    gaussian_window_2d(table.data(), 2, 1);
    phgrad_dx_2d(phase.data(), m.data(), gx.data(), g.nx, g.ny, g.fov[0], table.data(), 2, 1, 0, 0);
    phgrad_dy_2d(phase.data(), m.data(), gy.data(), g.nx, g.ny, g.fov[1], table.data(), 2, 1, 0, 0);
    const std::vector<float> mF(m.begin(), m.end());
    const auto want = qv::test::runNumpy(kDirectionOracle, { gx, gy, mF },
        { std::to_string(g.nx), std::to_string(g.ny), "direction", "2", "1",
            std::to_string(angle) });
    ASSERT_EQ(want.size(), 2u);
    for (int i = 0; i < len; ++i) {
        const double e = want[0][size_t(i)];
        ASSERT_NEAR(o.est[size_t(i)], e, 1e-4 * (1 + e)) << i % g.nx << "," << i / g.nx;
        ASSERT_LT(angleDifference(o.dir[size_t(i)], want[1][size_t(i)]), 0.01)
            << i % g.nx << "," << i / g.nx << ": " << o.dir[size_t(i)] << " " << want[1][size_t(i)];
    }
}

TEST_F(PhaseGradient, ArgumentErrors)
{
    std::vector<float> img(64, 0.0f);
    const int win[3] = { 3, 3, 3 };
    float* e = nullptr;
    float* d = nullptr;
    struct Case {
        int n, pairs, average;
        const char* text;
    };
    for (const Case c : { Case { 1, 2, 0, "\npairs_flag or average_flag invalid in phgrad_2d\n" },
             Case { 1, 0, 3, "\npairs_flag or average_flag invalid in phgrad_2d\n" },
             Case { 0, 0, 0, "\nInvalid number of input images in phgrad_2d\n" },
             Case { 2, 0, 2, "\nrequired amp2_buf is null in phgrad_2d\n" } }) {
        host->history.clear();
        EXPECT_EQ(phgrad_2d(img.data(), nullptr, nullptr, 4, 4, c.n, c.pairs, c.average, 1, 1, win,
                      nullptr, &e, &d, 0, 0),
            0);
        EXPECT_EQ(host->historyLog(), std::string(c.text) + "\r\n");
        std::string t3 = c.text;
        t3.replace(t3.find("phgrad_2d"), 9, "phgrad_3d");
        host->history.clear();
        EXPECT_EQ(phgrad_3d(img.data(), nullptr, nullptr, 4, 4, 2, c.n, c.pairs, c.average, 1, 1, 1,
                      win, nullptr, &e),
            0);
        EXPECT_EQ(host->historyLog(), t3 + "\r\n");
        EXPECT_EQ(e, nullptr);
    }
}

} // namespace

// Matched-filter inversion: the fast wavenumber map against the per-pixel template
// correlation as stated (random images, borders, images smaller than the window, single-
// sample windows), and against physics: a plane shear wave gives k^2 = |k|^2 and the
// stiffness rho (f lambda)^2 within 5 %, a damped wave its attenuation, two regions both
// values; the steps' outputs for one and three components in 2-D and 3-D.

#include "mrelib/alloc.h"
#include "mrelib/matched_filter.h"
#include "mrelib/progress.h"
#include "mrelib/sequence.h"
#include "tests/mrelib/memory_host.h"
#include "tests/mrelib/phantoms.h"
#include "tests/mrelib/test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

namespace {

using qv::test::PhantomGrid;
using cd = std::complex<double>;

// Fixture for the tests below. The checks sit in the destructor so that they also run when an
// ASSERT has ended a test body early. The host scope is a member, so it outlives the destructor
// body and is still in place while progress is reset and the open sequences and the memory table
// entries are counted; both counts must be 0.
class MatchedFilter : public ::testing::Test {
protected:
    ~MatchedFilter() override
    {
        qv::progress_reset();
        EXPECT_EQ(qv::sequence_count(), 0);
        EXPECT_EQ(qv::mem_table_count(), 0);
    }
    qv::test::MemoryHostScope host;
};

using qv::test::kPixel;
// Angular frequency of 60 Hz vibration in rad/s. It has to agree with the 60.0f handed to
// mf_estimate and with mech_freq in the step records, because the expected moduli are computed
// from it.
constexpr double kOmega = 2 * std::numbers::pi * 60.0;

// The per-pixel estimate as stated: padded window mirrored at the borders, template
// conj(W conv G1) G2, five-point Laplacian of the template, two correlations.
std::vector<cd> directMap(
    const std::vector<cd>& u, int nx, int ny, int hy, int hx, double dx, double dy)
{
    // Mirrors with the edge sample repeated: -1 becomes 0 and n becomes n - 1. The loop is needed
    // when the image is smaller than the reach: for n = 2, i = -4 first becomes 3, still outside,
    // and then 0.
    auto reflect = [](int i, int n) {
        while (i < 0 || i >= n)
            i = i < 0 ? -1 - i : 2 * n - 1 - i;
        return i;
    };
    // Gaussian in units of the half width, so the end of an axis has exp(-a^2 / 2) whatever the
    // window length. With h = 2 and a = 3.2, offset 1 gives exp(-5.12 / 4), about 0.28. A half
    // width of 0 would divide 0 by 0, so that axis adds nothing to the exponent.
    auto taper = [&](int i, int j, double a) {
        const float ry = hy > 0 ? float(i * i) / float(hy * hy) : 0.0f;
        const float rx = hx > 0 ? float(j * j) / float(hx * hx) : 0.0f;
        return std::exp(-(a * a / 2) * double(ry + rx));
    };
    // The widths are single-precision constants widened to double, the same values that
    // gaussian_window receives in WindowPiecesMakeTheSameEstimate.
    const double a1 = double(3.2f), a2 = double(1.4f);
    // Weight of the y differences relative to the x differences, so that one final division by
    // dx^2 is right for both axes. Pixels of 0.002 by 0.003 give 4/9.
    const double q = (dx / dy) * (dx / dy);
    // One sample more than the window on every side, 7 rows for hy = 2. The Laplacian of the
    // template spills one sample past the window, and the numerator needs the image there as well.
    const int PY = 2 * hy + 3, PX = 2 * hx + 3;
    std::vector<cd> out(u.size());
    std::vector<cd> p(size_t(PY * PX)), t(size_t(PY * PX));
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            // Index (hy + 1, hx + 1) of the padded window is the pixel being estimated; the
            // mirroring fills whatever lies outside the image.
            for (int i = 0; i < PY; ++i)
                for (int j = 0; j < PX; ++j)
                    p[size_t(i * PX + j)]
                        = u[size_t(reflect(y + i - hy - 1, ny) * nx + reflect(x + j - hx - 1, nx))];
            // Template on the padded grid, 0 outside the window.
            std::fill(t.begin(), t.end(), cd(0));
            for (int i = -hy; i <= hy; ++i)
                for (int j = -hx; j <= hx; ++j) {
                    // Convolution of the window with the first Gaussian. Samples outside the
                    // window count as 0 and are not mirrored again, and offsets beyond the half
                    // widths have no Gaussian weight, so both limits shorten the sum near the
                    // window's edge.
                    cd s = 0;
                    for (int k = -hy; k <= hy; ++k)
                        for (int l = -hx; l <= hx; ++l) {
                            const int di = i - k, dj = j - l;
                            if (di < -hy || di > hy || dj < -hx || dj > hx)
                                continue;
                            s += p[size_t((k + hy + 1) * PX + l + hx + 1)] * taper(di, dj, a1);
                        }
                    t[size_t((i + hy + 1) * PX + j + hx + 1)] = std::conj(s) * taper(i, j, a2);
                }
            cd d = 0, n = 0;
            // The outer ring of the padded grid has neighbours outside it. The template is 0
            // there, so reading them as 0 is exact.
            auto at = [&](int i, int j) {
                return (i < 0 || i >= PY || j < 0 || j >= PX) ? cd(0) : t[size_t(i * PX + j)];
            };
            for (int i = 0; i < PY; ++i)
                for (int j = 0; j < PX; ++j) {
                    // Negative Laplacian times dx^2, hence a positive k^2 for a travelling wave.
                    // Because the template is 0 on the padding ring, summing p times this equals
                    // summing the template times the negative Laplacian of p, which is why a plane
                    // wave gives its discrete eigenvalue exactly.
                    const cd l = (2 + 2 * q) * at(i, j) - at(i, j - 1) - at(i, j + 1)
                        - q * (at(i - 1, j) + at(i + 1, j));
                    n += p[size_t(i * PX + j)] * l;
                    d += p[size_t(i * PX + j)] * at(i, j);
                }
            // A vanishing correlation gives 0 instead of a division by nearly nothing; an image of
            // zeros ends here. The division by dx^2 undoes the scaling of the differences.
            out[size_t(y * nx + x)] = std::abs(d) < 1e-7 ? cd(0) : n / d / (dx * dx);
        }
    return out;
}

TEST_F(MatchedFilter, FastMapEqualsTheTemplateCorrelation)
{
    struct Case {
        int nx, ny, hy, hx;
        double dx, dy;
    };
    // In the third case the padded window has 9 rows and 11 columns over a 2 by 3 image, so the
    // mirroring has to fold more than once. In the last case the window is a single sample and
    // only the padding supplies the neighbours for the Laplacian.
    const Case cases[] = {
        { 12, 10, 2, 3, 0.002, 0.002 },
        { 9, 11, 3, 2, 0.001, 0.0015 },
        { 3, 2, 3, 4, 0.002, 0.002 }, // smaller than its window
        { 8, 7, 0, 2, 0.002, 0.002 }, // single-sample window along y
        { 6, 6, 0, 0, 0.002, 0.003 },
    };
    std::mt19937 gen(11);
    std::normal_distribution<double> g(0.0, 1.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nx << "x" << c.ny << " h " << c.hy << "," << c.hx);
        std::vector<cd> u(size_t(c.nx * c.ny));
        std::vector<float> in(2 * u.size());
        for (size_t i = 0; i < u.size(); ++i) {
            // A smooth wave plus noise keeps the correlations away from 0.
            const double ph = 0.7 * double(i % size_t(c.nx)) + 0.4 * double(i / size_t(c.nx));
            // Rounded to float before it is kept as double, so the reference and the tested
            // function start from identical samples.
            u[i] = cd(float(std::cos(ph) + 0.2 * g(gen)), float(std::sin(ph) + 0.2 * g(gen)));
            in[2 * i] = float(u[i].real());
            in[2 * i + 1] = float(u[i].imag());
        }
        const auto want = directMap(u, c.nx, c.ny, c.hy, c.hx, c.dx, c.dy);
        std::vector<float> got(2 * u.size());
        mf_wavenumber_map(
            in.data(), got.data(), c.nx, c.ny, c.hy, c.hx, float(c.dx), float(c.dy), 0, 1);
        for (size_t i = 0; i < u.size(); ++i) {
            const cd k(got[2 * i], got[2 * i + 1]);
            // Mostly a relative bound: a phase step of 0.7 per 0.002 pixel means k^2 near 1.2e5,
            // which allows about 12. The small absolute part keeps the bound above 0 where the
            // reference is 0.
            ASSERT_LT(std::abs(k - want[i]), 1e-4 * std::abs(want[i]) + 1e-3) << i;
        }
    }
}

TEST_F(MatchedFilter, WindowPiecesMakeTheSameEstimate)
{
    // The per-pixel pieces put together as stated give the reference estimate too.
    const int nx = 7, ny = 6, hy = 2, hx = 1;
    const float dx = 0.002f, dy = 0.003f;
    std::vector<cd> u(size_t(nx * ny));
    std::vector<float> in(2 * u.size());
    for (size_t i = 0; i < u.size(); ++i) {
        u[i] = cd(float(std::cos(0.9 * double(i))), float(std::sin(0.5 * double(i) + 0.3)));
        in[2 * i] = float(u[i].real());
        in[2 * i + 1] = float(u[i].imag());
    }
    const auto want = directMap(u, nx, ny, hy, hx, dx, dy);
    const int wn = (2 * hy + 1) * (2 * hx + 1), pn = (2 * hy + 3) * (2 * hx + 3);
    // Complex buffers hold two floats per sample, so they are twice these counts. Here the window
    // has 5 x 3 = 15 samples and the padded window 7 x 5 = 35.
    const auto sw = static_cast<size_t>(wn), sp = static_cast<size_t>(pn);
    std::vector<float> g1(sw), g2(sw), p(2 * sp), w(2 * sw), t(2 * sw), l(2 * sp);
    gaussian_window(g1.data(), hy, hx, 3.2f);
    gaussian_window(g2.data(), hy, hx, 1.4f);
    EXPECT_FLOAT_EQ(g1[size_t(wn / 2)], 1.0f);
    // At a corner both axes are at their ends, so the two ratios add up to 2 and the exponent is
    // -3.2^2.
    EXPECT_FLOAT_EQ(g1[0], float(std::exp(-(double(3.2f) * double(3.2f) / 2) * 2)));
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            mf_extract_window(in.data(), nx, ny, y, x, hy, hx, p.data(), w.data());
            mf_template(w.data(), g1.data(), g2.data(), hy, hx, t.data());
            mf_laplacian(t.data(), hy, hx, dx, dy, l.data());
            float d[2], n[2];
            // The denominator runs over the window, outside which the template is 0. The numerator
            // has to run over the padded window, or the part of the Laplacian that spills out
            // would be lost.
            complex_dot(w.data(), t.data(), wn, d);
            complex_dot(p.data(), l.data(), pn, n);
            const cd k = cd(n[0], n[1]) / cd(d[0], d[1]) / double(dx * dx);
            const cd ref = want[size_t(y * nx + x)];
            ASSERT_LT(std::abs(k - ref), 1e-3 * std::abs(ref)) << x << "," << y;
        }
}

struct MatchedFilterOutputs {
    std::vector<float> s, a, mre, mim;
};

// Runs the estimator with the same window length along both axes, so it cannot reveal swapped
// window axes; the tests with unequal windows call mf_estimate themselves.
MatchedFilterOutputs estimate(const qv::test::WaveField& w, const PhantomGrid& g, int win, float regular = 0)
{
    const size_t n = size_t(g.size());
    MatchedFilterOutputs o { std::vector<float>(n), std::vector<float>(n), std::vector<float>(n),
        std::vector<float>(n) };
    const int window[3] = { win, win, 1 };
    mf_estimate(w.re.data(), w.im.data(), o.s.data(), o.a.data(), o.mre.data(), o.mim.data(), g.nx,
        g.ny, g.fov[0], g.fov[1], 60.0f, window, regular, nullptr, nullptr, 0, 1);
    return o;
}

TEST_F(MatchedFilter, PlaneAndDampedWavesGiveStiffnessAndAttenuation)
{
    PhantomGrid g { 96, 80, 1, { float(96 * kPixel), float(80 * kPixel), 1.0f } };
    const double lambda = 20 * kPixel;
    const double k = 2 * std::numbers::pi / lambda;
    const auto inside = qv::test::interiorMask(g, 20);
    for (const double alpha : { 0.0, 12.0 }) {
        for (const auto& d : { std::vector<double> { 1, 0 }, std::vector<double> { 0.6, -1 } }) {
            SCOPED_TRACE(
                testing::Message() << "alpha " << alpha << " direction " << d[0] << "," << d[1]);
            const auto w = qv::test::dampedWave(g, lambda, d[0], d[1], 0, alpha);
            const MatchedFilterOutputs o = estimate(w, g, 17);
            // Complex wavenumber k - i alpha: the phase speed omega/k and the attenuation.
            const auto s = qv::test::statsInside(o.s, inside, std::pow(kOmega / k, 2));
            EXPECT_LT(s.maxRelErr, 0.05) << s.mean;
            const auto mre = qv::test::statsInside(o.mre, inside);
            const double kk = k * k - alpha * alpha;
            // Real part of omega^2 / (k - i alpha)^2. The square is kk - 2 i k alpha, so
            // multiplying by its conjugate leaves kk over kk^2 + 4 k^2 alpha^2.
            EXPECT_NEAR(mre.mean, kOmega * kOmega * kk / (kk * kk + 4 * k * k * alpha * alpha),
                0.03 * mre.mean);
            const auto a = qv::test::statsInside(o.a, inside);
            // Without damping the expected value is 0 and a relative bound would be empty, so the
            // error is measured against k instead.
            if (alpha == 0.0) {
                EXPECT_LT(std::abs(a.min), 0.01 * k);
                EXPECT_LT(std::abs(a.max), 0.01 * k);
            } else {
                EXPECT_NEAR(a.min, alpha, 0.05 * alpha);
                EXPECT_NEAR(a.max, alpha, 0.05 * alpha);
            }
        }
    }
    // Regularisation: M shrinks by 1 + mf_regular where every |k^2| is the same.
    const auto w = qv::test::planeWave(g, lambda, 1, 0, 0);
    const MatchedFilterOutputs plain = estimate(w, g, 17);
    const MatchedFilterOutputs reg = estimate(w, g, 17, 0.25f);
    const size_t c = size_t(40 * g.nx + 48);
    EXPECT_NEAR(reg.mre[c], plain.mre[c] / 1.25f, 1e-3 * plain.mre[c]);
}

// The five-point Laplacian's eigenvalue for exp(i k.r) on dx x dy pixels: what the
// estimate gives, exactly, wherever the padded window lies on one plane wave.
double discreteK2(double kx, double ky, double dx, double dy)
{
    // Lies slightly below the continuous k^2. At 20 samples per wavelength the factor is 0.0979
    // instead of 0.0987, 0.8 % less, and at 7 samples about 6.5 % less. Tests with a 1e-3 bound
    // therefore compare with this value, and those that use omega / k directly allow several per
    // cent.
    return (2 - 2 * std::cos(kx * dx)) / (dx * dx) + (2 - 2 * std::cos(ky * dy)) / (dy * dy);
}

TEST_F(MatchedFilter, ObliqueWavesOnNonSquarePixelsAndWindows)
{
    // 1.25 x 2 mm pixels; windows longer along y than along x and the other way round.
    PhantomGrid g { 48, 40, 1, { 0.06f, 0.08f, 1.0f } };
    const double dx = g.pixel(0), dy = g.pixel(1);
    const double lambda = 0.016, k = 2 * std::numbers::pi / lambda;
    struct Case {
        double travel; // degrees
        int win[3]; // y, x, z
    };
    for (const Case c : { Case { 35, { 7, 11, 1 } }, Case { -110, { 13, 5, 1 } },
             Case { 160, { 9, 9, 1 } } }) {
        SCOPED_TRACE(testing::Message() << c.travel << " window " << c.win[0] << "x" << c.win[1]);
        const double a = c.travel * std::numbers::pi / 180;
        const double kx = k * std::cos(a), ky = k * std::sin(a);
        const auto w = qv::test::planeWave(g, lambda, std::cos(a), std::sin(a), 0, 0.2);
        const size_t n = size_t(g.size());
        MatchedFilterOutputs o { std::vector<float>(n), std::vector<float>(n), std::vector<float>(n),
            std::vector<float>(n) };
        mf_estimate(w.re.data(), w.im.data(), o.s.data(), o.a.data(), o.mre.data(),
            o.mim.data(), g.nx, g.ny, g.fov[0], g.fov[1], 60.0f, c.win, 0.0f, nullptr, nullptr, 0,
            1);
        const double m = kOmega * kOmega / discreteK2(kx, ky, dx, dy);
        // Half width plus the padding sample: a window of 7 reaches 4 samples. The loops below
        // thus visit just the pixels whose padded window needs no mirroring.
        const int hy = c.win[0] / 2 + 1, hx = c.win[1] / 2 + 1;
        for (int y = hy; y < g.ny - hy; ++y)
            for (int x = hx; x < g.nx - hx; ++x) {
                const size_t i = size_t(y * g.nx + x);
                ASSERT_NEAR(o.mre[i], m, 1e-3 * m) << x << "," << y;
                ASSERT_NEAR(o.mim[i], 0.0, 1e-3 * m) << x << "," << y;
                ASSERT_NEAR(o.s[i], m, 1e-3 * m) << x << "," << y;
            }
    }
}

TEST_F(MatchedFilter, WindowReachFollowsItsAxis)
{
    // Two regions joined across x (then y), the window 5 samples long across the join and
    // 13 along it: a sample whose padded window stays on one side gets that region's
    // modulus exactly; with the window turned round it would mix both.
    PhantomGrid g { 44, 40, 1, { 0.055f, 0.07f, 1.0f } };
    struct Case {
        int axis;
        int win[3]; // y, x, z
    };
    for (const Case c : { Case { 0, { 13, 5, 1 } }, Case { 1, { 5, 13, 1 } } }) {
        SCOPED_TRACE(c.axis);
        const int split = 20;
        const double s = g.pixel(c.axis);
        const double l1 = 12 * s, l2 = 7 * s;
        const auto w = qv::test::twoRegions(g, l1, l2, split, c.axis);
        const size_t n = size_t(g.size());
        MatchedFilterOutputs o { std::vector<float>(n), std::vector<float>(n), std::vector<float>(n),
            std::vector<float>(n) };
        mf_estimate(w.re.data(), w.im.data(), o.s.data(), o.a.data(), o.mre.data(),
            o.mim.data(), g.nx, g.ny, g.fov[0], g.fov[1], 60.0f, c.win, 0.0f, nullptr, nullptr, 0,
            1);
        const int along = c.axis == 0 ? g.ny : g.nx;
        // Starting at the very edge is fine: the wave varies only across the join, so mirroring
        // along it returns the same values.
        for (int t = 0; t < along; t += 3)
            for (int off : { -3, -5, 3, 5 }) {
                // The 5-sample window reaches 3 with its padding. Offset -3 reads samples 17 to 20
                // on its right and offset 3 reads 20 to 22 on its left, so the sample at the split
                // must fit both waves. A reach of 7, from 13 samples, would cross the join.
                const int j = split + off;
                const int x = c.axis == 0 ? j : t, y = c.axis == 0 ? t : j;
                const double kk = 2 * std::numbers::pi / (j < split ? l1 : l2);
                // The wave runs along the tested axis, so its pixel size stands in for dx in both
                // cases; with ky = 0 the last argument has no effect.
                const double m = kOmega * kOmega / discreteK2(kk, 0, s, 1);
                EXPECT_NEAR(o.mre[size_t(y * g.nx + x)], m, 1e-3 * m) << x << "," << y;
            }
    }
}

TEST_F(MatchedFilter, TwoRegionsAndDegenerateFields)
{
    PhantomGrid g { 128, 48, 1, { 0.2f, float(48 * kPixel), 1.0f } };
    const double l1 = 20 * kPixel, l2 = 14 * kPixel;
    const auto w = qv::test::twoRegions(g, l1, l2, 64);
    const MatchedFilterOutputs o = estimate(w, g, 17);
    const float* row = o.s.data() + size_t(24 * g.nx);
    const double s1 = std::pow(60 * l1, 2), s2 = std::pow(60 * l2, 2);
    // The 17-sample window reaches 9 with its padding, so x = 54 reads up to 63, the last sample
    // before the split.
    for (int x = 20; x < 64 - 9; ++x)
        EXPECT_NEAR(row[x], s1, 0.05 * s1) << x;
    for (int x = 64 + 9; x < 128 - 20; ++x)
        EXPECT_NEAR(row[x], s2, 0.05 * s2) << x;
    // While the window slides over the join the stiffness may only fall towards the shorter
    // wavelength's value, with 0.1 % of slack for ripple.
    for (int x = 64 - 9; x < 64 + 9; ++x)
        EXPECT_LE(row[x + 1], row[x] * 1.001f) << x;

    // A zero image: D = 0, everything 0. A real exponential: k^2 negative real, so the
    // speed and attenuation stay 0 while the modulus is written.
    PhantomGrid s { 24, 20, 1, { 0.024f, 0.02f, 1.0f } };
    qv::test::WaveField zero { std::vector<float>(480, 0.0f), std::vector<float>(480, 0.0f) };
    const MatchedFilterOutputs z = estimate(zero, s, 5);
    for (size_t i = 0; i < 480; ++i)
        ASSERT_TRUE(z.s[i] == 0 && z.a[i] == 0 && z.mre[i] == 0 && z.mim[i] == 0) << i;
    qv::test::WaveField grow { std::vector<float>(480), std::vector<float>(480, 0.0f) };
    // Each step grows by exp(0.1), so the negative second difference is 2 - 2 cosh(0.1), about
    // -0.01. On 1 mm pixels k^2 is near -1e4 and the modulus near -14.
    for (size_t i = 0; i < 480; ++i)
        grow.re[i] = float(std::exp(0.1 * double(i % 24)));
    const MatchedFilterOutputs e = estimate(grow, s, 5);
    // Row 10, column 12, far enough from the borders that the mirrored samples, which break the
    // exponential, are not read.
    const size_t c = 10 * 24 + 12;
    EXPECT_EQ(e.s[c], 0.0f);
    EXPECT_EQ(e.a[c], 0.0f);
    EXPECT_LT(e.mre[c], 0.0f);
}

class MfSteps : public MatchedFilter {
protected:
    // Starts a fresh run: the host's collected outputs and the targets are cleared first, so
    // plane() afterwards reads only what the next inversion writes. Planes of an earlier run must
    // be checked before this is called again.
    inversion_params record(const PhantomGrid& g)
    {
        host->outputs.clear();
        targets.clear();
        inversion_params p = qv::test::gridRecord(g);
        p.mech_freq = 60.0f;
        p.mf_win[0] = p.mf_win[1] = 16; // the same 17-sample window as 17
        p.mf_win[2] = 1;
        p.n_components = p.n_steps = 1;
        p.mf_aux_out = targets.add("aux");
        p.mf_stiff_out = targets.add("stiff");
        p.mf_atten_out = targets.add("atten");
        p.mf_cmu_out = targets.add("cmu");
        return p;
    }
    std::vector<float> plane(const char* name, int64_t k, bool imag = false)
    {
        return qv::test::outputPlane(*host, name, k, imag);
    }
    qv::test::OutputTargets targets;
};

TEST_F(MfSteps, OneAndThreeComponentsIn2dAnd3d)
{
    PhantomGrid g { 80, 72, 3, { float(80 * kPixel), float(72 * kPixel), float(3 * kPixel) } };
    const double lambda = 20 * kPixel;
    const double stiffness = std::pow(60 * lambda, 2);
    const auto inside = qv::test::interiorMask(PhantomGrid { 80, 72, 1 }, 20);
    std::vector<unsigned char> inside3;
    for (int z = 0; z < 3; ++z)
        inside3.insert(inside3.end(), inside.begin(), inside.end());
    const std::vector<unsigned char> mask(size_t(g.size()), 1);
    const auto w = qv::test::planeWave(g, lambda, 1, 0.5, 0, 0.3);
    const auto pair = w.pair();
    PhantomGrid g2 = g;
    g2.nz = 1;
    const auto w2 = qv::test::planeWave(g2, lambda, 1, 0.5, 0, 0.3).pair();
    for (int d3 : { 0, 1 }) {
        SCOPED_TRACE(d3);
        inversion_params p = record(d3 ? g : g2);
        if (d3)
            mf_inversion_3d(&p, pair.data(), mask.data(), nullptr, nullptr);
        else
            mf_inversion_2d(&p, w2.data(), mask.data(), nullptr, nullptr);
        const auto& in = d3 ? inside3 : inside;
        EXPECT_LT(qv::test::statsInside(plane("stiff", 0), in, stiffness).maxRelErr, 0.05);
        // The combined output stacks the others in a fixed order: stiffness, attenuation, then the
        // real and the imaginary part of the modulus, each equal bit for bit to its own output.
        EXPECT_EQ(plane("aux", 0), plane("stiff", 0));
        EXPECT_EQ(plane("aux", 1), plane("atten", 0));
        EXPECT_EQ(plane("aux", 2), plane("cmu", 0));
        EXPECT_EQ(plane("aux", 3), plane("cmu", 0, true));
        // Without damping this is the same number as the stiffness, since omega / k equals 60
        // lambda.
        const double m = kOmega * kOmega / std::pow(2 * std::numbers::pi / lambda, 2);
        EXPECT_LT(qv::test::statsInside(plane("cmu", 0), in, m).maxRelErr, 0.05);

        // Three components of one wave, with different amplitudes.
        std::vector<float> six;
        // The template is built from the conjugated field, so an amplitude a scales numerator and
        // denominator alike by a^2 and cancels. Each component alone gives the same wavenumber,
        // and so must their combination. The components are stored one after another, each as a
        // whole set of pairs.
        for (float a : { 1.0f, 0.3f, 2.0f })
            for (float v : d3 ? pair : w2)
                six.push_back(a * v);
        inversion_params q = record(d3 ? g : g2);
        if (d3)
            mf_inversion_3d_xyz(&q, six.data(), mask.data());
        else
            mf_inversion_2d_xyz(&q, six.data(), mask.data());
        EXPECT_LT(qv::test::statsInside(plane("stiff", 0), in, stiffness).maxRelErr, 0.05);
    }
}

} // namespace

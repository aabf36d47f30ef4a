// Local frequency estimation against physics: plane shear waves of known wavelength in
// 2-D and 3-D (real snapshots and complex harmonics, several directions), two regions of
// different wavelength; the lognormal filters against their closed form; the estimator on
// exact band ratios; the averages and the argument errors.

#include "mrelib/alloc.h"
#include "mrelib/fft.h"
#include "mrelib/freq_filters.h"
#include "mrelib/lfe.h"
#include "mrelib/lfe_bank.h"
#include "mrelib/progress.h"
#include "mrelib/sequence.h"
#include "tests/mrelib/memory_host.h"
#include "tests/mrelib/phantoms.h"
#include "tests/mrelib/test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

namespace {

using qv::test::PhantomGrid;

class Lfe : public ::testing::Test {
protected:
    ~Lfe() override
    {
        cvfft_free_buffers();
        rvfft_free_table();
        qv::progress_reset();
        EXPECT_EQ(qv::mem_table_count(), 0);
    }
    qv::test::MemoryHostScope host;
};

// 128 x 128 pixels over 0.2 m: a 20-pixel wavelength is 31.25 mm, 32 waves per metre.
using qv::test::kN;
constexpr float kFov = 0.2f;
// The pixel side from the single-precision field of view the estimator is given.
constexpr double kFovPixel = kFov / kN;
constexpr double kLambdaPx = 20.0;
constexpr double kFreq = 1.0 / (kLambdaPx * kFovPixel);
// Bands 4 .. 128 waves per metre.
constexpr int kBands = 6;
constexpr float kBase = 4.0f;

struct Result {
    std::vector<float> f, k;
};

Result run2d(const std::vector<float>& images, int n, int pairs, int average, int complexFlag,
    float r = 2.0f, const std::vector<unsigned char>* mask = nullptr,
    std::vector<float>* amp2 = nullptr, int nx = kN, int ny = kN)
{
    float* f = nullptr;
    float* k = nullptr;
    const int m = lfe_2d(images.data(), amp2 ? amp2->data() : nullptr,
        mask ? mask->data() : nullptr, nx, ny, n, pairs, average, kFov, kFov * ny / nx, kBands,
        kBase, complexFlag, r, nullptr, &f, &k, 0, 1);
    Result res;
    if (m > 0) {
        const size_t len = size_t(nx) * ny * size_t(m);
        res.f.assign(f, f + len);
        res.k.assign(k, k + len);
    }
    mem_free(&f, 0);
    mem_free(&k, 0);
    return res;
}

// The closed form of a lognormal filter at (kx, ky, kz) in waves per metre.
double lognormalValue(double kx, double ky, double kz, double fc, double c, int weightAxis)
{
    const double r2 = kx * kx + ky * ky + kz * kz;
    if (r2 <= 0)
        return 0;
    const double k2[3] = { kx * kx, ky * ky, kz * kz };
    const double w = weightAxis < 0 ? 1.0 : k2[weightAxis] / r2;
    const double l = std::log(r2 / (fc * fc));
    return w * std::exp(-c * l * l);
}

double signedFreq(int j, int n, double fov)
{
    return (j <= n / 2 ? j : j - n) / fov;
}

TEST_F(Lfe, FiltersMatchTheirClosedForm)
{
    struct Case {
        const char* name;
        int nx, ny, nz;
        int weightAxis, oneSidedAxis;
        bool xOnly;
        double c;
    };
    const double c2 = 1.0 / (8 * std::log(2.0));
    const double cR = 1.0 / (8 * std::log(double(std::sqrt(2.0f))));
    const double c44 = 1.0 / 5.5451775;
    const Case cases[] = {
        { "x_2d", 8, 7, 1, 0, 0, false, cR },
        { "y_2d", 9, 6, 1, 1, 1, false, cR },
        { "iso_2d", 7, 8, 1, -1, -1, false, cR },
        { "soft_x", 10, 5, 1, 0, 0, false, c44 },
        { "1d", 9, 4, 1, -1, 0, true, c44 },
        { "x_3d", 6, 5, 7, 0, 0, false, c2 },
        { "y_3d", 5, 8, 6, 1, 1, false, c2 },
        { "z_3d", 6, 6, 5, 2, 2, false, c2 },
    };
    const float fov[3] = { 0.2f, 0.15f, 0.1f };
    const float fc = 20.0f;
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        std::vector<float> h(size_t(cs.nx) * cs.ny * cs.nz, -1.0f);
        const std::string name = cs.name;
        const float r = std::sqrt(2.0f);
        if (name == "x_2d")
            lfe_lognormal_x_2d(h.data(), fc, cs.nx, cs.ny, fov[0], fov[1], r);
        else if (name == "y_2d")
            lfe_lognormal_y_2d(h.data(), fc, cs.nx, cs.ny, fov[0], fov[1], r);
        else if (name == "iso_2d")
            lfe_lognormal_iso_2d(h.data(), fc, cs.nx, cs.ny, fov[0], fov[1], r);
        else if (name == "soft_x")
            lfe_lognormal_soft_x(h.data(), fc, cs.nx, cs.ny, fov[0], fov[1]);
        else if (name == "1d")
            lfe_lognormal_1d(h.data(), fc, cs.nx, cs.ny, fov[0], fov[1]);
        else if (name == "x_3d")
            lfe_lognormal_x_3d(h.data(), fc, cs.nx, cs.ny, cs.nz, fov[0], fov[1], fov[2]);
        else if (name == "y_3d")
            lfe_lognormal_y_3d(h.data(), fc, cs.nx, cs.ny, cs.nz, fov[0], fov[1], fov[2]);
        else
            lfe_lognormal_z_3d(h.data(), fc, cs.nx, cs.ny, cs.nz, fov[0], fov[1], fov[2]);
        const int n[3] = { cs.nx, cs.ny, cs.nz };
        size_t i = 0;
        for (int z = 0; z < cs.nz; ++z)
            for (int y = 0; y < cs.ny; ++y)
                for (int x = 0; x < cs.nx; ++x, ++i) {
                    const int j[3] = { x, y, z };
                    double k[3];
                    for (int a = 0; a < 3; ++a)
                        k[a] = signedFreq(j[a], n[a], fov[a]);
                    if (cs.xOnly)
                        k[1] = k[2] = 0;
                    double want = lognormalValue(
                        std::abs(k[0]), std::abs(k[1]), std::abs(k[2]), fc, cs.c, cs.weightAxis);
                    if (cs.oneSidedAxis >= 0 && j[cs.oneSidedAxis] > n[cs.oneSidedAxis] / 2)
                        want = 0;
                    ASSERT_NEAR(h[i], want, 2e-6 + 2e-6 * want) << x << "," << y << "," << z;
                }
        EXPECT_EQ(h[0], 0.0f); // zero frequency
    }
}

TEST_F(Lfe, EstimatorOnExactBandRatiosGivesTheFrequency)
{
    // Bands of a pure frequency f through lognormal filters tied to the spacing: every
    // pair gives f, so F = f and K = 1. A zero sample gives 0, not NaN.
    for (float r : { std::sqrt(2.0f), 2.0f, 4.0f }) {
        const int nb = 5;
        const float f0 = 3.0f;
        const float fs[3] = { 7.0f, 20.0f, 41.0f };
        std::vector<float> stack(static_cast<size_t>(nb) * 4);
        std::vector<float*> bands(static_cast<size_t>(nb));
        double fc = f0;
        const double c = 1.0 / (8 * std::log(double(r)));
        for (int i = 0; i < nb; ++i, fc *= r) {
            bands[size_t(i)] = stack.data() + 4 * i;
            for (int s = 0; s < 3; ++s)
                bands[size_t(i)][s] = float(lognormalValue(fs[s], 0, 0, fc, c, -1));
            bands[size_t(i)][3] = 0.0f;
        }
        float f[4], k[4];
        lfe_band_estimate(bands.data(), f, k, 4, nb, f0, std::sqrt(r));
        for (int s = 0; s < 3; ++s) {
            EXPECT_NEAR(f[s], fs[s], 1e-4 * fs[s]) << r;
            EXPECT_NEAR(k[s], 1.0f, 1e-3) << r;
        }
        EXPECT_EQ(f[3], 0.0f);
        EXPECT_EQ(k[3], 0.0f);
        // A single band has no pair: zeros, no division.
        lfe_band_estimate(bands.data(), f, k, 4, 1, f0, std::sqrt(r));
        EXPECT_EQ(f[1], 0.0f);
        EXPECT_EQ(k[1], 0.0f);
    }
}

TEST_F(Lfe, CertaintyIsOneLessTheRelativeSpreadOfThePairEstimates)
{
    // f0 = 1 and band spacing 2 (s = sqrt 2): pair i estimates g_i B_(i+1) / B_i with
    // g = sqrt 2, 2 sqrt 2, 4 sqrt 2, weighted by B_i^2. Worked by hand: the weighted mean F
    // of the pair estimates and K = 1 - (weighted standard deviation) / F.
    const double r2 = std::sqrt(2.0);
    struct Case {
        int nb;
        float b[4];
        double frequency, certainty;
    };
    const Case cases[] = {
        // every pair says 2 sqrt 2
        { 4, { 1, 2, 2, 1 }, 2 * r2, 1.0 },
        // sqrt 2, 2 sqrt 2, 4 sqrt 2 equally weighted: spread 2 sqrt 7 / 3 about 7 sqrt 2 / 3
        { 4, { 1, 1, 1, 1 }, 7 * r2 / 3, 1 - std::sqrt(14.0) / 7 },
        // sqrt 2 and 8 sqrt 2: spread 3.5 sqrt 2 about 4.5 sqrt 2
        { 3, { 1, 1, 4, 0 }, 4.5 * r2, 2.0 / 9 },
        // sqrt 2 / 2 (weight 4) and 2 sqrt 2 (weight 1): spread 0.6 sqrt 2 about 0.8 sqrt 2
        { 3, { 2, 1, 1, 0 }, 0.8 * r2, 0.25 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::Message() << c.b[0] << "," << c.b[1] << "," << c.b[2] << "," << c.b[3]);
        std::vector<float> stack(c.b, c.b + 4);
        std::vector<float*> bands { &stack[0], &stack[1], &stack[2], &stack[3] };
        float f = 0, k = 0;
        lfe_band_estimate(bands.data(), &f, &k, 1, c.nb, 1.0f, float(r2));
        EXPECT_NEAR(f, c.frequency, 1e-5 * c.frequency);
        EXPECT_NEAR(k, c.certainty, 1e-5);
    }
}

TEST_F(Lfe, ObliqueWrappingWavesOnNonSquarePixels)
{
    // Whole cycles across a field of 1.25 x 1.875 mm pixels (and 1.25 x 1.5 x 2 mm voxels):
    // the transform is one sample at (kx, ky, kz) = cycles / FOV, so every bank gives
    // |k| = sqrt(sum (cycles / FOV)^2) exactly and certainty 1.
    struct Case {
        PhantomGrid g;
        int cycles[3];
    };
    const Case cases[] = {
        { { 64, 48, 1, { 0.08f, 0.09f, 1.0f } }, { 5, -3, 0 } },
        { { 64, 48, 1, { 0.08f, 0.09f, 1.0f } }, { 2, 6, 0 } },
        { { 32, 24, 16, { 0.04f, 0.036f, 0.032f } }, { 3, 2, -2 } },
    };
    for (const Case& c : cases) {
        const PhantomGrid& g = c.g;
        SCOPED_TRACE(testing::Message() << g.nx << "x" << g.ny << "x" << g.nz << " cycles "
                                        << c.cycles[0] << "," << c.cycles[1] << "," << c.cycles[2]);
        double k[3], f2 = 0;
        for (int a = 0; a < 3; ++a) {
            k[a] = (a < 2 || g.nz > 1) ? c.cycles[a] / double(g.fov[a]) : 0.0;
            f2 += k[a] * k[a];
        }
        const double f = std::sqrt(f2);
        const auto w = qv::test::planeWave(g, 1 / f, k[0], k[1], k[2], 0.3);
        const auto pair = w.pair();
        const int64_t len = g.size();
        auto check = [&](const float* fr, const float* ce, const char* what) {
            SCOPED_TRACE(what);
            for (int64_t i = 0; i < len; i += 7) {
                ASSERT_NEAR(fr[i], f, 1e-3 * f) << i;
                ASSERT_NEAR(ce[i], 1.0f, 1e-3) << i;
            }
        };
        float* fr = nullptr;
        float* ce = nullptr;
        if (g.nz > 1) {
            ASSERT_EQ(lfe_3d(w.re.data(), nullptr, nullptr, g.nx, g.ny, g.nz, 1, 0, 0, g.fov[0],
                          g.fov[1], g.fov[2], 6, 10.0f, nullptr, &fr, &ce, 0, 1),
                1);
            check(fr, ce, "volume");
        } else {
            for (int complexFlag : { 0, 1 }) {
                ASSERT_EQ(lfe_2d(complexFlag ? pair.data() : w.re.data(), nullptr, nullptr, g.nx,
                              g.ny, 1, complexFlag, 0, g.fov[0], g.fov[1], 6, 10.0f, complexFlag,
                              std::sqrt(2.0f), nullptr, &fr, &ce, 0, 1),
                    1);
                check(fr, ce, complexFlag ? "complex" : "directional");
            }
        }
        mem_free(&fr, 0);
        mem_free(&ce, 0);
    }
}

TEST_F(Lfe, PlaneWave2dWithinThreePercent)
{
    // 6.4 cycles across the field: the wave does not wrap, so the estimate is checked one
    // wavelength away from the edges.
    PhantomGrid g;
    const auto inside = qv::test::interiorMask(g, int(kLambdaPx));
    struct Dir {
        double dx, dy;
    };
    for (const Dir d : { Dir { 1, 0 }, Dir { 0, 1 }, Dir { 1, 0.6 }, Dir { -0.5, 1 } }) {
        SCOPED_TRACE(testing::Message() << "direction " << d.dx << "," << d.dy);
        const auto w = qv::test::planeWave(g, kLambdaPx * kFovPixel, d.dx, d.dy, 0, 0.3);
        const auto pair = w.pair();
        // A real snapshot (directional bank) and the harmonic pair (complex bank), with
        // bands spaced by sqrt(2) (8 .. 45 waves/m) and by 2 (4 .. 128 waves/m).
        for (float r : { std::sqrt(2.0f), 2.0f }) {
            const float f0 = r < 1.5f ? 8.0f : kBase;
            for (int complexFlag : { 0, 1 }) {
                SCOPED_TRACE(testing::Message() << "ratio " << r << " complex " << complexFlag);
                float* f = nullptr;
                float* k = nullptr;
                ASSERT_EQ(lfe_2d(complexFlag ? pair.data() : w.re.data(), nullptr, nullptr, kN, kN,
                              1, complexFlag, 0, kFov, kFov, kBands, f0, complexFlag, r, nullptr,
                              &f, &k, 0, 1),
                    1);
                const auto s = qv::test::statsInside(f, inside, kFreq);
                EXPECT_LT(s.maxRelErr, 0.03) << "mean " << s.mean;
                EXPECT_GT(qv::test::statsInside(k, inside).min, 0.8);
                mem_free(&f, 0);
                mem_free(&k, 0);
            }
        }
    }
}

TEST_F(Lfe, WrappingPlaneWaveIsExactInEveryBank)
{
    // Eight whole cycles across the field: its transform is one sample, every band pair
    // gives the frequency exactly and the certainty is 1 everywhere.
    PhantomGrid g;
    const double lambda = 16 * kFovPixel;
    const auto w = qv::test::planeWave(g, lambda, 1, 0, 0, 0.7);
    const auto pair = w.pair();
    const int64_t len = g.size();
    std::vector<float> f(static_cast<size_t>(len)), k(static_cast<size_t>(len));
    std::vector<float> work(static_cast<size_t>(2 * len));
    auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        for (int64_t i = 0; i < len; i += 37) {
            ASSERT_NEAR(f[size_t(i)], 1 / lambda, 1e-3 / lambda) << i;
            ASSERT_NEAR(k[size_t(i)], 1.0f, 1e-3) << i;
        }
    };
    for (float r : { std::sqrt(2.0f), 2.0f, 4.0f }) {
        SCOPED_TRACE(r);
        lfe_image_2d(w.re.data(), f.data(), k.data(), kN, kN, kFov, kFov, 4, 10.0f, 0, r, 0, 0);
        check("directional");
        lfe_image_2d(pair.data(), f.data(), k.data(), kN, kN, kFov, kFov, 4, 10.0f, 1, r, 0, 0);
        check("complex");
    }
    std::copy(w.re.begin(), w.re.end(), work.begin());
    real_to_complex(work.data(), len);
    lfe_bank_pure_1d(work.data(), f.data(), k.data(), kN, kN, kFov, kFov, 5, 4.0f);
    check("pure 1-D");
    std::copy(w.re.begin(), w.re.end(), work.begin());
    real_to_complex(work.data(), len);
    lfe_bank_soft_1d(work.data(), f.data(), k.data(), kN, kN, kFov, kFov, 5, 4.0f);
    check("soft 1-D");
}

TEST_F(Lfe, TwoRegionsShowBothFrequenciesAndAMonotonicStep)
{
    PhantomGrid g;
    const double l1 = 20 * kFovPixel, l2 = 14 * kFovPixel;
    const auto w = qv::test::twoRegions(g, l1, l2, kN / 2);
    for (int complexFlag : { 0, 1 }) {
        SCOPED_TRACE(complexFlag);
        const Result res = complexFlag ? run2d(w.pair(), 1, 1, 0, 1) : run2d(w.re, 1, 0, 0, 0);
        const float* row = res.f.data() + size_t(kN / 2) * kN;
        // One wavelength (of the longer wave) away from the edges and from the split.
        for (int x = 20; x < kN / 2 - 20; ++x)
            EXPECT_NEAR(row[x], 1 / l1, 0.03 / l1) << x;
        for (int x = kN / 2 + 20; x < kN - 20; ++x)
            EXPECT_NEAR(row[x], 1 / l2, 0.03 / l2) << x;
        // From the last sample at the first level to the first at the second the estimate
        // rises monotonically.
        int leave = kN / 2 - 20, reach = kN / 2 + 20;
        while (leave < kN / 2 + 20 && row[leave + 1] <= 1.03 / l1)
            ++leave;
        while (reach > leave && row[reach - 1] >= 0.97 / l2)
            --reach;
        EXPECT_LT(reach - leave, 20);
        for (int x = leave; x < reach; ++x)
            EXPECT_GT(row[x + 1], row[x]) << x;
    }
}

TEST_F(Lfe, PlaneWave3dWithinThreePercent)
{
    // 64 x 64 x 48 at the same pixel size; a 12-pixel wavelength leaves an interior of
    // 24 slices one wavelength from every face.
    PhantomGrid g;
    g.nx = 64;
    g.ny = 64;
    g.nz = 48;
    g.fov[0] = float(64 * kFovPixel);
    g.fov[1] = float(64 * kFovPixel);
    g.fov[2] = float(48 * kFovPixel);
    const double lambda = 12 * kFovPixel;
    const auto inside = qv::test::interiorMask(g, 12);
    for (const auto& d : { std::vector<double> { 0, 0, 1 }, std::vector<double> { 1, 0.5, 0.3 } }) {
        SCOPED_TRACE(testing::Message() << "direction " << d[0] << "," << d[1] << "," << d[2]);
        const auto w = qv::test::planeWave(g, lambda, d[0], d[1], d[2], 1.0);
        float* f = nullptr;
        float* k = nullptr;
        ASSERT_EQ(lfe_3d(w.re.data(), nullptr, nullptr, g.nx, g.ny, g.nz, 1, 0, 0, g.fov[0],
                      g.fov[1], g.fov[2], kBands, kBase, nullptr, &f, &k, 0, 1),
            1);
        const auto s = qv::test::statsInside(f, inside, 1 / lambda);
        EXPECT_LT(s.maxRelErr, 0.03) << "mean " << s.mean;
        EXPECT_GT(qv::test::statsInside(k, inside).min, 0.9);
        mem_free(&f, 0);
        mem_free(&k, 0);
    }
}

} // namespace

namespace {

TEST_F(Lfe, AveragesAreRootMeanSquareAndAmplitudeWeighted)
{
    // Two wrapping waves of 8 and 4 cycles: exact single estimates f1 and f2.
    PhantomGrid g;
    const double l1 = 16 * kFovPixel, l2 = 32 * kFovPixel;
    const auto a = qv::test::planeWave(g, l1, 1, 0, 0, 0.2);
    const auto b = qv::test::planeWave(g, l2, 0, 1, 0, 0.9);
    const int64_t len = g.size();
    std::vector<float> two(a.re);
    two.insert(two.end(), b.re.begin(), b.re.end());
    const double f1 = 1 / l1, f2 = 1 / l2;
    // A mask that drops the first rows of both images and the next rows of the second.
    std::vector<unsigned char> mask(size_t(2 * len), 1);
    std::fill(mask.begin(), mask.begin() + 4 * kN, 0);
    std::fill(mask.begin() + len, mask.begin() + len + 8 * kN, 0);

    const Result plain = run2d(two, 2, 0, 0, 0);
    ASSERT_EQ(plain.f.size(), size_t(2 * len));
    EXPECT_NEAR(plain.f[100], f1, 1e-3 * f1);
    EXPECT_NEAR(plain.f[size_t(len) + 100], f2, 1e-3 * f2);

    const Result straight = run2d(two, 2, 0, 1, 0, 2.0f, &mask);
    ASSERT_EQ(straight.f.size(), size_t(len));
    EXPECT_EQ(straight.f[10], 0.0f); // outside both masks
    EXPECT_EQ(straight.k[10], 0.0f);
    EXPECT_NEAR(straight.f[6 * kN], std::sqrt(f1 * f1 / 2), 1e-3 * f1); // only the first
    EXPECT_NEAR(straight.f[20 * kN], std::sqrt((f1 * f1 + f2 * f2) / 2), 1e-3 * f1);
    EXPECT_NEAR(straight.k[20 * kN], 1.0f, 1e-3);

    std::vector<float> amp2(size_t(2 * len), 1.0f);
    std::fill(amp2.begin() + len, amp2.end(), 3.0f);
    const Result weighted = run2d(two, 2, 0, 2, 0, 2.0f, &mask, &amp2);
    EXPECT_EQ(weighted.f[10], 0.0f);
    EXPECT_NEAR(weighted.f[6 * kN], f1, 1e-3 * f1);
    EXPECT_NEAR(weighted.f[20 * kN], std::sqrt((f1 * f1 + 3 * f2 * f2) / 4), 1e-3 * f1);
    EXPECT_EQ(amp2[10], 0.0f); // the weights are zeroed outside the mask

    // Pairs: weights from re^2 + im^2; a pair without the complex flag is the RMS of
    // its two images, which carry the same frequency here.
    std::vector<float> pairs(a.pair());
    const auto pb = b.pair();
    pairs.insert(pairs.end(), pb.begin(), pb.end());
    const Result pw = run2d(pairs, 2, 1, 2, 0);
    EXPECT_NEAR(pw.f[20 * kN], std::sqrt((f1 * f1 + f2 * f2) / 2), 1e-3 * f1);
    const Result pc = run2d(pairs, 2, 1, 2, 1);
    EXPECT_NEAR(pc.f[20 * kN], std::sqrt((f1 * f1 + f2 * f2) / 2), 1e-3 * f1);

    // n = 1 with an average: plain without a mask, masked with one.
    const Result one = run2d(a.re, 1, 0, 2, 0);
    EXPECT_NEAR(one.f[10], f1, 1e-3 * f1);
    const Result oneMasked = run2d(a.re, 1, 0, 2, 0, 2.0f, &mask);
    EXPECT_EQ(oneMasked.f[10], 0.0f);
    EXPECT_NEAR(oneMasked.f[20 * kN], f1, 1e-3 * f1);
    EXPECT_EQ(qv::sequence_count(), 0);
}

TEST_F(Lfe, ArgumentErrorsAndBandSetupsWithoutAnEstimate)
{
    std::vector<float> img(64 * 64, 1.0f);
    float* f = nullptr;
    float* k = nullptr;
    struct Case {
        int n, pairs, average;
        bool amp2;
        const char* text;
    };
    const Case cases[] = {
        { 0, 0, 0, false, "\nInvalid number of input images in lfe_2d\n" },
        { 1, 2, 0, false, "\npairs_flag or average_flag invalid in lfe_2d\n" },
        { 1, 0, 3, false, "\npairs_flag or average_flag invalid in lfe_2d\n" },
        { 1, -1, 0, false, "\npairs_flag or average_flag invalid in lfe_2d\n" },
        { 2, 0, 2, false, "\nrequired amp2_buf is null in lfe_2d\n" },
    };
    for (const auto& c : cases) {
        host->history.clear();
        EXPECT_EQ(lfe_2d(img.data(), nullptr, nullptr, 32, 32, c.n, c.pairs, c.average, 0.1f, 0.1f,
                      4, 5.0f, 0, 2.0f, nullptr, &f, &k, 0, 0),
            0);
        EXPECT_EQ(host->historyLog(), std::string(c.text) + "\r\n");
        EXPECT_EQ(f, nullptr);
        std::string t3 = c.text;
        t3.replace(t3.find("lfe_2d"), 6, "lfe_3d");
        host->history.clear();
        EXPECT_EQ(lfe_3d(img.data(), nullptr, nullptr, 16, 16, 4, c.n, c.pairs, c.average, 0.1f,
                      0.1f, 0.1f, 4, 5.0f, nullptr, &f, &k, 0, 0),
            0);
        EXPECT_EQ(host->historyLog(), t3 + "\r\n");
        EXPECT_EQ(qv::mem_table_count(), 0);
    }
    // One band (or none), a zero base frequency, a ratio of 1: zeros and a note, no
    // division by zero anywhere (the progress included).
    const auto w = qv::test::planeWave(PhantomGrid { 32, 32, 1 }, 0.02, 1, 0, 0);
    struct Setup {
        int nb;
        float f0, r;
    };
    for (const Setup s : { Setup { 1, 5.0f, 2.0f }, Setup { 0, 5.0f, 2.0f },
             Setup { 4, 0.0f, 2.0f }, Setup { 4, 5.0f, 1.0f } }) {
        host->history.clear();
        ASSERT_EQ(lfe_2d(w.re.data(), nullptr, nullptr, 32, 32, 1, 0, 0, 0.1f, 0.1f, s.nb, s.f0, 0,
                      s.r, nullptr, &f, &k, 0, 1),
            1);
        for (int i = 0; i < 32 * 32; ++i)
            ASSERT_TRUE(f[i] == 0.0f && k[i] == 0.0f) << i;
        EXPECT_NE(host->historyLog().find("no frequency estimate"), std::string::npos);
        mem_free(&f, 0);
        mem_free(&k, 0);
    }
    // A constant image has all-zero bands: frequency and certainty 0.
    ASSERT_EQ(lfe_3d(img.data(), nullptr, nullptr, 16, 16, 4, 1, 0, 0, 0.1f, 0.1f, 0.1f, 4, 5.0f,
                  nullptr, &f, &k, 0, 0),
        1);
    EXPECT_EQ(f[100], 0.0f);
    EXPECT_EQ(k[100], 0.0f);
    mem_free(&f, 0);
    mem_free(&k, 0);
}

TEST_F(Lfe, VolumePairsAreSplitAndAveraged)
{
    PhantomGrid g { 32, 32, 32, { 0.05f, 0.05f, 0.05f } };
    const double lambda = 8 * 0.05 / 32; // four whole cycles along z
    const auto w = qv::test::planeWave(g, lambda, 0, 0, 1, 0.4);
    const auto pair = w.pair();
    float* f = nullptr;
    float* k = nullptr;
    ASSERT_EQ(lfe_3d(pair.data(), nullptr, nullptr, 32, 32, 32, 1, 1, 0, 0.05f, 0.05f, 0.05f, 5,
                  10.0f, nullptr, &f, &k, 0, 1),
        1);
    EXPECT_NEAR(f[5000], 1 / lambda, 1e-3 / lambda);
    EXPECT_NEAR(k[5000], 1.0f, 1e-3);
    mem_free(&f, 0);
    mem_free(&k, 0);
}

} // namespace

namespace {

// A bank put together from the filter makers: the transform, per band each maker's
// filtered copy transformed back, the summed magnitudes, then the estimator.
// n interleaved complex samples of noise in -1 ... 1; the imaginary parts 0 unless complex.
std::vector<float> noiseImage(std::mt19937& gen, size_t n, bool complex)
{
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> image(2 * n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        image[2 * i] = u(gen);
        image[2 * i + 1] = complex ? u(gen) : 0.0f;
    }
    return image;
}

void makerBank(const std::vector<float>& image, int nx, int ny, int nz, const float* fov, int nb,
    float f0, float r, int kind, std::vector<float>& f, std::vector<float>& k)
{
    const size_t n = size_t(nx) * size_t(ny) * size_t(nz);
    std::vector<float> spectrum(image);
    GENERAL_cvfft_3d(spectrum.data(), nx, ny, nz, 1);
    std::vector<float> stack(n * size_t(nb), 0.0f), h(n), copy(2 * n);
    std::vector<float*> bands;
    float q = 1.0f;
    for (int i = 0; i < nb; ++i, q *= r) {
        const float fc = f0 * q;
        bands.push_back(stack.data() + n * size_t(i));
        for (int filter = 0; filter < (kind == 2 ? 3 : kind == 0 ? 2 : 1); ++filter) {
            if (kind == 0 && filter == 0)
                lfe_lognormal_y_2d(h.data(), fc, nx, ny, fov[0], fov[1], r);
            else if (kind == 0)
                lfe_lognormal_x_2d(h.data(), fc, nx, ny, fov[0], fov[1], r);
            else if (kind == 1)
                lfe_lognormal_iso_2d(h.data(), fc, nx, ny, fov[0], fov[1], r);
            else if (filter == 0)
                lfe_lognormal_x_3d(h.data(), fc, nx, ny, nz, fov[0], fov[1], fov[2]);
            else if (filter == 1)
                lfe_lognormal_y_3d(h.data(), fc, nx, ny, nz, fov[0], fov[1], fov[2]);
            else
                lfe_lognormal_z_3d(h.data(), fc, nx, ny, nz, fov[0], fov[1], fov[2]);
            copy = spectrum;
            multiply_spectrum_by_filter(copy.data(), h.data(), int64_t(n));
            GENERAL_cvfft_3d(copy.data(), nx, ny, nz, -1);
            for (size_t s = 0; s < n; ++s)
                bands.back()[s] += std::hypot(copy[2 * s], copy[2 * s + 1]);
        }
    }
    f.assign(n, 0.0f);
    k.assign(n, 0.0f);
    lfe_band_estimate(bands.data(), f.data(), k.data(), int64_t(n), nb, f0,
        kind == 2 ? 1.41421354f : std::sqrt(r));
}

// The volumes of one call share the bank's filters: each result must be exactly what a
// call with that volume alone gives.
TEST_F(Lfe, VolumesOfOneCallEqualSingleCalls)
{
    const int nx = 12, ny = 10, nz = 6;
    const int64_t len = int64_t(nx) * ny * nz;
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> images(size_t(3 * len));
    for (auto& v : images)
        v = u(gen);
    float* f = nullptr;
    float* k = nullptr;
    ASSERT_EQ(lfe_3d(images.data(), nullptr, nullptr, nx, ny, nz, 3, 0, 0, 0.12f, 0.09f, 0.05f, 5,
                  12.0f, nullptr, &f, &k, 0, 0),
        3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        float* fi = nullptr;
        float* ki = nullptr;
        ASSERT_EQ(lfe_3d(images.data() + len * i, nullptr, nullptr, nx, ny, nz, 1, 0, 0, 0.12f,
                      0.09f, 0.05f, 5, 12.0f, nullptr, &fi, &ki, 0, 0),
            1);
        int differing = 0;
        for (int64_t s = 0; s < len; ++s)
            differing += f[len * i + s] != fi[s] || k[len * i + s] != ki[s];
        EXPECT_EQ(differing, 0);
        EXPECT_GT(*std::max_element(fi, fi + len), 0.0f);
        mem_free(&fi, 0);
        mem_free(&ki, 0);
    }
    mem_free(&f, 0);
    mem_free(&k, 0);
}

TEST_F(Lfe, BanksEqualTheirMakersOnOddSizes)
{
    std::mt19937 gen(7);
    struct Case {
        int nx, ny, nz, kind;
        float r;
    };
    const float fov[3] = { 0.09f, 0.07f, 0.05f };
    for (const Case c : { Case { 9, 7, 1, 0, 2.0f }, Case { 8, 11, 1, 0, std::sqrt(2.0f) },
             Case { 9, 7, 1, 1, 2.0f }, Case { 7, 6, 5, 2, 2.0f } }) {
        SCOPED_TRACE(
            testing::Message() << c.nx << "x" << c.ny << "x" << c.nz << " kind " << c.kind);
        const size_t n = size_t(c.nx) * size_t(c.ny) * size_t(c.nz);
        const std::vector<float> image = noiseImage(gen, n, c.kind == 1);
        std::vector<float> wantF, wantK;
        makerBank(image, c.nx, c.ny, c.nz, fov, 5, 10.0f, c.r, c.kind, wantF, wantK);
        std::vector<float> work(image), f(n), k(n);
        if (c.kind == 0)
            lfe_bank_2d(
                work.data(), f.data(), k.data(), c.nx, c.ny, fov[0], fov[1], 5, 10.0f, c.r, 0, 0);
        else if (c.kind == 1)
            lfe_bank_complex_2d(
                work.data(), f.data(), k.data(), c.nx, c.ny, fov[0], fov[1], 5, 10.0f, c.r, 0, 0);
        else
            lfe_bank_3d(work.data(), f.data(), k.data(), c.nx, c.ny, c.nz, fov[0], fov[1], fov[2],
                5, 10.0f, 0, 0);
        for (size_t i = 0; i < n; ++i) {
            ASSERT_NEAR(f[i], wantF[i], 1e-4f * std::abs(wantF[i]) + 1e-5f) << i;
            ASSERT_NEAR(k[i], wantK[i], 1e-4f) << i;
        }
    }
}

// The bands run side by side on the pool, each with a work volume and transposition blocks
// of its own: the same bits as one band after the other on one thread, at odd sizes too.
TEST_F(Lfe, BandsOnThePoolEqualOneThread)
{
    std::mt19937 gen(19);
    struct Case {
        int nx, ny, nz, kind;
    };
    const float fov[3] = { 0.11f, 0.07f, 0.04f };
    for (const Case c : { Case { 37, 29, 13, 2 }, Case { 40, 24, 9, 2 }, Case { 45, 31, 1, 0 },
             Case { 33, 50, 1, 1 } }) {
        SCOPED_TRACE(
            testing::Message() << c.nx << "x" << c.ny << "x" << c.nz << " kind " << c.kind);
        const size_t n = size_t(c.nx) * size_t(c.ny) * size_t(c.nz);
        const std::vector<float> image = noiseImage(gen, n, c.kind == 1);
        const auto bank = [&](std::vector<float>& f, std::vector<float>& k) {
            std::vector<float> work(image);
            f.assign(n, -1.0f);
            k.assign(n, -1.0f);
            if (c.kind == 0)
                lfe_bank_2d(work.data(), f.data(), k.data(), c.nx, c.ny, fov[0], fov[1], 6, 8.0f,
                    2.0f, 0, 0);
            else if (c.kind == 1)
                lfe_bank_complex_2d(work.data(), f.data(), k.data(), c.nx, c.ny, fov[0], fov[1], 6,
                    8.0f, std::sqrt(2.0f), 0, 0);
            else
                lfe_bank_3d(work.data(), f.data(), k.data(), c.nx, c.ny, c.nz, fov[0], fov[1],
                    fov[2], 6, 8.0f, 0, 0);
        };
        std::vector<float> poolF, poolK, oneF, oneK;
        bank(poolF, poolK);
        {
            qv::MreHost oneThread;
            qv::ScopedMreHost scope(oneThread);
            bank(oneF, oneK);
        }
        int differing = 0;
        for (size_t i = 0; i < n; ++i)
            differing += std::memcmp(&poolF[i], &oneF[i], sizeof(float)) != 0
                || std::memcmp(&poolK[i], &oneK[i], sizeof(float)) != 0;
        EXPECT_EQ(differing, 0);
        EXPECT_GT(*std::max_element(poolF.begin(), poolF.end()), 0.0f);
    }
}

// The 3-D bank on a real volume gives, bit for bit, what it gives on the volume widened to
// complex samples, at every amplitude (the unit scaling made while widening) and where the
// band setup gives no estimate.
TEST_F(Lfe, RealVolumeEqualsItsWidenedCopy)
{
    std::mt19937 gen(23);
    const int nx = 24, ny = 18, nz = 9;
    const size_t n = size_t(nx * ny * nz);
    const std::vector<float> noise = noiseImage(gen, n, false);
    for (const float amplitude : { 1.0f, 3e30f, 2e-30f })
        for (const int nb : { 6, 1 }) {
            SCOPED_TRACE(testing::Message() << "amplitude " << amplitude << ", " << nb << " bands");
            std::vector<float> real(n);
            for (size_t i = 0; i < n; ++i)
                real[i] = noise[i] * amplitude;
            qv::LfeBank3d bank(nx, ny, nz, 0.1f, 0.08f, 0.05f, nb, 8.0f);
            std::vector<float> widened(2 * n, 0.0f), f(n, -1.0f), k(n, -1.0f);
            for (size_t i = 0; i < n; ++i)
                widened[2 * i] = real[i];
            bank.estimate(widened.data(), f.data(), k.data(), 0, 0);
            std::vector<float> work(2 * n, 7.0f), fr(n, -2.0f), kr(n, -2.0f);
            bank.estimate_real(real.data(), work.data(), fr.data(), kr.data(), 0, 0);
            EXPECT_EQ(std::memcmp(f.data(), fr.data(), n * sizeof(float)), 0);
            EXPECT_EQ(std::memcmp(k.data(), kr.data(), n * sizeof(float)), 0);
            if (nb > 1) {
                EXPECT_GT(*std::max_element(f.begin(), f.end()), 0.0f);
            }
        }
}

} // namespace

// Direct inversion and AIDE in volumes against analytic waves: an oblique plane shear wave
// gives c^2 with every derivative type, a damped wave its attenuation; AIDE separates the
// shear and compressional moduli; the 3-D layout rules, the middle-slice regularisation
// and the refusals.

#include "mrelib/alloc.h"
#include "mrelib/deriv_taps.h"
#include "mrelib/direct_inversion_2d.h"
#include "mrelib/inversion_3d.h"
#include "mrelib/progress.h"
#include "mrelib/savgol_filters.h"
#include "mrelib/window_filters.h"
#include "tests/mrelib/memory_host.h"
#include "tests/mrelib/test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using qv::test::kPi;

class Inversion3d : public ::testing::Test {
protected:
    ~Inversion3d() override
    {
        qv::progress_reset(); // the progress labels are kept blocks of the run
        EXPECT_EQ(qv::mem_table_count(), 0);
    }

    static constexpr int nz = 24, ny = 32, nx = 40;
    static constexpr int64_t n = int64_t(nx) * ny * nz;
    const int sizes[3] = { nz, ny, nx };
    const float spacings[3] = { 0.003f, 0.0025f, 0.002f }; // (dz, dy, dx)
    const double omega = 2 * kPi * 60.0;
    qv::test::MemoryHostScope host;

    // exp(i k.r - alpha x) into re and im at offset 0 of the given planes.
    void wave(float* re, float* im, double kx, double ky, double kz, double alpha = 0) const
    {
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x) {
                    const double X = x * spacings[2], Y = y * spacings[1], Z = z * spacings[0];
                    const auto u
                        = std::exp(std::complex<double>(-alpha * X, kx * X + ky * Y + kz * Z));
                    const size_t i = size_t((z * ny + y) * nx + x);
                    re[i] = float(u.real());
                    im[i] = float(u.imag());
                }
    }

    struct Out {
        std::vector<float> o[4];
        int result = -1;
    };
    struct Di {
        int type = 0, mode = 0, W = 7, O = 4, median = 1;
        float epsilon = 0;
        int Wz = 0; // extra window length along z (the first axis)
    };
    Out direct(const std::vector<float>& re, const std::vector<float>& im, Di d)
    {
        Out r;
        for (auto& v : r.o)
            v.assign(static_cast<size_t>(n), 7.0f);
        int orders[3] = { d.O, d.O, d.O }, window[3] = { d.W + d.Wz, d.W, d.W },
            med[3] = { d.median, d.median, d.median };
        r.result = direct_division3(re.data(), im.data(), r.o[0].data(), r.o[1].data(),
            r.o[2].data(), r.o[3].data(), sizes, orders, window, d.epsilon, spacings, 60.0f, med,
            d.mode, d.type, nullptr, nullptr);
        return r;
    }
    Out aide(const std::vector<float>& b, int mode, int median = 1, int W = 7, int O = 4)
    {
        Out r;
        for (auto& v : r.o)
            v.assign(static_cast<size_t>(n), 7.0f);
        int orders[3] = { O, O, O }, window[3] = { W, W, W }, med[3] = { median, median, median };
        r.result = aide_3d(b.data(), b.data() + n, r.o[0].data(), r.o[1].data(), r.o[2].data(),
            r.o[3].data(), sizes, orders, window, 0.0f, spacings, 60.0f, med, mode);
        return r;
    }
    template <class F> void interior(F f) const
    {
        for (int z = 8; z < nz - 8; ++z)
            for (int y = 8; y < ny - 8; ++y)
                for (int x = 8; x < nx - 8; ++x)
                    f(size_t((z * ny + y) * nx + x));
    }
};

struct FilterType3d {
    const char* name;
    int type, mode, W, O;
};
const FilterType3d kFilterTypes3d[] = {
    { "old SG separable", DI_FILTER_OLD_SG, 0, 7, 4 },
    { "old SG non-separable", DI_FILTER_OLD_SG, SG_NONSEPARABLE, 5, 4 },
    { "SG", DI_FILTER_SG, 0, 7, 4 },
    { "Farid", DI_FILTER_FARID, 0, 7, 0 },
    { "Romano", DI_FILTER_ROMANO, 0, 5, 0 },
};

TEST_F(Inversion3d, PlaneShearWaveAndDampedWaveForEveryType)
{
    const double c = 3.0, k = omega / c;
    std::vector<float> re(static_cast<size_t>(n)), im(static_cast<size_t>(n)),
        dre(static_cast<size_t>(n)), dim(static_cast<size_t>(n));
    wave(re.data(), im.data(), k * 0.8, k * 0.5, k * std::sqrt(1 - 0.64 - 0.25));
    const double alpha = 0.15 * k;
    wave(dre.data(), dim.data(), -k, 0, 0, alpha);
    for (const auto& t : kFilterTypes3d) {
        const Di d { t.type, t.mode, t.W, t.O, 1, 0.0f, 2 }; // a window longer along z
        const auto r = direct(re, im, d);
        ASSERT_EQ(r.result, 0) << t.name;
        interior([&](size_t i) {
            EXPECT_NEAR(r.o[0][i], c * c, 0.03 * c * c) << t.name;
            EXPECT_NEAR(r.o[1][i], 0.0, 0.01 * k) << t.name;
            EXPECT_NEAR(r.o[2][i], c * c, 0.03 * c * c) << t.name;
        });
        const auto damped = direct(dre, dim, d);
        ASSERT_EQ(damped.result, 0) << t.name;
        interior([&](size_t i) {
            EXPECT_NEAR(damped.o[0][i], c * c, 0.03 * c * c) << t.name;
            EXPECT_NEAR(damped.o[1][i], alpha, 0.04 * alpha) << t.name;
        });
    }
}

TEST_F(Inversion3d, LayoutRulesAndMiddleSliceRegularisation)
{
    const double k = omega / 3.0;
    std::vector<float> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
    wave(re.data(), im.data(), k * 0.6, k * 0.8, 0.0);
    Di d;
    d.W = 5;
    d.O = 2;
    d.median = 3;
    d.epsilon = 0.5f;
    d.mode = SG_NONSEPARABLE;
    const auto ref = direct(re, im, d);
    for (int mode : { SG_VARIANT, SG_VARIANT | SG_NONSEPARABLE }) {
        d.mode = mode;
        EXPECT_EQ(direct(re, im, d).o[0], ref.o[0]) << mode;
    }
    d.mode = 0;
    d.type = DI_FILTER_OLD_SG;
    const auto old = direct(re, im, d);
    d.type = DI_FILTER_SG;
    EXPECT_EQ(direct(re, im, d).o[2], old.o[2]);
    // Other slices do not enter the regularisation: scaling the first slice changes only
    // the outputs within reach of its filters.
    auto re2 = re, im2 = im;
    for (int64_t i = 0; i < int64_t(nx) * ny; ++i) {
        re2[size_t(i)] *= 3;
        im2[size_t(i)] *= 3;
    }
    const auto changed = direct(re2, im2, d);
    const size_t mid = size_t(((nz / 2) * ny + 16) * nx + 20);
    EXPECT_EQ(changed.o[2][mid], old.o[2][mid]);
    // And v matters: without it the middle differs.
    d.epsilon = 0;
    EXPECT_NE(direct(re, im, d).o[2][mid], old.o[2][mid]);
}

TEST_F(Inversion3d, SettingsAndRefusals)
{
    std::vector<float> re(static_cast<size_t>(n), 1.0f), im(static_cast<size_t>(n), 0.0f);
    {
        int orders[3] = { 4, 4, 4 }, window[3] = { 3, 3, 3 }, med[3] = { 1, 1, 1 };
        std::vector<float> o(static_cast<size_t>(4 * n));
        ASSERT_EQ(direct_division3(re.data(), im.data(), o.data(), o.data() + n, o.data() + 2 * n,
                      o.data() + 3 * n, sizes, orders, window, 0.0f, spacings, 60.0f, med,
                      SG_NONSEPARABLE, 0, nullptr, nullptr),
            0);
        EXPECT_EQ(orders[0], 2);
        EXPECT_EQ(orders[2], 2);
        EXPECT_NE(host->historyLog().find("     fixing so Or[2] = 2 \n"), std::string::npos);
    }
    for (int type : { -1, 4 }) {
        Di d;
        d.type = type;
        EXPECT_EQ(direct(re, im, d).result, 1);
    }
    EXPECT_NE(host->historyLog().find("direct_division3: Unknown derivative filter type 4."),
        std::string::npos);
    for (int type : { DI_FILTER_FARID, DI_FILTER_ROMANO }) {
        Di d;
        d.type = type;
        d.W = 4;
        EXPECT_EQ(direct(re, im, d).result, 1);
    }
    EXPECT_NE(host->historyLog().find("direct_inversion_3d: Farid and Romano filter windows must "
                                      "be odd."),
        std::string::npos);
    // Romano with one-voxel windows has no Laplacian: every output is 0.
    Di d;
    d.type = DI_FILTER_ROMANO;
    d.W = 1;
    const auto r = direct(re, im, d);
    ASSERT_EQ(r.result, 0);
    for (const auto& o : r.o)
        for (float v : o)
            ASSERT_EQ(v, 0.0f);
}

// The volume filters of direct_inversion_3d against plain loops over each axis in turn:
// zero-padded correlations (each output summing its in-range taps in order from zero, the
// Romano sets' zero end taps included), the 3-point Laplacian axis by axis, and the
// per-voxel division of the plain block routine on their results. Odd sizes, windows that
// differ per axis (one voxel along an axis, as long as the axis), distinct spacings, zeros
// in the waves (signed zeros must come out as the plain loops give them).
struct PlainDi3d {
    int sizes[3]; // (z, y, x)
    int window[3];
    int type;
    float epsilon;
    bool mask;
};
const PlainDi3d kPlainDi3d[] = {
    { { 9, 17, 33 }, { 7, 5, 3 }, DI_FILTER_FARID, 0.0f, false },
    { { 9, 17, 33 }, { 3, 7, 5 }, DI_FILTER_FARID, 0.05f, true },
    { { 20, 14, 11 }, { 5, 9, 11 }, DI_FILTER_ROMANO, 0.0f, false },
    { { 6, 5, 7 }, { 1, 5, 3 }, DI_FILTER_ROMANO, 0.0f, false },
    { { 5, 3, 2 }, { 3, 3, 1 }, DI_FILTER_ROMANO, 0.2f, false },
    { { 3, 8, 4 }, { 3, 7, 3 }, DI_FILTER_FARID, 0.0f, false },
};

// Zero-padded correlation along one axis (0 x, 1 y, 2 z) of a volume (sizes z, y, x).
std::vector<float> plainCorrelate(
    const std::vector<float>& in, const int* sizes, int axis, const std::vector<float>& taps)
{
    const int nz = sizes[0], ny = sizes[1], nx = sizes[2];
    const int L = axis == 0 ? nx : axis == 1 ? ny : nz, h = int(taps.size()) / 2;
    const int64_t stride = axis == 0 ? 1 : axis == 1 ? nx : int64_t(nx) * ny;
    std::vector<float> out(in.size());
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const int p = axis == 0 ? x : axis == 1 ? y : z;
                const int64_t i = (int64_t(z) * ny + y) * nx + x;
                float s = 0.0f;
                for (int t = 0; t < int(taps.size()); ++t) {
                    const int q = p + t - h;
                    if (q >= 0 && q < L)
                        s += taps[size_t(t)] * in[size_t(i + (q - p) * stride)];
                }
                out[size_t(i)] = s;
            }
    return out;
}

// The 3-point Laplacian: x, y, z in turn (axes of window 1 left out), each scaled by
// 1/d^2 and added to the sum of the axes before it.
std::vector<float> plainLaplacian(
    const std::vector<float>& u, const int* sizes, const int* window, const float* spacings)
{
    const int nz = sizes[0], ny = sizes[1], nx = sizes[2];
    std::vector<float> out(u.size(), 0.0f);
    bool first = true;
    for (int axis = 0; axis < 3; ++axis) { // x, y, z
        if (window[2 - axis] <= 1)
            continue;
        const float d = spacings[2 - axis], s = 1.0f / (d * d);
        const int L = axis == 0 ? nx : axis == 1 ? ny : nz;
        const int64_t stride = axis == 0 ? 1 : axis == 1 ? nx : int64_t(nx) * ny;
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x) {
                    const int p = axis == 0 ? x : axis == 1 ? y : z;
                    const size_t i = size_t((int64_t(z) * ny + y) * nx + x);
                    const float c = u[i];
                    float t;
                    if (p > 0 && p < L - 1)
                        t = u[i - size_t(stride)] - 2.0f * c + u[i + size_t(stride)];
                    else if (p > 0)
                        t = u[i - size_t(stride)] - 2.0f * c;
                    else if (p < L - 1)
                        t = u[i + size_t(stride)] - 2.0f * c;
                    else
                        t = -2.0f * c;
                    out[i] = first ? t * s : out[i] + t * s;
                }
        first = false;
    }
    return out;
}

TEST_F(Inversion3d, FaridAndRomanoMatchPlainFiltersOnOddVolumes)
{
    const float sp[3] = { 0.0031f, 0.0023f, 0.0017f };
    for (const auto& c : kPlainDi3d) {
        const int64_t m = int64_t(c.sizes[0]) * c.sizes[1] * c.sizes[2];
        std::mt19937 rng(static_cast<unsigned>(m));
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        std::vector<float> re(static_cast<size_t>(m)), im(static_cast<size_t>(m));
        std::vector<unsigned char> mask(static_cast<size_t>(m));
        for (size_t i = 0; i < size_t(m); ++i) {
            // A run of zeros (both signs) among the random values.
            const bool zero = i % 11 < 3;
            re[i] = zero ? (i % 2 ? -0.0f : 0.0f) : value(rng);
            im[i] = zero ? 0.0f : value(rng);
            mask[i] = (i * 7) % 5 != 0;
        }
        const std::string name = std::to_string(c.sizes[0]) + "x" + std::to_string(c.sizes[1])
            + "x" + std::to_string(c.sizes[2]) + " type " + std::to_string(c.type);
        // The plain computation.
        std::vector<float> u[2], L[2];
        for (int part = 0; part < 2; ++part) {
            std::vector<float> v = part == 0 ? re : im;
            for (int axis = 0; axis < 3; ++axis) { // x, y, z
                const int W = c.window[2 - axis];
                std::vector<float> taps(static_cast<size_t>(W));
                if (c.type == DI_FILTER_FARID)
                    ASSERT_EQ(Farid_coeff(0, W / 2, taps.data()), 0);
                else
                    ASSERT_EQ(Romano_coeff(0, W / 2, taps.data()), 0);
                v = plainCorrelate(v, c.sizes, axis, taps);
            }
            u[part] = v;
            L[part] = plainLaplacian(v, c.sizes, c.window, sp);
        }
        float v = 0.0f;
        if (c.epsilon > 0.0f) {
            std::vector<float> l2;
            for (size_t i = 0; i < size_t(m); ++i)
                if (!c.mask || mask[i])
                    l2.push_back(L[0][i] * L[0][i] + L[1][i] * L[1][i]);
            v = c.epsilon * median_select(l2.data(), int64_t(l2.size()));
        }
        std::vector<float> want[4];
        for (auto& w : want)
            w.assign(size_t(m), 0.0f);
        qv::di_divide_unclamped(u[0].data(), u[1].data(), L[0].data(), L[1].data(), v, 55.0f,
            want[0].data(), want[1].data(), want[2].data(), want[3].data(), 0, m);

        std::vector<float> got(static_cast<size_t>(4 * m), 7.0f);
        int sizes3[3] = { c.sizes[0], c.sizes[1], c.sizes[2] };
        int window[3] = { c.window[0], c.window[1], c.window[2] };
        ASSERT_EQ(direct_inversion_3d(re.data(), im.data(), got.data(), got.data() + m,
                      got.data() + 2 * m, got.data() + 3 * m, sizes3, window, c.epsilon, sp, 55.0f,
                      c.type, c.mask ? mask.data() : nullptr, nullptr),
            0)
            << name;
        for (int o = 0; o < 4; ++o)
            for (size_t i = 0; i < size_t(m); ++i)
                ASSERT_EQ(std::signbit(got[size_t(o * m) + i]), std::signbit(want[o][i]))
                    << name << " output " << o << " voxel " << i;
        for (int o = 0; o < 4; ++o) {
            const std::vector<float> g(got.begin() + o * m, got.begin() + (o + 1) * m);
            EXPECT_EQ(g, want[o]) << name << " output " << o;
        }
    }
}

// u_x = exp(i k_p x) (compressional), u_y = u_z = exp(i k_s x) (shear).
TEST_F(Inversion3d, AideSeparatesShearAndCompressionalModuli)
{
    const double cs = 3.0, cp = 6.0, ks = omega / cs, kp = omega / cp;
    std::vector<float> b(static_cast<size_t>(6 * n));
    wave(b.data(), b.data() + n, kp, 0, 0);
    wave(b.data() + 2 * n, b.data() + 3 * n, ks, 0, 0);
    wave(b.data() + 4 * n, b.data() + 5 * n, ks, 0, 0);
    // Separable with both output forms; non-separable (a 5 x 5 x 5 kernel: a 7 x 7 x 7 one
    // is slow to apply) in the omega^2 form.
    for (int layout : { 0, SG_NONSEPARABLE }) {
        const auto plain = aide(b, layout, 1, layout ? 5 : 7);
        ASSERT_EQ(plain.result, 0);
        interior([&](size_t i) {
            EXPECT_NEAR(std::sqrt(plain.o[0][i]), cs * cs, 0.03 * cs * cs) << layout;
            EXPECT_NEAR(plain.o[1][i], 0.0, 0.01 * cs * cs) << layout;
            EXPECT_NEAR(plain.o[2][i], cp * cp, 0.03 * cp * cp) << layout;
            EXPECT_NEAR(plain.o[3][i], 0.0, 0.01 * cp * cp) << layout;
        });
    }
    const auto speed = aide(b, AIDE_SPEED_OUTPUT);
    ASSERT_EQ(speed.result, 0);
    interior([&](size_t i) {
        EXPECT_NEAR(speed.o[0][i], cs * cs, 0.03 * cs * cs);
        EXPECT_NEAR(speed.o[1][i], 0.0, 0.01 * ks);
        EXPECT_NEAR(speed.o[2][i], cp, 0.015 * cp); // a speed, not squared
        EXPECT_NEAR(speed.o[3][i], 0.0, 0.01 * kp);
    });
    // Variant layouts run the non-separable one; the median touches outputs 1 and 2 only.
    EXPECT_EQ(aide(b, SG_VARIANT, 1, 3, 2).o[2], aide(b, SG_NONSEPARABLE, 1, 3, 2).o[2]);
    const auto med = aide(b, 0, 3);
    const auto none = aide(b, 0, 1);
    EXPECT_EQ(med.o[2], none.o[2]);
    EXPECT_EQ(med.o[3], none.o[3]);
    EXPECT_NE(med.o[0], none.o[0]);
    EXPECT_NE(host->status.find(".phase.derivatives.11..12.13.22.23.33.wave speed.Median"),
        std::string::npos);
}

// A compressional wave and two shear waves travelling obliquely (each displacement along
// or across its own travel) on 2 x 2.5 x 3 mm voxels: every cross derivative counts.
TEST_F(Inversion3d, AideOnObliqueShearAndCompressionalWaves)
{
    const double cs = 3.0, cp = 6.0, ks = omega / cs, kp = omega / cp;
    struct Wave {
        double k, travel[3], disp[3];
    };
    const double a = 1 / std::sqrt(3.0);
    const Wave waves[] = {
        { kp, { 0.6, 0.48, 0.64 }, { 0.6, 0.48, 0.64 } },
        { ks, { -0.36, 0.8, 0.48 }, { 0.0, -0.514496, 0.857493 } },
        { ks, { a, -a, a }, { 0.707107, 0.707107, 0.0 } },
    };
    std::vector<float> b(static_cast<size_t>(6 * n), 0.0f), re(static_cast<size_t>(n)),
        im(static_cast<size_t>(n));
    for (const Wave& w : waves) {
        wave(re.data(), im.data(), w.k * w.travel[0], w.k * w.travel[1], w.k * w.travel[2]);
        for (int c = 0; c < 3; ++c)
            for (int64_t i = 0; i < n; ++i) {
                b[size_t(2 * c * n + i)] += float(w.disp[c]) * re[size_t(i)];
                b[size_t((2 * c + 1) * n + i)] += float(w.disp[c]) * im[size_t(i)];
            }
    }
    const auto r = aide(b, AIDE_SPEED_OUTPUT);
    ASSERT_EQ(r.result, 0);
    interior([&](size_t i) {
        ASSERT_NEAR(r.o[0][i], cs * cs, 0.03 * cs * cs) << i;
        ASSERT_NEAR(r.o[1][i], 0.0, 0.01 * ks) << i;
        ASSERT_NEAR(r.o[2][i], cp, 0.015 * cp) << i;
        ASSERT_NEAR(r.o[3][i], 0.0, 0.01 * kp) << i;
    });
}

// With one operator only (the Laplacian, or the Laplacian plus the gradient of the
// divergence) there is no second modulus: outputs 3 and 4 are zero. A shear wave has no
// divergence, so both give c_s^2; on a compressional wave the combined operator sees twice
// the Laplacian and gives half of c_p^2.
TEST_F(Inversion3d, AideSingleOperatorModes)
{
    const double cs = 3.0, cp = 6.0, ks = omega / cs, kp = omega / cp;
    std::vector<float> shear(static_cast<size_t>(6 * n), 0.0f), comp(shear);
    // Shear: displacement along y travelling along x; compressional: along and travelling z.
    wave(shear.data() + 2 * n, shear.data() + 3 * n, ks, 0, 0);
    wave(comp.data() + 4 * n, comp.data() + 5 * n, 0, 0, kp);
    struct Case {
        const char* name;
        const std::vector<float>* b;
        int mode;
        double modulus; // omega^2 Re a
    };
    const Case cases[] = {
        { "Laplacian, shear", &shear, AIDE_LAPLACE_ONLY, cs * cs },
        { "Laplacian, compressional", &comp, AIDE_LAPLACE_ONLY, cp * cp },
        { "combined, shear", &shear, AIDE_COMBINED_OPERATOR, cs * cs },
        { "combined, compressional", &comp, AIDE_COMBINED_OPERATOR, cp * cp / 2 },
    };
    for (const Case& c : cases) {
        const auto r = aide(*c.b, c.mode);
        ASSERT_EQ(r.result, 0) << c.name;
        interior([&](size_t i) {
            ASSERT_NEAR(std::sqrt(r.o[0][i]), c.modulus, 0.03 * c.modulus) << c.name << " " << i;
            ASSERT_NEAR(r.o[1][i], 0.0, 0.01 * c.modulus) << c.name << " " << i;
        });
        for (int k : { 2, 3 })
            for (float v : r.o[k])
                ASSERT_EQ(v, 0.0f) << c.name;
    }
}

TEST_F(Inversion3d, AideZeroWaveGivesZeros)
{
    const std::vector<float> b(static_cast<size_t>(6 * n), 0.0f);
    const auto r = aide(b, 0);
    ASSERT_EQ(r.result, 0);
    for (const auto& o : r.o)
        for (float v : o)
            ASSERT_EQ(v, 0.0f);
    // A volume whose voxel count is no multiple of the solve's blocks: every voxel, the
    // last ones too, is written.
    const int odd[3] = { 9, 17, 33 };
    const int64_t m = int64_t(odd[0]) * odd[1] * odd[2];
    const std::vector<float> z(static_cast<size_t>(6 * m), 0.0f);
    std::vector<float> out(static_cast<size_t>(4 * m), 7.0f);
    int orders[3] = { 4, 4, 4 }, window[3] = { 7, 7, 7 }, med[3] = { 1, 1, 1 };
    ASSERT_EQ(aide_3d(z.data(), z.data() + m, out.data(), out.data() + m, out.data() + 2 * m,
                  out.data() + 3 * m, odd, orders, window, 0.0f, spacings, 60.0f, med, 0),
        0);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
}

} // namespace

// Direct inversion in a plane against analytic waves: a plane shear wave gives c^2 = omega^2
// / k^2 with every derivative filter type, a damped wave gives its attenuation; the
// settings corrections, the regularisation, the clamps and the refusals.

#include "mrelib/alloc.h"
#include "mrelib/direct_inversion_2d.h"
#include "mrelib/savgol_filters.h"
#include "tests/mrelib/memory_host.h"
#include "tests/mrelib/test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

using qv::test::kPi;

struct Wave2d {
    int ny, nx;
    std::vector<float> re, im;
};

// u = exp(i (kx x + ky y) - alpha x), x and y in metres from the image corner.
Wave2d planeWave(int ny, int nx, const float* spacings, double kx, double ky, double alpha = 0)
{
    Wave2d w { ny, nx, std::vector<float>(size_t(nx * ny)), std::vector<float>(size_t(nx * ny)) };
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const double X = x * spacings[1], Y = y * spacings[0];
            const auto u = std::exp(std::complex<double>(-alpha * X, kx * X + ky * Y));
            w.re[size_t(y * nx + x)] = float(u.real());
            w.im[size_t(y * nx + x)] = float(u.imag());
        }
    return w;
}

struct InversionOutputs {
    explicit InversionOutputs(size_t n)
        : stiffness(n, 7.0f)
        , attenuation(n, 7.0f)
        , mod_re(n, 7.0f)
        , mod_im(n, 7.0f)
    {
    }
    std::vector<float> stiffness, attenuation, mod_re, mod_im;
};

struct Settings {
    int type = 0;
    int sg_mode = 0;
    int window[2] = { 7, 7 };
    int orders[2] = { 4, 4 };
    int median[2] = { 1, 1 };
    float epsilon = 0.0f;
    const unsigned char* mask = nullptr;
    const unsigned char* weight = nullptr;
};

int run(const Wave2d& w, InversionOutputs& o, Settings& s, const float* spacings, float f)
{
    const int sizes[2] = { w.ny, w.nx };
    return direct_division2(w.re.data(), w.im.data(), o.stiffness.data(), o.attenuation.data(),
        o.mod_re.data(), o.mod_im.data(), sizes, s.orders, s.window, s.epsilon, spacings, f,
        s.median, s.sg_mode, s.type, s.mask, s.weight, 0, 0);
}

class DirectInversion2d : public ::testing::Test {
protected:
    ~DirectInversion2d() override { EXPECT_EQ(qv::mem_table_count(), 0); }
    qv::test::MemoryHostScope host;
    const float spacings[2] = { 0.0025f, 0.002f }; // (dy, dx) metres
    const float f = 60.0f;
    const double omega = 2 * kPi * 60.0;
};

struct FilterType2d {
    const char* name;
    int type, sg_mode, window, order;
};

const FilterType2d kFilterTypes2d[] = {
    { "old SG separable", DI_FILTER_OLD_SG, 0, 7, 4 },
    { "old SG variant", DI_FILTER_OLD_SG, SG_VARIANT, 7, 4 },
    { "old SG non-separable", DI_FILTER_OLD_SG, SG_NONSEPARABLE, 7, 4 },
    { "old SG non-separable variant", DI_FILTER_OLD_SG, SG_NONSEPARABLE | SG_VARIANT, 7, 4 },
    { "Farid", DI_FILTER_FARID, 0, 7, 0 },
    { "Romano", DI_FILTER_ROMANO, 0, 5, 0 },
    { "SG", DI_FILTER_SG, 0, 7, 4 },
};

// An oblique plane shear wave (25 and 33 pixels per wavelength along x and y) on 2 x 2.5 mm
// pixels with a window longer along y: c^2 within 3 % in the interior, no attenuation,
// mu/rho = c^2.
TEST_F(DirectInversion2d, PlaneShearWaveGivesSquaredSpeedForEveryType)
{
    const double c = 3.0, k = omega / c, theta = 0.5;
    const auto w = planeWave(48, 64, spacings, k * std::cos(theta), k * std::sin(theta));
    for (const auto& t : kFilterTypes2d) {
        InversionOutputs o(w.re.size());
        Settings s;
        s.type = t.type;
        s.sg_mode = t.sg_mode;
        // A window two samples longer along y than along x.
        s.window[0] = t.window + 2;
        s.window[1] = t.window;
        s.orders[0] = s.orders[1] = t.order;
        ASSERT_EQ(run(w, o, s, spacings, f), 0) << t.name;
        double worst = 0;
        for (int y = 8; y < w.ny - 8; ++y)
            for (int x = 8; x < w.nx - 8; ++x) {
                const size_t i = size_t(y * w.nx + x);
                worst = std::max(worst, std::abs(o.stiffness[i] / (c * c) - 1));
                EXPECT_NEAR(o.attenuation[i], 0.0, 0.01 * k) << t.name;
                EXPECT_NEAR(o.mod_re[i], c * c, 0.03 * c * c) << t.name;
                EXPECT_NEAR(o.mod_im[i], 0.0, 0.01 * c * c) << t.name;
            }
        EXPECT_LT(worst, 0.03) << t.name;
    }
}

// exp(-i k x - alpha x): speed omega/k and attenuation alpha.
TEST_F(DirectInversion2d, DampedWaveGivesItsAttenuation)
{
    const double c = 3.0, k = omega / c, alpha = 0.15 * k;
    const auto w = planeWave(40, 64, spacings, -k, 0.0, alpha);
    for (const auto& t : kFilterTypes2d) {
        InversionOutputs o(w.re.size());
        Settings s;
        s.type = t.type;
        s.sg_mode = t.sg_mode;
        s.window[0] = s.window[1] = t.window;
        s.orders[0] = s.orders[1] = t.order;
        ASSERT_EQ(run(w, o, s, spacings, f), 0) << t.name;
        for (int y = 8; y < w.ny - 8; ++y)
            for (int x = 8; x < w.nx - 8; ++x) {
                const size_t i = size_t(y * w.nx + x);
                EXPECT_NEAR(o.stiffness[i], c * c, 0.03 * c * c) << t.name << " " << x;
                EXPECT_NEAR(o.attenuation[i], alpha, 0.04 * alpha) << t.name << " " << x;
            }
    }
}

TEST_F(DirectInversion2d, SettingsCorrectionsOfTheSavitzkyGolayPath)
{
    const auto w = planeWave(20, 24, spacings, 100.0, 0.0);
    {
        InversionOutputs o(w.re.size());
        Settings s;
        s.window[0] = 4;
        s.window[1] = 6;
        s.orders[0] = 1;
        s.orders[1] = 7;
        ASSERT_EQ(run(w, o, s, spacings, f), 0);
        EXPECT_EQ(s.window[0], 5);
        EXPECT_EQ(s.window[1], 7);
        EXPECT_EQ(s.orders[0], 2);
        EXPECT_EQ(s.orders[1], 6);
        const std::string log = host->historyLog();
        EXPECT_NE(log.find("Polynomial order must be at least 2:\n     fixing so Or[0] = 2."),
            std::string::npos);
        EXPECT_NE(
            log.find("Polynomial order must be smaller than window size:"), std::string::npos);
        EXPECT_NE(log.find("     fixing so Or[1] = 6\n"), std::string::npos);
    }
    host->history.clear();
    {
        InversionOutputs o(w.re.size());
        Settings s;
        s.window[0] = 31;
        s.median[1] = 30;
        s.sg_mode = SG_NONSEPARABLE;
        ASSERT_EQ(run(w, o, s, spacings, f), 0);
        EXPECT_EQ(s.window[0], 5);
        EXPECT_EQ(s.window[1], 5);
        EXPECT_EQ(s.median[0], 3);
        EXPECT_EQ(s.median[1], 3);
        const std::string log = host->historyLog();
        EXPECT_NE(log.find("direct_division2: Filter window cannot be bigger than image, fixing "
                           "to 5x5."),
            std::string::npos);
        EXPECT_NE(
            log.find("direct_division2: Median filter window cannot be bigger"), std::string::npos);
    }
    {
        InversionOutputs o(w.re.size());
        Settings s;
        s.window[0] = s.window[1] = 3;
        s.sg_mode = SG_NONSEPARABLE;
        ASSERT_EQ(run(w, o, s, spacings, f), 0);
        EXPECT_EQ(s.orders[0], 2);
        EXPECT_EQ(s.orders[1], 2);
        EXPECT_NE(host->historyLog().find("     fixing so Or[1] = 2 \n"), std::string::npos);
    }
}

// A real growing exponential has a Laplacian of the same sign: Re G = -1/kappa^2 < 0. The
// Savitzky-Golay path clamps it to 0 (all outputs 0); the tap-set paths keep it, with
// c^2 = 0 because |G| + Re G = 0.
TEST_F(DirectInversion2d, NegativeRealPartIsClampedOnlyOnTheOldPath)
{
    const int ny = 24, nx = 40;
    const double kappa = 60.0;
    Wave2d w { ny, nx, std::vector<float>(size_t(nx * ny)),
        std::vector<float>(size_t(nx * ny), 0) };
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            w.re[size_t(y * nx + x)] = float(std::exp(kappa * x * spacings[1]));
    for (int type : { DI_FILTER_OLD_SG, DI_FILTER_SG }) {
        InversionOutputs o(w.re.size());
        Settings s;
        s.type = type;
        ASSERT_EQ(run(w, o, s, spacings, f), 0);
        const size_t i = size_t(12 * nx + 20);
        EXPECT_EQ(o.stiffness[i], 0.0f) << type;
        EXPECT_EQ(o.attenuation[i], 0.0f) << type;
        EXPECT_NEAR(o.mod_im[i], 0.0, 1e-3) << type;
        if (type == DI_FILTER_OLD_SG)
            EXPECT_EQ(o.mod_re[i], 0.0f);
        else
            EXPECT_NEAR(o.mod_re[i], -omega * omega / (kappa * kappa),
                0.01 * omega * omega / (kappa * kappa));
    }
}

// v = epsilon * median(L^2): with the weight mask on the interior of a plane wave, where
// L^2 is the same everywhere, epsilon = 1 halves G. Below 1e-7, epsilon does nothing.
TEST_F(DirectInversion2d, RegularisationUsesTheMarkedPixels)
{
    const double c = 3.0, k = omega / c;
    const auto w = planeWave(40, 48, spacings, k, 0.0);
    std::vector<unsigned char> weight(w.re.size(), 0), mask(w.re.size(), 1);
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 38; ++x)
            weight[size_t(y * w.nx + x)] = 1;
    for (int type : { DI_FILTER_FARID, DI_FILTER_SG }) {
        InversionOutputs plain(w.re.size()), tiny(w.re.size()), reg(w.re.size());
        Settings s;
        s.type = type;
        ASSERT_EQ(run(w, plain, s, spacings, f), 0);
        s.epsilon = 1e-8f;
        ASSERT_EQ(run(w, tiny, s, spacings, f), 0);
        EXPECT_EQ(tiny.mod_re, plain.mod_re);
        s.epsilon = 1.0f;
        s.mask = mask.data();
        s.weight = weight.data();
        ASSERT_EQ(run(w, reg, s, spacings, f), 0);
        const size_t i = size_t(20 * w.nx + 24);
        EXPECT_NEAR(reg.mod_re[i], 0.5 * plain.mod_re[i], 0.01 * plain.mod_re[i]) << type;
    }
}

// A sample that is not a number stays inside the windows of the pixels that use it: the
// regularisation's median leaves it out, so every pixel farther than the window keeps
// the clean run's value (to the change of one sample in the median).
TEST_F(DirectInversion2d, ANanSampleStaysInsideItsWindowWithRegularisation)
{
    const double c = 3.0, k = omega / c;
    const auto clean = planeWave(40, 48, spacings, 0.8 * k, 0.6 * k);
    for (int type : { DI_FILTER_OLD_SG, DI_FILTER_FARID, DI_FILTER_SG })
        // The middle, the corner, and a sample whose NaN the selection once took for the
        // median of the old path (a global NaN from one sample).
        for (const int at : { 20 * 48 + 24, 0, 16 * 48 + 44 }) {
            SCOPED_TRACE(testing::Message() << "type " << type << " at " << at);
            Settings s;
            s.type = type;
            s.epsilon = 0.5f;
            InversionOutputs want(clean.re.size()), got(clean.re.size());
            ASSERT_EQ(run(clean, want, s, spacings, f), 0);
            auto bad = clean;
            bad.re[size_t(at)] = std::numeric_limits<float>::quiet_NaN();
            ASSERT_EQ(run(bad, got, s, spacings, f), 0);
            // The old path smooths and then differentiates: its window reaches twice.
            const int h = (type == DI_FILTER_OLD_SG ? 2 : 1) * (s.window[0] / 2);
            const int ax = at % clean.nx, ay = at / clean.nx;
            for (int y = 0; y < clean.ny; ++y)
                for (int x = 0; x < clean.nx; ++x) {
                    if (std::abs(x - ax) <= h && std::abs(y - ay) <= h)
                        continue;
                    const size_t i = size_t(y * clean.nx + x);
                    ASSERT_NEAR(got.mod_re[i], want.mod_re[i], 1e-3 * std::fabs(want.mod_re[i]))
                        << " at " << x << "," << y;
                    ASSERT_NEAR(got.stiffness[i], want.stiffness[i],
                        1e-3 * std::fabs(want.stiffness[i]) + 1e-6)
                        << " at " << x << "," << y;
                }
        }
}

TEST_F(DirectInversion2d, RefusesUnknownTypesAndEvenTapWindows)
{
    const auto w = planeWave(20, 24, spacings, 100.0, 0.0);
    for (int type : { -1, 4, 17 }) {
        InversionOutputs o(w.re.size());
        Settings s;
        s.type = type;
        s.window[0] = 31; // an unknown type changes nothing
        EXPECT_EQ(run(w, o, s, spacings, f), 1) << type;
        EXPECT_EQ(s.window[0], 31);
    }
    EXPECT_NE(host->historyLog().find("direct_inversion_2d: Unknown derivative filter type 4."),
        std::string::npos);
    for (int type : { DI_FILTER_FARID, DI_FILTER_ROMANO }) {
        InversionOutputs o(w.re.size());
        Settings s;
        s.type = type;
        s.window[0] = 6;
        s.window[1] = 5;
        EXPECT_EQ(run(w, o, s, spacings, f), 1) << type;
    }
    EXPECT_NE(
        host->historyLog().find("Farid and Romano filter windows must be odd"), std::string::npos);
    // Farid sets exist for half sizes 1 to 6 only.
    for (int W : { 1, 15 }) {
        const auto big = planeWave(20, 24, spacings, 100.0, 0.0);
        InversionOutputs o(big.re.size());
        Settings s;
        s.type = DI_FILTER_FARID;
        s.window[0] = s.window[1] = W;
        const int sizes[2] = { 20, 24 };
        EXPECT_EQ(direct_inversion_2d(big.re.data(), big.im.data(), o.stiffness.data(),
                      o.attenuation.data(), o.mod_re.data(), o.mod_im.data(), sizes, s.orders,
                      s.window, 0.0f, spacings, f, s.median, s.type, nullptr, nullptr, 0, 0),
            1)
            << W;
    }
}

// Romano with both windows 1 runs no second difference: the Laplacian is zero, so every
// output is 0 instead of whatever the output planes held before.
TEST_F(DirectInversion2d, RomanoWithOnePixelWindowsHasNoLaplacian)
{
    const auto w = planeWave(16, 20, spacings, 150.0, 40.0);
    InversionOutputs o(w.re.size());
    Settings s;
    s.type = DI_FILTER_ROMANO;
    s.window[0] = s.window[1] = 1;
    ASSERT_EQ(run(w, o, s, spacings, f), 0);
    for (size_t i = 0; i < w.re.size(); ++i) {
        EXPECT_EQ(o.stiffness[i], 0.0f);
        EXPECT_EQ(o.attenuation[i], 0.0f);
        EXPECT_EQ(o.mod_re[i], 0.0f);
        EXPECT_EQ(o.mod_im[i], 0.0f);
    }
    // With Wx = 1 only the y second difference runs: a wave along x alone has none.
    const auto along = planeWave(16, 20, spacings, 150.0, 0.0);
    InversionOutputs p(along.re.size());
    s.window[0] = 3;
    s.window[1] = 1;
    ASSERT_EQ(run(along, p, s, spacings, f), 0);
    EXPECT_EQ(p.stiffness[size_t(8 * 20 + 10)], 0.0f);
}

} // namespace

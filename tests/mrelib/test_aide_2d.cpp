// AIDE in a plane against analytic waves: a compressional wave in x (u_x = exp(i k_p x))
// and a shear wave in y (u_y = exp(i k_s x)) give mu/rho = omega^2/k_s^2 and
// (lambda + 2 mu)/rho = omega^2/k_p^2; the combine bits, the clamps, the zero guard.

#include "mrelib/aide_2d.h"
#include "mrelib/alloc.h"
#include "mrelib/savgol_filters.h"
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

class Aide2d : public ::testing::Test {
protected:
    ~Aide2d() override { EXPECT_EQ(qv::mem_table_count(), 0); }

    static constexpr int ny = 40, nx = 56;
    static constexpr int64_t n = int64_t(nx) * ny;
    const float spacings[2] = { 0.0025f, 0.002f };
    const double omega = 2 * kPi * 60.0;
    qv::test::MemoryHostScope host;

    // Components x and y (real, imaginary planes): u_c = exp(i k_c x) (k = 0: zero wave;
    // real_growth: exp(k x), real).
    std::vector<float> waves(double kx, double ky, bool real_growth = false) const
    {
        std::vector<float> b(size_t(4 * n), 0.0f);
        const double k[2] = { kx, ky };
        for (int c = 0; c < 2; ++c) {
            if (k[c] == 0)
                continue;
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x) {
                    const double X = x * spacings[1];
                    const auto u = real_growth ? std::complex<double>(std::exp(k[c] * X), 0)
                                               : std::exp(std::complex<double>(0, k[c] * X));
                    b[size_t(2 * c * n + y * nx + x)] = float(u.real());
                    b[size_t((2 * c + 1) * n + y * nx + x)] = float(u.imag());
                }
        }
        return b;
    }

    struct Out {
        std::vector<float> o[4];
    };
    Out run(const std::vector<float>& b, int mode, float epsilon = 0.0f, int W = 7, int O = 4,
        int median = 1)
    {
        Out r;
        for (auto& v : r.o)
            v.assign(size_t(n), 7.0f);
        const int sizes[2] = { ny, nx };
        int orders[2] = { O, O }, window[2] = { W, W }, med[2] = { median, median };
        EXPECT_EQ(aide_2d(b.data(), b.data() + n, r.o[0].data(), r.o[1].data(), r.o[2].data(),
                      r.o[3].data(), sizes, orders, window, epsilon, spacings, 60.0f, med, mode),
            0);
        return r;
    }
};

TEST_F(Aide2d, ShearAndCompressionalWavesGiveBothModuli)
{
    const double cs = 3.0, cp = 6.0, ks = omega / cs, kp = omega / cp;
    const auto b = waves(kp, ks);
    for (int layout : { 0, SG_VARIANT, SG_NONSEPARABLE }) {
        const auto plain = run(b, layout);
        const auto speed = run(b, layout | AIDE_SPEED_OUTPUT);
        for (int y = 8; y < ny - 8; ++y)
            for (int x = 8; x < nx - 8; ++x) {
                const size_t i = size_t(y * nx + x);
                // Output 1 is squared: (omega^2 Re a)^2 = (mu/rho)^2.
                EXPECT_NEAR(std::sqrt(plain.o[0][i]), cs * cs, 0.03 * cs * cs) << layout;
                EXPECT_NEAR(plain.o[1][i], 0.0, 0.01 * cs * cs) << layout;
                EXPECT_NEAR(plain.o[2][i], cp * cp, 0.03 * cp * cp) << layout;
                EXPECT_NEAR(plain.o[3][i], 0.0, 0.01 * cp * cp) << layout;
                EXPECT_NEAR(speed.o[0][i], cs * cs, 0.03 * cs * cs) << layout;
                EXPECT_NEAR(speed.o[1][i], 0.0, 0.01 * ks) << layout;
                EXPECT_NEAR(speed.o[2][i], cp, 0.015 * cp) << layout; // a speed, not squared
                EXPECT_NEAR(speed.o[3][i], 0.0, 0.01 * kp) << layout;
            }
    }
}

// A compressional wave travelling at 25 degrees (displacement along its travel) plus a
// shear wave travelling at -50 degrees (displacement across it), on 2 x 2.5 mm pixels: every
// x and y derivative and the cross derivatives count, and the moduli come out of the sum.
TEST_F(Aide2d, ObliqueShearAndCompressionalWavesTogether)
{
    const double cs = 3.0, cp = 6.0, ks = omega / cs, kp = omega / cp;
    struct Case {
        double p, s; // travel angles in degrees
    };
    for (const Case c : { Case { 25, -50 }, Case { 100, 15 } }) {
        SCOPED_TRACE(testing::Message() << c.p << "," << c.s);
        const double ap = c.p * kPi / 180, as = c.s * kPi / 180;
        std::vector<float> b(size_t(4 * n));
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const double X = x * spacings[1], Y = y * spacings[0];
                const auto up = std::exp(std::complex<double>(
                    0, kp * (std::cos(ap) * X + std::sin(ap) * Y)));
                const auto us = std::exp(std::complex<double>(
                    0, ks * (std::cos(as) * X + std::sin(as) * Y)));
                const auto ux = std::cos(ap) * up - std::sin(as) * us;
                const auto uy = std::sin(ap) * up + std::cos(as) * us;
                const size_t i = size_t(y * nx + x);
                b[i] = float(ux.real());
                b[size_t(n) + i] = float(ux.imag());
                b[size_t(2 * n) + i] = float(uy.real());
                b[size_t(3 * n) + i] = float(uy.imag());
            }
        const auto r = run(b, AIDE_SPEED_OUTPUT);
        for (int y = 8; y < ny - 8; ++y)
            for (int x = 8; x < nx - 8; ++x) {
                const size_t i = size_t(y * nx + x);
                ASSERT_NEAR(r.o[0][i], cs * cs, 0.03 * cs * cs) << x << "," << y;
                ASSERT_NEAR(r.o[1][i], 0.0, 0.01 * ks) << x << "," << y;
                ASSERT_NEAR(r.o[2][i], cp, 0.015 * cp) << x << "," << y;
                ASSERT_NEAR(r.o[3][i], 0.0, 0.01 * kp) << x << "," << y;
            }
    }
}

// Laplace only with u_y = 0: the Helmholtz ratio of the x component, a + b = 0. The
// combined operator on a compressional wave: (lap + grad div) u_x = -2 k_p^2 u_x.
TEST_F(Aide2d, SingleUnknownModes)
{
    const double c = 4.0, k = omega / c;
    const auto b = waves(k, 0.0);
    const auto lo = run(b, AIDE_LAPLACE_ONLY);
    const auto co = run(b, AIDE_COMBINED_OPERATOR);
    const size_t i = size_t(20 * nx + 28);
    EXPECT_NEAR(std::sqrt(lo.o[0][i]), c * c, 0.03 * c * c);
    EXPECT_EQ(lo.o[2][i], 0.0f);
    EXPECT_EQ(lo.o[3][i], 0.0f);
    EXPECT_NEAR(std::sqrt(co.o[0][i]), c * c / 2, 0.03 * c * c / 2);
    EXPECT_EQ(co.o[2][i], 0.0f);
}

TEST_F(Aide2d, ZeroWavesAndNegativeRealPartsGiveZeros)
{
    const auto zero = run(waves(0.0, 0.0), 0);
    for (const auto& o : zero.o)
        for (float v : o)
            ASSERT_EQ(v, 0.0f);
    // A real growing exponential: a = -1/kappa^2, clamped to 0.
    const auto grow = run(waves(50.0, 0.0, true), AIDE_LAPLACE_ONLY);
    EXPECT_EQ(grow.o[0][size_t(20 * nx + 28)], 0.0f);
    EXPECT_EQ(grow.o[1][size_t(20 * nx + 28)], 0.0f);
}

TEST_F(Aide2d, RegularisationShrinksTheSolution)
{
    // Laplace only: a = -conj(L) u/(|L|^2 + eps); eps = |L|^2 halves a.
    const double c = 4.0, k = omega / c;
    const auto b = waves(k, 0.0);
    const double L2 = std::pow(k, 4);
    const auto r = run(b, AIDE_LAPLACE_ONLY, float(L2));
    EXPECT_NEAR(std::sqrt(r.o[0][size_t(20 * nx + 28)]), c * c / 2, 0.03 * c * c / 2);
}

TEST_F(Aide2d, SettingsCorrections)
{
    const auto b = waves(100.0, 120.0);
    Out r;
    for (auto& v : r.o)
        v.assign(size_t(n), 0.0f);
    const int sizes[2] = { ny, nx };
    int orders[2] = { 1, 9 }, window[2] = { 4, 99 }, med[2] = { 2, 3 };
    ASSERT_EQ(aide_2d(b.data(), b.data() + n, r.o[0].data(), r.o[1].data(), r.o[2].data(),
                  r.o[3].data(), sizes, orders, window, 0.0f, spacings, 60.0f, med, 0),
        0);
    EXPECT_EQ(window[0], 5);
    EXPECT_EQ(window[1], 5);
    EXPECT_EQ(med[0], 3);
    EXPECT_EQ(orders[0], 2);
    EXPECT_EQ(orders[1], 4);
    const std::string log = host->historyLog();
    EXPECT_NE(log.find("aide_2d: Filter window cannot be bigger than image, fixing to 5x5."),
        std::string::npos);
    EXPECT_NE(log.find("aide_2d: Polynomial order must be at least 2:  fixing so Or[0] = 2."),
        std::string::npos);
    EXPECT_NE(log.find("     fixing so Or[1] = 4\n"), std::string::npos);
    EXPECT_NE(
        host->status.find(".phase.derivatives.11.22.12.wave speeds.Median."), std::string::npos);
}

// The per-pixel solve against a direct complex solve: choose a and b (positive real parts,
// so no clamp), form u = -M (a, b) for random rows of M, and recover them; with eps > 0
// compare with (M^H M + eps I)^-1 M^H r computed here in std::complex.
TEST(AideSolve, LeastSquaresAgainstADirectComplexSolve)
{
    using C = std::complex<double>;
    std::mt19937 gen(4);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    for (int count : { 2, 3 })
        for (double eps : { 0.0, 0.3 }) {
            double lr[3], li[3], gr[3], gi[3], ur[3], ui[3];
            C m[3][2], u[3];
            const C a(0.7, 0.2), b(0.4, -0.3);
            for (int i = 0; i < count; ++i) {
                m[i][0] = C(d(gen), d(gen));
                m[i][1] = C(d(gen), d(gen));
                u[i] = -(m[i][0] * a + m[i][1] * b);
                lr[i] = m[i][0].real();
                li[i] = m[i][0].imag();
                gr[i] = m[i][1].real();
                gi[i] = m[i][1].imag();
                ur[i] = u[i].real();
                ui[i] = u[i].imag();
            }
            // (M^H M + eps I) x = M^H r, r = -u.
            C A[2][2] = {}, y[2] = {};
            for (int i = 0; i < count; ++i)
                for (int j = 0; j < 2; ++j) {
                    y[j] += std::conj(m[i][j]) * -u[i];
                    for (int k = 0; k < 2; ++k)
                        A[j][k] += std::conj(m[i][j]) * m[i][k];
                }
            A[0][0] += eps;
            A[1][1] += eps;
            const C det = A[0][0] * A[1][1] - A[0][1] * A[1][0];
            const C wa = (A[1][1] * y[0] - A[0][1] * y[1]) / det;
            const C wb = (A[0][0] * y[1] - A[1][0] * y[0]) / det;
            if (eps == 0) {
                EXPECT_NEAR(std::abs(wa - a), 0.0, 1e-12);
                EXPECT_NEAR(std::abs(wb - b), 0.0, 1e-12);
            }
            const auto r = qv::aide_solve(count, lr, li, gr, gi, ur, ui, eps, 0, count == 3);
            EXPECT_NEAR(r.a_re, std::max(wa.real(), 0.0), 1e-12) << count << " " << eps;
            EXPECT_NEAR(r.a_im, wa.imag(), 1e-12) << count << " " << eps;
            EXPECT_NEAR(r.ab_re, std::max((wa + wb).real(), 0.0), 1e-12) << count << " " << eps;
            EXPECT_NEAR(r.ab_im, (wa + wb).imag(), 1e-12) << count << " " << eps;
        }
}

// A determinant below 1e-7 gives zeros in the plane; in volumes only an exact zero does.
TEST(AideSolve, SmallDeterminantThresholds)
{
    const double lr[1] = { -1e-4 }, li[1] = { 0 }, g[1] = { 0 }, ur[1] = { 1e-12 }, ui[1] = { 0 };
    const auto plane = qv::aide_solve(1, lr, li, g, g, ur, ui, 0.0, AIDE_LAPLACE_ONLY, false);
    EXPECT_EQ(plane.a_re, 0.0);
    const auto volume = qv::aide_solve(1, lr, li, g, g, ur, ui, 0.0, AIDE_LAPLACE_ONLY, true);
    EXPECT_NEAR(volume.a_re, 1e-12 / 1e-4, 1e-15);
    const double zero[1] = { 0 };
    const auto none = qv::aide_solve(1, zero, zero, g, g, ur, ui, 0.0, AIDE_LAPLACE_ONLY, true);
    EXPECT_EQ(none.a_re, 0.0);
}

} // namespace

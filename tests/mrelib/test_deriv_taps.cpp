// Derivative taps: Farid and Romano tables, Savitzky-Golay against
// scipy.signal.savgol_coeffs, the pseudo-inverse against numpy.linalg.pinv, and the
// Legendre helpers against numpy.polynomial.

#include "mrelib/alloc.h"
#include "mrelib/deriv_taps.h"
#include "tests/mrelib/memory_host.h"
#include "tests/mrelib/numpy_oracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks the derivative-tap generators and their linear-algebra and polynomial helpers against
// tabled numbers, closed forms and references computed by NumPy and SciPy through runNumpy. The
// functions write into buffers the test owns, often prefilled with a sentinel such as 7 or 9 so
// that an untouched output can be told from a written one. A return of 0 means success, and the
// history kept by the memory host holds the messages of refused calls. When each test ends, the
// destructor checks that the allocation table is empty.
class DerivTaps : public ::testing::Test {
protected:
    ~DerivTaps() override { EXPECT_EQ(qv::mem_table_count(), 0); }
    qv::test::MemoryHostScope host;
};

TEST_F(DerivTaps, FaridTable)
{
    // Thirteen taps are 2 * 6 + 1, the longest set requested here. The value 9 must survive the
    // refused calls below.
    std::vector<float> taps(13, 9.0f);
    for (int order : { 1, 3, -1 })
        EXPECT_EQ(Farid_coeff(order, 2, taps.data()), 1);
    // Half widths 0 and 7 lie just outside the accepted range of 1 to 6.
    for (int h : { 0, 7 })
        EXPECT_EQ(Farid_coeff(0, h, taps.data()), 1);
    EXPECT_EQ(taps, std::vector<float>(13, 9.0f));
    for (int h = 1; h <= 6; ++h) {
        ASSERT_EQ(Farid_coeff(0, h, taps.data()), 0);
        EXPECT_NEAR(std::accumulate(taps.begin(), taps.begin() + 2 * h + 1, 0.0), 1.0, 2e-6) << h;
        ASSERT_EQ(Farid_coeff(2, h, taps.data()), 0);
        double sum = 0, moment = 0;
        // Taps for a second derivative should give 0 on a constant and 2 on k^2, measured from the
        // centre tap h. For h = 1 the table gives a sum of about -0.139 and a moment of about
        // 1.146, which is why the check below starts at h = 3.
        for (int k = 0; k < 2 * h + 1; ++k) {
            sum += taps[size_t(k)];
            moment += taps[size_t(k)] * (k - h) * (k - h);
            // The symmetry is exact, not approximate, so both halves must hold identical floats.
            EXPECT_EQ(taps[size_t(k)], taps[size_t(2 * h - k)]);
        }
        // As tabled, not renormalised: the short sets are rough.
        if (h >= 3) {
            EXPECT_NEAR(sum, 0.0, 1e-3) << h;
            EXPECT_NEAR(moment, 2.0, 0.05) << h;
        }
    }
    Farid_coeff(2, 1, taps.data());
    EXPECT_EQ(taps[0], 0.572972894f);
    EXPECT_EQ(taps[1], -1.28444886f);
}

TEST_F(DerivTaps, RomanoTaps)
{
    float t[5];
    // With h = 1 there is no smoothing: order 0 is the identity and order 2 the plain (1, -2, 1)
    // difference.
    ASSERT_EQ(Romano_coeff(0, 1, t), 0);
    EXPECT_FLOAT_EQ(t[0], 0.0f);
    EXPECT_FLOAT_EQ(t[1], 1.0f);
    EXPECT_FLOAT_EQ(t[2], 0.0f);
    ASSERT_EQ(Romano_coeff(2, 1, t), 0);
    EXPECT_FLOAT_EQ(t[0], 1.0f);
    EXPECT_FLOAT_EQ(t[1], -2.0f);
    EXPECT_FLOAT_EQ(t[2], 1.0f);
    ASSERT_EQ(Romano_coeff(0, 2, t), 0);
    // The inner taps are 9/34, 16/34 and 9/34, which add up to 1. The outer two are zero, which
    // leaves room for the wider order 2 set of the same h.
    const float want[5] = { 0.0f, 0.26470588f, 0.47058824f, 0.26470588f, 0.0f };
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(t[k], want[k], 1e-7);
    for (int order : { 0, 2 }) {
        // A half width of 0 gives the single tap 1 for either order, so order 2 does not
        // differentiate there. The 5 shows that the tap is really written.
        t[0] = 5.0f;
        ASSERT_EQ(Romano_coeff(order, 0, t), 0);
        EXPECT_EQ(t[0], 1.0f);
    }
    EXPECT_EQ(Romano_coeff(1, 2, t), 1);
    // Order 2 of h = 2 is the smoothing taps convolved with (1, -2, 1).
    ASSERT_EQ(Romano_coeff(2, 2, t), 0);
    // In numbers the taps are about 0.265, -0.059, -0.412, -0.059, 0.265, and they sum to 0 as a
    // second derivative must.
    EXPECT_NEAR(t[0], 0.26470588f, 1e-7);
    EXPECT_NEAR(t[1], 0.47058824f - 2 * 0.26470588f, 1e-7);
    EXPECT_NEAR(t[2], 2 * 0.26470588f - 2 * 0.47058824f, 1e-7);
}

TEST_F(DerivTaps, SavitzkyGolayAgainstScipy)
{
    // Every window up to 15, every polynomial order, centre position and derivative.
    // Where the raw powers of the offsets are too ill-conditioned for savgol_coeffs
    // itself (long one-sided windows of high order, where it loses every digit), the
    // reference is a Legendre least-squares fit on the scaled abscissa.
    struct Case {
        int d, p, l, r;
    };
    // The nesting w, p, l, d must match the loops of the Python script, because the reference
    // comes back as one flat array without labels.
    std::vector<Case> cases;
    for (int w = 1; w <= 15; ++w)
        for (int p = 0; p < w; ++p)
            for (int l = 0; l < w; ++l)
                for (int d = 0; d <= p; ++d)
                    cases.push_back({ d, p, l, w - 1 - l });
    // use='dot' asks for taps in sample order, not reversed for convolution. The fallback fits
    // every unit impulse at once (np.eye), evaluates at offset 0 and divides by s ** d for the
    // scaling. For w = 15 and l = 0, c = s = 7 maps the offsets 0..14 to -1..1 and evaluates at
    // -1. The floor of 1 on s avoids dividing by zero when w = 1.
    const auto ref = qv::test::runNumpy(
        "from scipy.signal import savgol_coeffs\n"
        "from numpy.polynomial import legendre as L\n"
        "res = []\n"
        "for w in range(1, 16):\n"
        "  x = np.arange(w, dtype=float)\n"
        "  for p in range(w):\n"
        "    for l in range(w):\n"
        "      xs = x - l\n"
        "      good = np.linalg.cond(xs ** np.arange(p + 1).reshape(-1, 1)) < 1e8\n"
        "      c, s = (w - 1) / 2.0 - l, max(1.0, (w - 1) / 2.0)\n"
        "      coef = None if good else L.legfit((xs - c) / s, np.eye(w), p)\n"
        "      for d in range(p + 1):\n"
        "        if good:\n"
        "          res.append(savgol_coeffs(w, p, deriv=d, pos=l, use='dot'))\n"
        "        else:\n"
        "          res.append(L.legval(-c / s, L.legder(coef, d)) / s ** d)\n"
        "out = [np.concatenate(res)]\n",
        {});
    ASSERT_EQ(ref.size(), 1u);
    size_t at = 0;
    int worst = 0;
    std::vector<float> taps(15);
    for (const auto& c : cases) {
        const int w = c.l + c.r + 1;
        ASSERT_EQ(SGcoeff(c.d, c.p, c.l, c.r, taps.data()), 0);
        ASSERT_LE(at + size_t(w), ref[0].size());
        // Errors are measured against the largest tap of the window, since single taps may be
        // zero.
        double scale = 0;
        for (int j = 0; j < w; ++j)
            scale = std::max(scale, std::abs(ref[0][at + size_t(j)]));
        for (int j = 0; j < w; ++j) {
            const double err
                = std::abs(taps[size_t(j)] - ref[0][at + size_t(j)]) / std::max(scale, 1e-30);
            // Only the first ten bad taps are reported, which is enough to fail the test without
            // flooding the log.
            if (err > 2e-6 && worst++ < 10)
                ADD_FAILURE() << "d=" << c.d << " p=" << c.p << " l=" << c.l << " r=" << c.r
                              << " tap " << j << ": " << taps[size_t(j)] << " vs "
                              << ref[0][at + size_t(j)];
        }
        at += size_t(w);
    }
    // Ending exactly at the end of the reference shows that both sides enumerated the same cases.
    EXPECT_EQ(at, ref[0].size());
}

TEST_F(DerivTaps, SavitzkyGolayInterpolatingOneSided)
{
    // p = W - 1 interpolates: the first derivative at the left end of nodes 0..11 has the
    // exact weights -H(11) and (-1)^(j+1) C(11, j)/j.
    float taps[12];
    ASSERT_EQ(SGcoeff(1, 11, 0, 11, taps), 0);
    double harmonic = 0, binom = 1;
    // binom steps from C(11, j-1) to C(11, j): 11, then 11 * 10 / 2 = 55. The expected taps thus
    // begin 11, -27.5, and the tolerance grows with binom because the middle weights are large.
    for (int j = 1; j <= 11; ++j) {
        harmonic += 1.0 / j;
        binom = binom * (11 - j + 1) / j;
        EXPECT_NEAR(taps[j], (j % 2 ? 1 : -1) * binom / j, 1e-5 * binom) << j;
    }
    EXPECT_NEAR(taps[0], -harmonic, 1e-5);
}

TEST_F(DerivTaps, SavitzkyGolayClosedFormsAndErrors)
{
    float t[3];
    // Three-point fits with known answers: a constant gives the mean, a line the central
    // difference, a parabola the second difference.
    ASSERT_EQ(SGcoeff(0, 0, 1, 1, t), 0);
    for (float v : t)
        EXPECT_NEAR(v, 1.0f / 3.0f, 1e-6);
    ASSERT_EQ(SGcoeff(1, 1, 1, 1, t), 0);
    EXPECT_NEAR(t[0], -0.5f, 1e-6);
    EXPECT_NEAR(t[1], 0.0f, 1e-6);
    EXPECT_NEAR(t[2], 0.5f, 1e-6);
    ASSERT_EQ(SGcoeff(2, 2, 1, 1, t), 0);
    EXPECT_NEAR(t[0], 1.0f, 1e-5);
    EXPECT_NEAR(t[1], -2.0f, 1e-5);
    EXPECT_NEAR(t[2], 1.0f, 1e-5);
    EXPECT_TRUE(host->history.empty());
    // Order 2 fits a window of 3, so only the derivative order breaks a rule here.
    EXPECT_EQ(SGcoeff(3, 2, 1, 1, t), 1);
    EXPECT_EQ(host->history.back(),
        "\nSGcoeff: Order of derivative cannot be larger than order of polynomial\n\r\n");
    // Three samples cannot determine a cubic, which needs at least four.
    EXPECT_EQ(SGcoeff(0, 3, 1, 1, t), 1);
    EXPECT_EQ(host->history.back(),
        "\nSGcoeff: Order of polynomial must be smaller than window size.\r\n");
}

TEST_F(DerivTaps, PseudoInverseAgainstNumpy)
{
    struct Shape {
        int m, n;
    };
    const Shape shapes[] = { { 5, 3 }, { 3, 5 }, { 4, 4 }, { 6, 4 }, { 1, 1 } };
    std::mt19937 gen(3);
    std::normal_distribution<double> g;
    std::vector<std::vector<double>> mats;
    std::vector<std::vector<float>> inputs;
    std::vector<std::string> args;
    for (const auto& s : shapes) {
        std::vector<double> a(size_t(s.m * s.n));
        for (auto& v : a)
            v = std::round(g(gen) * 64.0) / 64.0; // exact in float for the exchange
        // Columns 1 and 3 become equal, so one singular value is zero up to rounding. The 1e-10
        // tolerance must drop it, as its reciprocal would swamp the result.
        if (s.m == 6)
            for (int i = 0; i < 6; ++i)
                a[size_t(i * 4 + 3)] = a[size_t(i * 4 + 1)]; // rank deficient
        mats.push_back(a);
        inputs.emplace_back(a.begin(), a.end());
        args.push_back(std::to_string(s.m) + "," + std::to_string(s.n));
    }
    const auto ref
        = qv::test::runNumpy("for x, a in zip(inp, args):\n"
                             "    m, n = map(int, a.split(','))\n"
                             "    out.append(np.linalg.pinv(x.astype(np.float64).reshape(m, n)))\n",
            inputs, args);
    for (size_t i = 0; i < mats.size(); ++i) {
        const auto& s = shapes[i];
        // The result is n x m, the transposed shape, but has the same number of elements.
        std::vector<double> ap(size_t(s.m * s.n), 7.0);
        ASSERT_EQ(pinv_svd(mats[i].data(), ap.data(), s.m, s.n, 1e-10), 0);
        for (size_t k = 0; k < ap.size(); ++k)
            EXPECT_NEAR(ap[k], ref[i][k], 1e-10) << s.m << "x" << s.n << " at " << k;
    }
    // A largest singular value at or below the tolerance leaves an all-zero result.
    const double tiny[4] = { 1e-12, 0, 0, 1e-12 };
    double out[4] = { 7, 7, 7, 7 };
    ASSERT_EQ(pinv_svd(tiny, out, 2, 2, 1e-10), 0);
    for (double v : out)
        EXPECT_EQ(v, 0.0);
    EXPECT_EQ(pinv_svd(tiny, out, 0, 2, 1e-10), -1);
    // A value that is not finite, anywhere in the matrix, fails before the decomposition and
    // leaves the output as it was.
    for (const double bad : { std::nan(""), HUGE_VAL, -HUGE_VAL })
        for (int at = 0; at < 6; ++at) {
            double a[6] = { 1, 2, 0, 1, 3, -1 };
            a[at] = bad;
            double p[6] = { 7, 7, 7, 7, 7, 7 };
            EXPECT_EQ(pinv_svd(a, p, 2, 3, 1e-10), -1) << "at " << at;
            for (double v : p)
                EXPECT_EQ(v, 7.0);
        }
}

TEST_F(DerivTaps, LegendreAndPolynomials)
{
    double c[7];
    // Coefficients run from the highest power down: P3 = (5x^3 - 3x) / 2 gives 2.5, 0, -1.5, 0.
    // The degree 3 fills four of the seven places.
    legendre_coefficients(3, c);
    EXPECT_DOUBLE_EQ(c[0], 2.5);
    EXPECT_DOUBLE_EQ(c[1], 0.0);
    EXPECT_DOUBLE_EQ(c[2], -1.5);
    EXPECT_DOUBLE_EQ(c[3], 0.0);
    const double p[4] = { 1, -2, 0, 3 }; // x^3 - 2x^2 + 3
    // 8 - 8 + 0 + 3 = 3.
    EXPECT_DOUBLE_EQ(poly_eval(2.0, p, 3), 3.0);
    double dp[4];
    poly_derivative(p, dp, 1, 3); // 3x^2 - 4x
    EXPECT_DOUBLE_EQ(dp[0], 3.0);
    EXPECT_DOUBLE_EQ(dp[1], -4.0);
    EXPECT_DOUBLE_EQ(dp[2], 0.0);

    // The interval -2..5 maps 1.3 to (2 * 1.3 - 3) / 7, about -0.057. Derivatives are taken in the
    // unmapped variable, so each order brings a factor of 2/7.
    const auto ref = qv::test::runNumpy("from numpy.polynomial import Legendre\n"
                                        "v = []\n"
                                        "for n in range(7):\n"
                                        "  for k in range(4):\n"
                                        "    P = Legendre.basis(n, domain=[-2.0, 5.0])\n"
                                        "    v.append(P.deriv(k)(1.3) if k else P(1.3))\n"
                                        "out = [v]\n",
        {});
    size_t at = 0;
    for (int n = 0; n < 7; ++n)
        for (int k = 0; k < 4; ++k, ++at) {
            const double got
                = k ? legendre_derivative(n, k, 1.3, -2.0, 5.0) : legendre_value(n, 1.3, -2.0, 5.0);
            EXPECT_NEAR(got, ref[0][at], 1e-12) << "n=" << n << " k=" << k;
        }
    const float a[6] = { 1, 2, 3, 4, 5, 6 };
    // The strides pick 1, 3, 5 and 2, 4, 6, giving 44.
    EXPECT_FLOAT_EQ(strided_dot(a, 2, a + 1, 2, 3), 1 * 2 + 3 * 4 + 5 * 6);
    const double b[4] = { 1, 2, 3, 4 };
    // The first operand steps by 3 to reach 1 and 4, the second by 1 to reach 1 and 2, giving 9.
    EXPECT_DOUBLE_EQ(strided_dot_d(b, 3, b, 1, 2), 1 * 1 + 4 * 2);
}

} // namespace

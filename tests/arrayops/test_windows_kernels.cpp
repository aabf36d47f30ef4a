// Window weights, edge tapers and filter kernels against NumPy/SciPy and the worked values.

#include "arrayops/filters/kernels.h"
#include "arrayops/filters/windows.h"
#include "frame_test_util.h"
#include "tests/support/peer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace qv::test;

namespace {

// Reads whitespace-separated numbers printed by the peer.
std::vector<double> Numbers(const std::string& text)
{
    // Reading stops at the first token that is not a number, so broken peer output shows up as too
    // few values. Callers compare sizes before they index.
    std::istringstream in(text);
    std::vector<double> v;
    double x;
    while (in >> x)
        v.push_back(x);
    return v;
}

std::vector<double> PeerNumbers(const std::string& code)
{
    // The imports go in front of each script, so the code passed in can use np and ss directly.
    // EXPECT is used because ASSERT cannot return from a function with a result; after a failed
    // run the caller still gets whatever was printed.
    const PeerResult p = runPython("import numpy as np, scipy.signal as ss\n" + code);
    EXPECT_EQ(p.exitCode, 0) << p.err;
    return Numbers(p.out);
}

COstData Ones(ElementType type, Shape s)
{
    // A type above 9 takes two values per element, real then imaginary, so the list is twice as
    // long as the element count.
    COstData a;
    const std::uint64_t n = s[0] * s[1] * s[2] * s[3] * s[4] * s[5];
    Fill(a, type, s, std::vector<double>(n * (type > 9 ? 2 : 1), 1.0));
    if (type > 9) // real parts 1, imaginary parts 1: windows scale both
        return a;
    return a;
}

void ExpectValues(const std::vector<double>& got, const std::vector<double>& want, double tol,
    const std::string& what)
{
    // The size check must stop the function before the loop indexes both vectors. It leaves only
    // this helper, and the calling test goes on. The tolerance is absolute.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tol) << what << " at " << i;
}

} // namespace

TEST(Windows, MatchNumpyWindowsForEveryLength)
{
    // The peer prints the windows one after another, each for lengths 2 to 9. That is 44 numbers
    // per window, so the window at index w starts at 44 * w. Length 1 is left to the unit array
    // test.
    const std::vector<double> want
        = PeerNumbers("for f in (np.bartlett, np.blackman, np.hamming, np.hanning):\n"
                      "    for n in range(2, 10):\n"
                      "        print(' '.join(repr(float(v)) for v in f(n)))\n");
    // The order must match the function list in the script, since results are paired by position
    // alone.
    void (*const workers[])(COstData&)
        = { WindowBartlett, WindowBlackman, WindowHamming, WindowHanning };
    std::size_t at = 0;
    for (int w = 0; w < 4; ++w)
        for (std::uint64_t n = 2; n < 10; ++n) {
            // along y, so the factor comes from the axis's own length
            COstData a = Ones(qv::kTypeR4, { 1, n, 1, 1, 1, 1 });
            workers[w](a);
            // Guards the iterators below: with too little peer output, begin + at + n would pass
            // the end.
            ASSERT_LE(at + n, want.size());
            ExpectValues(Values(a),
                std::vector<double>(
                    want.begin() + std::int64_t(at), want.begin() + std::int64_t(at + n)),
                1e-6, "window " + std::to_string(w) + " n " + std::to_string(n));
            at += n;
        }
}

TEST(Windows, WorkedValuesSeparableProductAndUnitArray)
{
    // The triangle is 1 - |2i / (n - 1) - 1|; for n = 4 and i = 1 that is 1 - 1/3 = 2/3, and both
    // ends are 0.
    COstData b = Ones(qv::kTypeR4, { 4, 1, 1, 1, 1, 1 });
    WindowBartlett(b);
    ExpectValues(Values(b), { 0, 2.0 / 3, 2.0 / 3, 0 }, 1e-7, "bartlett 4");
    // Each axis multiplies in its own factor. Along y the three weights are 0, 1, 0, so only the
    // middle row survives and shows the x weights 0, 0.5, 1, 0.5, 0.
    COstData h = Ones(qv::kTypeR4, { 5, 3, 1, 1, 1, 1 });
    WindowHanning(h);
    ExpectValues(Values(h), { 0, 0, 0, 0, 0, 0, 0.5, 1, 0.5, 0, 0, 0, 0, 0, 0 }, 1e-7, "5 x 3");
    COstData c;
    Fill(c, qv::kTypeComplexR4, { 3, 1, 1, 1, 1, 1 }, { 2, 4, 2, 4, 2, 4 });
    WindowHanning(c); // both parts scaled
    ExpectValues(Values(c), { 0, 0, 2, 4, 0, 0 }, 1e-7, "complex");
    // An axis of length 1 has no n - 1 to divide by and must leave the data alone. The same array
    // passes through all the calls, so one wrong factor would stay visible at the end. The edge
    // centre 7 lies outside the array and still changes nothing.
    COstData one = Ones(qv::kTypeR4, { 1, 1, 1, 1, 1, 1 });
    for (void (*w)(COstData&) : { WindowBartlett, WindowBlackman, WindowHamming, WindowHanning })
        w(one);
    EdgeHanning(one, 2, 7, 1);
    EXPECT_EQ(Values(one), std::vector<double> { 1 });
}

TEST(Windows, TheTwoWindowNumberingsMapThroughTheirTables)
{
    using qv::WindowKind;
    // Position i in each table is the kind that the numbering gives for index i. The loop checks
    // both directions, so each pair of functions must be inverse over 0 to 4.
    const WindowKind tool[] = { WindowKind::Bartlett, WindowKind::Blackman, WindowKind::Hanning,
        WindowKind::Hamming, WindowKind::None };
    const WindowKind options[] = { WindowKind::None, WindowKind::Bartlett, WindowKind::Blackman,
        WindowKind::Hamming, WindowKind::Hanning };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(qv::WindowKindFromFilterTool(i), tool[i]);
        EXPECT_EQ(qv::WindowKindFromFtOptions(i), options[i]);
        EXPECT_EQ(qv::FilterToolIndexOf(tool[i]), i);
        EXPECT_EQ(qv::FtOptionsTypeOf(options[i]), i);
    }
    // hanning is 2 for the tool and 4 for the options; the same kind runs the same window
    EXPECT_EQ(qv::FtOptionsTypeOf(qv::WindowKindFromFilterTool(2)), 4);
    // Hamming happens to be 3 in both numberings, so this index survives the change.
    EXPECT_EQ(qv::FilterToolIndexOf(qv::WindowKindFromFtOptions(3)), 3);
    // An index outside the table means no window rather than an error.
    EXPECT_EQ(qv::WindowKindFromFilterTool(7), WindowKind::None);
    COstData a = Ones(qv::kTypeR4, { 3, 1, 1, 1, 1, 1 });
    qv::ApplyWindow(a, qv::WindowKindFromFtOptions(3)); // hamming
    ExpectValues(Values(a), { 0.08, 1, 0.08 }, 1e-7, "hamming");
}

TEST(Edges, ProfilesOnEachSide)
{
    // Side 0 keeps the low indices and tapers above c, side 1 keeps the high ones and tapers below
    // c, and side 2 tapers both ways. EdgeFermi takes one more argument and does not fit this
    // pointer type, so it is tested below the table.
    struct Case {
        const char* what;
        void (*edge)(COstData&, std::int32_t, float, float);
        std::int32_t side;
        float c, w;
        std::vector<double> want;
    };
    // With c = 4 and w = 2, index 5 is half way down: hanning gives 0.5 * (1 + cos(pi / 2)) = 0.5
    // and blackman 0.42 + 0 - 0.08 = 0.34. Hamming still has 0.08 at distance w and drops to 0
    // after it. Width 0 keeps the sample at c, while a negative width removes that one too. The
    // gaussian exp(-(d / w)^2) has no cut-off, so distance 5 still gives exp(-6.25).
    const Case cases[] = {
        { "hanning right", EdgeHanning, 0, 4, 2, { 1, 1, 1, 1, 1, 0.5, 0, 0, 0, 0 } },
        { "hanning left", EdgeHanning, 1, 4, 2, { 0, 0, 0, 0.5, 1, 1, 1, 1, 1, 1 } },
        { "hanning both", EdgeHanning, 2, 4, 2, { 0, 0, 0, 0.5, 1, 0.5, 0, 0, 0, 0 } },
        { "bartlett width 0", EdgeBartlett, 0, 4, 0, { 1, 1, 1, 1, 1, 0, 0, 0, 0, 0 } },
        { "bartlett ramp", EdgeBartlett, 2, 4, 2, { 0, 0, 0, 0.5, 1, 0.5, 0, 0, 0, 0 } },
        { "bartlett negative width", EdgeBartlett, 0, 4, -1, { 1, 1, 1, 1, 0, 0, 0, 0, 0, 0 } },
        { "hamming negative width", EdgeHamming, 1, 4, -1, { 0, 0, 0, 0, 0, 1, 1, 1, 1, 1 } },
        { "hamming right", EdgeHamming, 0, 4, 2, { 1, 1, 1, 1, 1, 0.54, 0.08, 0, 0, 0 } },
        { "blackman right", EdgeBlackman, 0, 4, 2, { 1, 1, 1, 1, 1, 0.34, 0, 0, 0, 0 } },
        { "hanning width 0", EdgeHanning, 2, 4, 0, { 0, 0, 0, 0, 1, 0, 0, 0, 0, 0 } },
        { "gaussian both", EdgeGaussian, 2, 4, 2,
            { std::exp(-4.0), std::exp(-2.25), std::exp(-1.0), std::exp(-0.25), 1, std::exp(-0.25),
                std::exp(-1.0), std::exp(-2.25), std::exp(-4.0), std::exp(-6.25) } },
    };
    for (const Case& c : cases) {
        // The edges multiply in place, so each case needs a fresh array of ones.
        COstData a = Ones(qv::kTypeR4, { 10, 1, 1, 1, 1, 1 });
        c.edge(a, c.side, c.c, c.w);
        ExpectValues(Values(a), c.want, 1e-6, c.what);
    }
    // The weight is 1 / (1 + exp((d - w) / T)) with c = 2, w = 2 and T = 0.5, so index 6 at
    // distance 4 gives exp(4). Values are interleaved, which puts the real part of z index i at 2
    // * i. The imaginary parts start at 1, so the zero expected below means they are cleared, not
    // scaled like the real ones.
    COstData f = Ones(qv::kTypeComplexR4, { 1, 1, 7, 1, 1, 1 });
    EdgeFermi(f, 0, 2, 2, 0.5f);
    const std::vector<double> v = Values(f);
    EXPECT_NEAR(v[2 * 2], 1 / (1 + std::exp(-4.0)), 1e-6); // the cut-off itself
    EXPECT_NEAR(v[4 * 2], 0.5, 1e-6); // distance w
    EXPECT_NEAR(v[6 * 2], 1 / (1 + std::exp(4.0)), 1e-6);
    EXPECT_EQ(v[6 * 2 + 1], 0); // imaginary parts 0
    // At distance w the exponent would be 0 / 0 here, so the value 0.5 at indices 1 and 3 needs
    // its own handling.
    COstData hard = Ones(qv::kTypeR4, { 5, 1, 1, 1, 1, 1 });
    EdgeFermi(hard, 2, 2, 1, 0); // transition 0: a step with 0.5 at distance w
    ExpectValues(Values(hard), { 0, 0.5, 1, 0.5, 0 }, 1e-7, "fermi step");
}

TEST(Kernels, SincKernelsMatchFirwinAndTheFormula)
{
    // Odd lengths: firwin's rectangular low-pass (unscaled) and its spectral inversion.
    const std::vector<double> want
        = PeerNumbers("for n, f in ((5, 0.5), (9, 0.3), (7, 1.0), (11, 0.0)):\n"
                      "    if f == 0: lo = np.zeros(n)\n"
                      "    elif f >= 1.0: lo = np.sinc(np.arange(n) - (n - 1) / 2)\n"
                      "    else: lo = ss.firwin(n, f, window='boxcar', scale=False)\n"
                      "    hi = -lo; hi[n // 2] += 1\n"
                      "    print(' '.join(repr(float(v)) for v in np.concatenate([lo, hi])))\n");
    // These pairs must repeat the script's list in the same order. The script computes cut-offs 0
    // and 1 itself because firwin accepts only values strictly between 0 and the Nyquist
    // frequency. Each case yields 2 * n numbers: the low-pass, then the high-pass as a unit
    // impulse minus the low-pass.
    const std::pair<std::uint64_t, float> cases[]
        = { { 5, 0.5f }, { 9, 0.3f }, { 7, 1.0f }, { 11, 0.0f } };
    std::size_t at = 0;
    for (auto [n, f] : cases) {
        COstData lo, hi;
        Fill(lo, qv::kTypeR4, { 1, 1, n, 1, 1, 1 });
        Fill(hi, qv::kTypeComplexR4, { 1, 1, n, 1, 1, 1 });
        SincLowPass(lo, 0.9f, 0.9f, f, 0.9f, 0.9f, 0.9f); // other axes of length 1 give 1
        SincHighPass(hi, 0.9f, 0.9f, f, 0.9f, 0.9f, 0.9f);
        // The complex kernel carries its weights in the real parts. They are collected for the
        // comparison, and each imaginary part must be exactly 0.
        std::vector<double> h = Values(hi), hr;
        for (std::size_t i = 0; i < h.size(); i += 2) {
            hr.push_back(h[i]);
            EXPECT_EQ(h[i + 1], 0);
        }
        ASSERT_LE(at + 2 * n, want.size());
        const auto first = want.begin() + std::int64_t(at);
        ExpectValues(Values(lo), std::vector<double>(first, first + std::int64_t(n)), 2e-6, "lo");
        ExpectValues(hr, std::vector<double>(first + std::int64_t(n), first + std::int64_t(2 * n)),
            2e-6, "hi");
        at += 2 * n;
    }
    // Even length: the half-sample shifted sinc, no centre sample.
    COstData even;
    // The positions are i - 1.5, so k is never 0 and the formula needs no limit. Sin(pi * k) is
    // +-1 at these half steps, so the full-band term does not reduce to a single centre impulse as
    // it does for odd lengths.
    Fill(even, qv::kTypeR4, { 4, 1, 1, 1, 1, 1 });
    SincHighPass(even, 0.5f, 1, 1, 1, 1, 1);
    const double pi = 3.141592653589793;
    std::vector<double> formula;
    for (double k : { -1.5, -0.5, 0.5, 1.5 })
        formula.push_back((std::sin(pi * k) - std::sin(0.5 * pi * k)) / (pi * k));
    ExpectValues(Values(even), formula, 1e-6, "even high-pass");
    // separable: 3 x 3 is the outer product
    COstData sq;
    // The 1-D kernel for cut-off 0.5 is 1/pi, 0.5, 1/pi, since sin(pi / 2) / pi = 1/pi one sample
    // from the centre. Cut-off 0 on the other four axes has no effect because their length is 1.
    Fill(sq, qv::kTypeR4, { 3, 3, 1, 1, 1, 1 });
    SincLowPass(sq, 0.5f, 0.5f, 0, 0, 0, 0);
    const double c = 0.5, e = 1 / pi;
    ExpectValues(Values(sq), { e * e, e * c, e * e, c * e, c * c, c * e, e * e, e * c, e * e },
        1e-6, "3 x 3");
}

TEST(Kernels, MeanAndGaussianAreNormalised)
{
    COstData m;
    // The fives (two per complex element) must vanish: the kernel overwrites the array and does
    // not scale it.
    Fill(m, qv::kTypeComplexR4, { 3, 3, 1, 1, 1, 1 }, std::vector<double>(18, 5));
    KernelMean(m);
    std::vector<double> want;
    for (int i = 0; i < 9; ++i) {
        want.push_back(1.0 / 9);
        want.push_back(0);
    }
    ExpectValues(Values(m), want, 1e-7, "mean");

    // exp(-d^2/w^2) is SciPy's gaussian window with std = w / sqrt(2)
    const std::vector<double> g = PeerNumbers(
        "g = np.outer(ss.windows.gaussian(4, 2.0 / np.sqrt(2)), ss.windows.gaussian(5, 1 / "
        "np.sqrt(2)))\n"
        "print(' '.join(repr(float(v)) for v in (g / g.sum()).ravel()))\n");
    // The script's rows are y (4 samples, width 2) and its columns x (5 samples, width 1), so
    // ravel gives the same x-fastest order. Along y the centre falls between two samples, at 1.5.
    // The widths of 9 belong to axes of length 1 and do not matter.
    COstData k;
    Fill(k, qv::kTypeR4, { 5, 4, 1, 1, 1, 1 });
    KernelGaussian(k, 1, 2, 9, 9, 9, 9);
    ExpectValues(Values(k), g, 1e-6, "gaussian");
    // Unscaled weights are exp(-4) = 0.0183, exp(-1) = 0.3679 and 1. Their sum over the line is
    // 1.7725, so the centre becomes 1 / 1.7725 = 0.5642.
    COstData line;
    Fill(line, qv::kTypeR4, { 5, 1, 1, 1, 1, 1 });
    KernelGaussian(line, 1, 1, 1, 1, 1, 1);
    ExpectValues(Values(line), { 0.0103, 0.2076, 0.5642, 0.2076, 0.0103 }, 1e-4, "worked");
}

TEST(Kernels, RadialBandpassWeights)
{
    // The centre of the 8 x 8 plane is (4, 4) and the radii are 1 and 4. With q = (1 * 4 - r^2) /
    // (r * (4 - 1)) the weight is 1 / sqrt(1 + q^(2 * order)). At r = 2, q is 0 and the weight 1;
    // at either radius q is +-1 and the weight 1 / sqrt(2); at the centre q has no bound and the
    // weight is 0.
    std::vector<float> p(64);
    RadialBandpass2d(p.data(), 8, 8, 1, 1, 1, 4, 2);
    // Captures p by reference, so after each later call it reads the new weights.
    auto at = [&](int x, int y) { return p[std::size_t(y * 8 + x)]; };
    EXPECT_EQ(at(4, 4), 0);
    EXPECT_NEAR(at(6, 4), 1, 1e-6);
    EXPECT_NEAR(at(4, 2), 1, 1e-6);
    EXPECT_NEAR(at(5, 4), 1 / std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(at(0, 4), 1 / std::sqrt(2.0), 1e-6);
    for (int d = 1; d < 4; ++d) // equal weights in the four directions
        for (float v : { at(4 - d, 4), at(4, 4 + d), at(4, 4 - d) })
            EXPECT_FLOAT_EQ(v, at(4 + d, 4));
    // Butterworth magnitude against the formula off the axes
    const double r2 = 2 * 2 + 3 * 3, q = (4 - r2) / (std::sqrt(r2) * 3);
    EXPECT_NEAR(at(6, 7), 1 / std::sqrt(1 + std::pow(q, 4)), 1e-6);
    // Order 0 makes the power 1 for any q, so every weight is 1 / sqrt(2), the centre included.
    RadialBandpass2d(p.data(), 8, 8, 1, 1, 1, 4, 0);
    for (float v : p)
        EXPECT_FLOAT_EQ(v, 0.70710677f);
    // With inner radius 0, q reduces to -r / 4, which is 0 at the centre, although the unreduced
    // quotient is 0 / 0 there.
    RadialBandpass2d(p.data(), 8, 8, 1, 1, 0, 4, 1); // zero inner radius: the centre passes
    EXPECT_EQ(at(4, 4), 1);
    RadialBandpass2d(p.data(), 8, 8, 1, 1, 1, 4, -1); // a negative order inverts the power
    EXPECT_NEAR(at(4, 4), 1, 1e-6);
}

TEST(Kernels, DirectionalWedge)
{
    // Both sharpness values must give the same plane: below 1 the sharpness acts as 1, and the
    // wedge stays at the half plane around +x.
    for (float sharpness : { 1.0f, 0.5f }) {
        std::vector<float> p(7 * 6);
        DirectionalFilter2d(p.data(), 7, 6, 7, 6, 0, sharpness);
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 7; ++j) {
                // The origin is at index size / 2 in whole numbers, which is 3 for both 7 and 6.
                // The weight X^2 / (X^2 + Y^2) is the squared cosine of the angle from +x. The
                // origin has no angle and passes with 1, and directions exactly along y already
                // give 0.
                const double X = j - 3, Y = i - 3;
                const float v = p[std::size_t(i * 7 + j)];
                if (X == 0 && Y == 0)
                    EXPECT_EQ(v, 1);
                else if (X <= 0)
                    EXPECT_EQ(v, 0) << j << "," << i;
                else
                    EXPECT_NEAR(v, X * X / (X * X + Y * Y), 1e-6) << j << "," << i;
            }
    }
    std::vector<float> p(9 * 9);
    DirectionalFilter2d(p.data(), 9, 9, 9, 9, 90, 2); // wedge of +-45 degrees around +y
    EXPECT_NEAR(p[7 * 9 + 4], 1, 1e-6); // straight along +y
    EXPECT_EQ(p[1 * 9 + 4], 0); // -y is outside
    // Offset (1, 2) lies at 63.4 degrees, 26.6 away from the axis. Sharpness 2 doubles that to
    // 53.1, and the squared cosine is 0.36.
    EXPECT_NEAR(p[6 * 9 + 5], std::pow(std::cos(2 * (std::atan2(2.0, 1.0) - 1.5707963)), 2), 1e-6);
    EXPECT_EQ(p[5 * 9 + 7], 0); // 18 degrees above +x: outside the wedge
}

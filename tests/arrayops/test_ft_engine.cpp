// The FFT engine along every axis against numpy.fft, the homodyne reconstruction against the
// same steps in NumPy, and the failure paths.

#include "arrayops/fourier/fft_lines.h"
#include "arrayops/fourier/ft_engine.h"
#include "complex_oracle.h"
#include "frame_test_util.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

using namespace qv::test;
using cf = std::complex<float>;

namespace {

// A complex r4 array of the shape with reproducible values in [-1, 1).
void Random(COstData& a, Shape n, unsigned seed = 1)
{
    std::vector<double> v(2 * n[0] * n[1] * n[2] * n[3] * n[4] * n[5]);
    unsigned x = seed;
    for (double& e : v) {
        x = x * 1664525u + 1013904223u;
        e = double(x >> 8) / double(1u << 23) - 1.0;
    }
    Fill(a, qv::kTypeComplexR4, n, v);
}

std::vector<cf> Complex(const COstData& a)
{
    const cf* p = static_cast<const cf*>(a.GetBuffer());
    return std::vector<cf>(p, p + a.GetCount());
}

using FtFn = int (CFt::*)(COstData&, const CFtOptions&);
using MrFn = void (CFt::*)(COstData&, const CFtOptions&);
// x, y, z, t, u, v
const FtFn kFt[6] = { &CFt::FtX, &CFt::FtY, &CFt::FtZ, &CFt::FtT, &CFt::FtU, &CFt::FtV };
const MrFn kMrFt[6]
    = { &CFt::MrFtX, &CFt::MrFtY, &CFt::MrFtZ, &CFt::MrFtT, &CFt::MrFtU, &CFt::MrFtV };
const FtFn kHomodyne[6] = { &CFt::HomodyneX, &CFt::HomodyneY, &CFt::HomodyneZ, &CFt::HomodyneT,
    &CFt::HomodyneU, &CFt::HomodyneV };

void ExpectClose(const std::vector<cf>& got, const cf* want, std::size_t count, const char* what)
{
    double peak = 0;
    for (std::size_t i = 0; i < count; ++i)
        peak = std::max(peak, double(std::abs(want[i])));
    for (std::size_t i = 0; i < count; ++i)
        ASSERT_LE(std::abs(got[i] - want[i]), 2e-5 * (1 + peak)) << what << " at " << i;
}

// The chop in NumPy: element k along the axis times (-1)^k on every line.
const char* kNumpyChop = R"(
def chop(y, ax):
    shape = [1] * y.ndim
    shape[ax] = y.shape[ax]
    return y * ((-1.0) ** np.arange(y.shape[ax])).reshape(shape)
)";
} // namespace

TEST(FtEngine, EveryAxisBothDirectionsScaledAndChoppedMatchNumpy)
{
    const Shape shape = { 6, 5, 4, 3, 2, 4 }; // even and odd lengths
    COstData a;
    Random(a, shape);
    // Case order: axis, inverse, scale, chop (none, before, after, both).
    std::string script = kNumpyChop;
    script += R"(
for k in range(6):
    ax = 5 - k
    n = a.shape[ax]
    for inv in (0, 1):
        for scale in (0, 1):
            for chopping in range(4):
                y = a.copy()
                if scale:
                    y = y * np.float32(1 / np.sqrt(n))
                if chopping & 1:
                    y = chop(y, ax)
                y = n * np.fft.ifft(y, axis=ax) if inv else np.fft.fft(y, axis=ax)
                if chopping & 2:
                    y = chop(y, ax)
                out.append(y)
)";
    const std::vector<cf> want = RunComplexNumpy(script, a);
    const std::size_t count = a.GetCount();
    ASSERT_EQ(want.size(), 6 * 16 * count);
    std::size_t c = 0;
    CFt ft;
    for (int k = 0; k < 6; ++k)
        for (int inv = 0; inv < 2; ++inv)
            for (int scale = 0; scale < 2; ++scale)
                for (int chopping = 0; chopping < 4; ++chopping, ++c) {
                    COstData b;
                    Random(b, shape);
                    CFtOptions o;
                    o.InitForward();
                    o.inverse = inv;
                    o.scale = scale;
                    o.chopBefore = chopping & 1;
                    o.chopAfter = (chopping & 2) != 0;
                    ASSERT_EQ((ft.*kFt[k])(b, o), 0);
                    const std::string what = std::string("Ft") + kAxisLetters[k] + " inv "
                        + std::to_string(inv) + " scale " + std::to_string(scale) + " chop "
                        + std::to_string(chopping);
                    ExpectClose(Complex(b), want.data() + c * count, count, what.c_str());
                    if (!scale) { // MrFt: the same without the enabled test
                        COstData m;
                        Random(m, shape);
                        o.enabled = 0;
                        (ft.*kMrFt[k])(m, o);
                        ExpectClose(Complex(m), want.data() + c * count, count, what.c_str());
                    }
                }
}

TEST(FtEngine, ChopsOnEvenLengthsAreTheCentringShifts)
{
    // Chop before a forward transform centres the spectrum (fftshift of the transform); chop
    // after it transforms the input shifted by half the length (ifftshift), with no sign flip.
    const Shape shape = { 6, 4, 3, 1, 1, 1 };
    COstData a;
    Random(a, shape, 3);
    const std::vector<cf> want
        = RunComplexNumpy("for ax in (5, 4):\n" // x, y of the six NumPy axes (v first)
                          "    out.append(np.fft.fftshift(np.fft.fft(a, axis=ax), axes=ax))\n"
                          "    out.append(np.fft.fft(np.fft.ifftshift(a, axes=ax), axis=ax))\n",
            a);
    const std::size_t count = a.GetCount();
    ASSERT_EQ(want.size(), 4 * count);
    CFt ft;
    for (int k = 0; k < 2; ++k)
        for (int after = 0; after < 2; ++after) {
            COstData b;
            Random(b, shape, 3);
            CFtOptions o;
            o.InitForward();
            o.chopBefore = !after;
            o.chopAfter = after;
            ASSERT_EQ((ft.*kFt[k])(b, o), 0);
            const std::string what
                = std::string("Ft") + kAxisLetters[k] + (after ? " chop after" : " chop before");
            ExpectClose(Complex(b), want.data() + (2 * k + after) * count, count, what.c_str());
        }
}

TEST(FtEngine, LargeLinesAndPiecesMatchNumpy)
{
    // Enough points to split the lines into pieces along blocks and along slabs; in the
    // second shape the x pieces alternate in alignment (2101 blocks of 33 values) and the v
    // pieces end with a shorter one.
    for (const Shape shape : { Shape { 64, 48, 48, 1, 1, 1 }, Shape { 33, 1, 1, 1, 1, 4201 } }) {
        COstData a;
        Random(a, shape, 7);
        const std::vector<cf> want
            = RunComplexNumpy("for ax in range(6):\n    out.append(np.fft.fft(a, axis=ax))\n", a);
        ASSERT_EQ(want.size(), 6 * a.GetCount());
        CFt ft;
        for (int k = 0; k < 6; ++k) {
            COstData b;
            Random(b, shape, 7);
            CFtOptions o;
            o.InitForward();
            ASSERT_EQ((ft.*kFt[k])(b, o), 0);
            ExpectClose(Complex(b), want.data() + (5 - k) * a.GetCount(), a.GetCount(), "large");
        }
    }
}

TEST(FtEngine, DisabledOptionsLeaveTheArrayAndMrFtNeverScales)
{
    COstData a, b;
    Random(a, { 8, 3, 1, 1, 1, 1 });
    Random(b, { 8, 3, 1, 1, 1, 1 });
    CFt ft;
    CFtOptions o;
    o.InitForward();
    o.scale = o.chopBefore = o.chopAfter = 1;
    o.kspaceCentre = 3;
    o.transitionWidth = 6;
    o.Disable();
    EXPECT_EQ(ft.FtX(a, o), 0);
    EXPECT_EQ(ft.HomodyneX(a, o), 0);
    EXPECT_EQ(Complex(a), Complex(b));

    // MrFt ignores enabled and scale: chop, transform, chop, unscaled.
    CFtOptions plain;
    plain.InitForward();
    plain.chopBefore = plain.chopAfter = 1;
    ft.MrFtX(a, o);
    EXPECT_EQ(ft.FtX(b, plain), 0);
    EXPECT_EQ(Complex(a), Complex(b));
}

TEST(FtEngine, LengthOneIsTheIdentityAndRoundTripsScaleByN)
{
    CFt ft;
    COstData a, b;
    Random(a, { 5, 1, 3, 1, 1, 1 });
    Random(b, { 5, 1, 3, 1, 1, 1 });
    CFtOptions o;
    o.InitForward();
    o.scale = 1;
    EXPECT_EQ(ft.FtY(a, o), 0);
    EXPECT_EQ(Complex(a), Complex(b));

    // forward then inverse: n times the start; scaled both ways: the start.
    for (int scale = 0; scale < 2; ++scale) {
        COstData c;
        Random(c, { 5, 1, 3, 1, 1, 1 });
        CFtOptions f, i;
        f.InitForward();
        i.InitInverse();
        f.scale = i.scale = scale;
        ASSERT_EQ(ft.FtX(c, f), 0);
        ASSERT_EQ(ft.FtX(c, i), 0);
        const std::vector<cf> got = Complex(c), start = Complex(b);
        for (std::size_t k = 0; k < got.size(); ++k)
            EXPECT_LT(std::abs(got[k] - start[k] * (scale ? 1.0f : 5.0f)), 1e-5f) << k;
    }
}

TEST(FtEngine, FailuresAreReportedAndLeaveTheArray)
{
    RecordingHostScope host;
    CFt ft;
    COstData r;
    Fill(r, qv::kTypeR4, { 4, 1, 1, 1, 1, 1 }, { 1, 2, 3, 4 });
    CFtOptions o;
    o.InitForward();
    o.scale = 1;
    EXPECT_EQ(ft.FtX(r, o), 1);
    EXPECT_EQ(Values(r), (std::vector<double> { 1, 2, 3, 4 }));
    EXPECT_TRUE(host->historyContains("ft error\r\n"));
    EXPECT_THROW(ft.MrFtX(r, o), const char*);

    // Homodyne without a k-space centre (width 0): refused, nothing changed.
    COstData a, b;
    Random(a, { 8, 2, 1, 1, 1, 1 });
    Random(b, { 8, 2, 1, 1, 1, 1 });
    o.chopBefore = 1;
    EXPECT_EQ(ft.HomodyneY(a, o), 1);
    EXPECT_TRUE(host->historyContains("error caught: CFt::HomodyneY:"));
    o.SetPartialFourier(3, 4, 5); // width 6 on a y line of 2
    EXPECT_EQ(ft.HomodyneY(a, o), 1);
    EXPECT_EQ(Complex(a), Complex(b));
    EXPECT_FALSE(ft.HasHomodyne());

    // An unknown selector.
    ft.InitHomodyne(8, 1, 0);
    std::vector<float> buffer(16, 1.0f);
    EXPECT_THROW(
        {
            try {
                ft.HomodyneFft(buffer.data(), 2);
            } catch (const char* text) {
                EXPECT_STREQ(text, "bad homodyne res");
                throw;
            }
        },
        const char*);
    ft.FreeHomodyne();
    std::vector<float> weights(8, 1.0f);
    o.SetPartialFourier(3, 4, 6);
    const std::size_t before = host->history.size();
    EXPECT_EQ(ft.Homodyne(buffer.data(), weights.data(), 8, 1, o), 1);
    // The trace label, then the engine's fixed number for a line.
    ASSERT_EQ(host->history.size(), before + 2);
    EXPECT_EQ(host->history[before], "error caught: CFt::Homodyne:");
    EXPECT_EQ(host->history[before + 1], "592");
}

TEST(FtEngine, HugeStridesAndCountsArePlanned)
{
    // Beyond 2^31: the plan is made with 64-bit strides and counts (the data are not touched
    // by FFTW_ESTIMATE planning, so a small buffer stands in for the huge one).
    std::vector<float> small(64);
    qv::ft::LineSet lines;
    lines.n = 4;
    lines.s = (std::uint64_t(1) << 32) + 2;
    lines.m = 1;
    EXPECT_TRUE(qv::ft::CanPlanLines(small.data(), false, lines));
    lines.n = 8;
    lines.s = 1;
    lines.m = std::uint64_t(1) << 33;
    EXPECT_TRUE(qv::ft::CanPlanLines(small.data(), true, lines));
}

TEST(FtEngine, HomodyneMatchesItsStepsInNumpy)
{
    // Lines of 12 zero-filled from n = 9 sampled points with the centre at 3 (side 0,
    // width 6) or 6 (side 1, width 6); every axis, both directions, scaled and chopped.
    const Shape shape = { 12, 12, 12, 2, 12, 1 };
    struct Case {
        int axis;
        std::int64_t c;
        int type, inverse, scale, chop;
    };
    std::vector<Case> cases;
    for (int k = 0; k < 6; ++k) {
        if (shape[k] != 12)
            continue;
        cases.push_back({ k, 3, 4, 0, 0, 0 });
        cases.push_back({ k, 6, 2, 1, 1, 1 });
    }
    COstData a;
    Random(a, shape, 3);
    std::string script = kNumpyChop;
    script += "cases = [";
    CFt ft;
    std::vector<std::vector<float>> weights;
    std::vector<CFtOptions> options;
    for (const Case& k : cases) {
        CFtOptions o;
        o.InitForward();
        o.inverse = k.inverse;
        o.scale = k.scale;
        o.chopBefore = k.chop;
        o.SetPartialFourier(k.c, k.type, 9);
        ASSERT_EQ(o.GetFtLength(9), 12u);
        std::vector<float> w(12);
        ASSERT_EQ(o.HomodyneFilter(w.data(), 12), 0);
        script += "(" + std::to_string(5 - k.axis) + "," + std::to_string(o.transitionWidth) + ","
            + std::to_string(k.inverse) + "," + std::to_string(k.scale) + ","
            + std::to_string(k.chop) + ",[";
        for (float v : w)
            script += std::to_string(v) + ",";
        script += "]),";
        options.push_back(o);
    }
    script += R"(]
for ax, w, inv, scale, chopping, weights in cases:
    L = a.shape[ax]
    wt = np.array(weights).reshape([-1 if d == ax else 1 for d in range(6)])
    y = a.copy()
    if scale:
        y = y * np.float32(1 / np.sqrt(L))
    if chopping:
        y = chop(y, ax)
    lead = (L - w) // 2
    band = np.zeros_like(y)
    idx = [slice(None)] * 6
    idx[ax] = slice(lead, lead + w)
    band[tuple(idx)] = y[tuple(idx)]
    f = (lambda v: L * np.fft.ifft(v, axis=ax)) if inv else (lambda v: np.fft.fft(v, axis=ax))
    p = f(band)
    mag = np.abs(p)
    p = np.where(mag == 0, p, p / np.where(mag == 0, 1, mag))
    out.append(f(y * wt) * np.conj(p))
)";
    const std::vector<cf> want = RunComplexNumpy(script, a);
    ASSERT_EQ(want.size(), cases.size() * a.GetCount());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        COstData b;
        Random(b, shape, 3);
        ASSERT_EQ((ft.*kHomodyne[cases[i].axis])(b, options[i]), 0);
        EXPECT_FALSE(ft.HasHomodyne());
        const std::string what = std::string("Homodyne") + kAxisLetters[cases[i].axis];
        ExpectClose(Complex(b), want.data() + i * a.GetCount(), a.GetCount(), what.c_str());
    }
}

TEST(FtEngine, HomodyneRecoversARealObjectFromPartialKspace)
{
    // A real object of 64 points; its centred k-space (DC at 32) sampled at indices 0 .. 39:
    // centre c = 32 of n = 40 gives L = 64 with 24 zeros after. The inverse reconstruction
    // with chop before gives the object moved by 32 points, times 64, as its real part.
    const int L = 64;
    std::vector<double> f(L);
    for (int x = 0; x < L; ++x)
        f[x] = std::exp(-(x - 20.0) * (x - 20.0) / 32.0);
    std::vector<std::complex<double>> centred(L);
    for (int k = 0; k < L; ++k) {
        const int kk = (k - 32 + L) % L;
        for (int x = 0; x < L; ++x)
            centred[k] += f[x] * std::polar(1.0, -2 * M_PI * kk * x / L);
    }
    // Along z of a 2 x 1 x 64 array; the second line holds twice the first.
    std::vector<double> values(2 * 2 * L, 0.0);
    for (int k = 0; k < 40; ++k)
        for (int line = 0; line < 2; ++line) {
            values[2 * (k * 2 + line)] = (line + 1) * centred[k].real();
            values[2 * (k * 2 + line) + 1] = (line + 1) * centred[k].imag();
        }
    COstData a;
    Fill(a, qv::kTypeComplexR4, { 2, 1, std::uint64_t(L), 1, 1, 1 }, values);
    CFtOptions o;
    o.InitInverse();
    o.chopBefore = 1;
    o.SetPartialFourier(32, 4, 40);
    EXPECT_EQ(o.GetFtLength(40), std::uint64_t(L));
    CFt ft;
    ASSERT_EQ(ft.HomodyneZ(a, o), 0);
    const std::vector<cf> got = Complex(a);
    for (int x = 0; x < L; ++x)
        for (int line = 0; line < 2; ++line)
            EXPECT_NEAR(
                got[x * 2 + line].real(), (line + 1) * L * f[(x + 32) % L], 0.01 * (line + 1) * L)
                << x << " " << line;
}

// The resolution and shift tools' arithmetic: size stepping, the three resampling ways with
// their types and undo steps (Fourier resampling against scipy.signal.resample, linear
// against numpy.interp) and circular shifts against numpy.roll.

#include "tests/tools/processing/model/model_arrays.h"
#include "tools/processing/model/res_model.h"
#include "tools/processing/model/shift_model.h"
#include "tests/support/peer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace qv::proc;
using namespace qv::test;

namespace {

// The elements are left for the caller to fill. Sizes not given are 1, so nx and ny alone make a
// plane.
void MakeR4(COstData& a, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz = 1,
    std::uint64_t nt = 1)
{
    a.SetTypeRes(qv::kTypeR4, nx, ny, nz, nt, 1, 1);
    a.AllocateOrThrow();
    a.SetName("a");
}

// Reads every number the script prints, whatever the line breaks. A failed run is reported but
// doesn't end the test, so the result may be short or empty: callers compare its size before they
// index it.
std::vector<float> Peer(const std::string& code)
{
    const PeerResult r = runPython(code);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    std::vector<float> v;
    float x = 0;
    while (in >> x)
        v.push_back(x);
    return v;
}

// One peer run, one line of numbers per case.
std::vector<std::vector<float>> PeerLines(const std::string& code)
{
    const PeerResult r = runPython(code);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    std::vector<std::vector<float>> lines;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        // The entry is added before the line is parsed, so an empty line still takes its place and
        // later cases keep their index.
        lines.emplace_back();
        float x = 0;
        while (l >> x)
            lines.back().push_back(x);
    }
    return lines;
}

// Callers start from these sizes and replace only the axes under test, so the others count as
// unchanged. Index 0 is x, 1 is y, 3 is t and 5 is v.
ResSizes SizesOf(const COstData& a)
{
    ResSizes s;
    for (int k = 0; k < 6; ++k)
        s[std::size_t(k)] = a.GetRes(k);
    return s;
}

} // namespace

// Three rules, picked by the method. Linear steps by old - 1, so 5 goes to 9 and 13 and the old
// samples stay on the new grid: (9 - 1) / (5 - 1) = 2. Replication steps by old, 5 to 10 to 15, so
// that each element repeats a whole number of times. The Fourier methods go to the next power of
// two, 200 to 256 or 128, whatever the old size.
TEST(ResStep, SizesFollowTheMethod)
{
    struct Case {
        int method;
        // `old` is the array's own size and `cur` the size being stepped. Once cur is below old,
        // linear and replication double or halve instead: from 4 with old 5, up gives 8 and down
        // gives 2. Stepping down from 1 stays at 1.
        std::uint64_t old, cur;
        bool up;
        std::uint64_t want;
    };
    const Case cases[] = {
        { kResLinear, 5, 5, true, 9 },
        { kResLinear, 5, 9, true, 13 },
        { kResLinear, 5, 13, false, 9 },
        { kResLinear, 5, 4, true, 8 },
        { kResLinear, 5, 4, false, 2 },
        { kResLinear, 1, 1, true, 2 },
        { kResLinear, 1, 1, false, 1 },
        { kResLinear, 0, 3, false, 2 },
        { kResReplicate, 5, 5, true, 10 },
        { kResReplicate, 5, 10, true, 15 },
        { kResReplicate, 5, 15, false, 10 },
        { kResReplicate, 5, 3, true, 6 },
        { kResReplicate, 5, 1, false, 1 },
        // A size-0 axis steps as from 1.
        { kResReplicate, 0, 2, true, 3 },
        { kResReplicate, 0, 4, true, 5 },
        { kResReplicate, 0, 4, false, 3 },
        { kResFftSmooth, 64, 200, true, 256 },
        { kResFftChop, 64, 256, true, 512 },
        { kResFftSmooth, 64, 256, false, 128 },
        { kResFftSmooth, 64, 200, false, 128 },
        { kResFftChop, 64, 1, false, 1 },
        { kResFftChop, 64, 0, true, 0 },
        // Sizes beyond 32 bits step by their own powers of two; one with no power of two
        // above it stays.
        { kResFftChop, 64, (1ull << 32) + 5, true, 1ull << 33 },
        { kResFftSmooth, 64, (1ull << 32) + 5, false, 1ull << 32 },
        { kResFftChop, 64, (1ull << 62) + 1, true, 1ull << 63 },
        { kResFftSmooth, 64, (1ull << 63) + 1, true, (1ull << 63) + 1 },
        { kResFftChop, 64, ~0ull, false, 1ull << 63 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepResSize(c.method, c.old, c.cur, c.up), c.want)
            << "method " << c.method << " old " << c.old << " cur " << c.cur << " up " << c.up;
}

TEST(ResScale, UnchangedSizesTypesAndUndo)
{
    // The twelve values are 0 5 10 4, 9 3 8 2 and 7 1 6 0, row by row, so neighbours differ and a
    // misplaced element shows.
    auto n2 = [](COstData& a) {
        a.SetTypeRes(qv::kTypeN2, 4, 3, 1, 1, 1, 1);
        a.AllocateOrThrow();
        auto* p = static_cast<std::uint16_t*>(a.GetBuffer());
        for (std::uint64_t i = 0; i < a.GetCount(); ++i)
            p[i] = std::uint16_t(i * 5 % 11);
    };
    CFt engine;
    {
        COstData a;
        n2(a);
        // With no size changed both calls succeed without doing anything: no undo step, and the n2
        // type stays even after LinearScale, which turns the array into r4 once a size does
        // change.
        ASSERT_TRUE(PixelReplicate(a, SizesOf(a)));
        ASSERT_TRUE(LinearScale(a, SizesOf(a)));
        EXPECT_FALSE(a.HasUndo());
        EXPECT_EQ(a.GetType(), qv::kTypeN2);
    }
    {
        COstData a;
        n2(a);
        ResSizes s = SizesOf(a);
        s[0] = 8;
        ASSERT_TRUE(PixelReplicate(a, s));
        EXPECT_EQ(a.GetType(), qv::kTypeN2);
        EXPECT_STREQ(a.GetUndoText(), "undo resolution");
        // Taken after the call, since the array now holds 24 elements instead of 12.
        const auto* p = static_cast<const std::uint16_t*>(a.GetBuffer());
        EXPECT_EQ(p[8 + 2], 3u); // row 1: 9 3 8 2 -> 9 9 3 3 8 8 2 2
        // Back to the 4 x 3 n2 array, so that the linear call below starts from the same source.
        // The sizes in s still ask for 8 along x.
        a.Undo();
        ASSERT_TRUE(LinearScale(a, s));
        EXPECT_EQ(a.GetType(), qv::kTypeR4);
        EXPECT_EQ(a.GetRes(0), 8u);
    }
    // Fourier scaling differs from the two ways above: with unchanged sizes it still converts to
    // r4 and leaves an undo step, so only the values have to come back, within rounding.
    for (bool smooth : { false, true }) {
        COstData a;
        n2(a);
        ASSERT_TRUE(FftScale(a, SizesOf(a), smooth, engine));
        EXPECT_EQ(a.GetType(), qv::kTypeR4);
        EXPECT_STREQ(a.GetUndoText(), "undo resolution");
        const std::vector<float> got = Floats(a);
        for (std::uint64_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], float(i * 5 % 11), 1e-4f);
    }
}

TEST(ResScale, ReplicationAlongEveryAxisIncludingV)
{
    COstData a;
    a.SetTypeRes(qv::kTypeI2, 2, 1, 1, 1, 1, 3);
    a.AllocateOrThrow();
    // Source plane v holds 20 * v and 20 * v + 10, so a value tells both its plane and its x.
    auto* p = static_cast<std::int16_t*>(a.GetBuffer());
    for (int i = 0; i < 6; ++i)
        p[i] = std::int16_t(10 * i);
    ResSizes s = SizesOf(a);
    // v grows from 3 to 6 and t from 1 to 2 in a single call, which also checks that one axis's
    // pass doesn't disturb the other's.
    s[5] = 6;
    s[3] = 2;
    ASSERT_TRUE(PixelReplicate(a, s));
    ASSERT_EQ(a.GetRes(5), 6u);
    ASSERT_EQ(a.GetRes(3), 2u);
    // The pointer from before the call belonged to the 6-element array; the result has 24
    // elements.
    p = static_cast<std::int16_t*>(a.GetBuffer());
    // v plane j takes source plane j / 2; t doubles every plane.
    const int want[6] = { 0, 0, 1, 1, 2, 2 };
    // y, z and the axis between t and v have size 1, so the index is (v * 2 + t) * 2 + x. For v =
    // 5, t = 1, x = 1 that is element 23, which must be 10 * (2 * 2 + 1) = 50, the last source
    // value.
    for (int v = 0; v < 6; ++v)
        for (int t = 0; t < 2; ++t)
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ(p[(v * 2 + t) * 2 + x], 10 * (2 * want[v] + x)) << v << ' ' << t;
}

TEST(ResScale, FourierSmoothMatchesScipyResample)
{
    struct Case {
        std::uint64_t nx, ny, mx, my;
        double tolerance; // of the range
    };
    // Each case resizes just one axis: doubling, halving, and a change by one that crosses between
    // even and odd lengths.
    const Case cases[] = {
        { 64, 3, 128, 3, 1e-5 },
        { 128, 3, 64, 3, 1e-5 },
        { 5, 64, 5, 128, 1e-5 },
        { 5, 128, 5, 64, 1e-5 },
        { 64, 2, 65, 2, 1e-5 },
        { 65, 2, 64, 2, 1e-5 },
        { 3, 64, 3, 65, 1e-5 },
    };
    CFt engine;
    TempDir dir;
    std::vector<COstData> arrays(std::size(cases));
    std::string code = "import numpy as np, scipy.signal as s\n";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        COstData& a = arrays[i];
        MakeR4(a, c.nx, c.ny);
        // The resized axis is found by comparing x sizes, so a case that changed both axes would
        // be resampled by the script along x alone.
        const bool alongX = c.nx != c.mx;
        const std::uint64_t n = alongX ? c.nx : c.ny;
        float* p = static_cast<float*>(a.GetBuffer());
        for (std::uint64_t y = 0; y < c.ny; ++y)
            for (std::uint64_t x = 0; x < c.nx; ++x) {
                // `line` is the index across the resampled axis. It shifts both the phase and the
                // level of each line, so lines that get mixed up or swapped don't match.
                const double j = double(alongX ? x : y), line = double(alongX ? y : x);
                const double w = 2 * M_PI * j / double(n);
                // 2, 5 and 9 periods over the length. The shortest length in the table is 64,
                // whose top frequency is 32, so shrinking cuts nothing of the signal away.
                p[y * c.nx + x] = float(3 * std::cos(2 * w + line) + std::sin(5 * w)
                    + 0.5 * std::cos(9 * w + 0.3) + line);
            }
        const std::string file = (dir / std::to_string(i)).string();
        // The file has to be written before FftScale, which replaces the contents of the array.
        // The script is only run after the loop.
        writeFileBytes(file, p, a.GetCount() * sizeof(float));
        // x runs fastest in memory, so numpy's shape is (ny, nx) and its axis 1 is x.
        code += "a=np.fromfile('" + file + "',dtype=np.float32).astype(float).reshape("
            + std::to_string(c.ny) + "," + std::to_string(c.nx) + ")\n"
            "r=s.resample(a," + std::to_string(alongX ? c.mx : c.my) + ",axis="
            + (alongX ? "1" : "0") + ")\n"
            "print(' '.join(repr(float(t)) for t in r.ravel()))\n";
    }
    // One interpreter start serves all cases; line i of its output belongs to case i.
    const std::vector<std::vector<float>> wants = PeerLines(code);
    ASSERT_EQ(wants.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        COstData& a = arrays[i];
        const std::vector<float>& want = wants[i];
        ResSizes sizes = SizesOf(a);
        sizes[0] = c.mx;
        sizes[1] = c.my;
        ASSERT_TRUE(FftScale(a, sizes, true, engine));
        ASSERT_EQ(a.GetRes(0), c.mx);
        ASSERT_EQ(a.GetRes(1), c.my);
        const std::vector<float> got = Floats(a);
        ASSERT_EQ(got.size(), want.size());
        // The error is judged against the range of the reference, not against each element, since
        // elements near zero would make a relative bound meaningless.
        double lo = 1e30, hi = -1e30, worst = 0;
        for (float w : want)
            lo = std::min(lo, double(w)), hi = std::max(hi, double(w));
        for (std::size_t k = 0; k < got.size(); ++k)
            worst = std::max(worst, std::fabs(double(got[k]) - want[k]));
        EXPECT_LE(worst, c.tolerance * (hi - lo))
            << c.nx << "x" << c.ny << " -> " << c.mx << "x" << c.my;
    }
}

// Every pair of parities, up and down, along x and along y, on lines that show the band's
// edge: a constant, white noise, a line at the top frequency of the old length and one at
// the top frequency of the shorter length. The smooth form equals scipy.signal.resample
// (real lines through the real-input path, complex ones through the complex path); the other
// form equals the spectrum cut or zero filled around its middle index, as it lies.
TEST(ResScale, FourierResamplingMatchesItsReferenceForEveryPairOfSizes)
{
    struct Case {
        std::uint64_t n, m;
    };
    const Case cases[] = { { 64, 37 }, { 37, 64 }, { 10, 11 }, { 11, 10 }, { 2, 3 }, { 3, 2 },
        { 64, 128 }, { 9, 5 }, { 6, 4 }, { 4, 9 }, { 1, 4 }, { 5, 1 } };
    // One line for each branch of the switch below: constant, noise, top frequency, edge
    // frequency.
    constexpr std::uint64_t kLines = 4;
    std::uint32_t seed = 12345;
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same noise on
    // every run. The upper 24 bits fit a float exactly, and dividing by 2^24 and subtracting 0.5
    // puts the result in [-0.5, 0.5).
    auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24) - 0.5f;
    };
    struct Run {
        Case c;
        bool alongX, smooth, complex;
        COstData a;
    };
    std::vector<Run> runs;
    // 12 size pairs, each smooth and cut, real and complex: 48 runs. Reserving them up front keeps
    // the runs, which own their arrays, from being moved as the list grows.
    runs.reserve(std::size(cases) * 4);
    // The axis alternates with the case index, so 64 to 37 runs along x and 37 to 64 along y.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        for (bool smooth : { true, false })
            for (bool complex : { false, true })
                runs.push_back({ cases[i], i % 2 == 0, smooth, complex, {} });
    TempDir dir;
    // `cut` is the reference for the form that isn't smooth. It works on bin indices as the
    // transform stores them: 64 to 37 drops (64 - 37) // 2 = 13 bins at the front and keeps 13 to
    // 49, so bin 0 isn't among those kept. 37 to 64 places the bins at 13 to 49 among zeros. The
    // inverse transform comes first and carries the division by n, so the scale follows the old
    // length.
    std::string code = "import numpy as np, scipy.signal as s\n"
                       "def cut(a, m, axis):\n"
                       "    n = a.shape[axis]\n"
                       "    f = np.moveaxis(np.fft.ifft(a, axis=axis), axis, 0)\n"
                       "    g = np.zeros((m,) + f.shape[1:], complex)\n"
                       "    if m > n: g[(m - n) // 2:(m - n) // 2 + n] = f\n"
                       "    else: g[:] = f[(n - m) // 2:(n - m) // 2 + m]\n"
                       "    return np.fft.fft(np.moveaxis(g, 0, axis), axis=axis)\n";
    for (std::size_t r = 0; r < runs.size(); ++r) {
        Run& run = runs[r];
        // The other axis always has kLines elements, one for each kind of signal.
        const std::uint64_t n = run.c.n, nx = run.alongX ? n : kLines, ny = run.alongX ? kLines : n;
        run.a.SetTypeRes(run.complex ? qv::kTypeComplexR4 : qv::kTypeR4, nx, ny, 1, 1, 1, 1);
        run.a.AllocateOrThrow();
        float* p = static_cast<float*>(run.a.GetBuffer());
        const int parts = run.complex ? 2 : 1;
        // Integer division first: for 9 to 5 the top frequency is 4 and the edge 2. For an even
        // length n / 2 is the Nyquist bin, where the smooth form needs special care when it is
        // split or folded.
        const double top = double(n / 2), edge = double(std::min(n, run.c.m) / 2);
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t x = 0; x < nx; ++x) {
                const std::uint64_t line = run.alongX ? y : x;
                const double j = double(run.alongX ? x : y), w = 2 * M_PI * j / double(n);
                // Real and imaginary parts get different values, so a swap of the two or a dropped
                // one can't pass.
                for (int part = 0; part < parts; ++part) {
                    float v = 0;
                    switch (line) {
                    case 0:
                        v = part ? -0.5f : 1.5f;
                        break;
                    case 1:
                        v = noise();
                        break;
                    case 2:
                        // At the Nyquist frequency of an even length the samples are plus and
                        // minus cos(0.3 + part); the phase offset keeps them clear of zero for
                        // both parts.
                        v = float(std::cos(top * w + 0.3 + part));
                        break;
                    default:
                        v = float(2 * std::cos(edge * w - 0.7 + part));
                    }
                    // Complex elements lie as pairs of floats, real part first.
                    p[parts * (y * nx + x) + std::uint64_t(part)] = v;
                }
            }
        const std::string file = (dir / std::to_string(r)).string();
        // GetCount counts a complex element once, hence the factor `parts`.
        writeFileBytes(file, p, run.a.GetCount() * sizeof(float) * std::size_t(parts));
        const std::string axis = run.alongX ? "1" : "0", m = std::to_string(run.c.m);
        code += "a=np.fromfile('" + file + "',dtype=np.float32).astype(float)\n";
        if (run.complex)
            code += "a=a[0::2]+1j*a[1::2]\n";
        code += "a=a.reshape(" + std::to_string(ny) + "," + std::to_string(nx) + ")\n";
        // Complex lines as two real ones (the same thing, but that SciPy's complex path
        // leaves the -1 bin out when shrinking to 2 points).
        code += run.smooth ? "r=s.resample(a.real," + m + ",axis=" + axis + ")+1j*s.resample(a.imag,"
                + m + ",axis=" + axis + ")\n"
                           : "r=cut(a," + m + "," + axis + ")\n";
        // Complex results are printed as real and imaginary pairs, in the order Floats gives them.
        // For real input only the real part is compared, since the cut spectrum generally
        // transforms back to complex values.
        code += run.complex ? "r=np.stack([r.real,r.imag],-1)\n" : "r=np.real(r)\n";
        code += "print(' '.join(repr(float(t)) for t in r.ravel()))\n";
    }
    const std::vector<std::vector<float>> wants = PeerLines(code);
    ASSERT_EQ(wants.size(), runs.size());
    CFt engine;
    // Runs and output lines go in step, which the size check above guards.
    for (std::size_t r = 0; r < runs.size(); ++r) {
        Run& run = runs[r];
        SCOPED_TRACE(std::to_string(run.c.n) + " -> " + std::to_string(run.c.m) + " along "
            + (run.alongX ? "x" : "y") + (run.smooth ? ", smooth" : ", cut")
            + (run.complex ? ", complex" : ", real"));
        ResSizes sizes = SizesOf(run.a);
        sizes[run.alongX ? 0 : 1] = run.c.m;
        ASSERT_TRUE(FftScale(run.a, sizes, run.smooth, engine));
        // Scaling must neither drop the imaginary part nor turn a real array complex.
        ASSERT_EQ(run.a.GetType(), run.complex ? qv::kTypeComplexR4 : qv::kTypeR4);
        ASSERT_EQ(run.a.GetRes(run.alongX ? 0 : 1), run.c.m);
        const std::vector<float> got = Floats(run.a);
        const std::vector<float>& want = wants[r];
        ASSERT_EQ(got.size(), want.size());
        // The bound is relative to the largest reference value of the whole array, and `at`
        // remembers the worst element for the message, so a failure gives one line instead of one
        // per element.
        double largest = 0, worst = 0;
        std::size_t at = 0;
        for (std::size_t k = 0; k < got.size(); ++k) {
            largest = std::max(largest, std::fabs(double(want[k])));
            const double e = std::fabs(double(got[k]) - double(want[k]));
            if (e > worst)
                worst = e, at = k;
        }
        EXPECT_LE(worst, 1e-5 * largest) << "element " << at << ": " << got[at] << " for "
                                         << want[at];
    }
}

// Three axes at once, one of them shrinking, on a double array: the lines of every axis run
// in batches, so a wrong stride, axis or block shows here.
TEST(ResScale, FourierSmoothOnThreeAxesAtOnceMatchesScipy)
{
    // x grows from 12 to 24, y shrinks from 10 to 4 and z grows from 6 to 8. All six sizes differ,
    // so an exchanged axis or stride can't go unnoticed.
    const std::uint64_t nx = 12, ny = 10, nz = 6, mx = 24, my = 4, mz = 8;
    COstData a;
    a.SetTypeRes(qv::kTypeR8, nx, ny, nz, 1, 1, 1);
    a.AllocateOrThrow();
    auto* p = static_cast<double*>(a.GetBuffer());
    for (std::uint64_t z = 0; z < nz; ++z)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t x = 0; x < nx; ++x) {
                const double u = 2 * M_PI * double(x) / double(nx),
                             v = 2 * M_PI * double(y) / double(ny),
                             w = 2 * M_PI * double(z) / double(nz);
                // The only frequency along y is 1, below the top frequency 2 of the new length 4,
                // so nothing is lost by shrinking. The cos(u + v) term ties x and y together, and
                // the amplitudes add up to at most 9.
                p[(z * ny + y) * nx + x] = 2 * std::cos(2 * u + 0.4) + std::sin(v)
                    + 0.7 * std::cos(w + 1) + 0.3 * std::cos(u + v) + 5;
            }
    TempDir dir;
    const std::string file = (dir / "a").string();
    writeFileBytes(file, p, a.GetCount() * sizeof(double));
    // fromfile reads doubles by default, which matches the r8 data. In the shape (6, 10, 12) x is
    // axis 2, so the three nested calls resample x, y and z in that order.
    const std::vector<float> want = Peer("import numpy as np, scipy.signal as s\n"
                                         "a=np.fromfile('" + file + "').reshape(6,10,12)\n"
                                         "r=s.resample(s.resample(s.resample(a,24,axis=2),4,axis=1),"
                                         "8,axis=0)\n"
                                         "print(' '.join(repr(float(t)) for t in r.ravel()))\n");
    CFt engine;
    ASSERT_TRUE(FftScale(a, { mx, my, mz, 1, 1, 1 }, true, engine));
    ASSERT_EQ(a.GetType(), qv::kTypeR8);
    ASSERT_EQ(a.GetCount(), mx * my * mz);
    ASSERT_EQ(want.size(), a.GetCount());
    // The type stayed r8, so the result is read as doubles. The reference was parsed as floats,
    // which for values around 9 costs less than 1e-6, well inside the tolerance of 1e-4.
    const auto* q = static_cast<const double*>(a.GetBuffer());
    for (std::size_t k = 0; k < want.size(); ++k)
        ASSERT_NEAR(q[k], want[k], 1e-4) << "element " << k;
}

// Real arrays take real-input transforms, complex ones the complex path. On data with content
// up to the Nyquist frequency the real result must equal the real part of the complex one,
// growing and shrinking along either axis.
TEST(ResScale, FourierSmoothRealEqualsTheComplexPathsRealPart)
{
    struct Case {
        std::uint64_t nx, ny, mx, my;
    };
    // x from 16 to 32 and to 8, then y from 16 to 40 and to 4, with the other axis left at 6.
    const Case cases[] = { { 16, 6, 32, 6 }, { 16, 6, 8, 6 }, { 6, 16, 6, 40 }, { 6, 16, 6, 4 } };
    CFt engine;
    for (const Case& c : cases) {
        COstData real, complex;
        MakeR4(real, c.nx, c.ny);
        complex.SetTypeRes(qv::kTypeComplexR4, c.nx, c.ny, 1, 1, 1, 1);
        complex.AllocateOrThrow();
        float* r = static_cast<float*>(real.GetBuffer());
        float* z = static_cast<float*>(complex.GetBuffer());
        for (std::uint64_t i = 0; i < real.GetCount(); ++i) {
            // The jumps of i * i % 23 spread the signal over the whole band, so the shrinking
            // cases do have content at and above the cut.
            r[i] = float(std::sin(1.7 * double(i * i % 23)) + 0.1 * double(i % 5));
            z[2 * i] = r[i];
            z[2 * i + 1] = 0;
        }
        const ResSizes sizes { c.mx, c.my, 1, 1, 1, 1 };
        ASSERT_TRUE(FftScale(real, sizes, true, engine));
        ASSERT_TRUE(FftScale(complex, sizes, true, engine));
        ASSERT_EQ(real.GetType(), qv::kTypeR4);
        ASSERT_EQ(real.GetCount(), complex.GetCount());
        // Both arrays changed size, so the pointers from before the scaling must not be used any
        // more.
        r = static_cast<float*>(real.GetBuffer());
        z = static_cast<float*>(complex.GetBuffer());
        for (std::uint64_t i = 0; i < real.GetCount(); ++i)
            ASSERT_NEAR(r[i], z[2 * i], 1e-5)
                << c.nx << "x" << c.ny << " -> " << c.mx << "x" << c.my << " at " << i;
    }
}

TEST(ResScale, LinearMatchesNumpyInterpOnBothAxes)
{
    COstData a;
    MakeR4(a, 5, 4);
    float* p = static_cast<float*>(a.GetBuffer());
    // The remainder makes the values bend along both axes. A plane that was linear in x and y
    // would come out right even with wrong neighbours of equal spacing.
    for (int i = 0; i < 20; ++i)
        p[i] = float((i * 7) % 13) - 0.25f * float(i);
    TempDir dir;
    writeFileBytes(dir / "a", p, 20 * sizeof(float));
    // Both ends stay fixed. Along x the nine points lie 0.5 apart, so every second one is an old
    // sample; along y the three points are rows 0, 1.5 and 3, the middle one being the mean of
    // rows 1 and 2. The transposes let interp walk the columns and then restore the row order.
    const std::vector<float> want = Peer("import numpy as np\n"
        "a=np.fromfile('" + (dir / "a").string() + "',dtype=np.float32).astype(float)"
        ".reshape(4,5)\n"
        "b=np.array([np.interp(np.linspace(0,4,9),np.arange(5),r) for r in a])\n"
        "c=np.array([np.interp(np.linspace(0,3,3),np.arange(4),col) for col in b.T]).T\n"
        "print(' '.join(repr(float(t)) for t in c.ravel()))\n");
    ResSizes s = SizesOf(a);
    // One axis grows and the other shrinks in the same call.
    s[0] = 9;
    s[1] = 3;
    ASSERT_TRUE(LinearScale(a, s));
    const std::vector<float> got = Floats(a);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-5f) << i;
}

TEST(Shift, RollsLikeNumpyOnEachAxis)
{
    {
        COstData a;
        MakeR4(a, 5, 1);
        float* p = static_cast<float*>(a.GetBuffer());
        for (int i = 0; i < 5; ++i)
            p[i] = float(i);
        std::string failure;
        ASSERT_TRUE(ShiftOne(a, 0, 3, failure));
        // Element i moves to (i + 3) % 5, so 0 lands at index 3 and 2 comes to the front.
        EXPECT_EQ(Floats(a), (std::vector<float> { 2, 3, 4, 0, 1 }));
        // Without the undo the shift by -3 would just cancel the first one instead of being tested
        // on the starting order.
        a.Undo();
        ASSERT_TRUE(ShiftOne(a, 0, -3, failure));
        EXPECT_EQ(Floats(a), (std::vector<float> { 3, 4, 0, 1, 2 }));
        // Zero pixels: still an undo step, contents unchanged.
        ASSERT_TRUE(ShiftOne(a, 0, 0, failure));
        EXPECT_STREQ(a.GetUndoText(), "undo shift");
        EXPECT_EQ(Floats(a), (std::vector<float> { 3, 4, 0, 1, 2 }));
    }
    COstData a;
    MakeR4(a, 3, 4, 5, 2);
    float* p = static_cast<float*>(a.GetBuffer());
    // All 120 values differ and are whole numbers, which floats hold exactly, so the results can
    // be compared for equality.
    for (int i = 0; i < 120; ++i)
        p[i] = float(i);
    // Amounts beyond the axis length must wrap: -5 on y of size 4 equals -1, and 7 on z of size 5
    // equals 2.
    const int amounts[4] = { 2, -5, 7, 1 };
    // The shape is (t, z, y, x), so axis k here is axis 3 - k in numpy. Each printed roll starts
    // from the unshifted array.
    std::string code = "import numpy as np\na=np.arange(120,dtype=float).reshape(2,5,4,3)\n";
    for (int axis = 0; axis < 4; ++axis)
        code += "print(' '.join(repr(float(t)) for t in np.roll(a," + std::to_string(amounts[axis])
            + ",axis=" + std::to_string(3 - axis) + ").ravel()))\n";
    const std::vector<std::vector<float>> wants = PeerLines(code);
    ASSERT_EQ(wants.size(), 4u);
    for (int axis = 0; axis < 4; ++axis) {
        std::string failure;
        ASSERT_TRUE(ShiftOne(a, axis, amounts[axis], failure)) << failure;
        EXPECT_EQ(Floats(a), wants[std::size_t(axis)]) << "axis " << axis;
        // Restores the original order, as the next axis's reference was also made from the
        // unshifted array.
        a.Undo();
    }
}

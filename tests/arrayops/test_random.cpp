// Random numbers: reproducible streams, the ranges and distributions (scipy.stats.kstest),
// the per-element standard deviations and the refused distribution.

#include "arrayops/random/random.h"
#include "frame_test_util.h"
#include "tests/support/peer.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace qv::test;

namespace {

// Fills arrays with random numbers and checks the raw values, their distribution and the error
// texts. Sized gives an array its shape, Rand, SRand or NoiseNormal fills it, and Floats flattens
// the buffer so that whole streams can be compared. Floats casts without looking at the type, so
// it may be used only on arrays of 4-byte floats, real or complex. KsPValue and the inverse normal
// check pass their numbers to Python, which must have NumPy and SciPy.
std::vector<float> Floats(const COstData& a)
{
    const float* p = static_cast<const float*>(a.GetBuffer());
    return std::vector<float>(p, p + a.GetCount() * std::uint64_t(a.GetComponents()));
}

// Makes a complex array, so { 7, 5 } holds 70 floats. With allocate false only type and shape are
// set, and the buffer is left to the call under test. Returning the address lets callers write
// *Sized(...) inline.
COstData* Sized(COstData& a, Shape n, bool allocate = true)
{
    a.SetTypeRes(qv::kTypeComplexR4, n[0], n[1], n[2], n[3], n[4], n[5]);
    if (allocate)
        a.AllocateOrThrow();
    return &a;
}

// The p-value of scipy.stats.kstest of the values against the named distribution.
double KsPValue(const std::vector<float>& values, const std::string& dist)
{
    TempDir dir;
    const std::string file = (dir / "v").string();
    writeFileBytes(file, values.data(), values.size() * sizeof(float));
    // The distribution is spliced in as Python source, so the caller supplies the quotes and may
    // add arguments, as in "'norm', args=(0, 2)".
    const PeerResult p = runPython("import numpy as np, sys, scipy.stats as st\n"
                                   "v = np.fromfile(sys.argv[1], dtype=np.float32).astype(float)\n"
                                   "print(st.kstest(v, "
            + dist + ").pvalue)\n",
        { file });
    EXPECT_EQ(p.exitCode, 0) << p.err;
    return std::stod(p.out);
}

} // namespace

TEST(Random, StreamsAreReproducibleFromTheirSeed)
{
    COstData a, b, c, d;
    Rand(*Sized(a, { 7, 5, 1, 1, 1, 1 }));
    Rand(*Sized(b, { 7, 5, 1, 1, 1, 1 }));
    // Equality with the unseeded call pins 777 as the seed that Rand uses, and a == b shows that
    // each Rand call restarts the stream.
    SRand(*Sized(c, { 7, 5, 1, 1, 1, 1 }), 777);
    SRand(*Sized(d, { 7, 5, 1, 1, 1, 1 }), -5);
    EXPECT_EQ(Floats(a), Floats(b));
    EXPECT_EQ(Floats(a), Floats(c));
    EXPECT_NE(Floats(a), Floats(d));

    // 2 x 2 complex: 8 values in [0, 1), real then imaginary, the stream's first 8.
    COstData small, line;
    Rand(*Sized(small, { 2, 2, 1, 1, 1, 1 }));
    line.SetTypeRes(qv::kTypeR4, 8, 1, 1, 1, 1, 1);
    line.AllocateOrThrow();
    Rand(line);
    EXPECT_EQ(Floats(small), Floats(line));
    for (float v : Floats(small)) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 1.0f);
    }

    COstData n1, n2;
    Sized(n1, { 6, 3, 1, 1, 1, 1 }, false);
    Sized(n2, { 6, 3, 1, 1, 1, 1 }, false);
    COstData sigma;
    Fill(sigma, qv::kTypeR4, { 1, 1, 1, 1, 1, 1 }, { 1.5 });
    NoiseNormal(n1, "gauss", sigma);
    NoiseNormal(n2, "normal", sigma); // "normal" behaves as "gauss"
    EXPECT_EQ(Floats(n1), Floats(n2));
}

TEST(Random, UniformAndNormalDistributions)
{
    COstData u;
    Rand(*Sized(u, { 100000, 1, 1, 1, 1, 1 }));
    const std::vector<float> uv = Floats(u);
    for (float v : uv)
        ASSERT_TRUE(v >= 0.0f && v < 1.0f);
    // The stream is fixed, so the p-value is the same on every run and the threshold cannot fail
    // by chance.
    EXPECT_GT(KsPValue(uv, "'uniform'"), 1e-3);

    COstData g, sigma;
    Sized(g, { 100000, 1, 1, 1, 1, 1 }, false);
    // An integer deviation has to be accepted and converted as well.
    Fill(sigma, qv::kTypeI2, { 1, 1, 1, 1, 1, 1 }, { 2 });
    NoiseNormal(g, "gaussian", sigma);
    const std::vector<float> gv = Floats(g);
    double sum = 0, sq = 0;
    for (float v : gv) {
        sum += v;
        sq += double(v) * v;
    }
    const double mean = sum / double(gv.size());
    const double sd = std::sqrt(sq / double(gv.size()) - mean * mean);
    // With 200000 values of deviation 2 the standard error of the mean is about 0.0045, so 0.03
    // leaves more than six of them.
    EXPECT_NEAR(mean, 0.0, 0.03);
    EXPECT_NEAR(sd, 2.0, 0.02);
    EXPECT_GT(KsPValue(gv, "'norm', args=(0, 2)"), 1e-3);
}

TEST(Random, InverseNormalMatchesScipy)
{
    const double ps[]
        = { 1e-300, 1e-12, 1e-6, 0.001, 0.02425, 0.1, 0.3, 0.5, 0.7, 0.97575, 0.999, 1 - 1e-9 };
    std::ostringstream code;
    // 17 digits carry a double through text unchanged; the default 6 would print 1 - 1e-9 as 1,
    // whose inverse is infinite.
    code.precision(17);
    code << "from scipy.special import ndtri\nfor p in [";
    for (double p : ps)
        code << p << ",";
    code << "]:\n    print(repr(float(ndtri(p))))\n";
    const PeerResult r = runPython(code.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    for (double p : ps) {
        double want = 0;
        in >> want;
        // The tolerance is absolute near p = 0.5, where the result is 0, and grows with the size
        // of the result in the tails.
        EXPECT_NEAR(qv::InverseNormal(p), want, 1e-12 * (1 + std::fabs(want))) << p;
    }
}

TEST(Random, PerElementDeviationsRepeatAlongEveryAxis)
{
    // One stream: element i draws its two numbers in turn, scaled by its own deviation.
    COstData unit, one;
    Fill(one, qv::kTypeR4, { 1, 1, 1, 1, 1, 1 }, { 1 });
    NoiseNormal(*Sized(unit, { 4, 4, 1, 1, 1, 1 }, false), "gauss", one);
    const std::vector<float> z = Floats(unit);

    // 1 x 2 deviations on a 4 x 4 result: rows 0 and 2 use the first, rows 1 and 3 the second.
    COstData rows, sigma;
    Fill(sigma, qv::kTypeComplexR8, { 1, 2, 1, 1, 1, 1 }, { 2, 99, 5, 99 }); // real parts
    NoiseNormal(*Sized(rows, { 4, 4, 1, 1, 1, 1 }, false), "gauss", sigma);
    const std::vector<float> got = Floats(rows);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 2; ++c) {
                // Two floats per element: x = 1, y = 2 has its real part at 2 * (2 * 4 + 1) = 18
                // and, on an even row, the factor 2.
                const int i = 2 * (y * 4 + x) + c;
                EXPECT_FLOAT_EQ(got[i], z[i] * (y % 2 ? 5.0f : 2.0f)) << y << " " << x;
            }
    // Neighbouring elements draw different numbers.
    EXPECT_NE(got[0], got[2]);
}

TEST(Random, RefusalsHaveAClearText)
{
    RecordingHostScope host;
    COstData d, sigma;
    Fill(sigma, qv::kTypeR4, { 1, 1, 1, 1, 1, 1 }, { 1 });
    Sized(d, { 3, 1, 1, 1, 1, 1 }, false);
    try {
        NoiseNormal(d, "uniform", sigma);
        FAIL() << "no failure";
    } catch (const char* text) {
        EXPECT_STREQ(text, "unknown distribution: use gauss or normal");
    }
    // The name is refused before the destination gets a buffer.
    EXPECT_EQ(d.GetBuffer(), nullptr);
    EXPECT_TRUE(host->historyContains("error caught: NoiseNormal:"));

    COstData bytes;
    Fill(bytes, qv::kTypeN1, { 4, 1, 1, 1, 1, 1 });
    EXPECT_THROW(Rand(bytes), const char*);
    EXPECT_THROW(SRand(bytes, 1), const char*);
}

// 1-D unwrapping along every axis against numpy.unwrap, and its special lines.

#include "arrayops/unwrap/unwrap1d.h"
#include "frame_test_util.h"
#include "tests/support/peer.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace qv::test;

namespace {

using Fn = void (*)(COstData&, const COstData&);
const Fn kUnwrap[6] = { Unwrap1dX, Unwrap1dY, Unwrap1dZ, Unwrap1dT, Unwrap1dU, Unwrap1dV };

// Values in (-1.45 pi, 1.45 pi): neighbours along any axis differ by less than 2.9 pi, and
// often by more than pi or 2 pi.
std::vector<double> Phases(std::uint64_t count, unsigned seed)
{
    std::vector<double> v(count);
    unsigned x = seed;
    for (double& e : v) {
        x = x * 1664525u + 1013904223u;
        e = (double(x >> 8) / double(1u << 23) - 1.0) * 1.45 * M_PI;
    }
    return v;
}

// numpy.unwrap of an r4 array along each numpy axis 5 .. 0 (our x .. v), concatenated.
std::vector<double> NumpyUnwraps(const COstData& a)
{
    TempDir dir;
    const std::string in = (dir / "a").string(), out = (dir / "r").string();
    writeFileBytes(in, a.GetBuffer(), a.GetBytes());
    std::string code
        = "import numpy as np, sys\n"
          "a = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64).reshape((";
    for (int k = 5; k >= 0; --k) {
        code += std::to_string(a.GetRes(k));
        code += ',';
    }
    code += "))\nnp.concatenate([np.unwrap(a, axis=ax).ravel() for ax in (5, 4, 3, 2, 1, 0)])"
            ".tofile(sys.argv[2])\n";
    const PeerResult p = runPython(code, { in, out });
    EXPECT_EQ(p.exitCode, 0) << p.err;
    const std::vector<char> bytes = readFileBytes(out);
    std::vector<double> v(bytes.size() / sizeof(double));
    std::memcpy(v.data(), bytes.data(), v.size() * sizeof(double));
    return v;
}

} // namespace

TEST(Unwrap1d, EveryAxisMatchesNumpyUnwrap)
{
    const Shape shape = { 7, 6, 5, 4, 3, 6 };
    COstData s;
    Fill(s, qv::kTypeR4, shape, Phases(7 * 6 * 5 * 4 * 3 * 6, 11));
    const std::vector<double> want = NumpyUnwraps(s);
    const std::size_t count = s.GetCount();
    ASSERT_EQ(want.size(), 6 * count);
    for (int k = 0; k < 6; ++k) {
        COstData d;
        kUnwrap[k](d, s);
        EXPECT_EQ(d.GetType(), qv::kTypeR4);
        EXPECT_EQ(ShapeOf(d), shape);
        const std::vector<double> got = Values(d);
        for (std::size_t i = 0; i < count; ++i) {
            const double w = want[k * count + i];
            ASSERT_NEAR(got[i], w, 2e-4 * (1 + std::fabs(w)))
                << "Unwrap1d" << kAxisLetters[k] << " at " << i;
        }
    }
}

TEST(Unwrap1d, TypesAndSpecialLines)
{
    // A complex r8 source gives r8 from its real parts; an integer source gives r4.
    COstData c, dc;
    Fill(c, qv::kTypeComplexR8, { 3, 1, 1, 1, 1, 1 }, { 3, 100, -3, 100, 3, 100 });
    Unwrap1dX(dc, c);
    EXPECT_EQ(dc.GetType(), qv::kTypeR8);
    const double pi = double(float(M_PI)), twoPi = double(float(2 * M_PI));
    const std::vector<double> want = { 3, -3 + twoPi, 3 };
    const std::vector<double> got = Values(dc);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-12) << i;

    COstData i2, di;
    Fill(i2, qv::kTypeI2, { 1, 3, 1, 1, 1, 1 }, { 0, 5, 10 });
    Unwrap1dY(di, i2);
    EXPECT_EQ(di.GetType(), qv::kTypeR4);
    EXPECT_NEAR(Values(di)[1], 5 - twoPi, 1e-5);

    // A difference of exactly pi keeps the cycle count.
    COstData e, de;
    Fill(e, qv::kTypeR8, { 3, 1, 1, 1, 1, 1 }, { 0, pi, 0 });
    Unwrap1dX(de, e);
    EXPECT_EQ(Values(de), (std::vector<double> { 0, pi, 0 }));

    // Size 1 along the axis: each line is its converted first element.
    COstData one, d1;
    Fill(one, qv::kTypeN1, { 2, 1, 1, 1, 1, 1 }, { 200, 7 });
    Unwrap1dZ(d1, one);
    EXPECT_EQ(Values(d1), (std::vector<double> { 200, 7 }));

    // Size 0: no line, nothing written.
    COstData none, d0;
    none.SetTypeRes(qv::kTypeR4, 3, 1, 1, 0, 1, 1);
    none.AllocateOrThrow();
    Unwrap1dT(d0, none);
    EXPECT_EQ(d0.GetCount(), 0u);
}

TEST(Unwrap1d, WrappedRampComesBackAsTheRamp)
{
    const int n = 41;
    std::vector<double> ramp(n), wrapped(n);
    for (int i = 0; i < n; ++i) {
        ramp[i] = 4 * M_PI * i / (n - 1);
        wrapped[i] = std::remainder(ramp[i], 2 * M_PI);
    }
    COstData s, d;
    Fill(s, qv::kTypeR4, { 1, 1, 1, 1, 1, n }, wrapped);
    Unwrap1dV(d, s);
    const std::vector<double> got = Values(d);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(got[i], ramp[i] + float(wrapped[0]) - ramp[0], 2e-5) << i;
}

TEST(Unwrap1d, FailuresAreTraced)
{
    RecordingHostScope host;
    COstData none, d;
    EXPECT_THROW(Unwrap1dT(d, none), const char*);
    EXPECT_TRUE(host->historyContains("error caught: Unwrap1dT:"));
}

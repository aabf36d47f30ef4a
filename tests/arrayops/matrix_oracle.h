#pragma once
// NumPy as the reference for the matrix and vector products: a batch of cases goes to
// /usr/bin/python3 in one run. Each case names an operation, an axis pair or axis, its input
// arrays (raw files of their NumPy dtype, shaped (v, u, t, z, y, x)) and the result type; the
// Python text given by the test defines compute(op, a, b, ins) returning the result array in
// the same axis order. Results come back as doubles in memory order (re, im for complex).

#include "frame_test_util.h"
#include "tests/support/peer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace qv::test {

inline const char* NumpyDtype(ElementType t)
{
    static const char* const names[20] = { "int8", "int16", "int32", "int64", "uint8", "uint16",
        "uint32", "uint64", "float32", "float64", nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr, nullptr, nullptr, "complex64", "complex128" };
    return IsValidType(t) ? names[t] : nullptr;
}

struct OracleCase {
    std::string op;
    int a = 0, b = 0;
    std::vector<const COstData*> inputs;
    ElementType out = -1;
};

struct OracleResult {
    Shape shape {};
    std::vector<double> values;
};

// The Python text defines compute(op, a, b, ins); numpy is imported as np.
inline std::vector<OracleResult> RunOracle(
    const std::string& python, const std::vector<OracleCase>& cases)
{
    TempDir dir;
    std::ostringstream manifest;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const OracleCase& c = cases[i];
        manifest << c.op << ' ' << c.a << ' ' << c.b << ' ' << NumpyDtype(c.out) << ' '
                 << c.inputs.size();
        for (std::size_t k = 0; k < c.inputs.size(); ++k) {
            const COstData& x = *c.inputs[k];
            manifest << ' ' << NumpyDtype(x.GetType());
            for (int ax = 5; ax >= 0; --ax)
                manifest << ' ' << x.GetRes(ax);
            const std::string file
                = (dir / ("in" + std::to_string(i) + "_" + std::to_string(k))).string();
            writeFileBytes(file, x.GetBuffer(), x.GetBytes());
        }
        manifest << '\n';
    }
    const std::string text = manifest.str();
    writeFileBytes(dir / "cases", text.data(), text.size());
    std::string code = "import numpy as np, sys, os\n" + python + R"(
d = sys.argv[1]
for i, line in enumerate(open(os.path.join(d, 'cases')).read().splitlines()):
    w = line.split()
    op, a, b, out, n = w[0], int(w[1]), int(w[2]), w[3], int(w[4])
    ins = []
    for k in range(n):
        dt = w[5 + 7 * k]
        shape = tuple(int(s) for s in w[6 + 7 * k: 12 + 7 * k])
        ins.append(np.fromfile(os.path.join(d, 'in%d_%d' % (i, k)), dtype=dt).reshape(shape))
    r = np.ascontiguousarray(compute(op, a, b, ins)).astype(out)
    assert r.ndim == 6
    r.tofile(os.path.join(d, 'out%d' % i))
    print(' '.join(str(s) for s in reversed(r.shape)))
)";
    const PeerResult p = runPython(code, { dir.path().string() });
    EXPECT_EQ(p.exitCode, 0) << p.err;
    std::vector<OracleResult> results(cases.size());
    std::istringstream shapes(p.out);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        for (auto& s : results[i].shape)
            shapes >> s;
        const std::vector<char> bytes = readFileBytes(dir / ("out" + std::to_string(i)));
        const bool single = cases[i].out % 10 == kTypeR4;
        const std::size_t parts = bytes.size() / (single ? 4 : 8);
        for (std::size_t k = 0; k < parts; ++k) {
            if (single) {
                float f;
                std::memcpy(&f, bytes.data() + 4 * k, 4);
                results[i].values.push_back(f);
            } else {
                double v;
                std::memcpy(&v, bytes.data() + 8 * k, 8);
                results[i].values.push_back(v);
            }
        }
    }
    return results;
}

// Uniform values in [-1, 1) for every component, with boost added on the diagonal of the
// (a, b) planes (a = b = -1: none), so that square planes are well conditioned.
inline void FillRandom(COstData& x, ElementType type, Shape n, std::mt19937& rng, int a = -1,
    int b = -1, double boost = 0)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const int parts = type > 9 ? 2 : 1;
    std::vector<double> v;
    std::uint64_t count = 1;
    for (auto s : n)
        count *= s;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t idx[6], rest = i;
        for (int k = 0; k < 6; ++k) {
            idx[k] = rest % n[std::size_t(k)];
            rest /= n[std::size_t(k)];
        }
        const bool diagonal = a >= 0 && idx[a] == idx[b];
        for (int p = 0; p < parts; ++p)
            v.push_back(u(rng) + (diagonal && p == 0 ? boost : 0.0));
    }
    Fill(x, type, n, v);
}

// |ours - reference| <= tolerance x (1 + largest reference magnitude), shapes equal.
inline void ExpectClose(
    const COstData& ours, const OracleResult& ref, double tolerance, const std::string& what)
{
    EXPECT_EQ(ShapeOf(ours), ref.shape) << what;
    const std::vector<double> got = Values(ours);
    ASSERT_EQ(got.size(), ref.values.size()) << what;
    double scale = 1;
    for (double r : ref.values)
        scale = std::max(scale, std::fabs(r));
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_LE(std::fabs(got[i] - ref.values[i]), tolerance * scale)
            << what << " component " << i << ": " << got[i] << " vs " << ref.values[i];
}

} // namespace qv::test

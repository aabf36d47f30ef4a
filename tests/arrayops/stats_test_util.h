#pragma once
// Shared pieces of the statistics and filter tests: random "r4" arrays and value comparison
// against a NumPy result.

#include "frame_test_util.h"
#include "numpy_oracle.h"

// GCC 12 at -O3 warns falsely (-Wrestrict) inside an inlined std::string operator+ (GCC bug
// 105329); the tests that include this header build their peer code with that operator.
#pragma GCC diagnostic ignored "-Wrestrict"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace qv::test {

// An array of the given type and shape holding the values (pairs for a complex type).
inline COstData Array(ElementType type, Shape s, const std::vector<double>& v)
{
    COstData a;
    Fill(a, type, s, v);
    return a;
}

// A line along one axis holding the values (pairs for a complex type).
inline COstData Line(ElementType type, const std::vector<double>& values, int axis = 0)
{
    Shape s { 1, 1, 1, 1, 1, 1 };
    s[axis] = (type > 9 ? values.size() / 2 : values.size());
    return Array(type, s, values);
}

// Values uniform in [lo, hi), rounded to a quarter when quarters is set (small exact values
// make ties and exact sums).
inline std::vector<double> RandomValues(
    std::uint64_t count, unsigned seed, double lo = -10, double hi = 10, bool quarters = false)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(lo, hi);
    std::vector<double> v(count);
    for (auto& x : v)
        x = quarters ? std::round(u(gen) * 4) / 4 : u(gen);
    return v;
}

// Several NumPy expressions over the same "r4" inputs a0, a1, ... in one run of the peer; the
// results come back in the order of the expressions.
inline std::vector<NumpyResult> RunNumpyMany(
    const std::vector<std::string>& exprs, const std::vector<const COstData*>& inputs)
{
    TempDir dir;
    std::string code = "import numpy as np, sys\n";
    for (const std::string& e : exprs)
        if (e.find("scipy.") != std::string::npos) {
            code += "import scipy.ndimage, scipy.signal\n";
            break;
        }
    std::vector<std::string> args;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const COstData& a = *inputs[i];
        std::string name = "a";
        name += std::to_string(i);
        const std::string file = (dir / name).string();
        writeFileBytes(file, a.GetBuffer(), a.GetBytes());
        args.push_back(file);
        std::ostringstream line;
        line << name << " = np.fromfile(sys.argv[" << i + 1 << "], dtype=np.float32).reshape(("
             << a.GetRes(5) << "," << a.GetRes(4) << "," << a.GetRes(3) << "," << a.GetRes(2) << ","
             << a.GetRes(1) << "," << a.GetRes(0) << "))\n";
        code += line.str();
    }
    args.push_back(dir.path().string());
    for (std::size_t e = 0; e < exprs.size(); ++e) {
        std::ostringstream line;
        line << "r = np.ascontiguousarray(" << exprs[e] << ", dtype=np.float32)\n"
             << "assert r.ndim == 6\n"
             << "r.tofile(sys.argv[-1] + '/r" << e << "')\n"
             << "print(' '.join(str(n) for n in reversed(r.shape)))\n";
        code += line.str();
    }
    const PeerResult p = runPython(code, args);
    EXPECT_EQ(p.exitCode, 0) << p.err;
    std::vector<NumpyResult> out(exprs.size());
    std::istringstream shapes(p.out);
    for (std::size_t e = 0; e < exprs.size(); ++e) {
        for (auto& n : out[e].shape)
            shapes >> n;
        std::string name = "r";
        name += std::to_string(e);
        const std::vector<char> bytes = readFileBytes(dir / name);
        out[e].values.resize(bytes.size() / sizeof(float));
        std::memcpy(out[e].values.data(), bytes.data(), out[e].values.size() * sizeof(float));
    }
    return out;
}

// Our result against NumPy's: the same shape and every value within rel * max(1, |want|).
inline void ExpectNear(
    const COstData& ours, const NumpyResult& want, double rel, const std::string& what)
{
    ASSERT_EQ(ShapeOf(ours), want.shape) << what;
    const std::vector<double> got = Values(ours);
    ASSERT_EQ(got.size(), want.values.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const double w = want.values[i];
        ASSERT_NEAR(got[i], w, rel * std::max(1.0, std::fabs(w))) << what << " at " << i;
    }
}

} // namespace qv::test

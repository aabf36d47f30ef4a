#pragma once
// NumPy as the reference for the structural workers: "r4" arrays go to /usr/bin/python3 as
// raw files shaped (v, u, t, z, y, x), an expression over a0, a1, ... runs there, and the
// result comes back with its shape in our axis order (x first).

#include "frame_test_util.h"
#include "tests/support/peer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace qv::test {

struct NumpyResult {
    Shape shape {};
    std::vector<float> values;
};

inline std::string resultName(std::size_t k)
{
    std::ostringstream s;
    s << 'r' << k;
    return s.str();
}

// The numpy axis of our axis k is 5 - k. Every expression runs in one interpreter.
inline std::vector<NumpyResult> RunNumpy(
    const std::vector<std::string>& exprs, const std::vector<const COstData*>& inputs)
{
    TempDir dir;
    std::string code = "import numpy as np, sys\n";
    std::vector<std::string> args;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const COstData& a = *inputs[i];
        std::ostringstream name;
        name << 'a' << i;
        const std::string file = (dir / name.str()).string();
        writeFileBytes(file, a.GetBuffer(), a.GetBytes());
        args.push_back(file);
        std::ostringstream line;
        line << "a" << i << " = np.fromfile(sys.argv[" << i + 1 << "], dtype=np.float32).reshape(("
             << a.GetRes(5) << "," << a.GetRes(4) << "," << a.GetRes(3) << "," << a.GetRes(2) << ","
             << a.GetRes(1) << "," << a.GetRes(0) << "))\n";
        code += line.str();
    }
    for (std::size_t k = 0; k < exprs.size(); ++k) {
        std::ostringstream step;
        step << "r = np.ascontiguousarray(" << exprs[k] << ", dtype=np.float32)\n"
             << "assert r.ndim == 6\n"
             << "r.tofile('" << (dir / resultName(k)).string() << "')\n"
             << "print(' '.join(str(n) for n in reversed(r.shape)))\n";
        code += step.str();
    }
    const PeerResult p = runPython(code, args);
    EXPECT_EQ(p.exitCode, 0) << p.err;
    std::vector<NumpyResult> results(exprs.size());
    std::istringstream shapes(p.out);
    for (std::size_t k = 0; k < exprs.size(); ++k) {
        NumpyResult& r = results[k];
        for (auto& n : r.shape)
            shapes >> n;
        const std::vector<char> bytes = readFileBytes(dir / resultName(k));
        r.values.resize(bytes.size() / sizeof(float));
        std::memcpy(r.values.data(), bytes.data(), r.values.size() * sizeof(float));
    }
    return results;
}

inline std::vector<float> FloatValues(const COstData& a)
{
    const float* p = static_cast<const float*>(a.GetBuffer());
    return std::vector<float>(p, p + a.GetCount() * std::uint64_t(a.GetComponents()));
}

} // namespace qv::test

#pragma once
// NumPy as the reference for the Fourier workers: "complex r4" arrays go to /usr/bin/python3
// as complex64 files shaped (v, u, t, z, y, x); a script fills the list `out` with arrays
// that come back concatenated as complex64 values.

#include "core/ost_data.h"
#include "tests/support/peer.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <string>
#include <vector>

namespace qv::test {

// Runs script with `a` (complex128, numpy shape (v, u, t, z, y, x)) and numpy as np; the
// script appends arrays to `out`.
inline std::vector<std::complex<float>> RunComplexNumpy(
    const std::string& script, const COstData& a)
{
    TempDir dir;
    const std::string in = (dir / "a").string(), result = (dir / "r").string();
    writeFileBytes(in, a.GetBuffer(), a.GetBytes());
    std::string code = "import numpy as np, sys\n";
    code += "a = np.fromfile(sys.argv[1], dtype=np.complex64).astype(np.complex128).reshape((";
    for (int k = 5; k >= 0; --k)
        code += std::to_string(a.GetRes(k)) + ",";
    code += "))\nout = []\n" + script + "\n";
    code += "np.concatenate([np.ravel(o) for o in out]).astype(np.complex64).tofile(sys.argv[2])\n";
    const PeerResult p = runPython(code, { in, result });
    EXPECT_EQ(p.exitCode, 0) << p.err;
    const std::vector<char> bytes = readFileBytes(result);
    std::vector<std::complex<float>> values(bytes.size() / sizeof(std::complex<float>));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(std::complex<float>));
    return values;
}

} // namespace qv::test

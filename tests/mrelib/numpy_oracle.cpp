/*
 * Runs a NumPy snippet as a separate Python process and trades arrays with it through raw files in
 * a temporary directory. Inputs go out as float32 files, a generated script loads them around the
 * snippet, and each result comes back as a float64 file. The number of results is read from the
 * script's printed output, so the snippet must print nothing itself. A non-zero exit code becomes
 * an exception carrying the error text.
 */
#include "tests/mrelib/numpy_oracle.h"

#include "tests/support/peer.h"

#include <stdexcept>

namespace qv::test {

std::vector<std::vector<double>> runNumpy(const std::string& code,
    const std::vector<std::vector<float>>& inputs, const std::vector<std::string>& args)
{
    TempDir dir;
    for (size_t i = 0; i < inputs.size(); ++i)
        writeFileBytes(
            dir / ("in" + std::to_string(i)), inputs[i].data(), inputs[i].size() * sizeof(float));
    // The snippet is pasted in at top level, so its first line must start without indentation.
    const std::string driver
        = "import sys, os\n"
          "import numpy as np\n"
          "_dir = sys.argv[1]\n"
          "_n = int(sys.argv[2])\n"
          "args = sys.argv[3:]\n"
          "inp = [np.fromfile(os.path.join(_dir, 'in%d' % i), dtype=np.float32)"
          " for i in range(_n)]\n"
          "out = []\n"
        + code
        + "\n"
          "for _i, _o in enumerate(out):\n"
          "    np.ascontiguousarray(np.asarray(_o, dtype=np.float64)).ravel().tofile("
          "os.path.join(_dir, 'out%d' % _i))\n"
          "print(len(out))\n";
    std::vector<std::string> argv { dir.path().string(), std::to_string(inputs.size()) };
    argv.insert(argv.end(), args.begin(), args.end());
    const PeerResult r = runPython(driver, argv);
    if (r.exitCode != 0)
        throw std::runtime_error("python failed: " + r.err);
    const int count = std::stoi(r.out);
    std::vector<std::vector<double>> out;
    for (int i = 0; i < count; ++i) {
        const auto bytes = readFileBytes(dir / ("out" + std::to_string(i)));
        // The script writes whole float64 values, so the division is exact: 80 bytes give 10
        // values.
        std::vector<double> v(bytes.size() / sizeof(double));
        std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(v.data()));
        out.push_back(std::move(v));
    }
    return out;
}

} // namespace qv::test

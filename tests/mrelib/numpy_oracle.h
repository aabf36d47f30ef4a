#pragma once
// Runs a NumPy/SciPy snippet on arrays of the test: the snippet sees `np`, `inp` (a list
// of float32 arrays, one per input) and `args` (the extra texts), and sets `out` to a
// list of arrays, which come back as doubles (flattened in C order).

#include <string>
#include <vector>

namespace qv::test {

std::vector<std::vector<double>> runNumpy(const std::string& code,
    const std::vector<std::vector<float>>& inputs, const std::vector<std::string>& args = {});

} // namespace qv::test

#pragma once
// Small helpers shared by the processing-library tests.

#include <cstddef>
#include <random>
#include <vector>

namespace qv::test {

// n floats drawn uniformly from [lo, hi) by a Mersenne twister seeded with seed: the same
// values for the same arguments on every run.
inline std::vector<float> randomValues(
    std::size_t n, unsigned seed, float lo = -1.0f, float hi = 1.0f)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(lo, hi);
    std::vector<float> v(n);
    for (auto& x : v)
        x = u(gen);
    return v;
}

} // namespace qv::test

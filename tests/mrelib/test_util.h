#pragma once
// Small helpers shared by the processing-library tests.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <random>
#include <vector>

namespace qv::test {

inline constexpr double kPi = std::numbers::pi;

// The estimator tests' grid: 128 x 128 pixels over 0.2 m.
inline constexpr int kN = 128;
inline constexpr double kPixel = 0.2 / kN;

// The largest absolute difference between a and b, element by element over a.
inline double maxDiff(const std::vector<float>& a, const std::vector<float>& b)
{
    double m = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        m = std::max(m, double(std::fabs(a[i] - b[i])));
    return m;
}

// A byte mask as floats, one for one.
inline std::vector<float> asFloats(const std::vector<unsigned char>& b)
{
    return std::vector<float>(b.begin(), b.end());
}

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

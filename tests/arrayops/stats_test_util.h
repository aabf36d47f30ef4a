#pragma once
// Shared pieces of the statistics and filter tests: random "r4" arrays and value comparison
// against a NumPy result.

#include "frame_test_util.h"
#include "numpy_oracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace qv::test {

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

#pragma once
// A first unwrapping for the graph cut: whole cycles found along a tree of the most reliable
// neighbour pairs. Starting the cuts from it leaves them only the places where the tree went
// wrong, where starting from the wrapped values costs about one cut per cycle the field
// spans.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::unwrap {

namespace flood {

// Pairs wait in buckets by their wrapped difference in units: bucket b holds differences
// from b / (2 * kBuckets) to (b + 1) / (2 * kBuckets).
constexpr int kBuckets = 64;
// The largest whole number of units a pair may add: float holds every integer up to 2^24.
constexpr double kMaxUnits = 16777216.0;

} // namespace flood

// For a w x h x d grid of values (x fastest), writes to cycles[p] the whole number of units
// (unit > 0; one cycle is 1.0) that brings values[p] + unit * cycles[p] within half a unit of
// its neighbour's unwrapped value, neighbour by neighbour from a seed, always over the pair
// whose wrapped difference is the smallest of those that reach a new value next (each
// 6-connected part of the finite values from its first value, which gets 0). Values that are
// not finite get 0, as do values a pair cannot reach (a difference of 2^24 units or more).
inline void floodCycles(const float* values, std::int64_t w, std::int64_t h, std::int64_t d,
    float unit, std::int32_t* cycles)
{
    const std::int64_t n = w * h * d;
    // Per voxel: kDone once it has its cycles, else 1 + the lowest bucket it waits in (0: in
    // none), so that a voxel waits again only in a lower bucket and few entries go stale.
    constexpr std::uint8_t kDone = 0xFF;
    std::vector<std::uint8_t> state(std::size_t(n), 0);
    const double u = double(unit);
    // An entry is (voxel << 3) | the direction from its parent.
    std::array<std::vector<std::uint64_t>, flood::kBuckets> buckets;
    const std::int64_t offset[6] = { -1, 1, -w, w, -w * h, w * h };
    int low = flood::kBuckets;
    // Queues the pairs from unwrapped voxel p to its neighbours that wait for a value.
    const auto reach = [&](std::int64_t p) {
        const std::int64_t x = p % w, y = (p / w) % h, z = p / (w * h);
        const bool inside[6] = { x > 0, x + 1 < w, y > 0, y + 1 < h, z > 0, z + 1 < d };
        const double vp = double(values[p]);
        for (int k = 0; k < 6; ++k) {
            if (!inside[k])
                continue;
            const std::int64_t q = p + offset[k];
            if (state[std::size_t(q)] == kDone)
                continue;
            const double t = (double(values[q]) - vp) / u;
            if (!(std::fabs(t) < flood::kMaxUnits))
                continue; // also a value that is not finite
            const double wrapped = std::fabs(t - std::nearbyint(t));
            const int b = std::min(flood::kBuckets - 1, int(wrapped * 2 * flood::kBuckets));
            if (state[std::size_t(q)] != 0 && state[std::size_t(q)] <= b + 1)
                continue;
            state[std::size_t(q)] = std::uint8_t(b + 1);
            buckets[std::size_t(b)].push_back((std::uint64_t(q) << 3) | std::uint64_t(k));
            low = std::min(low, b);
        }
    };
    for (std::int64_t seed = 0; seed < n; ++seed) {
        if (state[std::size_t(seed)] == kDone)
            continue;
        state[std::size_t(seed)] = kDone;
        cycles[seed] = 0;
        if (!std::isfinite(values[seed]))
            continue;
        reach(seed);
        while (low < flood::kBuckets) {
            auto& bucket = buckets[std::size_t(low)];
            if (bucket.empty()) {
                ++low;
                continue;
            }
            const std::uint64_t entry = bucket.back();
            bucket.pop_back();
            const auto q = std::int64_t(entry >> 3);
            if (state[std::size_t(q)] == kDone)
                continue;
            const std::int64_t p = q - offset[entry & 7];
            // q's unwrapped value is the nearest to p's: p's plus the pair's wrapped
            // difference.
            const double up = double(values[p]) / u + double(cycles[p]);
            const double k = std::nearbyint(up - double(values[q]) / u);
            if (!(std::fabs(k) < flood::kMaxUnits))
                continue;
            state[std::size_t(q)] = kDone;
            cycles[q] = std::int32_t(k);
            reach(q);
        }
    }
}

} // namespace qv::unwrap

// Automatic window/level of a look plane: the data range and the order statistics of a
// sample, found by a bucket selection over the floats' ordered bit patterns (two passes over
// the sample, no sort).

#include "core/ost_data.h"
#include "views/model/look.h"
#include "views/model/pixel_map.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Unsigned key in the order of the floats.
inline std::uint32_t orderKey(float v)
{
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return (b & 0x80000000u) ? ~b : (b | 0x80000000u);
}

// The planes of an array as one list of plane addresses in memory order.
struct PlaneWalk {
    const COstData& a;
    std::uint64_t nx, ny, np, planeBytes;
    explicit PlaneWalk(const COstData& array)
        : a(array)
        , nx(array.GetRes(0))
        , ny(array.GetRes(1))
        , np(array.GetPlaneCount())
        , planeBytes(array.GetBytesXy())
    {
    }
    const char* plane(std::uint64_t p) const
    {
        return static_cast<const char*>(a.GetBuffer()) + p * planeBytes;
    }
};

// Values at the wanted ranks (ascending, each < n) of the sample, and how often each occurs.
void selectRanks(const std::vector<float>& sample, const std::vector<std::uint64_t>& ranks,
    std::vector<float>& values, std::vector<std::uint64_t>& counts)
{
    constexpr int kBuckets = 1 << 16;
    std::vector<std::uint64_t> histogram(kBuckets, 0);
    for (float v : sample)
        ++histogram[orderKey(v) >> 16];
    // The bucket of every rank and the rank's position inside it.
    std::vector<int> slotOfBucket(kBuckets, -1);
    std::vector<int> bucketOfRank(ranks.size());
    std::vector<std::uint64_t> offsetInBucket(ranks.size());
    std::vector<int> wantedBuckets;
    std::uint64_t below = 0;
    std::size_t r = 0;
    for (int b = 0; b < kBuckets && r < ranks.size(); ++b) {
        const std::uint64_t next = below + histogram[std::size_t(b)];
        while (r < ranks.size() && ranks[r] < next) {
            if (slotOfBucket[std::size_t(b)] < 0) {
                slotOfBucket[std::size_t(b)] = static_cast<int>(wantedBuckets.size());
                wantedBuckets.push_back(b);
            }
            bucketOfRank[r] = b;
            offsetInBucket[r] = ranks[r] - below;
            ++r;
        }
        below = next;
    }
    std::vector<std::vector<float>> members(wantedBuckets.size());
    for (std::size_t s = 0; s < wantedBuckets.size(); ++s)
        members[s].reserve(histogram[std::size_t(wantedBuckets[s])]);
    for (float v : sample) {
        const int s = slotOfBucket[orderKey(v) >> 16];
        if (s >= 0)
            members[std::size_t(s)].push_back(v);
    }
    values.resize(ranks.size());
    counts.resize(ranks.size());
    for (std::size_t i = 0; i < ranks.size(); ++i) {
        std::vector<float>& m = members[std::size_t(slotOfBucket[std::size_t(bucketOfRank[i])])];
        auto nth = m.begin() + static_cast<std::ptrdiff_t>(offsetInBucket[i]);
        std::nth_element(m.begin(), nth, m.end());
        const float v = *nth;
        values[i] = v;
        counts[i] = static_cast<std::uint64_t>(std::count(m.begin(), m.end(), v));
    }
}

} // namespace

void CLookPlane::FindDataRange(const COstData& array)
{
    float lo = FLT_MAX, hi = -FLT_MAX;
    const PlaneWalk w(array);
    if (array.GetBuffer() && array.GetType() >= 0 && w.nx && w.ny) {
        std::vector<float> row(w.nx);
        const std::uint64_t rowBytes = array.GetBytesX();
        for (std::uint64_t p = 0; p < w.np; ++p)
            for (std::uint64_t y = 0; y < w.ny; ++y) {
                qv::views::GatherComponent(
                    w.plane(p) + y * rowBytes, array.GetType(), component, w.nx, row.data());
                for (float v : row)
                    if (std::isfinite(v)) {
                        lo = std::min(lo, v);
                        hi = std::max(hi, v);
                    }
            }
    }
    wl.datamin = lo;
    wl.datamax = hi;
}

void CLookPlane::AutoWindowLevel(const COstData& array)
{
    FindDataRange(array);
    const PlaneWalk w(array);
    if (!array.GetBuffer() || array.GetType() < 0 || !w.nx || !w.ny || !w.np)
        return;
    // The sample: a border of 3 left out of every dimension of at least 7 entries.
    const std::uint64_t bx = w.nx >= 7 ? 3 : 0, by = w.ny >= 7 ? 3 : 0, bp = w.np >= 7 ? 3 : 0;
    std::vector<float> sample;
    sample.reserve((w.np - 2 * bp) * (w.ny - 2 * by) * (w.nx - 2 * bx));
    std::vector<float> row(w.nx);
    const std::uint64_t rowBytes = array.GetBytesX();
    for (std::uint64_t p = bp; p < w.np - bp; ++p)
        for (std::uint64_t y = by; y < w.ny - by; ++y) {
            qv::views::GatherComponent(
                w.plane(p) + y * rowBytes, array.GetType(), component, w.nx, row.data());
            for (std::uint64_t x = bx; x < w.nx - bx; ++x) {
                const float v = row[x];
                if (std::isfinite(v))
                    sample.push_back(v + 0.0f); // -0 joins +0
            }
        }
    const std::uint64_t n = sample.size();
    if (n == 0)
        return;
    const double nf = static_cast<double>(static_cast<float>(n));
    const std::uint64_t iTop = std::min<std::uint64_t>(
        static_cast<std::uint64_t>(nf * 0.95 + 0.5), n - 1);
    const std::uint64_t iBottom = std::min<std::uint64_t>(static_cast<std::uint64_t>(nf * 0.05), n - 1);
    const std::uint64_t tenth = static_cast<std::uint64_t>(nf * 0.1);
    // Wanted ranks: the ends, the two percentiles and every (tenth + 1)-th rank: a value
    // filling more than a tenth of the sample holds one of these.
    std::vector<std::uint64_t> ranks = { 0, n - 1, iTop, iBottom };
    for (std::uint64_t k = 0; k < n; k += tenth + 1)
        ranks.push_back(k);
    std::sort(ranks.begin(), ranks.end());
    ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
    std::vector<float> values;
    std::vector<std::uint64_t> counts;
    selectRanks(sample, ranks, values, counts);
    auto valueAt = [&](std::uint64_t rank) {
        return values[std::size_t(std::lower_bound(ranks.begin(), ranks.end(), rank) - ranks.begin())];
    };
    const float lo = valueAt(0), hi = valueAt(n - 1);
    float t = 2.0f * valueAt(iTop);
    if (t > hi)
        t = hi;
    float b = valueAt(iBottom);
    if (lo == 0.0f && b - (hi - lo) * 0.5f < 0.0f)
        b = 0.0f;
    wl.window = t - b;
    wl.level = (b + t) * 0.5f;
    // The most frequent value (the smallest among equal counts).
    std::uint64_t best = 0;
    float mode = 0.0f;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (counts[i] > best || (counts[i] == best && values[i] < mode)) {
            best = counts[i];
            mode = values[i];
        }
    if (best > tenth && mode > lo && mode < hi)
        wl.level = mode;
    if (wl.window == 0.0f) {
        wl.level = (wl.datamin + wl.datamax) * 0.5f;
        wl.window = wl.datamax - wl.datamin;
    }
    if (wl.window == 0.0f)
        wl.window = 1.0f;
}

#pragma once
// The steps that the plane and the volume graph-cut unwrappers (UnwrapGraphCut,
// UnwrapGraphCut3d) share: their arrays, the clique capacities of one neighbour direction
// and the capacity of a cut. A plane is a volume of one slice here.

#include "arrayops/unwrap/grid_block.h"
#include "arrayops/unwrap/pairwise_energy.h"
#include "arrayops/unwrap/unwrap_sizes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace qv::unwrap {

// Entries per array for n points with `directions` clique arrays, checked so that the
// largest array's byte count fits; std::length_error with `what` otherwise.
inline std::size_t cutArrayCount(std::uint64_t n, int directions, const char* what)
{
    const std::uint64_t bytes = std::uint64_t(directions) * sizeof(float);
    return checkedBytes(n, bytes, what) / bytes;
}

// Releases the four arrays of a record R (members source, sink, clique, cut, all in its
// block `arrays`) and nulls them.
template <class R> void freeCutArrays(R& r)
{
    r.arrays.clear();
    r.source = r.sink = r.clique = nullptr;
    r.cut = nullptr;
}

// Allocates them, zero-filled, for `count` points in one block (a large one offered huge
// pages, which the sweeps over the volume fault in far fewer steps); on failure leaves them
// released and rethrows.
template <class R> void allocateCutArrays(R& r, std::size_t count, int directions)
{
    freeCutArrays(r);
    try {
        const std::uint64_t n = std::uint64_t(count) + 1;
        const std::size_t oSource = r.arrays.reserve(4 * n);
        const std::size_t oSink = r.arrays.reserve(4 * n);
        const std::size_t oClique = r.arrays.reserve(4 * (std::uint64_t(directions) * count + 1));
        const std::size_t oCut = r.arrays.reserve(4 * n);
        r.arrays.allocate();
        r.source = r.arrays.template at<float>(oSource);
        r.sink = r.arrays.template at<float>(oSink);
        r.clique = r.arrays.template at<float>(oClique);
        r.cut = r.arrays.template at<std::int32_t>(oCut);
    } catch (...) {
        freeCutArrays(r);
        throw;
    }
}

// Calls f(p, q) for every pair (p, q = p + (dx, dy, dz)) inside a w x h x d grid, p in
// x-fastest order.
template <class F>
void forEachPair(std::int64_t w, std::int64_t h, std::int64_t d, int dx, int dy, int dz, F&& f)
{
    const std::int64_t z0 = std::max<std::int64_t>(0, -dz), z1 = std::min(d, d - dz);
    const std::int64_t y0 = std::max<std::int64_t>(0, -dy), y1 = std::min(h, h - dy);
    const std::int64_t x0 = std::max<std::int64_t>(0, -dx), x1 = std::min(w, w - dx);
    const std::int64_t offset = (std::int64_t(dz) * h + dy) * w + dx;
    for (std::int64_t z = z0; z < z1; ++z)
        for (std::int64_t y = y0; y < y1; ++y)
            for (std::int64_t x = x0; x < x1; ++x) {
                const std::int64_t p = (z * h + y) * w + x;
                f(p, p + offset);
            }
}

// Adds to the terminal capacities and to `clique` (one array of w * h * d) the terms of
// every pair (p, p + (dx, dy, dz)) inside the grid, p in x-fastest order.
inline void addCliqueEnergies(const float* values, float* clique, float* source, float* sink,
    std::int64_t w, std::int64_t h, std::int64_t d, int dx, int dy, int dz, float step)
{
    forEachPair(w, h, d, dx, dy, dz, [&](std::int64_t p, std::int64_t q) {
        addPairEnergy(values[p], values[q], step, source[p], sink[p], source[q], sink[q], clique[p]);
    });
}

// The same graph up to a constant, for the pairs along one axis (dx, dy, dz a unit step
// forward): both one-sided terms of a pair (p, q) and (q, p), which give p a capacity from
// the source that q has to the sink or the other way round, are sent over the pair's own
// links as far as they carry (f from p to q, negative from q to p), so the links keep
// w(p -> q) - f and w(q -> p) + f and only the rest stays on p and q. The minimum cuts are
// those of addCliqueEnergies' graph; but where the values vary slowly every pair's terms
// pass over its links and the voxels keep no terminal capacity, which leaves a maximum flow
// little to do. The pair's two sides are given the same amount (half the difference of
// the two sums, which differ by rounding only), so nothing is left where all was sent.
// Each pair sets its two links (every link belongs to one pair, so `forward` and `backward`
// need no clearing; entries with no pair are left as they are) and adds to the terminal
// capacities.
inline void addSentPairs(const float* values, float* forward, float* backward, float* source,
    float* sink, std::int64_t w, std::int64_t h, std::int64_t d, int dx, int dy, int dz, float step)
{
    forEachPair(w, h, d, dx, dy, dz, [&](std::int64_t p, std::int64_t q) {
        float tp = 0.0f, uq = 0.0f, wpq = 0.0f, tq = 0.0f, up = 0.0f, wqp = 0.0f;
        const bool one = pairTerms(values[p], values[q], step, tp, uq, wpq);
        const bool other = pairTerms(values[q], values[p], step, tq, up, wqp);
        float toP = 0.0f, toQ = 0.0f, ahead = 0.0f, back = 0.0f;
        if (one) {
            toP += tp;
            toQ += uq;
            ahead = std::max(wpq, 0.0f);
        }
        if (other) {
            toQ += tq;
            toP += up;
            back = std::max(wqp, 0.0f);
        }
        const float excess = 0.5f * (toP - toQ);
        const float f = std::clamp(excess, -back, ahead);
        forward[p] = ahead - f;
        backward[q] = back + f;
        const float rest = excess - f;
        if (rest > 0.0f) {
            source[p] += rest;
            sink[q] += rest;
        } else if (rest < 0.0f) {
            sink[p] -= rest;
            source[q] -= rest;
        }
    });
}

// The capacity of the cut `side` (1 for the sink side) in addCliqueEnergies' graph for the
// pairs along (dx, dy, dz): every pair term whose capacity the cut severs, summed in double.
template <class Side>
double cutEnergy(const float* values, std::int64_t w, std::int64_t h, std::int64_t d, int dx,
    int dy, int dz, float step, const Side& side)
{
    double sum = 0.0;
    const auto severed = [](float term, int label) {
        // A capacity from the source is cut on the sink side, one to the sink on the other.
        return term > 0.0f ? (label ? term : 0.0f) : (label ? 0.0f : -term);
    };
    forEachPair(w, h, d, dx, dy, dz, [&](std::int64_t p, std::int64_t q) {
        float t = 0.0f, u = 0.0f, link = 0.0f;
        if (!pairTerms(values[p], values[q], step, t, u, link))
            return;
        const int sp = side(p), sq = side(q);
        sum += double(severed(t, sp)) + double(severed(u, sq));
        if (link > 0.0f && sp == 0 && sq == 1)
            sum += double(link);
    });
    return sum;
}

} // namespace qv::unwrap

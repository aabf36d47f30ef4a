#pragma once
// The steps that the plane and the volume graph-cut unwrappers (UnwrapGraphCut,
// UnwrapGraphCut3d) share: their arrays, the clique capacities of one neighbour direction
// and the shift of the values by a cut. A plane is a volume of one slice here.

#include "arrayops/unwrap/pairwise_energy.h"
#include "arrayops/unwrap/unwrap_sizes.h"

#include <algorithm>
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

// Releases the four arrays of a record R (members source, sink, clique, cut) and nulls them.
template <class R> void freeCutArrays(R& r)
{
    delete[] r.source;
    delete[] r.sink;
    delete[] r.clique;
    delete[] r.cut;
    r.source = r.sink = r.clique = nullptr;
    r.cut = nullptr;
}

// Allocates them for `count` points; on failure frees what it got and rethrows.
template <class R> void allocateCutArrays(R& r, std::size_t count, int directions)
{
    try {
        r.source = new float[count + 1];
        r.sink = new float[count + 1];
        r.clique = new float[std::size_t(directions) * count + 1];
        r.cut = new std::int32_t[count + 1];
    } catch (...) {
        freeCutArrays(r);
        throw;
    }
}

// Adds to the terminal capacities and to `clique` (one array of w * h * d) the terms of
// every pair (p, p + (dx, dy, dz)) inside the grid, p in x-fastest order.
inline void addCliqueEnergies(const float* values, float* clique, float* source, float* sink,
    std::int64_t w, std::int64_t h, std::int64_t d, int dx, int dy, int dz, float step)
{
    const std::int64_t z0 = std::max<std::int64_t>(0, -dz), z1 = std::min(d, d - dz);
    const std::int64_t y0 = std::max<std::int64_t>(0, -dy), y1 = std::min(h, h - dy);
    const std::int64_t x0 = std::max<std::int64_t>(0, -dx), x1 = std::min(w, w - dx);
    const std::int64_t offset = (std::int64_t(dz) * h + dy) * w + dx;
    for (std::int64_t z = z0; z < z1; ++z)
        for (std::int64_t y = y0; y < y1; ++y)
            for (std::int64_t x = x0; x < x1; ++x) {
                const std::int64_t p = (z * h + y) * w + x;
                addPairEnergy(values[p], values[p + offset], step, source[p], sink[p],
                    source[p + offset], sink[p + offset], clique[p]);
            }
}

// cut[p] = segment(x, y, z) over the grid, x fastest. When the cut holds some but not all
// points, the values where it is 1 are shifted by step and the answer is true; otherwise
// nothing changes and the answer is false.
template <class Segment>
bool shiftByCut(float* values, std::int32_t* cut, std::uint64_t nx, std::uint64_t ny,
    std::uint64_t nz, float step, const Segment& segment)
{
    const std::uint64_t n = nx * ny * nz;
    std::uint64_t ones = 0, p = 0;
    for (std::uint64_t z = 0; z < nz; ++z)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t x = 0; x < nx; ++x, ++p) {
                cut[p] = segment(static_cast<std::int64_t>(x), static_cast<std::int64_t>(y),
                    static_cast<std::int64_t>(z));
                ones += static_cast<std::uint64_t>(cut[p]);
            }
    if (ones == 0 || ones == n)
        return false;
    for (p = 0; p < n; ++p)
        values[p] += static_cast<float>(cut[p]) * step;
    return true;
}

} // namespace qv::unwrap

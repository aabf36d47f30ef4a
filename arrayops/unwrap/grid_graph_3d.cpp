#include "arrayops/unwrap/grid_graph_3d.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

constexpr std::int32_t kFar = std::numeric_limits<std::int32_t>::max();

using qv::unwrap::sanitizeCapacity;

inline std::uint64_t padded(std::uint64_t n)
{
    return 4 * ((n + 1) / 4) + 4;
}

} // namespace

GridGraph3d::GridGraph3d(std::int64_t nx, std::int64_t ny, std::int64_t nz)
{
    if (nx < 0 || ny < 0 || nz < 0)
        throw std::invalid_argument("GridGraph3d: negative size");
    constexpr std::uint64_t limit = qv::unwrap::kMaxGraphNodes - 16;
    const std::uint64_t X = padded(std::uint64_t(nx)), Y = padded(std::uint64_t(ny)),
                        Z = padded(std::uint64_t(nz));
    if (X > limit || Y > limit || Z > limit || X * Y > limit || X * Y * Z > limit)
        throw std::length_error("grid graph too large");
    nx_ = static_cast<std::int32_t>(nx);
    ny_ = static_cast<std::int32_t>(ny);
    nz_ = static_cast<std::int32_t>(nz);
    xb_ = static_cast<std::int32_t>(X / 4);
    yb_ = static_cast<std::int32_t>(Y / 4);
    stepY_ = 64 * xb_ - 12;
    stepZ_ = 64 * xb_ * yb_ - 48;
    allocate(X * Y * Z, &dist_);
}

inline void GridGraph3d::lower(std::int32_t i, int d, float f)
{
    float& r = res(i, d);
    r -= f;
    if (r == 0.0f)
        label_[i] &= static_cast<std::uint8_t>(~(4u << d));
}

inline void GridGraph3d::raise(std::int32_t i, int d, float f)
{
    float& r = res(i, d);
    r += f;
    if (r != 0.0f)
        label_[i] |= static_cast<std::uint8_t>(4u << d);
}

void GridGraph3d::SetCapacities(const float* source, const float* sink, const float* minusX,
    const float* plusX, const float* minusY, const float* plusY, const float* minusZ,
    const float* plusZ)
{
    requireBlock();
    resetFlow();
    const float* planes[6] = { minusX, plusX, minusY, plusY, minusZ, plusZ };
    std::int64_t p = 0;
    for (std::int32_t z = 0; z < nz_; ++z)
        for (std::int32_t y = 0; y < ny_; ++y)
            for (std::int32_t x = 0; x < nx_; ++x, ++p) {
                const std::int32_t i = node(x + 1, y + 1, z + 1);
                parentDir_[i] = kNoParent;
                terminal_[i] = 0.0f;
                std::uint8_t label
                    = splitTerminal(i, sanitizeCapacity(source[p]), sanitizeCapacity(sink[p]));
                if (label != 0) {
                    parentDir_[i] = kTerminal;
                    dist_[i] = 1;
                }
                const bool inside[6]
                    = { x > 0, x + 1 < nx_, y > 0, y + 1 < ny_, z > 0, z + 1 < nz_ };
                for (int d = 0; d < 6; ++d) {
                    const float r = inside[d] ? sanitizeCapacity(planes[d][p]) : 0.0f;
                    res(i, d) = r;
                    if (r != 0.0f)
                        label |= static_cast<std::uint8_t>(4u << d);
                }
                label_[i] = label;
            }
    for (std::int32_t i = 0; i < nodes_; ++i) {
        const std::uint8_t t = tree(i);
        if (t == 1) {
            for (int d = 0; d < 6; ++d) {
                if (open(i, d) && tree(neighbour(i, d)) != 1) {
                    activate(i);
                    break;
                }
            }
        } else if (t == 2) {
            for (int d = 0; d < 6; ++d) {
                const std::int32_t q = neighbour(i, d);
                if (tree(q) == 0 && open(q, d ^ 1)) {
                    activate(i);
                    break;
                }
            }
        }
    }
}

bool GridGraph3d::Grow(std::int32_t& ps, std::int32_t& qs, int& dir)
{
    while (head_ != 0) {
        const std::int32_t p = head_;
        const std::uint8_t t = tree(p);
        if (t == 1) {
            for (int d = 0; d < 6; ++d) {
                if (!open(p, d))
                    continue;
                const std::int32_t q = neighbour(p, d);
                const std::uint8_t tq = tree(q);
                if (tq == 2) {
                    ps = p;
                    qs = q;
                    dir = d;
                    return true;
                }
                if (tq == 0) {
                    setTree(q, 1);
                    parentDir_[q] = static_cast<std::uint8_t>(d ^ 1);
                    parent_[q] = p;
                    stamp_[q] = stamp_[p];
                    dist_[q] = dist_[p] + 1;
                    activate(q);
                }
            }
        } else if (t == 2) {
            for (int d = 0; d < 6; ++d) {
                const std::int32_t q = neighbour(p, d);
                if (!open(q, d ^ 1))
                    continue;
                const std::uint8_t tq = tree(q);
                if (tq == 1) {
                    ps = q;
                    qs = p;
                    dir = d ^ 1;
                    return true;
                }
                if (tq == 0) {
                    setTree(q, 2);
                    parentDir_[q] = static_cast<std::uint8_t>(d ^ 1);
                    parent_[q] = p;
                    stamp_[q] = stamp_[p];
                    dist_[q] = dist_[p] + 1;
                    activate(q);
                }
            }
        }
        dropHead(); // p leaves the list
    }
    return false;
}

void GridGraph3d::Augment(std::int32_t p, std::int32_t q, int d)
{
    const float f = bottleneck(p, q, d);

    lower(p, d, f);
    raise(q, d ^ 1, f);

    std::int32_t x = p;
    while (parentDir_[x] != kTerminal) {
        const int pd = parentDir_[x];
        const std::int32_t par = parent_[x];
        lower(par, pd ^ 1, f);
        raise(x, pd, f);
        if (!open(par, pd ^ 1))
            orphan(x);
        x = par;
    }
    drainTerminal(x, f);

    x = q;
    while (parentDir_[x] != kTerminal) {
        const int pd = parentDir_[x];
        const std::int32_t par = parent_[x];
        lower(x, pd, f);
        raise(par, pd ^ 1, f);
        if (!open(x, pd))
            orphan(x);
        x = par;
    }
    drainTerminal(x, f);

    flow_ += f;
}

void GridGraph3d::Adopt()
{
    const std::int32_t t = time_;
    OrphanQueue queue;
    std::int32_t freed = 0, o = 0;
    while (nextOrphan(queue, o)) {
        const std::uint8_t tr = tree(o);
        std::int32_t best = -1, bestDist = kFar;
        int bestDir = 0;
        for (int d = 0; d < 6; ++d) {
            const std::int32_t c = neighbour(o, d);
            if (tree(c) != tr)
                continue;
            if (!(tr == 1 ? open(c, d ^ 1) : open(o, d)))
                continue;
            // Distance of c to its terminal, traced through the parents.
            std::int32_t dist = 0;
            std::int32_t k = c;
            for (;;) {
                if (stamp_[k] == t) {
                    dist += dist_[k];
                    break;
                }
                const std::uint8_t pd = parentDir_[k];
                if (pd == kNoParent) {
                    dist = kFar;
                    break;
                }
                ++dist;
                if (pd == kTerminal) {
                    stamp_[k] = t;
                    dist_[k] = 1;
                    break;
                }
                k = parent_[k];
            }
            if (dist == kFar)
                continue;
            if (dist < bestDist) {
                bestDist = dist;
                best = c;
                bestDir = d;
            }
            // Refresh the traced nodes: stamped now, with their distances.
            for (k = c; stamp_[k] != t; k = parent_[k]) {
                stamp_[k] = t;
                dist_[k] = dist--;
            }
        }
        if (best >= 0) {
            parentDir_[o] = static_cast<std::uint8_t>(bestDir);
            parent_[o] = best;
            stamp_[o] = t;
            dist_[o] = bestDist + 1;
            continue;
        }
        setTree(o, 0);
        freedQueue_[freed++] = o;
        for (int d = 0; d < 6; ++d) {
            const std::int32_t n = neighbour(o, d);
            if (tree(n) == tr && parentDir_[n] < kNoParent && parent_[n] == o)
                queueOrphan(queue, n);
        }
    }
    for (std::int32_t k = 0; k < freed; ++k) {
        const std::int32_t f = freedQueue_[k];
        for (int d = 0; d < 6; ++d) {
            const std::int32_t n = neighbour(f, d);
            const std::uint8_t tn = tree(n);
            if ((tn == 1 && open(n, d ^ 1)) || (tn == 2 && open(f, d)))
                activate(n);
        }
    }
}

int GridGraph3d::Segment(std::int64_t x, std::int64_t y, std::int64_t z) const
{
    if (x < 0 || y < 0 || z < 0 || x >= nx_ || y >= ny_ || z >= nz_ || block_.empty())
        return 0;
    return tree(node(static_cast<std::int32_t>(x) + 1, static_cast<std::int32_t>(y) + 1,
               static_cast<std::int32_t>(z) + 1))
            == 2
        ? 1
        : 0;
}

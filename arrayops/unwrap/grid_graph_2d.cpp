/*
 * Finds a minimum cut of a four-neighbour grid by growing two trees, from the source (label 1) and
 * from the sink (label 2), until no link with capacity left joins them. SetCapacities loads the
 * capacities and lists the starting nodes. The inherited MaxFlow then repeats Grow, which finds a
 * joining path, Augment, which pushes flow along it and orphans the nodes cut off, and Adopt,
 * which gives those new parents or frees them. They share labels, parents and residuals, so
 * Segment gives the cut only after MaxFlow.
 */
#include "arrayops/unwrap/grid_graph_2d.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// Order in which adoption scans the neighbours: left, right, up, down.
constexpr int kAdoptOrder[4]
    = { GridGraph2d::kLeft, GridGraph2d::kRight, GridGraph2d::kUp, GridGraph2d::kDown };

using qv::unwrap::sanitizeCapacity;

} // namespace

// Pads each axis to a multiple of 8 with room for a border node on both sides: w = 6 gives 8, w =
// 7 gives 16.
GridGraph2d::GridGraph2d(std::int64_t w, std::int64_t h)
{
    if (w < 0 || h < 0)
        throw std::invalid_argument("GridGraph2d: negative size");
    // Sizes in 64 bits: the padded grid must keep its node indices in 32 bits.
    const std::uint64_t W = 8 * ((std::uint64_t(w) + 1) / 8) + 8;
    const std::uint64_t H = 8 * ((std::uint64_t(h) + 1) / 8) + 8;
    // Both sides are tested alone first, so each is below 2^31 and the product cannot wrap in 64
    // bits.
    if (W > qv::unwrap::kMaxGraphNodes || H > qv::unwrap::kMaxGraphNodes
        || W * H > qv::unwrap::kMaxGraphNodes - 16)
        throw std::length_error("grid graph too large");
    w_ = static_cast<std::int32_t>(w);
    h_ = static_cast<std::int32_t>(h);
    W_ = static_cast<std::int32_t>(W);
    H_ = static_cast<std::int32_t>(H);
    blocksPerRow_ = W_ / 8;
    rowStep_ = 64 * blocksPerRow_ - 56;
    allocate(W * H);
}

void GridGraph2d::SetCapacities(const float* source, const float* sink, const float* left,
    const float* right, const float* up, const float* down)
{
    requireBlock();
    resetFlow();
    const float* planes[4] = { right, down, up, left }; // by direction
    std::int64_t p = 0;
    for (std::int32_t y = 0; y < h_; ++y) {
        for (std::int32_t x = 0; x < w_; ++x, ++p) {
            const std::int32_t i = node(x + 1, y + 1);
            parentDir_[i] = kNoParent;
            terminal_[i] = 0.0f;
            // With 5 from the source and 3 to the sink, 3 flows at once and the node joins the
            // source tree with 2 left; equal capacities leave it free.
            label_[i] = splitTerminal(i, sanitizeCapacity(source[p]), sanitizeCapacity(sink[p]));
            if (label_[i] != 0)
                parentDir_[i] = kTerminal;
            // Links leading out of the grid get 0 whatever the caller passed, so the trees never
            // enter the padding.
            const bool inside[4] = { x + 1 < w_, y + 1 < h_, y > 0, x > 0 };
            for (int d = 0; d < 4; ++d)
                res(i, d) = inside[d] ? sanitizeCapacity(planes[d][p]) : 0.0f;
        }
    }
    // This needs a second pass because it compares neighbours' labels, which must all be set
    // first.
    for (std::int32_t i = 0; i < nodes_; ++i) {
        if (label_[i] == 1) {
            for (int d = 0; d < 4; ++d) {
                if (res(i, d) != 0.0f && label_[neighbour(i, d)] != 1) {
                    activate(i);
                    break;
                }
            }
        } else if (label_[i] == 2) {
            // Only free neighbours count here: an open link from the source tree already lists the
            // node at its source end.
            for (int d = 0; d < 4; ++d) {
                const std::int32_t q = neighbour(i, d);
                if (label_[q] == 0 && res(q, reverse(d)) != 0.0f) {
                    activate(i);
                    break;
                }
            }
        }
    }
}

// On success p stays at the head, so the next call scans it again for further paths; if Adopt has
// freed it meanwhile, its label 0 lets it drop off.
bool GridGraph2d::Grow(std::int32_t& ps, std::int32_t& qs, int& dir)
{
    while (head_ != 0) {
        const std::int32_t p = head_;
        const std::uint8_t tree = label_[p];
        if (tree == 1) {
            for (int d = 0; d < 4; ++d) {
                if (res(p, d) == 0.0f)
                    continue;
                const std::int32_t q = neighbour(p, d);
                if (label_[q] == 2) {
                    ps = p;
                    qs = q;
                    dir = d;
                    return true;
                }
                if (label_[q] == 0) {
                    label_[q] = 1;
                    parentDir_[q] = static_cast<std::uint8_t>(reverse(d));
                    parent_[q] = p;
                    activate(q);
                }
            }
        } else if (tree == 2) {
            for (int d = 0; d < 4; ++d) {
                const std::int32_t q = neighbour(p, d);
                // Flow in the sink tree runs from child to parent, so q's residual toward p
                // decides, not p's own.
                if (res(q, reverse(d)) == 0.0f)
                    continue;
                if (label_[q] == 1) {
                    ps = q;
                    qs = p;
                    dir = reverse(d);
                    return true;
                }
                if (label_[q] == 0) {
                    label_[q] = 2;
                    parentDir_[q] = static_cast<std::uint8_t>(reverse(d));
                    parent_[q] = p;
                    activate(q);
                }
            }
        }
        dropHead(); // p leaves the list
    }
    return false;
}

// f is the smallest capacity on the path, so its subtraction there gives exactly 0 and the tests
// need no tolerance. With links of 3 and 5 and roots of 2 and 4, f is 2 and the source root
// becomes an orphan.
void GridGraph2d::Augment(std::int32_t p, std::int32_t q, int d)
{
    const float f = bottleneck(p, q, d);

    res(p, d) -= f;
    // The opposite residual gains f, so a later path can send this flow back.
    res(q, reverse(d)) += f;

    // Source side: the edges from parent to child lose f.
    std::int32_t x = p;
    while (parentDir_[x] != kTerminal) {
        const int pd = parentDir_[x];
        const std::int32_t par = parent_[x];
        float& forward = res(par, reverse(pd));
        forward -= f;
        res(x, pd) += f;
        if (forward == 0.0f)
            orphan(x);
        x = par;
    }
    drainTerminal(x, f);

    // Sink side: the edges from child to parent lose f.
    x = q;
    while (parentDir_[x] != kTerminal) {
        const int pd = parentDir_[x];
        const std::int32_t par = parent_[x];
        float& forward = res(x, pd);
        forward -= f;
        res(par, reverse(pd)) += f;
        if (forward == 0.0f)
            orphan(x);
        x = par;
    }
    drainTerminal(x, f);

    flow_ += f;
}

// Follows parents to a root or a node stamped t, then stamps the way, so later checks in this
// round stop early. A chain that ends at an orphan stays unstamped, since that orphan may yet be
// adopted.
bool GridGraph2d::HasValidOrigin(std::int32_t c, std::int32_t t)
{
    if (stamp_[c] == t)
        return true;
    std::int32_t x = c;
    std::int32_t end;
    bool inclusive;
    for (;;) {
        if (parentDir_[x] == kNoParent)
            return false;
        if (parentDir_[x] == kTerminal) {
            end = x;
            inclusive = true;
            break;
        }
        x = parent_[x];
        if (stamp_[x] == t) {
            end = x;
            inclusive = false;
            break;
        }
    }
    for (std::int32_t y = c; y != end; y = parent_[y])
        stamp_[y] = t;
    if (inclusive)
        stamp_[end] = t;
    return true;
}

void GridGraph2d::Adopt()
{
    const std::int32_t t = time_;
    OrphanQueue queue;
    std::int32_t freed = 0, o = 0;
    while (nextOrphan(queue, o)) {
        const std::uint8_t tree = label_[o];
        bool adopted = false;
        for (const int d : kAdoptOrder) {
            const std::int32_t c = neighbour(o, d);
            if (label_[c] != tree)
                continue;
            const float r = tree == 1 ? res(c, reverse(d)) : res(o, d);
            // The origin test also keeps o from adopting its own descendant, which would close a
            // loop.
            if (r == 0.0f || !HasValidOrigin(c, t))
                continue;
            parentDir_[o] = static_cast<std::uint8_t>(d);
            parent_[o] = c;
            stamp_[o] = t;
            adopted = true;
            break;
        }
        if (adopted)
            continue;
        label_[o] = 0;
        freedQueue_[freed++] = o;
        for (const int d : kAdoptOrder) {
            const std::int32_t n = neighbour(o, d);
            // The direction is tested too because orphan() leaves parent_ unchanged, and a waiting
            // orphan must not be queued twice.
            if (label_[n] == tree && parentDir_[n] < kNoParent && parent_[n] == o)
                queueOrphan(queue, n);
        }
    }
    // Runs once all orphans are settled, since labels can change until then; neighbours able to
    // reach a freed node become active so that Grow can retake it.
    for (std::int32_t k = 0; k < freed; ++k) {
        const std::int32_t f = freedQueue_[k];
        for (const int d : kAdoptOrder) {
            const std::int32_t n = neighbour(f, d);
            if (label_[n] == 1 && res(n, reverse(d)) != 0.0f)
                activate(n);
        }
        for (const int d : kAdoptOrder) {
            const std::int32_t n = neighbour(f, d);
            if (label_[n] == 2 && res(f, d) != 0.0f)
                activate(n);
        }
    }
}

// Nodes in neither tree count as the source side, 0.
int GridGraph2d::Segment(std::int64_t x, std::int64_t y) const
{
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || block_.empty())
        return 0;
    return label_[node(static_cast<std::int32_t>(x) + 1, static_cast<std::int32_t>(y) + 1)] == 2
        ? 1
        : 0;
}

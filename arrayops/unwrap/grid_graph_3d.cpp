#include "arrayops/unwrap/grid_graph_3d.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <type_traits>

namespace {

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
    allocate(X * Y * Z, &dist_, &side_, false);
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
                side_[i] = label == 2 ? kSinkTerminal : 0;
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
    for (auto& list : orphans_)
        list.clear();
    orphanLow_ = 0;
    orphanHigh_ = -1;
    growing_ = 0;
    for (int t = 1; t <= 2; ++t) {
        level_[t] = 1;
        active_[t].clear();
        nextLevel_[t].clear();
    }
    // The roots form the first level of each tree, all to be scanned: a root whose
    // neighbours are all in its own tree now may see one of them leave it later.
    for (std::int32_t i = 0; i < nodes_; ++i)
        if (tree(i) != 0)
            active_[tree(i)].push_back(i);
}

void GridGraph3d::MaxFlow()
{
    requireBlock();
    try {
        // Grow the shallower tree by one level (the two stay about as deep, which keeps the
        // orphans of an augmentation few); once either tree cannot grow, no path from the
        // source to the sink is left.
        while (!active_[1].empty() && !active_[2].empty()) {
            const int t = level_[1] <= level_[2] ? 1 : 2;
            if (!growLevel(t))
                break;
        }
    } catch (const std::bad_alloc&) {
        growing_ = 0;
        throw qv::unwrap::BadAllocation();
    }
    markSinkSide();
}

// Scans every node of tree t's deepest level: a neighbour in the other tree closes a path,
// which is augmented at once; a free one joins the level below. Returns whether that level
// has nodes.
bool GridGraph3d::growLevel(int t)
{
    growing_ = t;
    std::vector<std::int32_t>& active = active_[t];
    std::vector<std::int32_t>& next = nextLevel_[t];
    next.clear();
    for (std::size_t k = 0; k < active.size(); ++k) {
        const std::int32_t v = active[k];
        if (tree(v) == t && dist_[v] == level_[t])
            scan(t, v);
    }
    growing_ = 0;
    ++level_[t];
    active.clear();
    for (const std::int32_t v : next)
        if (tree(v) == t && dist_[v] == level_[t])
            active.push_back(v);
    next.clear();
    return !active.empty();
}

void GridGraph3d::scan(int t, std::int32_t v)
{
    const std::int32_t level = level_[t];
    for (int d = 0; d < 6; ++d) {
        for (;;) {
            const std::int32_t w = neighbour(v, d);
            if (!feeds(t, w, v, d ^ 1))
                break;
            const std::uint8_t tw = tree(w);
            if (tw == 0) {
                setTree(w, static_cast<std::uint8_t>(t));
                parentDir_[w] = static_cast<std::uint8_t>(d ^ 1);
                parent_[w] = v;
                dist_[w] = level + 1;
                nextLevel_[t].push_back(w);
                break;
            }
            if (tw == t)
                break;
            if (t == 1)
                Augment(v, w, d);
            else
                Augment(w, v, d ^ 1);
            Adopt();
            if (tree(v) != t || dist_[v] != level)
                return;
        }
    }
}

inline void GridGraph3d::loseParent(std::int32_t i)
{
    parentDir_[i] = kNoParent;
    const std::int32_t l = dist_[i];
    if (std::size_t(l) >= orphans_.size())
        orphans_.resize(std::max<std::size_t>(2 * std::size_t(l), 64));
    orphans_[std::size_t(l)].push_back(i);
    if (orphanHigh_ < orphanLow_) {
        orphanLow_ = orphanHigh_ = l;
    } else {
        orphanLow_ = std::min(orphanLow_, l);
        orphanHigh_ = std::max(orphanHigh_, l);
    }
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
            loseParent(x);
        x = par;
    }
    terminal_[x] -= f;
    if (terminal_[x] == 0.0f && !refill(x))
        loseParent(x);

    x = q;
    while (parentDir_[x] != kTerminal) {
        const int pd = parentDir_[x];
        const std::int32_t par = parent_[x];
        lower(x, pd, f);
        raise(par, pd ^ 1, f);
        if (!open(x, pd))
            loseParent(x);
        x = par;
    }
    terminal_[x] -= f;
    if (terminal_[x] == 0.0f && !refill(x))
        loseParent(x);

    flow_ += f;
}

// Root x has run out of terminal capacity. A neighbouring root y of the same tree can hand
// it some along the link between them: in the source tree y sends it to x, which then holds
// it as its own capacity from the source; in the sink tree x sends it to y and may then
// pass that much on to the sink itself. The flow so far stays a valid preflow whose excess
// (or deficit) sits at a root, which leaves the same sink side of the cut once the trees
// stop growing, and x stays a root, so its subtree needs no repair. A root with more
// capacity than the link carries gives the link's residual and stays a root; otherwise a
// root without children gives all it has and becomes the orphan instead of x. Returns
// whether x got capacity back.
bool GridGraph3d::refill(std::int32_t x)
{
    const std::uint8_t t = tree(x);
    int spare = -1;
    for (int d = 0; d < 6; ++d) {
        const std::int32_t y = neighbour(x, d);
        if (tree(y) != t || parentDir_[y] != kTerminal || !open(t == 1 ? y : x, t == 1 ? d ^ 1 : d))
            continue;
        const float f = t == 1 ? res(y, d ^ 1) : res(x, d);
        if (terminal_[y] > f) {
            moveTerminal(x, d, f);
            return true;
        }
        if (spare < 0 && childless(y))
            spare = d;
    }
    if (spare < 0)
        return false;
    const std::int32_t y = neighbour(x, spare);
    moveTerminal(x, spare, terminal_[y]);
    loseParent(y);
    return true;
}

// Moves f of the terminal capacity of root y, x's neighbour along d, to x, over the link
// between them (y -> x in the source tree, x -> y in the sink tree).
void GridGraph3d::moveTerminal(std::int32_t x, int d, float f)
{
    const std::int32_t y = neighbour(x, d);
    if (tree(x) == 1) {
        lower(y, d ^ 1, f);
        raise(x, d, f);
    } else {
        lower(x, d, f);
        raise(y, d ^ 1, f);
    }
    terminal_[y] -= f;
    terminal_[x] = f;
}

// Whether no node of y's tree hangs from y.
bool GridGraph3d::childless(std::int32_t y) const
{
    const std::uint8_t t = tree(y);
    for (int e = 0; e < 6; ++e) {
        const std::int32_t u = neighbour(y, e);
        if (tree(u) == t && parentDir_[u] == (e ^ 1))
            return false;
    }
    return true;
}

// Gives every orphan a parent one level above it, or, when it has none, the lowest level
// its tree's neighbours allow (its children become orphans); an orphan that would fall below
// its tree's deepest level leaves the tree. Orphans are taken in order of their labels, so
// that every one is settled before those under it.
void GridGraph3d::Adopt()
{
    for (std::int32_t l = orphanLow_; l <= orphanHigh_; ++l) {
        while (!orphans_[std::size_t(l)].empty()) {
            // (Settling may add levels, so the list is looked up each time.)
            const std::int32_t v = orphans_[std::size_t(l)].back();
            orphans_[std::size_t(l)].pop_back();
            settle(v);
        }
    }
    orphanLow_ = 0;
    orphanHigh_ = -1;
}

void GridGraph3d::settle(std::int32_t v)
{
    if ((label_[v] & 3) == 1)
        settleIn<1>(v);
    else
        settleIn<2>(v);
}

template <int T> void GridGraph3d::settleIn(std::int32_t v)
{
    const unsigned lv = label_[v];
    const std::int32_t dv = dist_[v];
    int best = -1;
    std::int32_t bestDist = 0;
    unsigned children = 0;
    // Looks at the neighbour along D: notes a child, takes a possible parent; true when it
    // is one level above v. (The tree is known when compiling, so the residual bit tested
    // is a fixed one of u's label or of v's.)
    auto look = [&]<int D>(std::integral_constant<int, D>) {
        const std::int32_t u = step<D>(v);
        const unsigned lu = label_[u];
        if ((lu & 3u) != unsigned(T))
            return false;
        if (parentDir_[u] == (D ^ 1))
            children |= 1u << D;
        const unsigned valid = T == 1 ? (lu >> (2 + (D ^ 1))) & 1u : (lv >> (2 + D)) & 1u;
        if (!valid)
            return false;
        const std::int32_t du = dist_[u];
        if (best < 0 || du < bestDist) {
            best = D;
            bestDist = du;
            return du == dv - 1;
        }
        return false;
    };
    const bool adopted = look(std::integral_constant<int, 0>())
        || look(std::integral_constant<int, 1>()) || look(std::integral_constant<int, 2>())
        || look(std::integral_constant<int, 3>()) || look(std::integral_constant<int, 4>())
        || look(std::integral_constant<int, 5>());
    constexpr std::uint8_t t = T;
    if (adopted) {
        parentDir_[v] = static_cast<std::uint8_t>(best);
        parent_[v] = neighbour(v, best);
        return;
    }
    for (int d = 0; d < 6; ++d)
        if (children & (1u << d))
            loseParent(neighbour(v, d));
    const std::int32_t limit = growing_ == t ? level_[t] + 1 : level_[t];
    if (best < 0 || bestDist + 1 > limit) {
        setTree(v, 0);
        return;
    }
    parentDir_[v] = static_cast<std::uint8_t>(best);
    parent_[v] = neighbour(v, best);
    dist_[v] = bestDist + 1;
    if (dist_[v] == level_[t])
        active_[t].push_back(v);
    else if (dist_[v] > level_[t])
        nextLevel_[t].push_back(v);
}

// The sink side of the cut: every node from which the sink can be reached through residual
// capacities, found backwards from the nodes with sink capacity left.
void GridGraph3d::markSinkSide()
{
    std::vector<std::int32_t>& queue = queue_;
    queue.clear();
    for (std::int32_t i = 0; i < nodes_; ++i) {
        side_[i] &= kSinkTerminal;
        if (side_[i] == kSinkTerminal && terminal_[i] > 0.0f) {
            side_[i] |= kSinkSide;
            queue.push_back(i);
        }
    }
    for (std::size_t k = 0; k < queue.size(); ++k) {
        const std::int32_t x = queue[k];
        for (int d = 0; d < 6; ++d) {
            const std::int32_t u = neighbour(x, d);
            if (!(side_[u] & kSinkSide) && open(u, d ^ 1)) {
                side_[u] |= kSinkSide;
                queue.push_back(u);
            }
        }
    }
    queue.clear();
}

int GridGraph3d::Segment(std::int64_t x, std::int64_t y, std::int64_t z) const
{
    if (x < 0 || y < 0 || z < 0 || x >= nx_ || y >= ny_ || z >= nz_ || block_.empty())
        return 0;
    const std::int32_t i = node(static_cast<std::int32_t>(x) + 1, static_cast<std::int32_t>(y) + 1,
        static_cast<std::int32_t>(z) + 1);
    return (side_[i] & kSinkSide) ? 1 : 0;
}

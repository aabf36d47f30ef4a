#pragma once
// What the grid max-flow graphs (GridGraph2d, GridGraph3d) share: the per-node work arrays
// in one zero-filled block, the first-in first-out list of active nodes, the orphan stack,
// the terminal split of a node's two capacities and the outer loop of the two-tree method.
// Graph supplies Grow, Augment and Adopt (the parts that know the grid's neighbours),
// reverse(d), kNoParent, kTerminal and kName (for its error texts); D is its number of
// directions. A graph may bring its own MaxFlow instead (GridGraph3d grows its trees a
// level at a time) and then needs only the arrays, the terminal split and the residuals.

#include "arrayops/unwrap/grid_block.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace qv::unwrap {

// A capacity that is not a number or is negative counts as 0, an infinite one as the
// largest float.
inline float sanitizeCapacity(float c)
{
    if (!(c > 0.0f))
        return 0.0f;
    return std::min(c, std::numeric_limits<float>::max());
}

template <class Graph, int D> class GridFlow {
public:
    float Flow() const { return flow_; }
    void Free() { block_.release(); }

    void MaxFlow()
    {
        requireBlock();
        Graph& g = static_cast<Graph&>(*this);
        std::int32_t p = 0, q = 0;
        int d = 0;
        while (g.Grow(p, q, d)) {
            if (time_ == std::numeric_limits<std::int32_t>::max()) {
                // Restart the clock rather than let it overflow.
                std::fill(stamp_, stamp_ + nodes_, 0);
                time_ = 0;
            }
            ++time_;
            g.Augment(p, q, d);
            g.Adopt();
        }
    }

protected:
    static constexpr std::int32_t kEnd = 1; // active link of the last listed node (padding)

    GridFlow() = default;
    GridFlow(const GridFlow&) = delete;
    GridFlow& operator=(const GridFlow&) = delete;
    ~GridFlow() = default;

    // Places the arrays of n nodes (and `extra` and `extraBytes`, when given, as one more
    // array of n 32-bit integers and of n bytes) in the block and leaves every node without a
    // parent; throws BadAllocation. A graph with its own MaxFlow passes lists = false and
    // gets no stamps, active links or orphan lists.
    void allocate(std::uint64_t n, std::int32_t** extra = nullptr,
        std::uint8_t** extraBytes = nullptr, bool lists = true)
    {
        nodes_ = static_cast<std::int32_t>(n);
        const std::size_t oLabel = block_.reserve(n);
        const std::size_t oDir = block_.reserve(n);
        const std::size_t oParent = block_.reserve(4 * n);
        const std::size_t oExtra = extra ? block_.reserve(4 * n) : 0;
        const std::size_t oBytes = extraBytes ? block_.reserve(n) : 0;
        const std::size_t oRes = block_.reserve(4 * D * n);
        const std::size_t oTerm = block_.reserve(4 * n);
        const std::uint64_t l = lists ? n : 0;
        const std::size_t oStamp = block_.reserve(4 * l);
        const std::size_t oNext = block_.reserve(4 * l);
        const std::size_t oStack = block_.reserve(4 * (l + 16));
        const std::size_t oQueue = block_.reserve(4 * (l + 16));
        const std::size_t oFreed = block_.reserve(4 * (l + 16));
        block_.allocate();
        label_ = block_.at<std::uint8_t>(oLabel);
        parentDir_ = block_.at<std::uint8_t>(oDir);
        parent_ = block_.at<std::int32_t>(oParent);
        if (extra)
            *extra = block_.at<std::int32_t>(oExtra);
        if (extraBytes)
            *extraBytes = block_.at<std::uint8_t>(oBytes);
        residual_ = block_.at<float>(oRes);
        terminal_ = block_.at<float>(oTerm);
        stamp_ = block_.at<std::int32_t>(oStamp);
        next_ = block_.at<std::int32_t>(oNext);
        orphanStack_ = block_.at<std::int32_t>(oStack);
        orphanQueue_ = block_.at<std::int32_t>(oQueue);
        freedQueue_ = block_.at<std::int32_t>(oFreed);
        std::fill(parentDir_, parentDir_ + n, Graph::kNoParent);
    }

    // Readies the graph for a new set of capacities: no flow, no active node, no orphan.
    // The clock runs on, so the stamps of the last run are stale without clearing them.
    void resetFlow()
    {
        while (head_ != 0)
            dropHead();
        tail_ = 0;
        orphanTop_ = 0;
        flow_ = 0.0f;
    }

    void requireBlock() const
    {
        if (block_.empty())
            throw std::logic_error(std::string(Graph::kName) + ": used after Free");
    }

    // Node i's capacities from the source (s) and to the sink (t), sanitised: the smaller
    // one flows at once, the rest stays as the terminal capacity of the larger side. Returns
    // the tree of the node: 1 source, 2 sink, 0 free.
    std::uint8_t splitTerminal(std::int32_t i, float s, float t)
    {
        if (s > 0.0f && t > 0.0f) {
            flow_ += std::min(s, t);
            terminal_[i] = s > t ? s - t : t - s;
            return s > t ? 1 : t > s ? 2 : 0;
        }
        if (s > 0.0f) {
            terminal_[i] = s;
            return 1;
        }
        if (t > 0.0f) {
            terminal_[i] = t;
            return 2;
        }
        return 0;
    }

    void activate(std::int32_t i)
    {
        if (next_[i] != 0)
            return;
        next_[i] = kEnd;
        if (head_ == 0)
            head_ = i;
        else
            next_[tail_] = i;
        tail_ = i;
    }

    // Takes the head of the active list off it.
    void dropHead()
    {
        const std::int32_t n = next_[head_];
        next_[head_] = 0;
        head_ = n == kEnd ? 0 : n;
    }

    // The orphans of one adoption round: those queued while freeing nodes come first, in
    // order, then the ones Augment stacked, last first.
    struct OrphanQueue {
        std::int64_t head = 0, count = 0;
    };
    bool nextOrphan(OrphanQueue& queue, std::int32_t& o)
    {
        if (queue.count > 0) {
            o = orphanQueue_[queue.head];
            queue.head = queue.head + 1 == ring() ? 0 : queue.head + 1;
            --queue.count;
            return true;
        }
        if (orphanTop_ > 0) {
            o = orphanStack_[--orphanTop_];
            return true;
        }
        return false;
    }
    // Node n, a child of a freed node, loses its parent and joins the queue.
    void queueOrphan(OrphanQueue& queue, std::int32_t n)
    {
        parentDir_[n] = Graph::kNoParent;
        std::int64_t tail = queue.head + queue.count;
        if (tail >= ring())
            tail -= ring();
        orphanQueue_[tail] = n;
        ++queue.count;
    }

    // Bottleneck of the path found by Grow: the link p -> q along d, the tree edges on both
    // sides (toward the child on the source side, toward the parent on the sink side) and
    // both roots' terminal capacities.
    float bottleneck(std::int32_t p, std::int32_t q, int d) const
    {
        float f = res(p, d);
        std::int32_t x = p;
        for (; parentDir_[x] != Graph::kTerminal; x = parent_[x])
            f = std::min(f, res(parent_[x], Graph::reverse(parentDir_[x])));
        f = std::min(f, terminal_[x]);
        for (x = q; parentDir_[x] != Graph::kTerminal; x = parent_[x])
            f = std::min(f, res(x, parentDir_[x]));
        return std::min(f, terminal_[x]);
    }

    // Root x's terminal capacity falls by f; an exhausted root becomes an orphan.
    void drainTerminal(std::int32_t x, float f)
    {
        terminal_[x] -= f;
        if (terminal_[x] == 0.0f)
            orphan(x);
    }

    void orphan(std::int32_t i)
    {
        parentDir_[i] = Graph::kNoParent;
        orphanStack_[orphanTop_++] = i;
    }

    float& res(std::int32_t i, int d) { return residual_[std::size_t(i) * D + std::size_t(d)]; }
    float res(std::int32_t i, int d) const
    {
        return residual_[std::size_t(i) * D + std::size_t(d)];
    }

    std::int64_t ring() const { return std::int64_t(nodes_) + 16; } // orphan queue length

    std::int32_t nodes_ = 0;
    GridBlock block_;
    std::uint8_t* label_ = nullptr;
    std::uint8_t* parentDir_ = nullptr;
    std::int32_t* parent_ = nullptr;
    float* residual_ = nullptr; // the D residuals of node i at i * D, side by side
    float* terminal_ = nullptr;
    std::int32_t* stamp_ = nullptr;
    std::int32_t* next_ = nullptr; // active list link, 0 = not listed
    std::int32_t* orphanStack_ = nullptr;
    std::int32_t* orphanQueue_ = nullptr;
    std::int32_t* freedQueue_ = nullptr;
    std::int32_t head_ = 0, tail_ = 0; // active list, head 0 = empty
    std::int32_t orphanTop_ = 0;
    std::int32_t time_ = 0;
    float flow_ = 0.0f;
};

} // namespace qv::unwrap

#pragma once
// Maximum flow and minimum cut on a 6-connected grid of nx x ny x nz voxels with a source
// and a sink, by augmenting paths over two search trees grown level by level, one from each
// terminal (the shallower one next), so that every tree path is a shortest one; the trees
// are kept from one augmentation to the next and repaired by distance labels. The sink side
// of the cut is then found afresh from the residual capacities. Nodes are stored in blocks
// of 4 x 4 x 4, with per-node residual bits.

#include "arrayops/unwrap/grid_flow.h"

#include <cstdint>
#include <vector>

class GridGraph3d : public qv::unwrap::GridFlow<GridGraph3d, 6> {
public:
    // Directions -x, +x, -y, +y, -z, +z; the reverse of d is d ^ 1. Also the scan order.
    static constexpr std::uint8_t kNoParent = 6;
    static constexpr std::uint8_t kTerminal = 7;

    // Throws std::invalid_argument for negative sizes, std::length_error when the padded
    // grid would exceed 2^31 - 1 nodes, qv::unwrap::BadAllocation ("bad allocation") when
    // its block cannot be allocated.
    GridGraph3d(std::int64_t nx, std::int64_t ny, std::int64_t nz);
    GridGraph3d(const GridGraph3d&) = delete;
    GridGraph3d& operator=(const GridGraph3d&) = delete;
    ~GridGraph3d() { Free(); }

    // Eight arrays of nx * ny * nz capacities, x fastest. Capacities that are not a number
    // or negative count as 0, infinite ones as the largest float; capacities toward the
    // outside of the volume are ignored. May be called again after MaxFlow(): the graph then
    // starts over with the new capacities, without allocating or clearing its block.
    void SetCapacities(const float* source, const float* sink, const float* minusX,
        const float* plusX, const float* minusY, const float* plusY, const float* minusZ,
        const float* plusZ);
    // Computes the maximum flow, then marks the sink side of the minimum cut: the voxels
    // from which the sink can still be reached through unsaturated capacities.
    void MaxFlow();
    // Flow() and Free() come from GridFlow.
    // 1 when voxel (x, y, z) ends on the sink side of the cut.
    int Segment(std::int64_t x, std::int64_t y, std::int64_t z) const;

private:
    friend class qv::unwrap::GridFlow<GridGraph3d, 6>;
    static constexpr const char* kName = "GridGraph3d";
    // side_ bits: the node's terminal capacity leads to the sink; the node ends on the sink
    // side of the cut.
    static constexpr std::uint8_t kSinkTerminal = 1;
    static constexpr std::uint8_t kSinkSide = 2;

    std::int32_t nx_ = 0, ny_ = 0, nz_ = 0;
    std::int32_t xb_ = 0, yb_ = 0; // blocks per row, rows of blocks per slab
    std::int32_t stepY_ = 0, stepZ_ = 0;
    // label_ holds the tree in bits 0-1 and "residual toward d non-zero" in bit 2 + d.
    std::int32_t* dist_ = nullptr; // distance label: a root is 1, a child one more than its parent
    std::uint8_t* side_ = nullptr;
    // The trees grow a whole level at a time: level_[t] is the deepest level of tree t (1
    // source, 2 sink); active_[t] lists its nodes on that level still to scan, nextLevel_[t]
    // the level under it while tree t grows (growing_).
    std::int32_t level_[3] = { 0, 0, 0 };
    std::vector<std::int32_t> active_[3], nextLevel_[3];
    // Orphans wait in lists by distance label and are taken lowest label first (last in,
    // first out within a label).
    std::vector<std::vector<std::int32_t>> orphans_;
    std::int32_t orphanLow_ = 0, orphanHigh_ = -1;
    std::vector<std::int32_t> queue_; // of the cut's search
    int growing_ = 0;

    std::int32_t node(std::int32_t X, std::int32_t Y, std::int32_t Z) const
    {
        return 64 * ((Z >> 2) * xb_ * yb_ + (Y >> 2) * xb_ + (X >> 2)) + 16 * (Z & 3) + 4 * (Y & 3)
            + (X & 3);
    }
    std::int32_t neighbour(std::int32_t i, int d) const
    {
        switch (d) {
        case 0:
            return (i & 3) != 0 ? i - 1 : i - 61;
        case 1:
            return (i & 3) != 3 ? i + 1 : i + 61;
        case 2:
            return ((i >> 2) & 3) != 0 ? i - 4 : i - stepY_;
        case 3:
            return ((i >> 2) & 3) != 3 ? i + 4 : i + stepY_;
        case 4:
            return ((i >> 4) & 3) != 0 ? i - 16 : i - stepZ_;
        default:
            return ((i >> 4) & 3) != 3 ? i + 16 : i + stepZ_;
        }
    }
    // neighbour(i, D) for a direction known when compiling, without branches.
    template <int D> std::int32_t step(std::int32_t i) const
    {
        if constexpr (D == 0)
            return i - ((i & 3) != 0 ? 1 : 61);
        else if constexpr (D == 1)
            return i + ((i & 3) != 3 ? 1 : 61);
        else if constexpr (D == 2)
            return i - ((i & 12) != 0 ? 4 : stepY_);
        else if constexpr (D == 3)
            return i + ((i & 12) != 12 ? 4 : stepY_);
        else if constexpr (D == 4)
            return i - ((i & 48) != 0 ? 16 : stepZ_);
        else
            return i + ((i & 48) != 48 ? 16 : stepZ_);
    }
    std::uint8_t tree(std::int32_t i) const { return label_[i] & 3; }
    void setTree(std::int32_t i, std::uint8_t t)
    {
        label_[i] = static_cast<std::uint8_t>((label_[i] & ~3) | t);
    }
    static int reverse(int d) { return d ^ 1; }
    bool open(std::int32_t i, int d) const { return (label_[i] >> (2 + d)) & 1; }
    // Whether u, the neighbour of v along d, could be v's parent in tree t: the residual
    // runs from u to v in the source tree, from v to u in the sink tree.
    bool feeds(int t, std::int32_t v, std::int32_t u, int d) const
    {
        return t == 1 ? open(u, d ^ 1) : open(v, d);
    }
    void lower(std::int32_t i, int d, float f); // residual i -> d falls by f
    void raise(std::int32_t i, int d, float f); // residual i -> d grows by f
    void loseParent(std::int32_t i);
    bool growLevel(int t);
    void scan(int t, std::int32_t v);
    void Augment(std::int32_t p, std::int32_t q, int d);
    bool refill(std::int32_t x);
    void moveTerminal(std::int32_t x, int d, float f);
    bool childless(std::int32_t y) const;
    void Adopt();
    // One orphan: adopted, relabelled or freed.
    void settle(std::int32_t v);
    template <int T> void settleIn(std::int32_t v); // settle() in tree T
    void markSinkSide();
};

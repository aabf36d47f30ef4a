#pragma once
// Maximum flow and minimum cut on a 6-connected grid of nx x ny x nz voxels with a source
// and a sink: the two-tree augmenting-path method of GridGraph2d over six directions, with
// nodes in blocks of 4 x 4 x 4, per-node residual bits and distance-guided adoption.

#include "arrayops/unwrap/grid_flow.h"

#include <cstdint>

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
    // MaxFlow(), Flow() and Free() come from GridFlow.
    // 1 when voxel (x, y, z) ends on the sink side of the cut.
    int Segment(std::int64_t x, std::int64_t y, std::int64_t z) const;

private:
    friend class qv::unwrap::GridFlow<GridGraph3d, 6>;
    static constexpr const char* kName = "GridGraph3d";

    std::int32_t nx_ = 0, ny_ = 0, nz_ = 0;
    std::int32_t xb_ = 0, yb_ = 0; // blocks per row, rows of blocks per slab
    std::int32_t stepY_ = 0, stepZ_ = 0;
    // label_ holds the tree in bits 0-1 and "residual toward d non-zero" in bit 2 + d.
    std::int32_t* dist_ = nullptr;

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
    std::uint8_t tree(std::int32_t i) const { return label_[i] & 3; }
    void setTree(std::int32_t i, std::uint8_t t)
    {
        label_[i] = static_cast<std::uint8_t>((label_[i] & ~3) | t);
    }
    static int reverse(int d) { return d ^ 1; }
    bool open(std::int32_t i, int d) const { return (label_[i] >> (2 + d)) & 1; }
    void lower(std::int32_t i, int d, float f); // residual i -> d falls by f
    void raise(std::int32_t i, int d, float f); // residual i -> d grows by f
    bool Grow(std::int32_t& p, std::int32_t& q, int& d);
    void Augment(std::int32_t p, std::int32_t q, int d);
    void Adopt();
};

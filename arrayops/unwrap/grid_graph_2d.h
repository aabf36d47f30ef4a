#pragma once
// Maximum flow and minimum cut on a 4-connected grid of w x h pixels with a source and a
// sink, by augmenting paths over two search trees (one grown from each terminal) that are
// kept from one augmentation to the next. Nodes are stored in blocks of 8 x 8 so that
// neighbours mostly share a cache line; the grid is padded by at least one free node on
// every side.

#include "arrayops/unwrap/grid_flow.h"

#include <cstdint>

class GridGraph2d : public qv::unwrap::GridFlow<GridGraph2d, 4> {
public:
    // Directions, also the order in which neighbours are scanned while growing.
    enum : std::uint8_t { kRight = 0, kDown = 1, kUp = 2, kLeft = 3 };
    static constexpr std::uint8_t kNoParent = 4;
    static constexpr std::uint8_t kTerminal = 5;

    // Throws std::invalid_argument for negative sizes, std::length_error when the padded
    // grid would exceed 2^31 - 1 nodes, qv::unwrap::BadAllocation ("bad allocation") when
    // its block cannot be allocated.
    GridGraph2d(std::int64_t w, std::int64_t h);
    GridGraph2d(const GridGraph2d&) = delete;
    GridGraph2d& operator=(const GridGraph2d&) = delete;
    ~GridGraph2d() { Free(); }

    // Six arrays of w * h capacities in row-major pixel order. Capacities that are not a
    // number or negative count as 0, infinite ones as the largest float; capacities toward
    // the outside of the plane are ignored. May be called again after MaxFlow(): the graph
    // then starts over with the new capacities, without allocating or clearing its block.
    void SetCapacities(const float* source, const float* sink, const float* left,
        const float* right, const float* up, const float* down);
    // MaxFlow(), Flow() and Free() come from GridFlow.
    // 1 when pixel (x, y) ends on the sink side of the cut.
    int Segment(std::int64_t x, std::int64_t y) const;

    std::int64_t Width() const { return w_; }
    std::int64_t Height() const { return h_; }

private:
    friend class qv::unwrap::GridFlow<GridGraph2d, 4>;
    static constexpr const char* kName = "GridGraph2d";

    std::int32_t w_ = 0, h_ = 0;
    std::int32_t W_ = 0, H_ = 0, blocksPerRow_ = 0, rowStep_ = 0;

    std::int32_t node(std::int32_t X, std::int32_t Y) const
    {
        return 64 * ((Y >> 3) * blocksPerRow_ + (X >> 3)) + 8 * (Y & 7) + (X & 7);
    }
    std::int32_t neighbour(std::int32_t i, int d) const
    {
        switch (d) {
        case kRight:
            return (i & 7) != 7 ? i + 1 : i + 57;
        case kDown:
            return ((i >> 3) & 7) != 7 ? i + 8 : i + rowStep_;
        case kUp:
            return ((i >> 3) & 7) != 0 ? i - 8 : i - rowStep_;
        default:
            return (i & 7) != 0 ? i - 1 : i - 57;
        }
    }
    static int reverse(int d) { return 3 - d; }
    bool Grow(std::int32_t& p, std::int32_t& q, int& d);
    void Augment(std::int32_t p, std::int32_t q, int d);
    void Adopt();
    bool HasValidOrigin(std::int32_t c, std::int32_t t);
};

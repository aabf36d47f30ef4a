#include "arrayops/unwrap/grid_graph_2d.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

constexpr std::int32_t kEnd = 1; // active link of the last listed node (node 1 is padding)

// Order in which adoption scans the neighbours: left, right, up, down.
constexpr int kAdoptOrder[4]
    = { GridGraph2d::kLeft, GridGraph2d::kRight, GridGraph2d::kUp, GridGraph2d::kDown };

inline float sanitize(float c)
{
    if (!(c > 0.0f))
        return 0.0f;
    return std::min(c, std::numeric_limits<float>::max());
}

} // namespace

GridGraph2d::GridGraph2d(std::int64_t w, std::int64_t h)
{
    if (w < 0 || h < 0)
        throw std::invalid_argument("GridGraph2d: negative size");
    // Sizes in 64 bits: the padded grid must keep its node indices in 32 bits.
    const std::uint64_t W = 8 * ((std::uint64_t(w) + 1) / 8) + 8;
    const std::uint64_t H = 8 * ((std::uint64_t(h) + 1) / 8) + 8;
    if (W > qv::unwrap::kMaxGraphNodes || H > qv::unwrap::kMaxGraphNodes
        || W * H > qv::unwrap::kMaxGraphNodes - 16)
        throw std::length_error("grid graph too large");
    const std::uint64_t n = W * H;
    w_ = static_cast<std::int32_t>(w);
    h_ = static_cast<std::int32_t>(h);
    W_ = static_cast<std::int32_t>(W);
    H_ = static_cast<std::int32_t>(H);
    blocksPerRow_ = W_ / 8;
    rowStep_ = 64 * blocksPerRow_ - 56;
    nodes_ = static_cast<std::int32_t>(n);

    const std::size_t oLabel = block_.reserve(n);
    const std::size_t oDir = block_.reserve(n);
    const std::size_t oParent = block_.reserve(4 * n);
    std::size_t oRes[4];
    for (auto& o : oRes)
        o = block_.reserve(4 * n);
    const std::size_t oTerm = block_.reserve(4 * n);
    const std::size_t oStamp = block_.reserve(4 * n);
    const std::size_t oNext = block_.reserve(4 * n);
    const std::size_t oStack = block_.reserve(4 * (n + 16));
    const std::size_t oQueue = block_.reserve(4 * (n + 16));
    const std::size_t oFreed = block_.reserve(4 * (n + 16));
    block_.allocate();
    label_ = block_.at<std::uint8_t>(oLabel);
    parentDir_ = block_.at<std::uint8_t>(oDir);
    parent_ = block_.at<std::int32_t>(oParent);
    for (int d = 0; d < 4; ++d)
        residual_[d] = block_.at<float>(oRes[d]);
    terminal_ = block_.at<float>(oTerm);
    stamp_ = block_.at<std::int32_t>(oStamp);
    next_ = block_.at<std::int32_t>(oNext);
    orphanStack_ = block_.at<std::int32_t>(oStack);
    orphanQueue_ = block_.at<std::int32_t>(oQueue);
    freedQueue_ = block_.at<std::int32_t>(oFreed);
    std::fill(parentDir_, parentDir_ + n, kNoParent);
}

void GridGraph2d::activate(std::int32_t i)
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

void GridGraph2d::SetCapacities(const float* source, const float* sink, const float* left,
    const float* right, const float* up, const float* down)
{
    if (block_.empty())
        throw std::logic_error("GridGraph2d: used after Free");
    const float* planes[4] = { right, down, up, left }; // by direction
    std::int64_t p = 0;
    for (std::int32_t y = 0; y < h_; ++y) {
        for (std::int32_t x = 0; x < w_; ++x, ++p) {
            const std::int32_t i = node(x + 1, y + 1);
            const float s = sanitize(source[p]);
            const float t = sanitize(sink[p]);
            if (s > 0.0f && t > 0.0f) {
                if (s > t) {
                    label_[i] = 1;
                    terminal_[i] = s - t;
                    flow_ += t;
                    parentDir_[i] = kTerminal;
                } else if (t > s) {
                    label_[i] = 2;
                    terminal_[i] = t - s;
                    flow_ += s;
                    parentDir_[i] = kTerminal;
                } else {
                    flow_ += s;
                    terminal_[i] = 0.0f;
                }
            } else if (s > 0.0f) {
                label_[i] = 1;
                terminal_[i] = s;
                parentDir_[i] = kTerminal;
            } else if (t > 0.0f) {
                label_[i] = 2;
                terminal_[i] = t;
                parentDir_[i] = kTerminal;
            }
            const bool inside[4] = { x + 1 < w_, y + 1 < h_, y > 0, x > 0 };
            for (int d = 0; d < 4; ++d)
                residual_[d][i] = inside[d] ? sanitize(planes[d][p]) : 0.0f;
        }
    }
    for (std::int32_t i = 0; i < nodes_; ++i) {
        if (label_[i] == 1) {
            for (int d = 0; d < 4; ++d) {
                if (residual_[d][i] != 0.0f && label_[neighbour(i, d)] != 1) {
                    activate(i);
                    break;
                }
            }
        } else if (label_[i] == 2) {
            for (int d = 0; d < 4; ++d) {
                const std::int32_t q = neighbour(i, d);
                if (label_[q] == 0 && residual_[reverse(d)][q] != 0.0f) {
                    activate(i);
                    break;
                }
            }
        }
    }
}

bool GridGraph2d::Grow(std::int32_t& ps, std::int32_t& qs, int& dir)
{
    while (head_ != 0) {
        const std::int32_t p = head_;
        const std::uint8_t tree = label_[p];
        if (tree == 1) {
            for (int d = 0; d < 4; ++d) {
                if (residual_[d][p] == 0.0f)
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
                if (residual_[reverse(d)][q] == 0.0f)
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
        // p leaves the list.
        const std::int32_t n = next_[p];
        next_[p] = 0;
        head_ = n == kEnd ? 0 : n;
    }
    return false;
}

void GridGraph2d::orphan(std::int32_t i)
{
    parentDir_[i] = kNoParent;
    orphanStack_[orphanTop_++] = i;
}

void GridGraph2d::Augment(std::int32_t p, std::int32_t q, int d)
{
    // Bottleneck: the link p -> q, the tree edges on both sides and both roots' terminals.
    float f = residual_[d][p];
    std::int32_t x = p;
    for (; parentDir_[x] != kTerminal; x = parent_[x])
        f = std::min(f, residual_[reverse(parentDir_[x])][parent_[x]]);
    f = std::min(f, terminal_[x]);
    for (x = q; parentDir_[x] != kTerminal; x = parent_[x])
        f = std::min(f, residual_[parentDir_[x]][x]);
    f = std::min(f, terminal_[x]);

    residual_[d][p] -= f;
    residual_[reverse(d)][q] += f;

    // Source side: the edges from parent to child lose f.
    x = p;
    while (parentDir_[x] != kTerminal) {
        const int pd = parentDir_[x];
        const std::int32_t par = parent_[x];
        float& forward = residual_[reverse(pd)][par];
        forward -= f;
        residual_[pd][x] += f;
        if (forward == 0.0f)
            orphan(x);
        x = par;
    }
    terminal_[x] -= f;
    if (terminal_[x] == 0.0f)
        orphan(x);

    // Sink side: the edges from child to parent lose f.
    x = q;
    while (parentDir_[x] != kTerminal) {
        const int pd = parentDir_[x];
        const std::int32_t par = parent_[x];
        float& forward = residual_[pd][x];
        forward -= f;
        residual_[reverse(pd)][par] += f;
        if (forward == 0.0f)
            orphan(x);
        x = par;
    }
    terminal_[x] -= f;
    if (terminal_[x] == 0.0f)
        orphan(x);

    flow_ += f;
}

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
    const std::int64_t ring = std::int64_t(nodes_) + 16;
    std::int64_t qHead = 0, qCount = 0;
    std::int32_t freed = 0;
    while (qCount > 0 || orphanTop_ > 0) {
        std::int32_t o;
        if (qCount > 0) {
            o = orphanQueue_[qHead];
            qHead = qHead + 1 == ring ? 0 : qHead + 1;
            --qCount;
        } else {
            o = orphanStack_[--orphanTop_];
        }
        const std::uint8_t tree = label_[o];
        bool adopted = false;
        for (const int d : kAdoptOrder) {
            const std::int32_t c = neighbour(o, d);
            if (label_[c] != tree)
                continue;
            const float r = tree == 1 ? residual_[reverse(d)][c] : residual_[d][o];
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
            if (label_[n] == tree && parentDir_[n] < kNoParent && parent_[n] == o) {
                parentDir_[n] = kNoParent;
                std::int64_t tailPos = qHead + qCount;
                if (tailPos >= ring)
                    tailPos -= ring;
                orphanQueue_[tailPos] = n;
                ++qCount;
            }
        }
    }
    for (std::int32_t k = 0; k < freed; ++k) {
        const std::int32_t f = freedQueue_[k];
        for (const int d : kAdoptOrder) {
            const std::int32_t n = neighbour(f, d);
            if (label_[n] == 1 && residual_[reverse(d)][n] != 0.0f)
                activate(n);
        }
        for (const int d : kAdoptOrder) {
            const std::int32_t n = neighbour(f, d);
            if (label_[n] == 2 && residual_[d][f] != 0.0f)
                activate(n);
        }
    }
}

void GridGraph2d::MaxFlow()
{
    if (block_.empty())
        throw std::logic_error("GridGraph2d: used after Free");
    std::int32_t p = 0, q = 0;
    int d = 0;
    while (Grow(p, q, d)) {
        if (time_ == std::numeric_limits<std::int32_t>::max()) {
            // Restart the clock rather than let it overflow.
            std::fill(stamp_, stamp_ + nodes_, 0);
            time_ = 0;
        }
        ++time_;
        Augment(p, q, d);
        Adopt();
    }
}

int GridGraph2d::Segment(std::int64_t x, std::int64_t y) const
{
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || block_.empty())
        return 0;
    return label_[node(static_cast<std::int32_t>(x) + 1, static_cast<std::int32_t>(y) + 1)] == 2
        ? 1
        : 0;
}

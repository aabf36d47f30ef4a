/*
 * Computes new window rectangles from old ones and moves no window itself. Both alignments share
 * one routine that sorts indices instead of frames, so each result lands at its caller's position.
 */
#include "shell/model/window_layout.h"

#include <algorithm>
#include <numeric>

namespace qv {
namespace {

// ORDER of the along-axis accessors: the row (x) or the column (y).
std::vector<FrameRect> align(const std::vector<FrameRect>& frames, int limit, bool row)
{
    std::vector<FrameRect> out = frames;
    if (frames.empty())
        return out;
    std::vector<size_t> order(frames.size());
    std::iota(order.begin(), order.end(), size_t { 0 });
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return row ? frames[a].left < frames[b].left : frames[a].top < frames[b].top;
    });
    const FrameRect& first = frames[order[0]];
    const int across = row ? first.top : first.left;
    int along = row ? first.left + first.width : first.top + first.height;
    for (size_t k = 1; k < order.size(); ++k) {
        FrameRect& f = out[order[k]];
        const int extent = row ? f.width : f.height;
        // With along at 600 and a limit of 1000, an extent of 800 gives 600 + 400 = 1000 and is
        // moved; 802 gives 1001 and stays.
        if (along + extent / 2 > limit)
            continue; // more than half would stick out: it stays, the next one tries here
        if (row) {
            f.left = along;
            f.top = across;
        } else {
            f.left = across;
            f.top = along;
        }
        along += extent;
    }
    return out;
}

} // namespace

std::vector<FrameRect> AlignTop(const std::vector<FrameRect>& frames, int clientWidth)
{
    return align(frames, clientWidth, true);
}

std::vector<FrameRect> AlignLeft(const std::vector<FrameRect>& frames, int clientHeight)
{
    return align(frames, clientHeight, false);
}

FrameRect PlaceInside(const FrameRect& frame, int areaWidth, int areaHeight)
{
    FrameRect r = frame;
    auto fit = [](int& at, int& size, int room) {
        size = std::min(size, std::max(room, 0));
        // The size is cut first because the upper bound depends on it: at 900 with size 300 in a
        // room of 1000 becomes 700. The bound is held at 0 or more, since std::clamp needs its low
        // end not above its high end.
        at = std::clamp(at, 0, std::max(room - size, 0));
    };
    fit(r.left, r.width, areaWidth);
    fit(r.top, r.height, areaHeight);
    return r;
}

} // namespace qv

#pragma once
// Lining up the selected windows: in one row along the top (align top) or in one column
// down the left (align left); keeping a window inside the area. Plain arithmetic on frame
// rectangles.

#include <vector>

namespace qv {

struct FrameRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const FrameRect&) const = default;
};

// Windows sorted by their left edge (ties keep their order); the first stays and gives the
// row's top; each further window goes to the right of the last one moved when more than
// half of it fits inside the client width, else it stays where it is. Answers the new
// rectangles in the order given.
std::vector<FrameRect> AlignTop(const std::vector<FrameRect>& frames, int clientWidth);
// The same in a column: sorted by the top edge, moved below the last one when more than
// half of it fits inside the client height.
std::vector<FrameRect> AlignLeft(const std::vector<FrameRect>& frames, int clientHeight);

// A frame moved the least so that it lies whole inside an area of the given size (top-left
// at 0, 0); a frame larger than the area is put at its corner and cut to its size.
FrameRect PlaceInside(const FrameRect& frame, int areaWidth, int areaHeight);

} // namespace qv

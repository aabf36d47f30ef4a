#pragma once
// Selection of data windows on activation, renaming a view's arrays, and placing frames from
// stored values: the plain part of the frame and view base.

#include <string>
#include <vector>

class CMdiView;
struct WindowItem;

namespace qv::views {

inline constexpr int kSelectedWindow = 2; // selection bit of a selected window

// Shift adds the window, Ctrl toggles it, else it becomes the only selected one. Answers the
// entries whose selection bit was cleared (their frames repaint).
std::vector<WindowItem*> SelectWindow(WindowItem* item, bool shift, bool ctrl);

// Renames the view's arrays in the global data space (1-D, 2-D, edit: name; x-y: name.x,
// name.y; RGB: name.r, .g, .b), each made unique, then re-sorts the space.
void RenameViewData(CMdiView& view, const char* name);

// The normal rectangle of a frame placed from stored values in an area of w x h: nothing
// (false) when top equals bottom.
struct PlacedRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};
bool PlaceFrameRect(int top, int left, int bottom, int right, int areaW, int areaH, PlacedRect& out);

} // namespace qv::views

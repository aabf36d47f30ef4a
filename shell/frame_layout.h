#pragma once
// Layout arithmetic of the main frame and the history window, without widgets.

#include <optional>
#include <vector>

namespace qv {

// A window's normal rectangle as the preferences file stores it.
struct StoredRect {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Where the main window goes at start from its stored rectangle and the size of the
// virtual screen: nothing (the system places it) when any stored value is negative;
// otherwise right and bottom are limited to the screen and left and top follow from the
// stored width and height, each limited to the screen, so a window that lay beyond the
// screen is pulled back keeping its size where it fits.
std::optional<StoredRect> restoredMainRect(
    const StoredRect& stored, int screenWidth, int screenHeight);

// The history frame's rectangle from "history_loc=": x = left, y = top, width = right -
// left, height = bottom - top. A rectangle without area or larger than any screen (values
// from an edited file) gives the default 0 0 200 400 instead.
PixelRect historyFrameRect(const StoredRect& loc);
// Whether a stored child-window rectangle has an area and lies within any plausible screen.
bool isPlausibleWindowRect(const StoredRect& loc);
StoredRect defaultHistoryLoc();

// The history edit control inside a form of the given client size.
PixelRect historyEditRect(int width, int height);

// Widths of the status panes 1 and 2 from the measured widths of their texts, of two
// blanks and the bar's spacing between panes; pane 0 takes the rest.
struct StatusPaneWidths {
    int pane1 = 0;
    int pane2 = 0;
};
StatusPaneWidths statusPaneWidths(int pane1Text, int pane2Text, int twoBlanks, int spacing);

// Cascade and tile of the child windows that take part (the history and the data desktop do
// not): each window gets a rectangle in the client area (width w, height h) of at least its
// minimum size and, where that fits, no larger than the area and inside it. The main frame's
// size never changes.
struct ArrangedWindow {
    PixelRect rect; // where it is now
    int minWidth = 0;
    int minHeight = 0;
};
// A grid of near-equal cells, ceil(sqrt(n)) columns, filled row by row; the last row's
// windows share its width.
std::vector<PixelRect> tileRects(const std::vector<ArrangedWindow>& windows, int w, int h);
// Each window one step (a caption's height) right of and below the one before, keeping its
// size where it fits; the steps start again at the top left when the next window would
// leave the area.
std::vector<PixelRect> cascadeRects(const std::vector<ArrangedWindow>& windows, int w, int h, int step);

} // namespace qv

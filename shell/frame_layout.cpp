/*
 * Computes window rectangles from plain numbers and keeps no state between calls. Stored
 * rectangles are checked before use: the main window's is clamped to the screen, the history's is
 * replaced by a default when implausible. Tiling and cascading propose a place and size for each
 * window and pass them through fitted, which applies the window's minimum and the area's limits.
 */
#include "shell/frame_layout.h"

#include <algorithm>
#include <cstdint>

namespace qv {

namespace {
// Window sizes above this come from a damaged or hand-edited file.
constexpr std::int64_t kMaxWindowSize = 100000;

// A negative hi counts as 0, because std::clamp needs a lower bound no greater than the upper one.
int clampTo(std::int64_t v, std::int64_t hi)
{
    return static_cast<int>(std::clamp<std::int64_t>(v, 0, std::max<std::int64_t>(hi, 0)));
}
} // namespace

std::optional<StoredRect> restoredMainRect(const StoredRect& s, int screenWidth, int screenHeight)
{
    if (s.top < 0 || s.left < 0 || s.bottom < 0 || s.right < 0)
        return std::nullopt;
    // 64-bit arithmetic: the stored values are outside input.
    const std::int64_t width = std::int64_t(s.right) - s.left;
    const std::int64_t height = std::int64_t(s.bottom) - s.top;
    StoredRect r;
    // On a screen 1920 wide, left 1500 and right 2300 give width 800, right 1920 and left 1120.
    r.right = clampTo(s.right, screenWidth);
    r.bottom = clampTo(s.bottom, screenHeight);
    r.left = clampTo(r.right - width, screenWidth);
    r.top = clampTo(r.bottom - height, screenHeight);
    return r;
}

StoredRect defaultHistoryLoc()
{
    return StoredRect { 0, 0, 200, 400 };
}

bool isPlausibleWindowRect(const StoredRect& loc)
{
    const std::int64_t width = std::int64_t(loc.right) - loc.left;
    const std::int64_t height = std::int64_t(loc.bottom) - loc.top;
    return width > 0 && height > 0 && width <= kMaxWindowSize && height <= kMaxWindowSize
        && loc.left > -kMaxWindowSize && loc.left < kMaxWindowSize && loc.top > -kMaxWindowSize
        && loc.top < kMaxWindowSize;
}

PixelRect historyFrameRect(const StoredRect& loc)
{
    // Past the check both sides are at most 100000, so the int subtractions below cannot overflow.
    const StoredRect r = isPlausibleWindowRect(loc) ? loc : defaultHistoryLoc();
    return PixelRect { r.left, r.top, r.right - r.left, r.bottom - r.top };
}

PixelRect historyEditRect(int width, int height)
{
    return PixelRect { 4, 4, std::max(width - 12, 0), std::max(height - 12, 0) };
}

StatusPaneWidths statusPaneWidths(int pane1Text, int pane2Text, int twoBlanks, int spacing)
{
    const int w = twoBlanks + 2 * spacing;
    return StatusPaneWidths { pane1Text + w, pane2Text + w + 10 };
}

namespace {

// A size between the window's minimum and the room left (the minimum wins), and a place
// that keeps the rectangle inside the area where it fits.
PixelRect fitted(const ArrangedWindow& win, int x, int y, int width, int height, int w, int h)
{
    PixelRect r;
    r.width = std::max(win.minWidth, std::min(width, w));
    r.height = std::max(win.minHeight, std::min(height, h));
    // With a minimum wider than the area, w - r.width is negative and the outer max puts the
    // window at 0.
    r.x = std::max(0, std::min(x, w - r.width));
    r.y = std::max(0, std::min(y, h - r.height));
    return r;
}

} // namespace

std::vector<PixelRect> tileRects(const std::vector<ArrangedWindow>& windows, int w, int h)
{
    std::vector<PixelRect> out;
    const int n = static_cast<int>(windows.size());
    if (n == 0 || w <= 0 || h <= 0)
        return out;
    int cols = 1;
    while (cols * cols < n)
        ++cols;
    // Rounded up: 5 windows get 3 columns and 2 rows, the last row holding 2.
    const int rows = (n + cols - 1) / cols;
    for (int i = 0; i < n; ++i) {
        const int row = i / cols;
        const int inRow = row == rows - 1 ? n - row * cols : cols;
        const int col = i - row * cols;
        // Both edges come from the same formula, so neighbouring cells meet without gaps: w = 100
        // in 3 columns gives edges 0, 33, 66 and 100.
        const int x0 = w * col / inRow, x1 = w * (col + 1) / inRow;
        const int y0 = h * row / rows, y1 = h * (row + 1) / rows;
        out.push_back(fitted(windows[std::size_t(i)], x0, y0, x1 - x0, y1 - y0, w, h));
    }
    return out;
}

std::vector<PixelRect> cascadeRects(const std::vector<ArrangedWindow>& windows, int w, int h, int step)
{
    std::vector<PixelRect> out;
    if (w <= 0 || h <= 0)
        return out;
    step = std::max(1, step);
    int k = 0;
    for (const ArrangedWindow& win : windows) {
        int at = k * step;
        // Room for the window's minimum (or for half the area) below and right of the step.
        const int needW = std::max(win.minWidth, w / 2), needH = std::max(win.minHeight, h / 2);
        // k > 0 because a window at the top left has no earlier step to go back to. With an area
        // of 800 by 600, step 30 and small minimums, k = 10 still fits (300 + 300) and k = 11
        // starts again.
        if (k > 0 && (at + needW > w || at + needH > h)) {
            k = 0;
            at = 0;
        }
        out.push_back(fitted(win, at, at, std::min(win.rect.width, w - at), std::min(win.rect.height, h - at), w, h));
        ++k;
    }
    return out;
}

} // namespace qv

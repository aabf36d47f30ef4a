#include "shell/frame_layout.h"

#include <algorithm>
#include <cstdint>

namespace qv {

namespace {
// Window sizes above this come from a damaged or hand-edited file.
constexpr std::int64_t kMaxWindowSize = 100000;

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

} // namespace qv

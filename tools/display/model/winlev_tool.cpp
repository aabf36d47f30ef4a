/*
 * Keeps one window/level under edit, with start and end values along a ramp axis, and moves it
 * between the image windows and the tool. UpdateSelection picks the current window, and
 * LoadFromWindow fills the state from its look and companion arrays. A drag or an edit changes
 * that state, and ApplyAll sends it out again through ApplyToWindow. With a ramp mode other than
 * 0, PublishWindowLevel makes the arrays first, because FillRamp only writes into arrays that
 * exist. The sizes it uses come from SetRampSizes, which a 2-D load runs.
 */
#include "tools/display/model/winlev_tool.h"

#include "core/data_space.h"
#include "core/mdi_view.h"
#include "core/window_space.h"
#include "shell/model/mfi.h"

#include <cstring>

namespace qv::display {

WinLevTool::WinLevTool(CMfi& tool)
    : tool_(tool)
{
}

bool WinLevTool::isImage(const WindowItem* item)
{
    return item && (item->kind & (CMdiView::kKind2d | CMdiView::kKindRgb));
}

WindowItem* WinLevTool::Current() const
{
    return current_.get();
}

void WinLevTool::SetCurrent(WindowItem* item)
{
    current_ = item;
}

// A single selected window becomes current whatever its kind. Among several, an image window in
// the active frame wins, the last one if more than one reports active; without a match the first
// window stands in.
void WinLevTool::UpdateSelection()
{
    int n = tool_.GetWindowCount();
    if (n == 0) {
        SetCurrent(nullptr);
        return;
    }
    if (n == 1) {
        SetCurrent(tool_.GetWindow(0));
        LoadFromWindow(Current());
        return;
    }
    WindowItem* found = nullptr;
    for (int i = 0; i < n; ++i) {
        WindowItem* item = tool_.GetWindow(i);
        if (isImage(item) && item->view && host.isActive && host.isActive(item))
            found = item;
    }
    if (!found) {
        SetCurrent(tool_.GetWindow(0));
        LoadFromWindow(Current());
        return;
    }
    SetCurrent(found);
    LoadFromWindow(found);
    // In mouse mode 1 the values just loaded from the current window are applied to the other
    // selected image windows, so the selection shares one window and level.
    if (host.mouseMode && host.mouseMode() == 1)
        for (int i = 0; i < n; ++i)
            if (WindowItem* item = tool_.GetWindow(i); item && item != found)
                ApplyToWindow(item);
}

// Horizontal movement changes the window, vertical movement the level: a step of 2 with dx 3 and
// dy -1 adds 6 to the window and takes 2 from the level. A view that is not current is ignored,
// since wl holds another window's values.
void WinLevTool::MouseWindowLevel(WindowItem* item, float dx, float dy)
{
    if (!item || item != Current())
        return;
    float step = DragStep(options, wl.datamax, wl.datamin);
    wl.window += step * dx;
    wl.level += step * dy;
    SetRampEnds(options.rampMode, wl.window, startWindow, endWindow);
    SetRampEnds(options.rampMode, wl.level, startLevel, endLevel);
    ApplyAll();
}

void WinLevTool::SetWindow(float value)
{
    wl.window = value;
    SetRampEnds(options.rampMode, value, startWindow, endWindow);
}

void WinLevTool::SetLevel(float value)
{
    wl.level = value;
    SetRampEnds(options.rampMode, value, startLevel, endLevel);
}

void WinLevTool::SetRampSizes(WindowItem* item)
{
    for (auto& s : rampSize)
        s = 1;
    int axis = rampAxis >= 0 && rampAxis < 4 ? rampAxis : 0;
    const COstData* array = item && item->view ? item->view->m_data[0] : nullptr;
    // The other axes stay 1, so ramp axis 2 with a size of 10 gives 1, 1, 10, 1. A missing array
    // or a zero size also counts as 1.
    rampSize[axis] = array ? std::max<std::uint64_t>(array->GetRes(axis), 1) : 1;
}

void WinLevTool::LoadFromWindow(WindowItem* item)
{
    if (!isImage(item))
        return;
    CLook* look = host.look ? host.look(item) : nullptr;
    if (item->kind & CMdiView::kKind2d) {
        if (look)
            wl = look->PalPlane().wl;
        SetRampSizes(item);
        CDataSpace& data = qv::globalDataSpace();
        // A companion array overrides the look: in ramp mode 1 or 2 the edited value becomes the
        // start or end just read. Without an array both ends take wl.window, which makes the ramp
        // flat.
        if (COstData* w = data.FindWindowData(item)) {
            ReadRampEnds(w, startWindow, endWindow);
            if (options.rampMode == 1)
                wl.window = startWindow;
            else if (options.rampMode == 2)
                wl.window = endWindow;
        } else {
            startWindow = endWindow = wl.window;
        }
        if (COstData* l = data.FindLevelData(item)) {
            ReadRampEnds(l, startLevel, endLevel);
            if (options.rampMode == 1)
                wl.level = startLevel;
            else if (options.rampMode == 2)
                wl.level = endLevel;
        } else {
            startLevel = endLevel = wl.level;
        }
        return;
    }
    if (!look || !item->view)
        return;
    const CMdiView* view = item->view;
    // The tool edits one wl while an RGB look has one per colour, so the first plane that is in
    // the mask and has data supplies it. Mask 6 skips planes[1] and tries planes[2], then
    // planes[3].
    if ((planeMask & 1) && view->m_data[0])
        wl = look->planes[1].wl;
    else if ((planeMask & 2) && view->m_data[1])
        wl = look->planes[2].wl;
    else if ((planeMask & 4) && view->m_data[2])
        wl = look->planes[3].wl;
}

void WinLevTool::ApplyToWindow(WindowItem* item)
{
    if (!isImage(item))
        return;
    CDataSpace& data = qv::globalDataSpace();
    if (COstData* w = data.FindWindowData(item))
        FillRamp(w, startWindow, endWindow);
    if (COstData* l = data.FindLevelData(item))
        FillRamp(l, startLevel, endLevel);
    if (CLook* look = host.look ? host.look(item) : nullptr) {
        look->PalPlane().wl = wl;
        for (int p = 0; p < 3; ++p)
            if (planeMask & (1 << p))
                look->planes[1 + p].wl = wl;
    }
    if (host.redraw)
        host.redraw(item);
}

void WinLevTool::ApplyAll()
{
    // With a source the whole selection follows, though arrays are published for its first window
    // only; otherwise just the current window changes. Publishing comes before ApplyToWindow so
    // that FillRamp finds the new arrays in the same pass.
    if (tool_.SourceKind() != CMfi::kSourceNone) {
        int n = tool_.GetWindowCount();
        if (n <= 0)
            return;
        if (options.rampMode != 0)
            PublishWindowLevel(tool_.GetWindow(0));
        for (int i = 0; i < n; ++i)
            ApplyToWindow(tool_.GetWindow(i));
        return;
    }
    if (WindowItem* item = Current()) {
        if (options.rampMode != 0)
            PublishWindowLevel(item);
        ApplyToWindow(item);
    }
}

void WinLevTool::freeArray(COstData* array)
{
    if (host.freeData)
        host.freeData(array);
    else
        ::FreeData(array);
}

void WinLevTool::FreeRampArrays(WindowItem* item)
{
    if (!item || !(item->kind & (CMdiView::kKind2d | CMdiView::kKindRgb)))
        return;
    CDataSpace& data = qv::globalDataSpace();
    if (COstData* w = data.FindWindowData(item))
        freeArray(w);
    if (COstData* l = data.FindLevelData(item))
        freeArray(l);
}

void WinLevTool::PublishWindowLevel(WindowItem* item)
{
    if (!item || !(item->kind & CMdiView::kKind2d))
        return;
    CDataSpace& data = qv::globalDataSpace();
    for (const char* suffix : { ".window", ".level" }) {
        std::string name = std::string(item->name) + suffix;
        COstData* array = data.FindData(name.c_str());
        // An existing array stays only if its four sizes equal rampSize and its type is the one
        // FillRamp accepts; otherwise it is freed to make room for a new one.
        if (array) {
            bool same = true;
            for (int axis = 0; axis < 4; ++axis)
                same = same && array->GetRes(axis) == rampSize[axis];
            same = same && array->GetType() == kTypeR4;
            if (!same) {
                freeArray(array);
                array = nullptr;
            }
        }
        if (array && data.IsDataValid(array))
            continue;
        if (data.FindData(name.c_str()))
            continue;
        COstData* made = data.NewData(kTypeR4, rampSize[0], rampSize[1], rampSize[2],
            rampSize[3], 1, 1, name.c_str());
        if (!made)
            continue; // no memory: the ramp stays off for this array
        made->SetModified(1);
        if (host.updateViews)
            host.updateViews();
    }
}

void WinLevTool::FillRamp(COstData* array, float from, float to)
{
    if (!array || array->GetType() != kTypeR4 || !array->GetBuffer())
        return;
    int axis = rampAxis >= 0 && rampAxis < 4 ? rampAxis : 0;
    // The smaller length bounds the copy: a ramp size of 64 on an array of 32 values writes 32 and
    // does not run past the buffer.
    std::uint64_t n = std::min<std::uint64_t>(rampSize[axis], array->GetCount());
    if (n == 0)
        return;
    std::vector<float> values = RampValues(n, from, to);
    std::memcpy(array->GetBuffer(), values.data(), n * sizeof(float));
    array->SetModified(1);
    array->SetSizesChanged(1);
    array->SetRescaleRequest(1);
    if (host.updateViews)
        host.updateViews();
}

void WinLevTool::ReadRampEnds(const COstData* array, float& first, float& last)
{
    if (!array || array->GetType() != kTypeR4 || !array->GetBuffer() || array->GetCount() == 0)
        return;
    const auto* p = static_cast<const float*>(array->GetBuffer());
    first = p[0];
    last = p[array->GetCount() - 1];
}

} // namespace qv::display

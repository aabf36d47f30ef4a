/*
 * Changes the selection bits of the global window space, names a view's arrays in the global data
 * space and turns stored frame edges into a rectangle. The three functions do not call one
 * another, and the first two act on program-wide lists. None of them repaints, so the caller acts
 * on what they return.
 */
#include "views/model/window_select.h"

#include "core/data_space.h"
#include "core/mdi_view.h"
#include "core/window_space.h"

#include <algorithm>

namespace qv::views {

// A null item changes nothing. The returned list is filled in the plain branch alone, so after
// Ctrl the caller has to look at the item's own bit.
std::vector<WindowItem*> SelectWindow(WindowItem* item, bool shift, bool ctrl)
{
    std::vector<WindowItem*> cleared;
    if (!item)
        return cleared;
    if (shift) {
        item->selection |= kSelectedWindow;
    } else if (ctrl) {
        item->selection ^= kSelectedWindow;
    } else {
        CWindowSpace& windows = qv::globalWindowSpace();
        for (int i = 0; i < windows.GetCount(); ++i) {
            WindowItem* w = windows.GetData(i);
            if (w && w != item && (w->selection & kSelectedWindow)) {
                w->selection &= ~kSelectedWindow;
                cleared.push_back(w);
            }
        }
        item->selection |= kSelectedWindow;
    }
    return cleared;
}

void RenameViewData(CMdiView& view, const char* name)
{
    CDataSpace& space = qv::globalDataSpace();
    const std::string base = name ? name : "";
    // UniqueName writes into a buffer of kNameBytes before SetName takes it. An entry that is null
    // or not valid in the space is skipped.
    auto rename = [&](COstData* a, const std::string& wanted) {
        if (!a || !space.IsDataValid(a))
            return;
        char field[qv::kNameBytes];
        space.UniqueName(field, wanted.c_str());
        a->SetName(field);
    };
    switch (view.m_kind) {
    case CMdiView::kKindXy:
        rename(view.m_data[0], base + ".x");
        rename(view.m_data[1], base + ".y");
        break;
    case CMdiView::kKindRgb:
        rename(view.m_data[0], base + ".r");
        rename(view.m_data[1], base + ".g");
        rename(view.m_data[2], base + ".b");
        break;
    default:
        rename(view.m_data[0], base);
        break;
    }
    // Sorting comes last because the new names may change the order.
    space.SortList();
}

bool PlaceFrameRect(int top, int left, int bottom, int right, int areaW, int areaH, PlacedRect& out)
{
    if (top == bottom)
        return false;
    // The bottom right corner leads and the size is kept where it fits: top 500, bottom 900 in a
    // height of 600 gives b = 600 and t = 200. The 64-bit differences cannot overflow, and
    // std::clamp needs areas that are not negative.
    const long long height = static_cast<long long>(bottom) - top;
    const long long width = static_cast<long long>(right) - left;
    const long long b = std::clamp<long long>(bottom, 0, areaH);
    const long long t = std::clamp<long long>(b - height, 0, areaH);
    const long long r = std::clamp<long long>(right, 0, areaW);
    const long long l = std::clamp<long long>(r - width, 0, areaW);
    out = { int(l), int(t), int(r), int(b) };
    return true;
}

} // namespace qv::views

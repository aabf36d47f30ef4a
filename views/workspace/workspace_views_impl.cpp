/*
 * Turns the open plot and image windows into records for a workspace file and opens windows again
 * from such records. For writing, ViewCount and ViewRecord walk the window list with the same
 * filter, so a record's index is its place among the windows that pass it. For reading, NewLook
 * makes an empty look, the caller fills it from the section, and Display moves it into a new
 * window and then sets placement and position. The look can be taken once, so all scanning has to
 * be done before Display.
 */
#include "views/workspace/workspace_views_impl.h"

#include "core/diagnostics.h"
#include "core/option_reader.h"
#include "core/ost_data.h"
#include "core/window_space.h"
#include "views/base/mdi_doc.h"
#include "views/base/mdi_frame.h"
#include "views/base/view_base.h"
#include "views/model/look.h"
#include "views/oned/view1d.h"
#include "views/rgb/viewrgb.h"
#include "views/twod/view2d.h"
#include "views/xy/viewxy.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace qv::views {
namespace {

constexpr int kWrittenKinds
    = kWorkspaceKind1d | kWorkspaceKind2d | kWorkspaceKindXy | kWorkspaceKindRgb;

// The view of a window entry that goes into a workspace (edit grids and entries without a
// view are left out).
CViewBase* writtenView(WindowItem* item)
{
    if (!item || !item->view || !(item->kind & kWrittenKinds))
        return nullptr;
    return dynamic_cast<CViewBase*>(item->view);
}

// Reduces a set of bits to the first kind in this order, or to 0 if none is there. The list must
// cover the same kinds as kWrittenKinds, or a window that passes the filter would be written with
// kind 0.
int kindOf(int bits)
{
    for (int k : { kWorkspaceKind1d, kWorkspaceKind2d, kWorkspaceKindXy, kWorkspaceKindRgb })
        if (bits & k)
            return k;
    return 0;
}

int toInt(std::uint64_t v)
{
    // Large positions stop at the biggest int and do not wrap to a negative number: 3000000000
    // becomes 2147483647.
    return v > std::uint64_t(INT_MAX) ? INT_MAX : int(v);
}

std::uint64_t position(int v)
{
    return v > 0 ? std::uint64_t(v) : 0; // a file's negative position starts at 0
}

// The look block as CLook writes it.
std::string lookText(const CLook& look)
{
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* f = open_memstream(&buffer, &size);
    if (!f)
        return {};
    look.PrintfLook(f);
    // The stream sets buffer and size for certain only when it is flushed or closed, so the text
    // may be read only after this. The memory then belongs to this function, which frees it.
    std::fclose(f);
    std::string text(buffer ? buffer : "", size);
    std::free(buffer);
    return text;
}

// A look read back from a section; the view takes it over.
class SectionLook : public WorkspaceLook {
public:
    explicit SectionLook(int kind)
        : look_(std::make_unique<CLook>(kind))
    {
    }
    void ScanfLook(OptionReader& reader) override { look_->ScanfLook(reader); }
    int ScanfWindowLevel(OptionReader& reader) override
    {
        return CLook::ScanWindowLevel(reader, look_->PalPlane().wl) ? 1 : 0;
    }
    // Leaves this object without a look. The two scan methods use look_ without a test, so this
    // must be the last call on it.
    std::unique_ptr<CLook> Take() { return std::move(look_); }

private:
    std::unique_ptr<CLook> look_;
};

} // namespace

int WorkspaceViewsImpl::ViewCount()
{
    CWindowSpace& windows = globalWindowSpace();
    int n = 0;
    for (int i = 0; i < windows.GetCount(); ++i)
        if (writtenView(windows.GetData(i)))
            ++n;
    return n;
}

bool WorkspaceViewsImpl::ViewRecord(int index, WorkspaceViewOut& out)
{
    CWindowSpace& windows = globalWindowSpace();
    CViewBase* view = nullptr;
    WindowItem* item = nullptr;
    for (int i = 0, n = 0; i < windows.GetCount() && !view; ++i) {
        item = windows.GetData(i);
        // The counter goes up only for windows that pass the filter, since the right side is not
        // evaluated for the others. Once the view is found the loop ends before the next GetData,
        // so item still belongs to it below.
        if (CViewBase* v = writtenView(item); v && n++ == index)
            view = v;
    }
    if (!view)
        return false;
    out = {};
    out.kind = kindOf(item->kind);
    for (int slot = 0; slot < 3; ++slot)
        if (view->m_data[slot])
            out.arrays[slot] = view->m_data[slot]->GetName();
    if (out.kind == kWorkspaceKind2d)
        out.name = item->name;
    if (CMdiDoc* doc = view->Document())
        out.caption = doc->m_suffix;
    out.z = toInt(view->m_position[0]);
    out.t = toInt(view->m_position[1]);
    if (CMdiFrame* frame = view->Frame()) {
        out.minimized = frame->isMinimized();
        // A minimized window is recorded with the rectangle it returns to, not with that of its
        // icon.
        const QRect r = out.minimized ? frame->normalGeometry() : frame->geometry();
        out.top = r.top();
        out.left = r.left();
        // Top plus height and not QRect::bottom(), which is one less: top 10 and height 100 give
        // 110 here, not 109. The right edge follows the same rule.
        out.bottom = r.top() + r.height();
        out.right = r.left() + r.width();
    }
    if (const CLook* look = view->Look())
        out.look = lookText(*look);
    return true;
}

bool WorkspaceViewsImpl::IsShown(const COstData* array)
{
    return globalWindowSpace().FindView(array, 0xE00000) != nullptr;
}

std::unique_ptr<WorkspaceLook> WorkspaceViewsImpl::NewLook(int kind)
{
    if (!kindOf(kind))
        return nullptr;
    return std::make_unique<SectionLook>(kindOf(kind));
}

bool WorkspaceViewsImpl::Display(const WorkspaceViewIn& in, std::unique_ptr<WorkspaceLook> look)
{
    // Accepts only a look that NewLook made, and one that has not been taken yet; anything else
    // opens no window.
    auto* section = dynamic_cast<SectionLook*>(look.get());
    if (!section)
        return false;
    std::unique_ptr<CLook> taken = section->Take();
    if (!taken)
        return false;
    CMdiFrame* frame = nullptr;
    WindowLevel kept;
    switch (in.kind) {
    case kWorkspaceKind1d:
        if (in.arrays[0])
            frame = C1d::DisplayWindow(in.arrays[0], std::move(taken), in.caption);
        break;
    case kWorkspaceKind2d: {
        CLookPlane& plane = taken->PalPlane();
        if (in.hasIqmp)
            plane.component = std::clamp(in.iqmp, 0, 3);
        if (in.hasZoom) {
            plane.zoomX = in.zoomX;
            plane.zoomY = in.zoomY;
        }
        if (in.hasPan) {
            plane.panX = in.panX;
            plane.panY = in.panY;
        }
        // The view's first drawing sets window and level from the data; the file's values go
        // back after it.
        kept = plane.wl;
        if (in.arrays[0])
            frame = C2d::DisplayWindow(in.arrays[0], std::move(taken), in.name, in.caption, 1);
        break;
    }
    case kWorkspaceKindXy:
        if (in.arrays[0] && in.arrays[1])
            frame = CXy::DisplayWindow(in.arrays[0], in.arrays[1], std::move(taken), in.caption);
        break;
    case kWorkspaceKindRgb:
        // A missing channel stays absent; the view sets each channel's window/level itself.
        if (in.arrays[0] || in.arrays[1] || in.arrays[2])
            frame = CRgb::DisplayWindow(
                in.arrays[0], in.arrays[1], in.arrays[2], std::move(taken), in.caption);
        break;
    default:
        break;
    }
    if (!frame)
        return false;
    // The window is already open here, so the result stays true even if placing it fails. The
    // saved window and level are put back before SetPosition, and only for 2-D, the one kind that
    // filled them in above.
    qv::Guarded("WorkspaceViews::Display", [&] {
        frame->PlaceFrame(in.top, in.left, in.bottom, in.right, in.minimized);
        if (in.kind == kWorkspaceKind2d)
            if (CViewBase* view = frame->GetView(); view && view->Look())
                view->Look()->PalPlane().wl = kept;
        frame->SetPosition(position(in.z), position(in.t), position(in.u), position(in.v));
    });
    return true;
}

WorkspaceViewsImpl& workspaceViewsImpl()
{
    static WorkspaceViewsImpl views;
    return views;
}

} // namespace qv::views

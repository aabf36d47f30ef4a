#include "core/mdi_view.h"

#include "core/data_space.h"
#include "core/diagnostics.h"
#include "core/kept_ref.h"
#include "core/window_space.h"

namespace {

std::uint64_t nextViewSerial()
{
    static std::uint64_t serial = 0;
    return ++serial;
}

} // namespace

CMdiView::CMdiView(int kind)
    : m_kind(kind)
    // Every view but the edit grid holds its arrays as its own: they go when it closes.
    , m_ownsData(kind != kKindEdit)
    , m_serial(nextViewSerial())
{
}

CMdiView::~CMdiView()
{
    qv::Guarded("CMdiView::~CMdiView", [&] { ReleaseFromSpaces(); });
}

void CMdiView::AttachItem(WindowItem* item)
{
    m_item = item;
    if (item) {
        item->view = this;
        item->kind = m_kind;
    }
}

int CMdiView::GetIqmp(int)
{
    return 0;
}

int CMdiView::SlotCount() const
{
    switch (m_kind) {
    case kKind1d:
    case kKind2d:
    case kKindEdit:
        return 1;
    case kKindXy:
        return 2;
    case kKindRgb:
        return 3;
    default:
        return 0;
    }
}

namespace {

// Size of an array on the scroll axis (all four: nz nt nu nv); 0 for a missing array.
std::uint64_t scrollSize(const COstData* d, int axis)
{
    if (!d)
        return 0;
    switch (axis) {
    case CMdiView::kScrollZ:
        return d->GetRes(2);
    case CMdiView::kScrollT:
        return d->GetRes(3);
    case CMdiView::kScrollU:
        return d->GetRes(4);
    case CMdiView::kScrollV:
        return d->GetRes(5);
    case CMdiView::kScrollAll: {
        std::uint64_t p = 1;
        for (int a = 2; a < 6; ++a)
            if (!qv::MultiplyChecked(p, d->GetRes(a), &p))
                return UINT64_MAX;
        return p;
    }
    default:
        return 0;
    }
}

} // namespace

std::uint64_t CMdiView::AxisLength()
{
    if (m_scrollAxis < kScrollZ || m_scrollAxis > kScrollAll)
        return 0;
    std::uint64_t length = 0;
    for (int s = 0; s < SlotCount(); ++s) {
        std::uint64_t n = scrollSize(m_data[s], m_scrollAxis);
        if (n > length)
            length = n;
    }
    return length;
}

std::uint64_t CMdiView::StackIndex(const COstData* array, std::uint64_t n)
{
    if (m_scrollAxis < kScrollZ || m_scrollAxis > kScrollAll || !array)
        return n;
    if (m_scrollAxis == kScrollAll) {
        std::uint64_t planes = scrollSize(array, kScrollAll);
        return planes ? n % planes : 0;
    }
    // Each coordinate modulo the array's own sizes, so an array smaller than the view's
    // largest one (x-y and RGB views) is never indexed past its end.
    std::uint64_t size[4];
    for (int a = 0; a < 4; ++a)
        size[a] = array->GetRes(2 + a);
    std::uint64_t c[4];
    for (int a = 0; a < 4; ++a)
        c[a] = size[a] ? m_position[a] % size[a] : 0;
    int axis = m_scrollAxis - kScrollZ;
    c[axis] = size[axis] ? n % size[axis] : 0;
    return c[0] + size[0] * (c[1] + size[1] * (c[2] + size[2] * c[3]));
}

void CMdiView::ResizeDraw()
{
    bool modified = false, relayout = false, rescale = false;
    for (int s = 0; s < SlotCount(); ++s) {
        const COstData* d = m_data[s];
        if (d && d->IsModified()) {
            modified = true;
            relayout |= d->IsSizesChanged() != 0;
            rescale |= d->IsRescaleRequested() != 0;
        }
    }
    if (modified)
        Redraw(relayout, rescale);
}

void CMdiView::OnViewCancel()
{
    qv::Guarded("CMdiView::OnViewCancel", [&] { CloseWindow(); });
}

char* CMdiView::CurrentPlane(const COstData* array) const
{
    if (!array || !array->GetBuffer())
        return nullptr;
    std::uint64_t c[4];
    for (int a = 0; a < 4; ++a) {
        const std::uint64_t n = array->GetRes(2 + a);
        if (!n)
            return nullptr;
        c[a] = m_position[a] % n;
    }
    return array->GetAddress(0, 0, c[0], c[1], c[2], c[3]);
}

namespace {

// ORDER: 1-D, 2-D, RGB.
int g_mouseModes[3] = { 0, 0, 0 };

int* modeSlot(int kind)
{
    switch (kind) {
    case CMdiView::kKind1d:
        return &g_mouseModes[0];
    case CMdiView::kKind2d:
        return &g_mouseModes[1];
    case CMdiView::kKindRgb:
        return &g_mouseModes[2];
    default:
        return nullptr;
    }
}

} // namespace

int CMdiView::MouseMode(int kind)
{
    const int* slot = modeSlot(kind);
    return slot ? *slot : 0;
}

void CMdiView::SetMouseMode(int kind, int mode)
{
    int* slot = modeSlot(kind);
    if (!slot)
        return;
    *slot = mode;
    CWindowSpace& windows = qv::globalWindowSpace();
    for (int i = 0; i < windows.GetCount(); ++i) {
        WindowItem* item = windows.GetData(i);
        if (item && item->view && item->view->m_kind == kind)
            item->view->MouseModeChanged();
    }
}

void CMdiView::MouseModeChanged() { }

void CMdiView::HandleCommand(int) { }
void CMdiView::Redraw(bool, bool) { }
void CMdiView::CloseWindow()
{
    ReleaseFromSpaces();
}

void CMdiView::CloseKeepingData()
{
    m_deleteDataOnClose = false;
    OnViewCancel();
}

void CMdiView::OnRelease() { }

void CMdiView::ReleaseFromSpaces()
{
    if (m_released)
        return;
    m_released = true;
    OnRelease();
    if (m_item) {
        qv::globalWindowSpace().DelData(m_item);
        m_item = nullptr;
    }
    if (m_ownsData && m_deleteDataOnClose)
        DropArrays();
    for (COstData*& slot : m_data)
        slot = nullptr;
}

void CMdiView::DropArrays()
{
    // Closing the other views of an array, or deleting one array, may delete another or let a
    // new record reuse its address: only the very records seen here count afterwards.
    CDataSpace& data = qv::globalDataSpace();
    if (m_kind == kKindXy || m_kind == kKindRgb) {
        // Every array goes, once (one array may show in two slots); no undo keeps them. The
        // other views of each close as it goes.
        qv::DataRef seen[3];
        for (int s = 0; s < SlotCount(); ++s)
            if (data.Holds(m_data[s]))
                seen[s] = m_data[s];
        for (const qv::DataRef& array : seen)
            if (COstData* live = array.get())
                data.DelData(live);
        return;
    }
    COstData* array = m_data[0];
    if (!data.Holds(array))
        return;
    // The other views of the array close first (an edit grid hands in its edited cell), then
    // its content moves into the bin and the record goes.
    const qv::DataRef seen = array;
    qv::globalWindowSpace().ReleaseArray(array);
    if (!seen)
        return;
    COstData* bin = data.FindOrNewData("recycle_bin");
    if (bin && bin != array)
        bin->NewUndo(array->GetName(), array);
    data.DelData(array);
}

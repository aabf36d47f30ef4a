#include "core/window_space.h"

#include "core/data_space.h"
#include "core/diagnostics.h"
#include "core/kept_ref.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <unordered_set>

namespace {

CWindowSpace* g_windowOverride = nullptr;

bool firstSlotIs(const CMdiView* v, const COstData* a)
{
    return v->m_data[0] == a;
}

} // namespace

CWindowSpace::CWindowSpace()
{
    SetLastLocation("CWindowSpace::CWindowSpace");
}

CWindowSpace::~CWindowSpace()
{
    qv::Guarded("CWindowSpace::~CWindowSpace", [&] {
        for (WindowItem* item : m_list)
            delete item;
        m_list.clear();
    });
}

bool CWindowSpace::updateList(WindowItem* item)
{
    return qv::Guarded("CWindowSpace::UpdateList", false, [&] {
        try {
            m_list.push_back(item);
        } catch (const std::bad_alloc&) {
            return false;
        }
        SortList();
        return true;
    });
}

WindowItem* CWindowSpace::NewData()
{
    return qv::Guarded(
        "CWindowSpace::NewData", static_cast<WindowItem*>(nullptr), [&]() -> WindowItem* {
            WindowItem* item = new (std::nothrow) WindowItem;
            if (!item)
                return nullptr;
            if (!updateList(item)) {
                delete item;
                return nullptr;
            }
            return item;
        });
}

int CWindowSpace::DelData(WindowItem* item)
{
    return qv::Guarded("CWindowSpace::DelData", 0, [&] {
        auto it = std::find(m_list.begin(), m_list.end(), item);
        if (!item || it == m_list.end())
            return 0;
        DelData(static_cast<int>(it - m_list.begin()));
        return 1;
    });
}

void CWindowSpace::DelData(int position)
{
    qv::Guarded("CWindowSpace::DelData", [&] {
        if (position < 0 || std::size_t(position) >= m_list.size())
            return;
        WindowItem* item = m_list[std::size_t(position)];
        m_list.erase(m_list.begin() + position);
        if (item->view && item->view->m_item == item)
            item->view->m_item = nullptr;
        delete item;
    });
}

WindowItem* CWindowSpace::GetData(int position)
{
    if (position < 0 || std::size_t(position) >= m_list.size())
        return nullptr;
    return m_list[std::size_t(position)];
}

WindowItem* CWindowSpace::FindData(const char* name)
{
    if (!name)
        return nullptr;
    for (WindowItem* item : m_list)
        if (item->name[0] && std::strcmp(item->name, name) == 0)
            return item;
    return nullptr;
}

int CWindowSpace::IsDataValid(const WindowItem* pointer)
{
    return qv::Guarded("CWindowSpace::IsDataValid", 0, [&] { return Holds(pointer) ? 1 : 0; });
}

bool CWindowSpace::Holds(const WindowItem* pointer) const
{
    return pointer && std::find(m_list.begin(), m_list.end(), pointer) != m_list.end();
}

void CWindowSpace::ClearSel(int mask)
{
    qv::Guarded("CWindowSpace::ClearSel", [&] {
        for (WindowItem* item : m_list)
            item->selection &= ~mask;
    });
}

int CWindowSpace::CountSel(int mask)
{
    int n = 0;
    for (WindowItem* item : m_list)
        n += (item->selection & mask) != 0;
    return n;
}

WindowItem* CWindowSpace::GetSel(int mask, int n)
{
    for (WindowItem* item : m_list)
        if ((item->selection & mask) && n-- == 0)
            return item;
    return nullptr;
}

int CWindowSpace::GetViewFlags(const COstData* array)
{
    if (!array)
        return 0;
    if (m_list.empty())
        return 1;
    int bits = 0;
    for (WindowItem* item : m_list) {
        const CMdiView* v = item->view;
        if (!v)
            continue;
        const COstData* const* s = v->m_data;
        switch (v->m_kind) {
        case CMdiView::kKind1d:
            bits |= s[0] == array ? 0x2 : 0;
            break;
        case CMdiView::kKind2d:
            bits |= s[0] == array ? 0x4 : 0;
            break;
        case CMdiView::kKindXy:
            bits |= s[0] == array ? 0x8 : (s[1] == array ? 0x10 : 0);
            break;
        case CMdiView::kKindRgb:
            bits |= s[0] == array ? 0x20 : (s[1] == array ? 0x40 : (s[2] == array ? 0x80 : 0));
            break;
        case CMdiView::kKindEdit:
            bits |= s[0] == array ? 0x100 : 0;
            break;
        default:
            break;
        }
    }
    return bits ? bits : 1;
}

CMdiView* CWindowSpace::FindView(const COstData* array, int flags)
{
    if (!array || m_list.empty())
        return nullptr;
    for (WindowItem* item : m_list) {
        CMdiView* v = item->view;
        if (!v)
            continue;
        if (((flags & 0x300000) && v->m_data[0] == array)
            || ((flags & 0x400000) && v->m_data[1] == array)
            || ((flags & 0x800000) && v->m_data[2] == array))
            return v;
    }
    return nullptr;
}

namespace {

// Closes, one at a time, every listed view that pick chooses: closing one removes its item (and
// may close others), so the list is looked at again from the end after every close; a view
// that stays open is asked only once. close(view) closes it.
template <class Pick, class Close>
void closeEach(const std::vector<WindowItem*>& list, Pick pick, Close close)
{
    std::unordered_set<const CMdiView*> asked;
    for (;;) {
        CMdiView* target = nullptr;
        for (auto it = list.rbegin(); it != list.rend() && !target; ++it)
            if (CMdiView* v = (*it)->view; v && pick(**it) && !asked.count(v))
                target = v;
        if (!target)
            return;
        asked.insert(target);
        close(*target);
    }
}

} // namespace

void CWindowSpace::DelAllImages(const COstData* array, int kinds)
{
    qv::Guarded("CWindowSpace::DelAllImages", [&] {
        closeEach(
            m_list,
            [&](const WindowItem& item) { return (item.kind & kinds) && firstSlotIs(item.view, array); },
            [](CMdiView& v) { v.OnViewCancel(); });
    });
}

void CWindowSpace::ReleaseArray(const COstData* array)
{
    if (!array)
        return;
    qv::Guarded("CWindowSpace::ReleaseArray", [&] {
        closeEach(
            m_list,
            [array](const WindowItem& item) {
                const CMdiView* v = item.view;
                return v->m_data[0] == array || v->m_data[1] == array || v->m_data[2] == array;
            },
            [&](CMdiView& v) {
                v.CloseKeepingData();
                // A view whose close failed stays listed; it shows nothing of the array from
                // now on.
                if (HasView(&v))
                    for (COstData*& slot : v.m_data)
                        if (slot == array)
                            slot = nullptr;
            });
    });
}

int CWindowSpace::HasView(const CMdiView* view) const
{
    if (!view)
        return 0;
    for (const WindowItem* item : m_list)
        if (item->view == view)
            return 1;
    return 0;
}

void CWindowSpace::RefreshViews()
{
    // A redraw may not change the list; copy the views first all the same.
    std::vector<CMdiView*> views;
    for (WindowItem* item : m_list)
        if (item->view)
            views.push_back(item->view);
    for (CMdiView* v : views)
        v->ResizeDraw();
}

void CWindowSpace::SendCommand(const COstData* array, int id)
{
    std::vector<CMdiView*> views;
    for (WindowItem* item : m_list)
        if (item->view)
            for (int s = 0; s < 3; ++s)
                if (item->view->m_data[s] == array)
                    views.push_back(item->view);
    for (CMdiView* v : views)
        v->HandleCommand(id);
}

void SendWindowCommand(WindowItem* item, int id)
{
    if (item && (item->kind & CMdiView::kAnyKind) && item->view)
        item->view->HandleCommand(id);
}

void CWindowSpace::SortList()
{
    qv::Guarded("CWindowSpace::SortList", [&] {
        // The exchange sort's result: ascending unsigned byte order with every run of equal
        // names reversed.
        auto less = [](const WindowItem* a, const WindowItem* b) {
            return std::strcmp(a->name, b->name) < 0;
        };
        std::stable_sort(m_list.begin(), m_list.end(), less);
        for (auto it = m_list.begin(); it != m_list.end();) {
            auto end = std::upper_bound(it, m_list.end(), *it, less);
            std::reverse(it, end);
            it = end;
        }
    });
}

void CWindowSpace::UniqueName(char* field, const char* name)
{
    qv::Guarded("CWindowSpace::UniqueName", [&] {
        qv::CopyName(field, name);
        if (!m_uniqueNames)
            return;
        std::size_t n = std::strlen(field);
        while (n <= 126 && FindData(field)) {
            field[n++] = '.';
            field[n] = 0;
        }
    });
}

// --- operations of the data spaces that rest on the window space ----------------------------

COstData* CDataSpace::FindLevelData(const WindowItem* item)
{
    return item ? FindData((std::string(item->name) + ".level").c_str()) : nullptr;
}

COstData* CDataSpace::FindWindowData(const WindowItem* item)
{
    return item ? FindData((std::string(item->name) + ".window").c_str()) : nullptr;
}

int CDataSpace::CountSelShown(unsigned mask, int kinds)
{
    CWindowSpace& windows = qv::globalWindowSpace();
    int n = 0;
    for (COstData* d : list())
        n += (d->GetSelection() & mask) && (windows.GetViewFlags(d) & kinds);
    return n;
}

COstData* CDataSpace::GetSelShown(unsigned mask, int kinds, int n)
{
    CWindowSpace& windows = qv::globalWindowSpace();
    for (COstData* d : list())
        if ((d->GetSelection() & mask) && (windows.GetViewFlags(d) & kinds) && n-- == 0)
            return d;
    return nullptr;
}

int FreeData(COstData* array)
{
    if (CMdiView* view = qv::globalWindowSpace().FindView(array, 0xf00000)) {
        view->OnViewCancel();
        return 1;
    }
    return qv::globalDataSpace().DelData(array);
}

namespace {

// The list positions of first and last in the global data space, the lower first.
std::pair<int, int> rangePositions(CDataSpace& data, const COstData* first, const COstData* last)
{
    int a = data.GetIndex(first->GetName());
    int b = data.GetIndex(last->GetName());
    if (a > b)
        std::swap(a, b);
    return { a, b };
}

} // namespace

int IsRangeInUse(COstData* first, COstData* last)
{
    if (!first || !last)
        return 0;
    CDataSpace& data = qv::globalDataSpace();
    const auto [a, b] = rangePositions(data, first, last);
    for (int i = a; i <= b; ++i)
        if (COstData* d = data.GetData(i); d && d->IsHeldByName(&data))
            return 1;
    return 0;
}

int FreeDataRange(COstData* first, COstData* last)
{
    if (!first || !last)
        return 0;
    CDataSpace& data = qv::globalDataSpace();
    const auto [a, b] = rangePositions(data, first, last);
    // Collect the range before freeing anything: closing a view can move entries (a recycle
    // bin appears) and can free other arrays, so positions are not stable while freeing.
    std::vector<qv::DataRef> targets;
    // An entry without a type is a name the running line has not given a value yet (the
    // target of an assignment): it is no member of the range.
    for (int i = a; i <= b; ++i)
        if (COstData* d = data.GetData(i); d && qv::IsValidType(d->GetType()))
            targets.emplace_back(d);
    // Each array is freed for good: every view showing it is closed, then it is deleted
    // unless a view took it away. Only an entry that is still the record collected counts
    // (not a new one reusing its address); a view that refuses to close ends the attempts.
    int freed = 0;
    for (const qv::DataRef& t : targets) {
        int attempts = qv::globalWindowSpace().GetCount() + 1;
        while (attempts-- > 0 && t)
            freed |= FreeData(t);
    }
    return freed ? 1 : 0;
}

namespace qv {

CWindowSpace& globalWindowSpace()
{
    static CWindowSpace space;
    return g_windowOverride ? *g_windowOverride : space;
}

CWindowSpace* setGlobalWindowSpace(CWindowSpace* space)
{
    CWindowSpace* previous = g_windowOverride;
    g_windowOverride = space;
    return previous;
}

} // namespace qv

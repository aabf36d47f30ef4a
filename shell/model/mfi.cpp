/*
 * Derives a tool's current window, array and script from its source kind and kind mask, and
 * redraws the form when they change. With the windows source, the queries walk the global window
 * space and map each window's kind to data bits, one per array slot; with another source, arrays
 * come from the global data space. Notifications store the source first, then call
 * UpdateSelection, then redraw, and mostly do nothing while the tool is not displayed. Several
 * queries also drop the explicit target once they find a selection, so asking for a count can
 * change state.
 */
#include "shell/model/mfi.h"

#include "core/data_space.h"
#include "core/mdi_view.h"
#include "core/ost_data.h"
#include "core/window_space.h"
#include "shell/model/tool_slots.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace {

// A local static is built on first use, so a query can be installed at any point of start-up.
std::function<int()>& activeSourceQuery()
{
    static std::function<int()> query;
    return query;
}

// Not owned: the installed object must outlive its use by the tools. Null means no scripts.
qv::ScriptSelection* g_scripts = nullptr;

// The data bit of each slot of a window kind, in slot order; 0 for slots the kind lacks.
struct SlotBits {
    std::uint32_t bit[3] = { 0, 0, 0 };
};

// The position in the result is also the index into the view's m_data. For an xy window, a mask
// holding 0x10 but not 0x8 takes m_data[1] only.
SlotBits slotBitsOf(int kind)
{
    if (kind & CMdiView::kKind1d)
        return { { 0x2, 0, 0 } };
    if (kind & CMdiView::kKind2d)
        return { { 0x4, 0, 0 } };
    if (kind & CMdiView::kKindXy)
        return { { 0x8, 0x10, 0 } };
    if (kind & CMdiView::kKindRgb)
        return { { 0x20, 0x40, 0x80 } };
    if (kind & CMdiView::kKindEdit)
        return { { 0x100, 0, 0 } };
    return {};
}

bool selectedWindow(const WindowItem* item)
{
    return item && (item->selection & 2);
}

std::string declarationOf(const COstData* array)
{
    std::string text;
    if (array)
        array->GetDeclaration(text);
    return text;
}

// With first "a", more 2 gives "a and 2 more", and 0 or less gives "a" alone.
std::string andMore(const std::string& first, int more)
{
    if (more < 1)
        return first;
    const std::string tail = " and " + std::to_string(more) + " more";
    return first + tail;
}

} // namespace

CMfi::CMfi(std::uint32_t kindMask, std::string title)
    : m_kindMask(kindMask)
    , m_title(std::move(title))
    , m_fullKindMask(kindMask)
{
}

CMfi::~CMfi() = default;

void CMfi::SetActiveSourceQuery(std::function<int()> query)
{
    activeSourceQuery() = std::move(query);
}

void CMfi::SetScriptSelection(qv::ScriptSelection* scripts)
{
    g_scripts = scripts;
}

// The plain pointer and the kept reference must be set together; otherwise CurrentData and the
// address test in ForgetData would speak of different arrays.
void CMfi::setCurrentData(COstData* array)
{
    m_data = array;
    m_dataRef = array;
}

void CMfi::setCurrentWindow(WindowItem* item)
{
    m_window = item;
    m_windowRef = item;
}

COstData* CMfi::CurrentData() const
{
    return m_dataRef.get();
}

WindowItem* CMfi::CurrentWindow() const
{
    return m_windowRef.get();
}

// Run this after any change of m_sourceKind, because all three lookups depend on it. It can also
// clear m_target, through the window and data lookups.
void CMfi::UpdateSelection()
{
    setCurrentWindow(FindCurrentWindow());
    setCurrentData(FindCurrentData());
    m_script = FindCurrentScript();
}

// ---------------------------------------------------------------- windows

WindowItem* CMfi::FindCurrentWindow()
{
    if (m_sourceKind != kSourceWindows)
        return nullptr;
    WindowItem* found = GetWindow(0);
    if (found)
        m_target = nullptr;
    return found;
}

int CMfi::GetWindowCount()
{
    if (m_sourceKind != kSourceWindows)
        return 0;
    CWindowSpace& windows = qv::globalWindowSpace();
    int count = 0;
    for (int i = 0; i < windows.GetCount(); ++i) {
        const WindowItem* item = windows.GetData(i);
        if (selectedWindow(item)
            && (static_cast<std::uint32_t>(item->kind) & m_kindMask & kWindowBits))
            ++count;
    }
    if (count > 0)
        m_target = nullptr;
    return count;
}

WindowItem* CMfi::GetWindow(int n)
{
    if (m_sourceKind != kSourceWindows || n < 0)
        return nullptr;
    CWindowSpace& windows = qv::globalWindowSpace();
    for (int i = 0; i < windows.GetCount(); ++i) {
        WindowItem* item = windows.GetData(i);
        // The countdown comes last in the condition, so only matching windows use up n: with n = 1
        // the first match lowers it to 0 and the second is returned.
        if (selectedWindow(item)
            && (static_cast<std::uint32_t>(item->kind) & m_kindMask & kWindowBits) && n-- == 0)
            return item;
    }
    return nullptr;
}

// ---------------------------------------------------------------- data

COstData* CMfi::FindCurrentData()
{
    if (m_sourceKind == kSourceWindows) {
        CWindowSpace& windows = qv::globalWindowSpace();
        for (int i = 0; i < windows.GetCount(); ++i) {
            const WindowItem* item = windows.GetData(i);
            if (!selectedWindow(item) || !item->view)
                continue;
            // The first slot of the kind that the mask takes.
            const SlotBits slots = slotBitsOf(item->kind);
            for (int s = 0; s < 3; ++s) {
                if (!(slots.bit[s] & m_kindMask))
                    continue;
                if (COstData* d = item->view->m_data[s]) {
                    m_target = nullptr;
                    return d;
                }
                // Only the first slot that the mask takes is looked at. If it is empty, the search
                // goes on with the next window, not with this window's next slot.
                break;
            }
        }
        return nullptr;
    }
    CDataSpace& space = qv::globalDataSpace();
    // For sources other than windows, the source kind itself serves as the selection mask of the
    // data space.
    const auto mask = static_cast<unsigned>(m_sourceKind);
    const auto kinds = static_cast<int>(m_kindMask);
    if (space.CountSelShown(mask, kinds) == 0)
        return nullptr;
    COstData* first = space.GetSelShown(mask, kinds, 0);
    // An array without bytes gives no current data; the arrays after it are not tried.
    return first && first->GetBytes() != 0 ? first : nullptr;
}

int CMfi::GetDataCount()
{
    int count = 0;
    if (m_sourceKind == kSourceWindows) {
        CWindowSpace& windows = qv::globalWindowSpace();
        for (int i = 0; i < windows.GetCount(); ++i) {
            const WindowItem* item = windows.GetData(i);
            if (!selectedWindow(item))
                continue;
            if (static_cast<std::uint32_t>(item->kind) & m_kindMask & kWindowBits)
                ++count;
            if (!item->view)
                continue;
            const SlotBits slots = slotBitsOf(item->kind);
            // Slots are counted by the mask alone, whether or not they hold an array: an rgb
            // window under mask 0xE0 adds 3. GetData can therefore return null for an index below
            // the count, and callers must test for it.
            for (std::uint32_t bit : slots.bit)
                count += (bit & m_kindMask) ? 1 : 0;
        }
    } else {
        count = qv::globalDataSpace().CountSelShown(
            static_cast<unsigned>(m_sourceKind), static_cast<int>(m_kindMask));
    }
    // A real selection takes precedence over an explicit target, which is dropped here.
    if (count > 0)
        m_target = nullptr;
    return count;
}

COstData* CMfi::GetData(int n)
{
    if (n < 0)
        return nullptr;
    if (m_sourceKind != kSourceWindows)
        return qv::globalDataSpace().GetSelShown(
            static_cast<unsigned>(m_sourceKind), static_cast<int>(m_kindMask), n);
    CWindowSpace& windows = qv::globalWindowSpace();
    for (int i = 0; i < windows.GetCount(); ++i) {
        const WindowItem* item = windows.GetData(i);
        if (!selectedWindow(item) || !item->view)
            continue;
        const SlotBits slots = slotBitsOf(item->kind);
        for (int s = 0; s < 3; ++s) {
            // An empty slot uses up an index as well and returns null, in step with the slot count
            // of GetDataCount.
            if ((slots.bit[s] & m_kindMask) && n-- == 0)
                return item->view->m_data[s];
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- scripts

void* CMfi::FindCurrentScript()
{
    if (!g_scripts || g_scripts->CountSel(m_sourceKind) <= 0)
        return nullptr;
    return g_scripts->GetSel(m_sourceKind, 0);
}

int CMfi::GetScriptCount()
{
    const int count = g_scripts ? g_scripts->CountSel(m_sourceKind) : 0;
    if (count > 0)
        m_target = nullptr;
    return count;
}

void* CMfi::GetScript(int n)
{
    return g_scripts ? g_scripts->GetSel(m_sourceKind, n) : nullptr;
}

// ---------------------------------------------------------------- descriptions

void CMfi::DescribeData(std::string& text)
{
    text.clear();
    const int n = GetDataCount();
    if (n < 1)
        return;
    // Three arrays give the first one's declaration followed by " and 2 more"; a null first array
    // leaves the declaration part empty.
    text = andMore(declarationOf(GetData(0)), n - 1);
}

void CMfi::DescribeWindows(std::string& text)
{
    text.clear();
    const int n = GetWindowCount();
    if (n < 1)
        return;
    const WindowItem* first = GetWindow(0);
    // A window's caption is its name.
    text = andMore(first && first->view ? std::string(first->name) : std::string(), n - 1);
}

void CMfi::DescribeWindowData(std::string& count, std::string& first, std::string& second)
{
    count.clear();
    first.clear();
    second.clear();
    const int n = GetWindowCount();
    if (n < 1)
        return;
    const WindowItem* item = GetWindow(0);
    if (item && (item->kind & CMdiView::kAnyKind) && item->view) {
        first = declarationOf(item->view->m_data[0]);
        // Only an xy window fills the second text; for other kinds it stays empty.
        if (item->kind & CMdiView::kKindXy)
            second = declarationOf(item->view->m_data[1]);
    }
    count = std::to_string(n) + " selected";
}

// ---------------------------------------------------------------- notifications

void CMfi::OpenTool()
{
    // The source is asked for before the window opens, so opening it cannot alter the answer. The
    // window must then be displayed before SetSource, which otherwise stores the kind and returns.
    const int kind = activeSourceQuery() ? activeSourceQuery()() : kSourceWindows;
    if (!m_displayed)
        DisplayMfi();
    SetSource(kind, 0);
}

void CMfi::ShowData(COstData* array)
{
    // The array comes from the active data window: the tool takes the selected windows.
    m_sourceKind = kSourceWindows;
    if (!m_displayed)
        DisplayMfi();
    // With quiet 0 the array passed is not used: the current one comes from UpdateSelection, that
    // is, from the selected windows.
    SetData(array, 0);
}

void CMfi::SetSource(int kind, int quiet)
{
    // Stored even while the tool is closed; only the selection and the redraw wait for a window.
    m_sourceKind = kind;
    if (!m_displayed)
        return;
    UpdateSelection();
    // A quiet call leaves a minimised window alone, with its selection already brought up to date
    // but its form not redrawn. A call with quiet 0 restores the window first and then redraws.
    if (quiet == 0)
        RestoreAndActivate();
    else if (IsIconic())
        return;
    UpdateAllViews();
}

void CMfi::SetData(COstData* array, int quiet)
{
    if (!m_displayed)
        return;
    UpdateSelection();
    if (quiet == 0)
        RestoreAndActivate();
    else if (array == m_data || IsIconic())
        return;
    UpdateAllViews();
}

void CMfi::ClearSource(int kind)
{
    if (!m_displayed || m_sourceKind != kind)
        return;
    setCurrentData(nullptr);
    setCurrentWindow(nullptr);
    m_script = nullptr;
    // With no source, GetWindowCount gives 0 and GetWindow null until a new source is set.
    m_sourceKind = kSourceNone;
    UpdateAllViews();
}

void CMfi::ForgetWindow(WindowItem* item)
{
    if (!m_displayed || item != m_window)
        return;
    setCurrentData(nullptr);
    setCurrentWindow(nullptr);
    m_sourceKind = kSourceNone;
    UpdateAllViews();
}

void CMfi::ForgetData(COstData* array)
{
    // Only addresses are compared and the array is not read, so this also works once m_dataRef has
    // become null.
    if (!m_displayed || array != m_data)
        return;
    setCurrentData(nullptr);
    setCurrentWindow(nullptr);
    m_script = nullptr;
    m_sourceKind = kSourceNone;
    UpdateAllViews();
}

void CMfi::SetTarget(void* object)
{
    // Kept as a bare pointer, and only until a query finds a selection and clears it.
    m_target = object;
    UpdateAllViews();
}

void CMfi::Refresh()
{
    if (!m_displayed)
        return;
    UpdateSelection();
    UpdateAllViews();
}

void CMfi::WindowClosed()
{
    m_target = nullptr;
    setCurrentWindow(nullptr);
    m_displayed = 0;
    m_kindMask = m_fullKindMask;
}

void CMfi::UndoAll(int mark)
{
    // An array met twice (two windows, or one window showing it in two slots) is undone
    // once: a second undo would swap the first one back.
    std::vector<COstData*> done;
    auto undo = [&](COstData* d) {
        if (!d)
            return;
        for (const COstData* seen : done)
            if (seen == d)
                return;
        done.push_back(d);
        d->SetRescaleRequest(mark);
        d->Undo();
    };
    // Any window bit in the mask makes the undo go by windows, taking all the slots of each
    // window's kind whatever data bits the mask holds. Otherwise it goes by the arrays of GetData.
    if (m_kindMask & kWindowBits) {
        const int n = GetWindowCount();
        for (int i = 0; i < n; ++i) {
            WindowItem* item = GetWindow(i);
            if (!item || !item->view)
                continue;
            const int slots = item->kind & CMdiView::kKindXy ? 2
                : item->kind & CMdiView::kKindRgb            ? 3
                                                             : 1;
            for (int s = 0; s < slots; ++s)
                undo(item->view->m_data[s]);
        }
    } else {
        const int n = GetDataCount();
        for (int i = 0; i < n; ++i)
            undo(GetData(i));
    }
    // One refresh after the loop, so the views are not updated between the undo of one array and
    // the next.
    qv::UpdateAll();
}

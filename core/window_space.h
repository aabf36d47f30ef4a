#pragma once
// CWindowSpace: the registry of the open data windows. One WindowItem per view window,
// sorted by window name (names are never made unique). The space owns the items, not the
// views. Also the operations of the global data space that rest on it: where arrays are
// shown, and freeing arrays by closing the views that show them.

#include "core/mdi_view.h"
#include "core/ost_data.h"

#include <vector>

struct WindowItem {
    // The image or plot area of the window in pixels, and the array's nz, nt, nu, nv
    // (COstData::GetResClamped); the kinds keep them.
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint64_t nz = 0, nt = 0, nu = 0, nv = 0;
    CMdiView* view = nullptr; // null until the view is initialised
    int kind = 0; // view-kind bits, copied from the view
    int selection = 0;
    char name[qv::kNameBytes] = {};
};

class CWindowSpace {
public:
    CWindowSpace();
    CWindowSpace(const CWindowSpace&) = delete;
    CWindowSpace& operator=(const CWindowSpace&) = delete;
    ~CWindowSpace();

    int GetCount() const { return static_cast<int>(m_list.size()); }
    int IsSorted() const { return m_sorted; }
    void SetUniqueNames() { m_uniqueNames = 1; }

    // A zeroed item with an empty name, inserted; null on failure. The caller names it.
    WindowItem* NewData();
    int DelData(WindowItem* item);
    void DelData(int position);
    WindowItem* GetData(int position);
    WindowItem* GetListItem(int position) { return GetData(position); }
    // The first item with a non-empty name equal to name.
    WindowItem* FindData(const char* name);
    int IsDataValid(const WindowItem* pointer);
    // The same without touching the last known location.
    bool Holds(const WindowItem* pointer) const;
    void ClearSel(int mask);
    int CountSel(int mask);
    WindowItem* GetSel(int mask, int n);

    // Where the array is shown: 0x2 1-D, 0x4 2-D, 0x8/0x10 x/y of x-y plots, 0x20/0x40/0x80
    // RGB slots, 0x100 edit view; 1 when shown nowhere (or no windows); 0 for null.
    int GetViewFlags(const COstData* array);
    // The first view showing the array in a slot chosen by flags (0x100000 or 0x200000 first,
    // 0x400000 second, 0x800000 third slot).
    CMdiView* FindView(const COstData* array, int flags);
    // Closes every view of one of the kinds whose first slot is the array.
    void DelAllImages(const COstData* array, int kinds);
    // The array goes: every view showing it in any slot closes now, keeping its other arrays
    // (CMdiView::CloseKeepingData). A view that does not close lets go of the array all the
    // same, so no view reads it afterwards.
    void ReleaseArray(const COstData* array);
    // 1 when the view is the view of an item of this space (it is open and its close has not
    // been asked).
    int HasView(const CMdiView* view) const;
    // ResizeDraw of every view.
    void RefreshViews();
    // Sends the command to every view once per slot that holds the array.
    void SendCommand(const COstData* array, int id);

    void SortList();
    void UniqueName(char* field, const char* name);

private:
    bool updateList(WindowItem* item);

    int m_sorted = 1;
    int m_uniqueNames = 0;
    std::vector<WindowItem*> m_list;
};

// Sends a command to the item's view when it is a data view.
void SendWindowCommand(WindowItem* item, int id);

// Frees an array of the global data space: closes the first view that shows it (the view
// decides what becomes of the array; when it deletes it, every other view of the array closes
// with it) and answers 1, or deletes it; 0 when it is no entry.
int FreeData(COstData* array);
// Frees every array of the global data space from first to last (list positions), closing
// the views that show them; 1 when at least one was freed.
int FreeDataRange(COstData* first, COstData* last);
// 1 when an array of the global data space from first to last (list positions) is one that
// an alias entry of the global data space stands for (a running tool's "this"): such a range
// is not to be freed.
int IsRangeInUse(COstData* first, COstData* last);

namespace qv {

CWindowSpace& globalWindowSpace();
CWindowSpace* setGlobalWindowSpace(CWindowSpace* space);

class ScopedGlobalWindowSpace {
public:
    explicit ScopedGlobalWindowSpace(CWindowSpace& space)
        : previous_(setGlobalWindowSpace(&space))
    {
    }
    ScopedGlobalWindowSpace(const ScopedGlobalWindowSpace&) = delete;
    ScopedGlobalWindowSpace& operator=(const ScopedGlobalWindowSpace&) = delete;
    ~ScopedGlobalWindowSpace() { setGlobalWindowSpace(previous_); }

private:
    CWindowSpace* previous_;
};

} // namespace qv

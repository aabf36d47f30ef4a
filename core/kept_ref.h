#pragma once
// References that learn when their subject goes. A tool, page or form that keeps an array of
// the global data space, a data view or a window item between two events keeps it in one of
// these: the reference answers null once the array has left the global data space, once the
// view's close was asked, or once the window item has left the window space, also when a later
// record happens to reuse the same address. Nothing is owned.

#include <cstdint>

class COstData;
class CMdiView;
struct WindowItem;

namespace qv {

class DataRef {
public:
    DataRef() = default;
    DataRef(COstData* array) { reset(array); }
    DataRef& operator=(COstData* array)
    {
        reset(array);
        return *this;
    }
    void reset(COstData* array = nullptr);
    // The array while it is an entry of the global data space; null otherwise.
    COstData* get() const;
    operator COstData*() const { return get(); }
    COstData* operator->() const { return get(); }
    COstData& operator*() const { return *get(); }

private:
    COstData* m_array = nullptr;
    std::uint64_t m_serial = 0;
};

class ViewRef {
public:
    ViewRef() = default;
    ViewRef(CMdiView* view) { reset(view); }
    ViewRef& operator=(CMdiView* view)
    {
        reset(view);
        return *this;
    }
    void reset(CMdiView* view = nullptr);
    // The view while it is the view of an item of the global window space; null otherwise.
    CMdiView* get() const;
    operator CMdiView*() const { return get(); }
    CMdiView* operator->() const { return get(); }

private:
    CMdiView* m_view = nullptr;
    std::uint64_t m_serial = 0;
};

class WindowRef {
public:
    WindowRef() = default;
    WindowRef(WindowItem* item) { reset(item); }
    WindowRef& operator=(WindowItem* item)
    {
        reset(item);
        return *this;
    }
    void reset(WindowItem* item = nullptr);
    // The item while it is in the global window space with the view it had when it was kept;
    // null otherwise.
    WindowItem* get() const;
    operator WindowItem*() const { return get(); }
    WindowItem* operator->() const { return get(); }

private:
    WindowItem* m_item = nullptr;
    std::uint64_t m_viewSerial = 0;
};

// An input taken from a view (its first array): it holds only while the view is open and
// still shows that array. Otherwise both references are emptied; true when the input holds.
bool KeepShownInput(ViewRef& view, DataRef& array);

} // namespace qv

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

// What tells a live subject from a gone one, per kind of subject: a stamp taken when the
// reference is set (a record's serial), and whether the subject with that stamp is still there
// (the record is read only once its store vouches for it).
template <class T> struct Keeping;
template <> struct Keeping<COstData> {
    static std::uint64_t Stamp(const COstData* array);
    static bool Alive(const COstData* array, std::uint64_t stamp);
};
template <> struct Keeping<CMdiView> {
    static std::uint64_t Stamp(const CMdiView* view);
    static bool Alive(const CMdiView* view, std::uint64_t stamp);
};
// An item kept before its view came is taken with whatever view it has later.
template <> struct Keeping<WindowItem> {
    static std::uint64_t Stamp(const WindowItem* item);
    static bool Alive(const WindowItem* item, std::uint64_t stamp);
};

template <class T> class KeptRef {
public:
    KeptRef() = default;
    KeptRef(T* subject) { reset(subject); }
    KeptRef& operator=(T* subject)
    {
        reset(subject);
        return *this;
    }
    void reset(T* subject = nullptr)
    {
        m_subject = subject;
        m_stamp = subject ? Keeping<T>::Stamp(subject) : 0;
    }
    // The subject while it is there; null otherwise.
    T* get() const
    {
        return m_subject && Keeping<T>::Alive(m_subject, m_stamp) ? m_subject : nullptr;
    }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }

private:
    T* m_subject = nullptr;
    std::uint64_t m_stamp = 0;
};

// An array of the global data space.
using DataRef = KeptRef<COstData>;
// A view of an item of the global window space.
using ViewRef = KeptRef<CMdiView>;
// An item of the global window space with the view it had when it was kept.
using WindowRef = KeptRef<WindowItem>;

// An input taken from a view (its first array): it holds only while the view is open and
// still shows that array. Otherwise both references are emptied; true when the input holds.
bool KeepShownInput(ViewRef& view, DataRef& array);

} // namespace qv

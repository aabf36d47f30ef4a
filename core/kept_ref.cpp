/*
 * Tells whether a remembered pointer still names the same record. The owning space is asked by
 * address first, and only then is the serial read, because a gone record's memory must not be
 * touched.
 */
#include "core/kept_ref.h"

#include "core/data_space.h"
#include "core/mdi_view.h"
#include "core/window_space.h"

namespace qv {

std::uint64_t Keeping<COstData>::Stamp(const COstData* array)
{
    return array->GetSerial();
}

bool Keeping<COstData>::Alive(const COstData* array, std::uint64_t stamp)
{
    return globalDataSpace().Holds(array) && array->GetSerial() == stamp;
}

std::uint64_t Keeping<CMdiView>::Stamp(const CMdiView* view)
{
    return view->m_serial;
}

bool Keeping<CMdiView>::Alive(const CMdiView* view, std::uint64_t stamp)
{
    return globalWindowSpace().HasView(view) && view->m_serial == stamp;
}

std::uint64_t Keeping<WindowItem>::Stamp(const WindowItem* item)
{
    return item->view ? item->view->m_serial : 0;
}

bool Keeping<WindowItem>::Alive(const WindowItem* item, std::uint64_t stamp)
{
    if (!globalWindowSpace().Holds(item))
        return false;
    // With a nonzero stamp, an item that lost or changed its view counts as gone.
    return stamp == 0 || (item->view && item->view->m_serial == stamp);
}

bool KeepShownInput(ViewRef& view, DataRef& array)
{
    const CMdiView* v = view.get();
    COstData* a = array.get();
    // Both pointers were vouched for by get() just above, so reading m_data is valid.
    if (v && a && v->m_data[0] == a)
        return true;
    view.reset();
    array.reset();
    return false;
}

} // namespace qv

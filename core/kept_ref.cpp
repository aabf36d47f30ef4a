#include "core/kept_ref.h"

#include "core/data_space.h"
#include "core/mdi_view.h"
#include "core/window_space.h"

namespace qv {

void DataRef::reset(COstData* array)
{
    m_array = array;
    m_serial = array ? array->GetSerial() : 0;
}

COstData* DataRef::get() const
{
    // The record is read only once the space vouches for it.
    if (!m_array || !globalDataSpace().Holds(m_array))
        return nullptr;
    return m_array->GetSerial() == m_serial ? m_array : nullptr;
}

void ViewRef::reset(CMdiView* view)
{
    m_view = view;
    m_serial = view ? view->m_serial : 0;
}

CMdiView* ViewRef::get() const
{
    if (!m_view || !globalWindowSpace().HasView(m_view))
        return nullptr;
    return m_view->m_serial == m_serial ? m_view : nullptr;
}

void WindowRef::reset(WindowItem* item)
{
    m_item = item;
    m_viewSerial = item && item->view ? item->view->m_serial : 0;
}

WindowItem* WindowRef::get() const
{
    if (!m_item || !globalWindowSpace().Holds(m_item))
        return nullptr;
    // An item kept before its view came is taken with whatever view it has now.
    if (m_viewSerial == 0)
        return m_item;
    return m_item->view && m_item->view->m_serial == m_viewSerial ? m_item : nullptr;
}

bool KeepShownInput(ViewRef& view, DataRef& array)
{
    const CMdiView* v = view.get();
    COstData* a = array.get();
    if (v && a && v->m_data[0] == a)
        return true;
    view.reset();
    array.reset();
    return false;
}

} // namespace qv

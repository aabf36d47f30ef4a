#pragma once
// The view and look of a window-space entry, as the display tools reach them: null for no
// entry, for a window whose view is no data view, and for a view without a look.

#include "core/window_space.h"
#include "views/base/view_base.h"

namespace qv::display {

inline CViewBase* ViewOf(WindowItem* item)
{
    return item ? dynamic_cast<CViewBase*>(item->view) : nullptr;
}

inline CLook* LookOf(WindowItem* item)
{
    CViewBase* view = ViewOf(item);
    return view ? view->Look() : nullptr;
}

} // namespace qv::display

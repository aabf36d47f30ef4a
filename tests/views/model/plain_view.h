#pragma once
// A bare view window over one array, for the model functions that take the active view.

#include "core/mdi_view.h"
#include "core/ost_data.h"

namespace qv::test {

class PlainView : public CMdiView {
public:
    // A 2-D view.
    explicit PlainView(COstData* a)
        : PlainView(kKind2d, a)
    {
    }
    PlainView(int kind, COstData* a)
        : CMdiView(kind)
    {
        m_data[0] = a;
    }
    // It goes as "close keeping data" closes a view: its array stays for the next one.
    ~PlainView() override { CloseKeepingData(); }
};

} // namespace qv::test

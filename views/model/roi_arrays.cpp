/*
 * Looks up a shared ROI array by name and filters out records that hold no values.
 */
#include "views/model/roi_arrays.h"

#include "core/data_space.h"
#include "core/ost_data.h"

namespace qv::views {

COstData* FindRoiArray(const char* name)
{
    COstData* a = qv::globalDataSpace().FindData(name);
    return a && a->GetType() >= 0 && a->GetBuffer() ? a : nullptr;
}

} // namespace qv::views

#pragma once
// The shared ROI arrays of the global data space ("roi_x", "roi_rect", "ost_angle", ...) as the
// views read them.

class COstData;

namespace qv::views {

// The array of that name in the global data space when it holds values (a type and a buffer),
// else null: a name the interpreter has only met, or a record without storage, is no ROI.
COstData* FindRoiArray(const char* name);

} // namespace qv::views

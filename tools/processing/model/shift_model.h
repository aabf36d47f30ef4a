#pragma once
// The shift tool's arithmetic without widgets: one array rolled circularly along x, y, z or t
// by a signed number of pixels, one undo step "shift".

#include "core/ost_data.h"

#include <cstdint>
#include <string>

namespace qv::proc {

// Element k of every line along the axis (0 x, 1 y, 2 z, 3 t) takes the source element at
// (k - amount) modulo the axis size (any amount; it is reduced modulo the size first). False on a failure: failure holds the history text (the
// worker's own, or "shift failed") and the array is unchanged.
bool ShiftOne(COstData& array, int axis, std::int64_t amount, std::string& failure);

} // namespace qv::proc

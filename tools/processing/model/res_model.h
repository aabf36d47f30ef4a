#pragma once
// The resolution tool's arithmetic without widgets: the up-down stepping of a size field and
// the three ways of resampling one array in place to six new sizes (pixel replication, linear
// interpolation, Fourier resampling with or without chopping), each one undo step
// "resolution".

#include "arrayops/fourier/ft_engine.h"
#include "core/ost_data.h"

#include <array>
#include <cstdint>
#include <string>

namespace qv::proc {

// ORDER: the method combo.
enum ResMethod : int { kResReplicate = 0, kResLinear = 1, kResFftChop = 2, kResFftSmooth = 3 };

using ResSizes = std::array<std::uint64_t, 6>;

// One step of a size field: old is the array's size on the axis, cur the field's value; up
// for the up arrow. Replication steps through multiples of old (a size-0 axis steps as from
// 1), linear interpolation through old + k (old - 1), the Fourier methods through powers of
// two.
std::uint64_t StepResSize(int method, std::uint64_t old, std::uint64_t cur, bool up);

// Nearest-neighbour resampling axis by axis; the type is kept. Nothing changes (and no undo
// step is made) when every size equals the array's. False after a failure (traced to the
// history); the array then keeps its contents.
bool PixelReplicate(COstData& array, const ResSizes& sizes);
// Linear interpolation axis by axis into the floating form of the type; as above.
bool LinearScale(COstData& array, const ResSizes& sizes);
// Band-limited resampling through the spectrum: zero fill or truncation along the changed
// axes; smooth chops around the transforms. Always rewrites the array (floating form of its
// type) with an undo step. False after a failure (traced); the array keeps its contents.
bool FftScale(COstData& array, const ResSizes& sizes, bool smooth, CFt& engine);

} // namespace qv::proc

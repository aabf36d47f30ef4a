#pragma once
// Axis reordering, squeeze and line sorting.
//
// Permute: destination axis k := source axis p[k] (p a permutation of 0..5); throws
// "invalid direction" otherwise or when the element counts differ.
// Squeeze: moves the sizes larger than 1 down towards x in their order (sizes only).
// SortLines: sorts every line along y of the (nx, ny, nz) view ascending by the first
// component; floating NaNs sort after every number. The destination has the source's type
// and sizes and is allocated by the caller.

#include "core/ost_data.h"

#include <cstdint>

void Permute(COstData& destination, const COstData& source, const std::int32_t permutation[6]);
void Squeeze(COstData& array);
void SortLines(COstData& destination, const COstData& source);

#pragma once
// Index-driven workers.
//
// Gather: destination := init array's type and shape; element P := input at the indices read
// from the index arrays at P (a missing index array: P's own index), each index taken
// circularly modulo the input's size (negative indices count from the end).
// Scatter: destination := copy of the init array; input element P is stored at the indices
// read at P, taken circularly modulo the destination's size.
// Select: the data elements where the mask's magnitude (truncated to an integer) is not zero,
// packed along the mask's first long axis; throws "invalid mask" for a mask without long axis.
// Index arrays are read as 32-bit integers (truncated towards zero) and broadcast by modulo.
// All three throw; an array that must be indexed or broadcast but has a size 0 is refused.

#include "core/ost_data.h"

// Index arrays for x, y, z, t, u, v; null for an axis mapped by identity.
struct IndexArrays {
    const COstData* axis[6] = {};
};

void Gather(
    COstData& destination, const COstData& input, const COstData& init, const IndexArrays& indices);
void Scatter(
    COstData& destination, const COstData& input, const COstData& init, const IndexArrays& indices);
void Select(COstData& destination, const COstData& mask, const COstData& data);

#pragma once
// Resampling along one axis.
//
// InterpT .. InterpZ (destination, source, m): linear interpolation to m samples, the first
// and last new samples on the first and last old ones; the destination is typed here (the
// source's type made floating) and allocated. Throwing-traced ("error caught: InterpX:").
//
// ReplicateT, ReplicateU, ReplicateV, ReplicateX, ReplicateY, ReplicateZ (destination, source):
// nearest neighbour stepping that repeats (enlarging) or drops (shrinking) whole units along the
// axis; the destination keeps the source's type and is typed and sized by the caller (the new
// size on the axis, the source's sizes elsewhere). ReplicateU writes into the destination's
// existing buffer; the others allocate it. A failure is traced ("error caught: ReplicateX:",
// with the thrown text) and thrown on.

#include "arrayops/frame/axes.h"
#include "core/ost_data.h"

#include <cstdint>

#define QV_INTERP_DECLARE(S, s, axis)                                                              \
    void Interp##S(COstData& destination, const COstData& source, std::uint64_t m);
QV_EACH_AXIS(QV_INTERP_DECLARE)
#undef QV_INTERP_DECLARE

void ReplicateT(COstData& destination, const COstData& source);
void ReplicateU(COstData& destination, const COstData& source);
void ReplicateV(COstData& destination, const COstData& source);
void ReplicateX(COstData& destination, const COstData& source);
void ReplicateY(COstData& destination, const COstData& source);
void ReplicateZ(COstData& destination, const COstData& source);

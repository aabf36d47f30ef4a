#pragma once
// One-dimensional phase unwrapping along one axis, in radians: every line along the axis is
// unwrapped on its own, each value shifted by whole turns so that successive values never
// jump by more than pi. The destination is typed here ("r4", or "r8" for an "r8" or
// "complex r8" source; a complex source gives its real part) with the source's sizes, and
// allocated. Throwing-traced ("error caught: Unwrap1dX:").

#include "arrayops/frame/axes.h"
#include "core/ost_data.h"

#define QV_UNWRAP1D_DECLARE(S, s, axis)                                                            \
    void Unwrap1d##S(COstData& destination, const COstData& source);
QV_EACH_AXIS(QV_UNWRAP1D_DECLARE)
#undef QV_UNWRAP1D_DECLARE

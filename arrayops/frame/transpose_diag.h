#pragma once
// Axis-pair transpose and diagonal. A pair ab names a before b in the order x, y, z, t, u, v;
// the other axes are carried along, so a stack of matrices is handled in one call.
//
// TransposeAb: destination := source with the axes a and b exchanged; conjugate nonzero
// negates imaginary parts (unsigned destination types becoming signed). Status 0 or 1.
// DiagAb: a vector along a (size 1 along b) becomes a diagonal matrix; otherwise the
// diagonal of each a-b matrix, min(na, nb) elements along a. Status 0 or 1.

#include "arrayops/frame/axes.h"
#include "core/ost_data.h"

#define QV_DECLARE_TRANSPOSE_DIAG(Ab, ab, A, B)                                                    \
    int Transpose##Ab(COstData& destination, const COstData& source, int conjugate);               \
    int Diag##Ab(COstData& destination, const COstData& source);
QV_EACH_PAIR(QV_DECLARE_TRANSPOSE_DIAG)
#undef QV_DECLARE_TRANSPOSE_DIAG

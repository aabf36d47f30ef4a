#pragma once
// Matrix inverse (built-in minv) and matrix division (operators /xy .. /uv) along an axis pair,
// through the SVD workspace.
//
// Planes are read as in the matrix product: rows along b, columns along a. The inverse of a
// plane P is its pseudo-inverse pinv(P) = V S^+ U^H, so that minv(P) *ab P is the identity
// for an invertible P (the pseudo-inverse of the transposed reading is the transpose, so the
// result is the same array whichever axis is taken as the rows). Singular values at or below
// n x eps x the largest (eps of the working type's precision) count as zero, so a singular or
// nearly singular plane gives its minimum-norm pseudo-inverse, with finite elements. The
// working type is the floating form of the decomposed array's type (integers r4, complex
// integers complex r4).
//
// MatrixInverseXy(result, source): result has the source's sizes and working type. Throws
// "inverse matrix needs to be square", "invalid data type", "out of memory"; a plane holding a
// value that is not finite (NaN, +-inf) is never decomposed and throws "matrix to invert holds
// a value that is not finite", a decomposition that fails throws "singular value decomposition
// did not converge" (or "... refused its input"). Every failure is traced to the history
// ("error caught: MatrixInverseXy:" and a line number) and passed on.
//
// MatrixDivXy(result, d0, d1): plane by plane minv(d1's plane) times d0's plane, summed in
// the result type of d0 and d1 in order of k: the minimum-norm least-squares solution X of
// D1 X = D0, so that d1 *xy (d0 /xy d1) is d0 for an invertible d1. Sets eval_err_function to "/xy"
// first; throws "inverse matrix needs to be square" (tested first), "matrix size incompatible"
// (d1's order differs from d0's size along b), "invalid data type", "out of memory", and the
// decomposition's refusals of minv for a plane of d1; any other failure becomes
// "MatrixDivXyunknown error".

#include "arrayops/frame/axes.h"
#include "core/ost_data.h"

#define QV_DECLARE_MATRIX_INVERSE(Pr, pr, a, b)                                                    \
    void MatrixInverse##Pr(COstData& result, const COstData& source);                              \
    void MatrixDiv##Pr(COstData& result, const COstData& d0, const COstData& d1);
QV_EACH_PAIR(QV_DECLARE_MATRIX_INVERSE)
#undef QV_DECLARE_MATRIX_INVERSE

#pragma once
// Cross and dot products along one axis of two arrays, the other five axes broadcast to the
// larger size of the two (each operand repeated by modulo indexing).
//
// CrossX(d, a, b): a x b of the 3-vectors along x (components at 0, 1, 2); the output has 3
// elements along x. Throws "x dimension must be 3" unless both operands have 3 there.
// DotX(d, a, b): sum over i of a[i] b[i] along x, in order of i from 0, neither operand
// conjugated; the output has 1 element along x. Throws "x resolution must match" unless the
// operands agree along x. The output type is the arithmetic result type of a and b; both
// throw "invalid data type" and "out of memory". The same for y, z, t, u and v.

#include "arrayops/frame/axes.h"
#include "core/ost_data.h"

#define QV_DECLARE_CROSS_DOT(Ax, ax, k)                                                            \
    void Cross##Ax(COstData& destination, const COstData& a, const COstData& b);                   \
    void Dot##Ax(COstData& destination, const COstData& a, const COstData& b);
QV_EACH_AXIS(QV_DECLARE_CROSS_DOT)
#undef QV_DECLARE_CROSS_DOT

#pragma once
// Chop (alternating sign along one axis) and concatenation along one axis.
//
// ChopT..ChopZ: destination := source x (-1)^k along the axis (status: 0 or 1).
// ChopInPlaceT..ChopInPlaceZ: the same sign pattern in place (the FFT engine's chop); no
// failure of its own (an untyped or empty array is left alone).
// CatT..CatZ: destination := a followed by b along the axis, in a's type (status: 0 or 1).
// CatMultipleT..CatMultipleZ: every array of the global data space from first to last in
// list order, joined along the axis (status: 0 or 1).

#include "arrayops/frame/axes.h"
#include "core/ost_data.h"

#define QV_DECLARE_CHOP_CAT(Ax, ax, AXIS)                                                          \
    int Chop##Ax(COstData& destination, const COstData& source);                                   \
    void ChopInPlace##Ax(COstData& array);                                                         \
    int Cat##Ax(COstData& destination, const COstData& a, const COstData& b);                      \
    int CatMultiple##Ax(COstData& destination, const COstData& first, const COstData& last);
QV_EACH_AXIS(QV_DECLARE_CHOP_CAT)
#undef QV_DECLARE_CHOP_CAT

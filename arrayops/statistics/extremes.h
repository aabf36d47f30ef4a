#pragma once
// Maximum, minimum, the indices of the maximum and minimum, and the maximum intensity
// projection along one axis; the axis collapses to 1.
//
// Max and min keep the source type, fold the two parts of a complex element separately and
// answer 0. The indices are "n4" ("complex n4" for complex sources, one index per part), the
// first of equal extremes. The projection of magnitudes is the source type made floating
// (always real along x; along the other axes a complex source gives (magnitude, 0)). Every
// failure is traced and thrown on.

#include "arrayops/frame/axes.h"
#include "core/ost_data.h"

#define QV_DECLARE_EXTREMES(Ax, ax, a)                                                             \
    int Max##Ax(COstData& destination, const COstData& source);                                    \
    int Min##Ax(COstData& destination, const COstData& source);                                    \
    void MaxIndex##Ax(COstData& destination, const COstData& source);                              \
    void MinIndex##Ax(COstData& destination, const COstData& source);                              \
    void Mip##Ax(COstData& destination, const COstData& source);
QV_EACH_AXIS(QV_DECLARE_EXTREMES)
#undef QV_DECLARE_EXTREMES

#pragma once
// Sliding sums of squared differences between a data array and a kernel along one axis, in
// the promoted type of the two (not made floating). For complex types the i and q parts of the
// difference are squared and summed each on its own: (3+2i) - 1 adds 4+4i, not 8i.
//
// Ssd: the kernel stays inside the data: n - k + 1 positions along the axis; a kernel longer
// than the data is refused. Cssd: the kernel is centred on each position and the data wrap:
// max(n, k) positions. On the other axes the result has the data's sizes and the kernel is
// read at the result's coordinate modulo its own size. Nothing is caught.

#include "arrayops/frame/axes.h"
#include "core/ost_data.h"

#define QV_DECLARE_SSD(Ax, ax, a)                                                                  \
    void Ssd##Ax(COstData& destination, const COstData& data, const COstData& kernel);             \
    void Cssd##Ax(COstData& destination, const COstData& data, const COstData& kernel);
QV_EACH_AXIS(QV_DECLARE_SSD)
#undef QV_DECLARE_SSD

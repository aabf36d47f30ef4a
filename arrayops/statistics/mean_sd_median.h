#pragma once
// Mean, population standard deviation and median along one axis; the axis collapses to 1.
//
// Mean and sd (status workers: 0, or 1 with the reason in eval_err_message) give the source
// type made floating and treat the two parts of a complex element as separate channels; each
// writes its own label ("mean('x')", "sd('t')") into eval_err_function on entry. The median
// keeps the source type, orders complex elements by their real part, keeps whole elements and
// takes the upper middle element of an even count; failures are thrown.

#include "arrayops/frame/axes.h"
#include "core/ost_data.h"

#define QV_DECLARE_MEAN_SD_MEDIAN(Ax, ax, a)                                                       \
    int Mean##Ax(COstData& destination, const COstData& source);                                   \
    int Sd##Ax(COstData& destination, const COstData& source);                                     \
    void Median##Ax(COstData& destination, const COstData& source);
QV_EACH_AXIS(QV_DECLARE_MEAN_SD_MEDIAN)
#undef QV_DECLARE_MEAN_SD_MEDIAN

// The median core: for every (x, z), the median of the source's y line into destination
// (x, 0, z). Both arrays hold three effective axes x, y, z (the other sizes 1).
void MedianXyz(COstData& destination, const COstData& source);

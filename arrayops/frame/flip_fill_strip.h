#pragma once
// Per-axis flip, fill and strip, and the strip by radius in the x-y plane and x-y-z volume.
//
// Flip: destination := source reversed along the axis (status: 0 or 1, eval_err_message).
// Fill: elements i..j along the axis := the first element of value, converted; throws
// "fill index > resolution" ("invalid fill range" for x) when i or j is not below the size.
// Strip: elements outside min(i, j)..max(i, j) along the axis := value; answers 1 with
// "index > resolution" when the larger bound is not below the size.
// StripR / StripS: elements whose distance from the plane's (volume's) centre lies outside
// i..j := value; always 0.

#include "arrayops/frame/axes.h"
#include "core/ost_data.h"

#include <cstdint>

#define QV_DECLARE_FLIP_FILL_STRIP(Ax, ax, AXIS)                                                   \
    int Flip##Ax(COstData& destination, const COstData& source);                                   \
    void Fill##Ax(COstData& destination, const COstData& source, const COstData& value,            \
        std::uint64_t i, std::uint64_t j);                                                         \
    int Strip##Ax(COstData& destination, const COstData& source, const COstData& i,                \
        const COstData& j, const COstData& value);
QV_EACH_AXIS(QV_DECLARE_FLIP_FILL_STRIP)
#undef QV_DECLARE_FLIP_FILL_STRIP

int StripR(COstData& destination, const COstData& source, const COstData& i, const COstData& j,
    const COstData& value);
int StripS(COstData& destination, const COstData& source, const COstData& i, const COstData& j,
    const COstData& value);

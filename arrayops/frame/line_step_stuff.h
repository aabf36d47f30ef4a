#pragma once
// Per-axis line, the unit step and stuffing one array into another along an axis.
//
// LineT..LineZ: "r4" array of n points along the axis, i x slope + intercept. Throws.
// StepX: "n1" row of n elements along x, 0 below position and 1 from it on; throws
// "resolution must be at positive" for n = 0.
// Stuff1dT..Stuff1dZ: destination := d0 with the lines of d1 (converted, tiled across the
// axis by modulo) written from index start on; throws "stuff range > resolution" when
// start + (d1's size along the axis) exceeds d0's.

#include "arrayops/frame/axes.h"
#include "core/ost_data.h"

#include <cstdint>

#define QV_DECLARE_LINE_STUFF(Ax, ax, AXIS)                                                        \
    void Line##Ax(COstData& destination, float slope, float intercept, std::uint64_t points);      \
    void Stuff1d##Ax(                                                                              \
        COstData& destination, const COstData& d0, const COstData& d1, std::uint64_t start);
QV_EACH_AXIS(QV_DECLARE_LINE_STUFF)
#undef QV_DECLARE_LINE_STUFF

void StepX(COstData& destination, std::uint64_t position, std::uint64_t n);

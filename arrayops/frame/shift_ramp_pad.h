#pragma once
// Shift, ramp and padding along one axis; centred copies; the padded line, plane and volume
// copies walked by an axis-span layout.
//
// ShiftT..ShiftZ: circular shift, D[m] = S[m - s] around the axis, s read per line from the
// amount array (broadcast by modulo, index 0 along the axis). Throws.
// RampT..RampZ: "r4" line of n values from a towards b: i x (b - a) / (n - 1) + a. Throws.
// PadT..PadZ: copies the source between before and after zero slabs into the caller's
// destination (shaped with before + n + after along the axis, same element size).
// CopyCentred: the source centred on every axis in the caller's destination (cut or zero
// filled), converted to the destination's type.

#include "arrayops/frame/axes.h"
#include "core/ost_data.h"

#include <cstdint>

// Six axis slots of a source walk. GetAxisSpans fills count and stride (bytes) of slots 0 to 3
// from their names and clears their zero counts; slots 4 and 5 are the caller's.
struct AxisSpanLayout {
    std::uint64_t count[6] = {};
    std::uint64_t stride[6] = {};
    std::uint64_t zerosBefore[6] = {};
    std::uint64_t zerosAfter[6] = {};
    char axisName[6][10] = {};
};

void GetAxisSpans(const COstData& array, AxisSpanLayout& layout);

#define QV_DECLARE_SHIFT_RAMP_PAD(Ax, ax, AXIS)                                                    \
    void Shift##Ax(COstData& destination, const COstData& source, const COstData& amount);         \
    void Ramp##Ax(COstData& destination, float a, float b, std::uint64_t n);                       \
    void Pad##Ax(                                                                                  \
        COstData& destination, const COstData& source, std::uint64_t before, std::uint64_t after);
QV_EACH_AXIS(QV_DECLARE_SHIFT_RAMP_PAD)
#undef QV_DECLARE_SHIFT_RAMP_PAD

// outer blocks of: before x inner zeros, n x inner copied elements, after x inner zeros.
// Throws "invalid data type" when the element sizes differ and "invalid pad size" when the
// counts do not fit the two arrays.
void PadCore(COstData& destination, const COstData& source, std::uint64_t before,
    std::uint64_t after, std::uint64_t inner, std::uint64_t n, std::uint64_t outer);

void CopyCentred(COstData& destination, const COstData& source);

// The padded copies throw "invalid layout" when the layout would read outside the source or
// write outside the destination.
void CopyLinePadded(COstData& destination, std::uint64_t offset, const COstData& source,
    std::uint64_t i1, std::uint64_t i2, std::uint64_t i3, const AxisSpanLayout& layout);
void CopyPlanePadded(COstData& destination, std::uint64_t offset, const COstData& source,
    std::uint64_t i2, std::uint64_t i3, const AxisSpanLayout& layout);
void CopyVolumePadded(COstData& destination, const COstData& source, const AxisSpanLayout& layout);

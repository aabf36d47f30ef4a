#pragma once
// Box maximum, median and minimum filters over up to six axes, and dilate and erode.
//
// Each output element is the element of its box whose key (component selector: 0 value,
// 1 imaginary part, 2 magnitude, 3 phase) is largest, in the middle or smallest; the winning
// element is written whole (both parts of a complex element), through single precision, into
// the source type made floating. The plain forms anchor the box at its low corner and give
// n - b + 1 elements per axis (a box larger than the data throws "x output resolution <0" and
// so on); the circular forms centre it (offsets -floor(b/2) ..) and wrap every axis. The
// median takes the upper middle record of an even box. Among equal extremes the first in
// scan order wins (v offset outermost, x innermost); not-a-number keys never win, and a box
// without a number writes its first element. Box sizes below 1 and selectors outside 0..3
// are refused; failures are thrown.

#include "core/ost_data.h"

#include <cstdint>

void MaxFilter(COstData& destination, const COstData& source, std::int32_t bx, std::int32_t by,
    std::int32_t bz, std::int32_t bt, std::int32_t bu, std::int32_t bv, std::int32_t selector);
void MedianFilter(COstData& destination, const COstData& source, std::int32_t bx, std::int32_t by,
    std::int32_t bz, std::int32_t bt, std::int32_t bu, std::int32_t bv, std::int32_t selector);
void MinFilter(COstData& destination, const COstData& source, std::int32_t bx, std::int32_t by,
    std::int32_t bz, std::int32_t bt, std::int32_t bu, std::int32_t bv, std::int32_t selector);
void MaxFilterCircular(COstData& destination, const COstData& source, std::int32_t bx,
    std::int32_t by, std::int32_t bz, std::int32_t bt, std::int32_t bu, std::int32_t bv,
    std::int32_t selector);
void MedianFilterCircular(COstData& destination, const COstData& source, std::int32_t bx,
    std::int32_t by, std::int32_t bz, std::int32_t bt, std::int32_t bu, std::int32_t bv,
    std::int32_t selector);
void MinFilterCircular(COstData& destination, const COstData& source, std::int32_t bx,
    std::int32_t by, std::int32_t bz, std::int32_t bt, std::int32_t bu, std::int32_t bv,
    std::int32_t selector);

// The box sizes are the first elements of sizes (as many as its x size says, at most six,
// converted to 32-bit integers; the others 1); the maximum (Dilate) or minimum (Erode)
// filter runs circular or plain with selector 0. Failures are traced and thrown on.
void Dilate(COstData& destination, const COstData& sizes, const COstData& data, bool circular);
void Erode(COstData& destination, const COstData& sizes, const COstData& data, bool circular);

namespace qv {
// The largest median box (records of one call's work buffer).
inline constexpr std::uint64_t kMaxMedianBox = std::uint64_t(1) << 24;
} // namespace qv

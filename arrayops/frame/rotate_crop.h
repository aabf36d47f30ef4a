#pragma once
// Quarter turns of every x-y plane, the 2-D crop and the power-of-two sizes.
//
// rotxy: D(ny - 1 - y, x) := S(x, y); rotmxy: D(y, nx - 1 - x) := S(x, y) (each undoes the
// other). Status 0 or 1 ("out of memory").
// crop2d: the rectangle x0..x1, y0..y1 (inclusive) of every plane; the bounds must satisfy
// x0 <= x1 < nx and y0 <= y1 < ny ("index > resolution" otherwise). Status 0 or 1.

#include "core/ost_data.h"

#include <cstdint>

int rotxy(COstData& destination, const COstData& source);
int rotmxy(COstData& destination, const COstData& source);
int crop2d(COstData& destination, const COstData& source, std::uint64_t x0, std::uint64_t x1,
    std::uint64_t y0, std::uint64_t y1);

// 1 for n <= 1, else the largest power of two strictly below n.
std::uint64_t PrevPow2(std::uint64_t n);
// The smallest power of two not below n (1 for n <= 1); 0 when n is above 2^63.
std::uint64_t NextPow2(std::uint64_t n);
// n for k = 0; otherwise the largest power of two not above n (0 gives 0) doubled k times;
// 0 when that leaves the 64-bit range. With k = 1: the smallest power of two above n.
std::uint64_t ScalePow2(std::uint64_t n, std::int32_t k);

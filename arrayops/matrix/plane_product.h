#pragma once
// The typed product of two strided matrix planes, summed in a fixed order.
//
// out(i, j) := sum over k = 0 .. inner - 1, in increasing k from 0, of left(i, k) x right(k, j):
// both factors converted to the result type first, the plain product of that type (complex:
// (ar br - ai bi, ar bi + ai br), neither factor conjugated) added to the running sum. Every
// element is therefore bit for bit what DotProductFunctor::SumCounted gives; the loops are
// only ordered so that the additions of many elements run side by side (rows of the right
// plane are streamed through a block of running sums, on several threads for big planes).

#include "core/element_type.h"

#include <cstdint>
#include <functional>

namespace qv {

// Element (row i, column j) of a plane lies at base + i rowStep + j columnStep (bytes).
struct PlaneRef {
    const char* base = nullptr;
    ElementType type = -1;
    std::int64_t rowStep = 0;
    std::int64_t columnStep = 0;
};

// result is one of r4, r8, complex r4, complex r8 (every arithmetic result type is). May
// throw std::bad_alloc; rows, columns or inner of 0 are fine (an empty sum is 0).
void PlaneProduct(ElementType result, char* out, std::int64_t outRowStep,
    std::int64_t outColumnStep, const PlaneRef& left, const PlaneRef& right, std::uint64_t rows,
    std::uint64_t columns, std::uint64_t inner);

// Runs body(begin, end) through ParallelFor and passes the first failure of any piece on
// after every piece has ended (a failure inside a thread must not end the program).
void ParallelForChecked(std::uint64_t count, std::uint64_t grain,
    const std::function<void(std::uint64_t, std::uint64_t)>& body);

} // namespace qv

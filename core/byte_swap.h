#pragma once
// ByteSwapper reverses the bytes of every component of every element (file byte orders and
// the swapb built-in); TypedZeroFill sets runs of elements of any type to zero.

#include "core/element_type.h"

#include <cstdint>

class COstData;

struct ByteSwapper {
    std::int32_t components = 0;
    std::int32_t componentSize = 0;
    // Reverses the bytes of count x components components starting at buffer.
    void (*swap)(const ByteSwapper* self, void* buffer, std::uint64_t count) = nullptr;

    void InitForType(ElementType type);
    // By the component size: 1 does nothing, 2, 4 and 8 reverse; any other size (an untyped
    // array) selects the do-nothing routine as well.
    void SelectRoutines();
    void Swap(void* buffer, std::uint64_t count) const { swap(this, buffer, count); }
    void SwapArray(COstData& array);
    // The destination becomes a byte-swapped copy of the source (throws "out of memory").
    void SwapCopy(COstData& destination, const COstData& source);
};

struct TypedZeroFill {
    ElementType type = -1;
    std::int32_t componentSize = 0;
    std::int32_t elementSize = 0;

    void Init(ElementType t);
    void ClearArray(COstData& array);
    void Clear(void* buffer, std::uint64_t count) const;
};

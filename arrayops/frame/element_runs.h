#pragma once
// Small raw-element helpers of the structural workers: a converted fill value and runs of
// one repeated element.

#include "core/ost_data.h"
#include "core/type_convert.h"

#include <cstdint>
#include <cstring>

namespace qv {

// One element of any type (complex r8 is the largest, 16 bytes).
struct ElementBytes {
    alignas(16) char bytes[16] = {};
};

// The first element of value converted into type. Throws "invalid value" when the value
// array has no element to read.
inline ElementBytes FirstElementAs(ElementType type, const COstData& value)
{
    if (!value.GetBuffer() || value.GetCount() == 0 || !IsValidType(value.GetType()))
        throw "invalid value";
    ElementBytes e;
    TypeConverter c;
    c.Init(type, value.GetType());
    c.Convert(e.bytes, value.GetBuffer());
    return e;
}

// The first element of an index or count array as an unsigned 64-bit number, a floating value
// no index can hold (not finite, beyond the 64-bit range) as qv::kUnreachableIndex, above
// every size; throws "invalid value" for an array without elements.
inline std::uint64_t FirstAsUInt64(const COstData& array)
{
    if (!array.GetBuffer() || array.GetCount() == 0 || !IsValidType(array.GetType()))
        throw "invalid value";
    std::uint64_t v = 0;
    array.CopyToIndex(&v);
    return v;
}

// count copies of one element of es bytes from dst on: one element, then doubling copies.
inline void RepeatElement(char* dst, const void* element, std::uint64_t count, std::uint64_t es)
{
    if (count == 0)
        return;
    std::memcpy(dst, element, es);
    const std::uint64_t total = count * es;
    std::uint64_t done = es;
    while (done < total) {
        const std::uint64_t n = done <= total - done ? done : total - done;
        std::memcpy(dst + done, dst, n);
        done += n;
    }
}

} // namespace qv

#pragma once
// Small raw-element helpers of the workers and built-ins: a converted fill value, the checked
// reads of integer arguments (counts, positions, amounts, sizes) and runs of one repeated
// element.

#include "core/ost_data.h"
#include "core/type_convert.h"
#include "core/value_convert.h"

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

inline constexpr const char* kInvalidValue = "invalid value";

// Component k of an integer argument (a count, a position, an amount; counted as
// COstData::ReadIntegerAt counts, the real part of an element first) as T. Throws refused when
// T does not hold it (a floating value not finite or beyond T's range, a negative one where T
// is unsigned), "invalid value" when the array has no such component.
template <class T> T IntegerAt(const COstData& a, std::uint64_t k, const char* refused)
{
    if (!a.GetBuffer() || !IsValidType(a.GetType())
        || k / std::uint64_t(a.GetComponents()) >= a.GetCount())
        throw kInvalidValue;
    T v {};
    if (!a.ReadIntegerAt(k, &v))
        throw refused;
    return v;
}

// The first element (its real part) of an integer argument as T, as IntegerAt.
template <class T> T FirstInteger(const COstData& a, const char* refused = kInvalidValue)
{
    return IntegerAt<T>(a, 0, refused);
}

// Throws refused unless T holds the first count elements of a: their real parts, and with
// bothParts the imaginary parts of complex elements too. Throws "invalid value" when a has
// fewer elements.
template <class T>
void RequireIntegers(const COstData& a, std::uint64_t count, bool bothParts, const char* refused)
{
    const std::uint64_t parts = std::uint64_t(a.GetComponents());
    const std::uint64_t read = bothParts ? parts : 1;
    for (std::uint64_t i = 0; i < count; ++i)
        for (std::uint64_t c = 0; c < read; ++c)
            IntegerAt<T>(a, i * parts + c, refused);
}

// Sizes taken as signed 32-bit numbers: the value at index i of the argument (the real part of
// a complex one), truncated toward zero; one of 2^31 or more throws tooLarge rather than
// reaching the allocator changed; one of -2^31 or less reads as INT32_MIN and NaN as 0, which
// the callers refuse as not positive. Throws "invalid value" for an array without that element.
inline constexpr const char* kSizeTooLarge = "resolution must be less than 2^31";
inline constexpr const char* kBoxTooLarge = "box size must be less than 2^31";
inline std::int32_t SizeArgument32(
    const COstData& argument, std::uint64_t i = 0, const char* tooLarge = kSizeTooLarge)
{
    if (!argument.GetBuffer() || argument.GetCount() <= i || !IsValidType(argument.GetType()))
        throw kInvalidValue;
    // As a double, which keeps the sign and the size of every value (an integer conversion
    // would keep only its low bytes: 4294967297 would become 1).
    double v = 0;
    TypeConverter c;
    c.Init(kTypeR8, argument.GetType());
    c.Convert(&v,
        static_cast<const char*>(argument.GetBuffer())
            + i * std::uint64_t(TypeElementSize[argument.GetType()]));
    if (TruncatesInto<std::int32_t>(v))
        return static_cast<std::int32_t>(v);
    if (v > 0)
        throw tooLarge;
    return v != v ? 0 : INT32_MIN;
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

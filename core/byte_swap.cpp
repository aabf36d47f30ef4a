/*
 * Reverses component bytes in place through a routine picked by component size, and zeroes runs of
 * elements by their byte count. The component count and size must be set and SelectRoutines called
 * before Swap, which calls the stored pointer unchecked; the routine then reads the component
 * count back from the object. The array methods do this setup themselves from the array they are
 * given.
 */
#include "core/byte_swap.h"

#include "core/ost_data.h"
#include "core/type_convert.h"

#include <cstring>

namespace {

void swapNone(const ByteSwapper*, void*, std::uint64_t) { }

template <class U> U reverse(U v)
{
    if constexpr (sizeof(U) == 2)
        return __builtin_bswap16(v);
    else if constexpr (sizeof(U) == 4)
        return __builtin_bswap32(v);
    else
        return __builtin_bswap64(v);
}

template <class U> void swapComponents(const ByteSwapper* self, void* buffer, std::uint64_t count)
{
    // Components are reversed one by one and keep their order within the element: 3 elements of 2
    // components make 6 reversals.
    const std::uint64_t n = count * std::uint64_t(self->components);
    auto* p = static_cast<char*>(buffer);
    for (std::uint64_t i = 0; i < n; ++i) {
        U v;
        // Going through memcpy allows a buffer that is not aligned for U.
        std::memcpy(&v, p + i * sizeof(U), sizeof(U));
        v = reverse(v);
        std::memcpy(p + i * sizeof(U), &v, sizeof(U));
    }
}

} // namespace

void ByteSwapper::InitForType(ElementType type)
{
    components = GetComponentsOf(type);
    componentSize = GetComponentSizeOf(type);
    SelectRoutines();
}

void ByteSwapper::SelectRoutines()
{
    switch (componentSize) {
    case 2:
        swap = &swapComponents<std::uint16_t>;
        break;
    case 4:
        swap = &swapComponents<std::uint32_t>;
        break;
    case 8:
        swap = &swapComponents<std::uint64_t>;
        break;
    default:
        swap = &swapNone;
        break;
    }
}

void ByteSwapper::SwapArray(COstData& array)
{
    components = array.GetComponents();
    componentSize = static_cast<std::int32_t>(array.GetComponentSize());
    SelectRoutines();
    Swap(array.GetBuffer(), array.GetCount());
}

void ByteSwapper::SwapCopy(COstData& destination, const COstData& source)
{
    components = source.GetComponents();
    componentSize = static_cast<std::int32_t>(source.GetComponentSize());
    SelectRoutines();
    // The copy comes first because Swap works in place on the destination's own buffer.
    ElementCopier::CopyArray(destination, source);
    Swap(destination.GetBuffer(), destination.GetCount());
}

void TypedZeroFill::Init(ElementType t)
{
    type = t;
    // An invalid type is never looked up; it gets size 0, which turns Clear into a no-op.
    componentSize = qv::IsValidType(t) ? GetComponentSizeOf(t) : 0;
    elementSize = qv::IsValidType(t) ? GetElementSizeOf(t) : 0;
}

void TypedZeroFill::ClearArray(COstData& array)
{
    Init(array.GetType());
    Clear(array.GetBuffer(), array.GetCount());
}

void TypedZeroFill::Clear(void* buffer, std::uint64_t count) const
{
    if (count && elementSize)
        std::memset(buffer, 0, count * std::uint64_t(elementSize));
}

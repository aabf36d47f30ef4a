#pragma once
// Size arithmetic shared by the phase unwrappers: products of plane and volume sizes are
// checked in 64 bits before anything is allocated.

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace qv::unwrap {

// a * b, or std::length_error with `what` when the product does not fit in 64 bits.
inline std::uint64_t checkedMul(std::uint64_t a, std::uint64_t b, const char* what)
{
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a)
        throw std::length_error(what);
    return a * b;
}

// a + b with the same check.
inline std::uint64_t checkedAdd(std::uint64_t a, std::uint64_t b, const char* what)
{
    if (b > std::numeric_limits<std::uint64_t>::max() - a)
        throw std::length_error(what);
    return a + b;
}

// Element count of an array of `count` items of `size` bytes, refused when the byte count
// would not fit in std::size_t.
inline std::size_t checkedBytes(std::uint64_t count, std::uint64_t size, const char* what)
{
    const std::uint64_t bytes = checkedMul(count, size, what);
    if (bytes > std::numeric_limits<std::size_t>::max() / 2)
        throw std::length_error(what);
    return static_cast<std::size_t>(bytes);
}

} // namespace qv::unwrap

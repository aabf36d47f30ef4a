#pragma once
// Damage as a flipped byte or a cut damages a version 7.3 MAT file, for the reader's fuzzing:
// one change in a part of the file chosen by its kind first (the superblock, the root group's
// B-tree, symbol nodes and heap, an object header, a message of each kind, a chunk index node,
// raw data), so that every kind of HDF5 message is hit as often as the others.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace qv::test {

// Changes data in place (size bytes, at most maxSize) and answers its new size. fallback
// mutates bytes the map of the file can't place.
std::size_t MutateHdf5(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed,
    const std::function<std::size_t(std::uint8_t*, std::size_t, std::size_t)>& fallback);

} // namespace qv::test

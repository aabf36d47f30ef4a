#pragma once
// Help for the large destinations of the structural workers: a fresh multi-megabyte buffer
// is asked to be backed by huge pages before it is first written (fewer page faults), and
// long raw copies are split over threads.

#include <cstdint>

namespace qv {

// Advises huge pages for the whole pages inside [buffer, buffer + bytes) when the block is
// large; does nothing otherwise or where the system has no such advice.
void AdviseLargeBuffer(void* buffer, std::uint64_t bytes);

// memcpy of bytes, in pieces of at least a few megabytes on several threads.
void ParallelCopy(void* dst, const void* src, std::uint64_t bytes);

} // namespace qv

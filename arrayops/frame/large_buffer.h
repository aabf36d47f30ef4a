#pragma once
// Help for the large destinations of the structural workers: long raw copies are split over
// threads. (Array buffers of several megabytes already ask for huge pages when allocated.)

#include <cstdint>

namespace qv {

// memcpy of bytes, in pieces of at least a few megabytes on several threads.
void ParallelCopy(void* dst, const void* src, std::uint64_t bytes);

} // namespace qv

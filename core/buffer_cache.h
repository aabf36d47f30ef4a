#pragma once
// The blocks behind AllocateArrayBuffer: a freed block of several megabytes is kept (a few of
// them, up to a share of the machine's memory) and handed out again for a request of about
// its size, so repeated steps on large arrays do not pay for fresh pages every time. The
// contents of a new block are therefore undefined, as with malloc.

#include <cstddef>
#include <cstdint>

namespace qv {

inline constexpr std::size_t kBufferAlignment = 64;

// 64-byte aligned array storage; null when bytes cannot be allocated. Zero bytes still give
// a valid block.
void* AllocateArrayBuffer(std::uint64_t bytes);
void FreeArrayBuffer(void* buffer);

// Gives the kept blocks back to the system.
void ReleaseCachedArrayBuffers();
// Bytes the kept blocks hold.
std::uint64_t CachedArrayBufferBytes();

} // namespace qv

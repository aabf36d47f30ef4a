#pragma once
// readyPages: makes the pages of a large new buffer ready before data is read into it. Header
// only, with nothing but the system's headers, so that the bridge libraries can use it without
// linking the core.

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace qv {

// Faults a large buffer's pages in with one call, asking for large pages where the system gives
// them on request, instead of one fault per page as the data arrives. The contents stay as they
// are; where the system can't, the reading faults the pages in as before.
inline void readyPages(void* buffer, std::uint64_t bytes)
{
    constexpr std::uint64_t kLarge = std::uint64_t(4) << 20;
    constexpr std::uint64_t kHuge = std::uint64_t(2) << 20;
    if (!buffer || bytes < kLarge)
        return;
    const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    const auto from = reinterpret_cast<std::uintptr_t>(buffer);
    const std::uint64_t to = from + bytes;
    const std::uint64_t hugeFrom = (from + kHuge - 1) / kHuge * kHuge, hugeTo = to / kHuge * kHuge;
    if (hugeTo > hugeFrom)
        madvise(reinterpret_cast<void*>(hugeFrom), hugeTo - hugeFrom, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    const std::uint64_t pageFrom = (from + page - 1) / page * page, pageTo = to / page * page;
    if (pageTo > pageFrom)
        madvise(reinterpret_cast<void*>(pageFrom), pageTo - pageFrom, MADV_POPULATE_WRITE);
#endif
}

} // namespace qv

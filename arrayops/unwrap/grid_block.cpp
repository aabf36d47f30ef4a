#include "arrayops/unwrap/grid_block.h"

#include <cstdlib>
#include <limits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace qv::unwrap {

std::size_t GridBlock::reserve(std::uint64_t bytes)
{
    const std::uint64_t offset = size_;
    const std::uint64_t limit = std::numeric_limits<std::size_t>::max() / 2;
    if (bytes > limit || offset > limit - bytes - 64)
        throw BadAllocation();
    size_ = (offset + bytes + 63) & ~std::uint64_t(63);
    return static_cast<std::size_t>(offset);
}

#if defined(__linux__)
namespace {
constexpr std::size_t kHuge = std::size_t(2) << 20;
}
#endif

void GridBlock::allocate()
{
    release();
    const std::size_t bytes = static_cast<std::size_t>(size_ == 0 ? 64 : size_);
#if defined(__linux__)
    // A large graph is mapped on its own, aligned to 2 MiB and offered huge pages: its
    // pages come zeroed, are only mapped when first touched, and the max-flow's jumps
    // along tree paths then miss the address translation caches far less often.
    if (bytes >= 2 * kHuge) {
        const std::size_t length = (bytes + 2 * kHuge - 1) & ~(kHuge - 1);
        void* map = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED)
            throw BadAllocation();
        raw_ = map;
        mapped_ = length;
        const auto at = reinterpret_cast<std::uintptr_t>(map);
        base_ = static_cast<unsigned char*>(map) + ((kHuge - at % kHuge) % kHuge);
        madvise(map, length, MADV_HUGEPAGE);
        return;
    }
#endif
    // calloc hands over fresh pages of a large block without writing them (they read as
    // zero and are only mapped when first touched), so arrays a graph never writes cost
    // nothing; the 64 bytes more let the block start on a 64-byte boundary.
    raw_ = std::calloc(1, bytes + 64);
    if (!raw_)
        throw BadAllocation();
    const auto at = reinterpret_cast<std::uintptr_t>(raw_);
    base_ = static_cast<unsigned char*>(raw_) + ((64 - at % 64) % 64);
}

void GridBlock::release()
{
#if defined(__linux__)
    if (mapped_ != 0)
        munmap(raw_, mapped_);
    else
#endif
        std::free(raw_);
    raw_ = nullptr;
    mapped_ = 0;
    base_ = nullptr;
}

} // namespace qv::unwrap

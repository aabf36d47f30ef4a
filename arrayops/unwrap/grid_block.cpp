#include "arrayops/unwrap/grid_block.h"

#include <cstdlib>
#include <limits>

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

void GridBlock::allocate()
{
    release();
    // calloc hands over fresh pages of a large block without writing them (they read as
    // zero and are only mapped when first touched), so arrays a graph never writes cost
    // nothing; the 64 bytes more let the block start on a 64-byte boundary.
    const std::size_t bytes = static_cast<std::size_t>(size_ == 0 ? 64 : size_);
    raw_ = std::calloc(1, bytes + 64);
    if (!raw_)
        throw BadAllocation();
    const auto at = reinterpret_cast<std::uintptr_t>(raw_);
    base_ = static_cast<unsigned char*>(raw_) + ((64 - at % 64) % 64);
}

void GridBlock::release()
{
    std::free(raw_);
    raw_ = nullptr;
    base_ = nullptr;
}

} // namespace qv::unwrap

#include "arrayops/unwrap/grid_block.h"

#include <cstdlib>
#include <cstring>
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
    const std::size_t bytes = static_cast<std::size_t>(size_ == 0 ? 64 : size_);
    base_ = static_cast<unsigned char*>(std::aligned_alloc(64, bytes));
    if (!base_)
        throw BadAllocation();
    std::memset(base_, 0, bytes);
}

void GridBlock::release()
{
    std::free(base_);
    base_ = nullptr;
}

} // namespace qv::unwrap

#pragma once
// The one zero-filled, 64-byte aligned block that holds every per-node array of a grid
// max-flow graph, and the error the graphs throw when it cannot be had.

#include <cstddef>
#include <cstdint>
#include <new>

namespace qv::unwrap {

// Out of memory, with the text the unwrap callers expect.
class BadAllocation : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

// Largest node count of a grid graph: node indices are signed 32-bit.
inline constexpr std::uint64_t kMaxGraphNodes = (std::uint64_t(1) << 31) - 1;

class GridBlock {
public:
    GridBlock() = default;
    GridBlock(const GridBlock&) = delete;
    GridBlock& operator=(const GridBlock&) = delete;
    ~GridBlock() { release(); }

    // Reserves `bytes` more bytes for an array starting on a 64-byte boundary; returns its
    // offset. Call before allocate().
    std::size_t reserve(std::uint64_t bytes);
    // Allocates and zero-fills the block; throws BadAllocation.
    void allocate();
    template <class T> T* at(std::size_t offset) const
    {
        return reinterpret_cast<T*>(base_ + offset);
    }
    void release();
    // Releases the block and forgets its reservations.
    void clear()
    {
        release();
        size_ = 0;
    }
    bool empty() const { return base_ == nullptr; }

private:
    std::uint64_t size_ = 0;
    void* raw_ = nullptr; // as allocated
    std::size_t mapped_ = 0; // bytes mapped at raw_ when mapped on its own, else 0
    unsigned char* base_ = nullptr; // raw_ rounded up to 64 bytes
};

} // namespace qv::unwrap

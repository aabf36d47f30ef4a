#include "core/buffer_cache.h"
#include "core/ost_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

// Freed blocks of several megabytes are handed out again for requests of about their size;
// small blocks, much smaller requests and blocks of other origins are not kept.
TEST(BufferCache, FreedLargeBuffersAreReusedWithinBounds)
{
    constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;
    qv::ReleaseCachedArrayBuffers();
    ASSERT_EQ(qv::CachedArrayBufferBytes(), 0u);

    void* big = qv::AllocateArrayBuffer(8 * kMiB);
    ASSERT_NE(big, nullptr);
    std::memset(big, 0x5a, 8 * kMiB);
    qv::FreeArrayBuffer(big);
    EXPECT_GE(qv::CachedArrayBufferBytes(), 8 * kMiB);
    // Half the size is too small a use for it; the same size takes it back.
    void* half = qv::AllocateArrayBuffer(4 * kMiB);
    EXPECT_NE(half, big);
    void* again = qv::AllocateArrayBuffer(8 * kMiB - 640);
    EXPECT_EQ(again, big);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(again) % 64, 0u);
    static_cast<char*>(again)[8 * kMiB - 1] = 1; // all of it is usable again
    EXPECT_EQ(qv::CachedArrayBufferBytes(), 0u);
    qv::FreeArrayBuffer(again);
    qv::FreeArrayBuffer(half);

    // A small block goes straight back.
    qv::ReleaseCachedArrayBuffers();
    qv::FreeArrayBuffer(qv::AllocateArrayBuffer(64 * 1024));
    EXPECT_EQ(qv::CachedArrayBufferBytes(), 0u);

    // At most four blocks are kept, the oldest given back first.
    void* blocks[6];
    for (void*& b : blocks)
        b = qv::AllocateArrayBuffer(5 * kMiB);
    for (void* b : blocks)
        qv::FreeArrayBuffer(b);
    EXPECT_GE(qv::CachedArrayBufferBytes(), 4 * 5 * kMiB);
    EXPECT_LT(qv::CachedArrayBufferBytes(), 5 * 5 * kMiB);
    qv::ReleaseCachedArrayBuffers();
    EXPECT_EQ(qv::CachedArrayBufferBytes(), 0u);

    // An array's buffer goes the same way when the array lets it go.
    COstData d;
    d.SetTypeRes(qv::kTypeR4, 1024, 2048, 1, 1, 1, 1);
    void* p = d.Allocate();
    ASSERT_NE(p, nullptr);
    d.FreeData();
    COstData e;
    e.SetTypeRes(qv::kTypeI4, 2048, 1024, 1, 1, 1, 1);
    EXPECT_EQ(e.Allocate(), p);
    e.FreeData();
    qv::ReleaseCachedArrayBuffers();
}

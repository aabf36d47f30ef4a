#include "core/buffer_cache.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

// GCC announces the address sanitizer with __SANITIZE_ADDRESS__, Clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define QV_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_ASAN 1
#endif
#endif
#if defined(QV_ASAN)
#include <sanitizer/asan_interface.h>
#else
#define QV_ASAN 0
#endif

namespace qv {

namespace {

// Freed multi-megabyte buffers kept for the next allocation of about their size. A fresh block
// of that size costs the kernel a zeroed page per first write (about as long as computing the
// array itself); a script line that makes a temporary and replaces a variable frees and asks
// for blocks of the same sizes line after line. The cache holds a few blocks of at most
// kCacheBlockBytes each, in all at most kCacheMaxBytes and kCacheShare of the machine's
// memory, oldest given back first.
constexpr std::uint64_t kCacheMinBytes = std::uint64_t(4) << 20;
constexpr std::uint64_t kCacheBlockBytes = std::uint64_t(256) << 20;
constexpr std::uint64_t kCacheMaxBytes = std::uint64_t(512) << 20;
constexpr std::uint64_t kCacheShare = 16;
constexpr int kCacheSlots = 4;

struct CachedBlock {
    void* p = nullptr;
    std::uint64_t bytes = 0; // usable bytes
};

struct BufferCache {
    std::mutex lock;
    CachedBlock blocks[kCacheSlots]; // oldest first
    int count = 0;
    std::uint64_t total = 0;
    std::uint64_t limit = 0;
};

BufferCache& bufferCache()
{
    static BufferCache* cache = [] {
        auto* c = new BufferCache;
        const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
        std::uint64_t share = kCacheMaxBytes;
        if (pages > 0 && page > 0)
            share = std::uint64_t(pages) / kCacheShare * std::uint64_t(page);
        c->limit = std::min(share, kCacheMaxBytes);
        return c;
    }();
    return *cache;
}

// A cached block is poisoned for the address sanitizer: a use after its free still reports.
void markCached(void* p, std::uint64_t bytes)
{
#if QV_ASAN
    ASAN_POISON_MEMORY_REGION(p, bytes);
#else
    (void)p;
    (void)bytes;
#endif
}
void markReused(void* p, std::uint64_t bytes)
{
#if QV_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#else
    (void)p;
    (void)bytes;
#endif
}

// The cached block that fits bytes best (at most an eighth larger), taken out of the cache.
void* takeCached(std::uint64_t bytes)
{
    BufferCache& c = bufferCache();
    std::lock_guard<std::mutex> hold(c.lock);
    int best = -1;
    for (int i = 0; i < c.count; ++i) {
        const std::uint64_t have = c.blocks[i].bytes;
        if (have >= bytes && have - bytes <= bytes / 8
            && (best < 0 || have < c.blocks[best].bytes))
            best = i;
    }
    if (best < 0)
        return nullptr;
    const CachedBlock block = c.blocks[best];
    for (int i = best; i + 1 < c.count; ++i)
        c.blocks[i] = c.blocks[i + 1];
    --c.count;
    c.total -= block.bytes;
    markReused(block.p, block.bytes);
    return block.p;
}

// Keeps p for reuse when it is large and fits; answers false when the caller must free it.
bool keepCached(void* p)
{
    if (reinterpret_cast<std::uintptr_t>(p) % kBufferAlignment != 0)
        return false;
    const std::uint64_t bytes = malloc_usable_size(p);
    BufferCache& c = bufferCache();
    if (bytes < kCacheMinBytes || bytes > kCacheBlockBytes + (1 << 20) || bytes > c.limit)
        return false;
    CachedBlock evicted[kCacheSlots];
    int nEvicted = 0;
    {
        std::lock_guard<std::mutex> hold(c.lock);
        while (c.count > 0 && (c.count == kCacheSlots || c.total + bytes > c.limit)) {
            evicted[nEvicted++] = c.blocks[0];
            c.total -= c.blocks[0].bytes;
            for (int i = 0; i + 1 < c.count; ++i)
                c.blocks[i] = c.blocks[i + 1];
            --c.count;
        }
        markCached(p, bytes);
        c.blocks[c.count++] = CachedBlock { p, bytes };
        c.total += bytes;
    }
    for (int i = 0; i < nEvicted; ++i) {
        markReused(evicted[i].p, evicted[i].bytes);
        std::free(evicted[i].p);
    }
    return true;
}

} // namespace

void ReleaseCachedArrayBuffers()
{
    BufferCache& c = bufferCache();
    CachedBlock blocks[kCacheSlots];
    int n = 0;
    {
        std::lock_guard<std::mutex> hold(c.lock);
        n = c.count;
        for (int i = 0; i < n; ++i)
            blocks[i] = c.blocks[i];
        c.count = 0;
        c.total = 0;
    }
    for (int i = 0; i < n; ++i) {
        markReused(blocks[i].p, blocks[i].bytes);
        std::free(blocks[i].p);
    }
}

std::uint64_t CachedArrayBufferBytes()
{
    BufferCache& c = bufferCache();
    std::lock_guard<std::mutex> hold(c.lock);
    return c.total;
}

void* AllocateArrayBuffer(std::uint64_t bytes)
{
    if (bytes == 0)
        bytes = kBufferAlignment;
    // Round up to the alignment; refuse what cannot be a size in this address space.
    if (bytes > std::uint64_t(PTRDIFF_MAX) - kBufferAlignment)
        return nullptr;
    bytes = (bytes + kBufferAlignment - 1) / kBufferAlignment * kBufferAlignment;
    if (bytes >= kCacheMinBytes)
        if (void* reused = takeCached(bytes))
            return reused;
    void* p = nullptr;
    if (posix_memalign(&p, kBufferAlignment, static_cast<std::size_t>(bytes)) != 0) {
        // The cached blocks may be what stands in the way.
        ReleaseCachedArrayBuffers();
        if (posix_memalign(&p, kBufferAlignment, static_cast<std::size_t>(bytes)) != 0)
            return nullptr;
    }
#ifdef MADV_HUGEPAGE
    // A multi-megabyte array is asked to be backed by huge pages before it is first written:
    // far fewer page faults when a worker fills it. Advice only; its answer does not matter.
    constexpr std::uint64_t kLarge = std::uint64_t(4) << 20;
    constexpr std::uintptr_t kPage = 4096;
    if (bytes >= kLarge) {
        const auto start = reinterpret_cast<std::uintptr_t>(p);
        const std::uintptr_t first = (start + kPage - 1) / kPage * kPage;
        const std::uintptr_t end = (start + bytes) / kPage * kPage;
        if (end > first)
            madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    }
#endif
    return p;
}

void FreeArrayBuffer(void* buffer)
{
    if (!buffer || keepCached(buffer))
        return;
    std::free(buffer);
}

} // namespace qv

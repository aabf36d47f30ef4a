#include "mrelib/alloc.h"

#include "mrelib/host.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kTableStep = 50;

mem_entry* g_table = nullptr;
int g_capacity = 0;
int g_count = 0;
int g_level = 0;
int64_t g_failCountdown = 0;

void removeEntry(int i)
{
    std::memmove(
        g_table + i, g_table + i + 1, sizeof(mem_entry) * static_cast<size_t>(g_count - i - 1));
    --g_count;
}

void releaseEntry(int i)
{
    mem_entry& e = g_table[i];
    if (e.owner && e.owner_value(e.owner) == e.block)
        e.owner_clear(e.owner);
    qv::mem_release(e.block);
    removeEntry(i);
}

void dropTable()
{
    std::free(g_table);
    g_table = nullptr;
    g_capacity = 0;
    g_count = 0;
    g_level = 0;
}

// Large blocks released during a run are kept, up to a total, for the next request of the
// same size, and returned to the system at the end of the run (mem_free_all): an estimator
// called again then works in memory it has already touched instead of pages the system
// must find and clear again. Sanitizer builds release every block at once, so that a use
// after release is still caught. GCC announces the address sanitizer with
// __SANITIZE_ADDRESS__, Clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define QV_MEM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_MEM_ASAN 1
#endif
#endif
#if defined(QV_MEM_ASAN)
constexpr bool kKeepBlocks = false;
#else
constexpr bool kKeepBlocks = true;
#endif
constexpr size_t kKeepFrom = size_t(1) << 20;
constexpr size_t kKeepAtMost = size_t(256) << 20;

struct KeptBlocks {
    std::mutex lock;
    // Every large block handed out: the size asked for (the key of its reuse).
    std::unordered_map<void*, size_t> large;
    std::vector<std::pair<void*, size_t>> kept; // block, size asked for
    size_t keptBytes = 0; // bytes the kept blocks hold (their extents)
    size_t limit = kKeepAtMost;
};

size_t extentFor(size_t bytes);

KeptBlocks& keptBlocks()
{
    static KeptBlocks k;
    return k;
}

void* takeKept(size_t bytes)
{
    if (!kKeepBlocks || bytes < kKeepFrom)
        return nullptr;
    KeptBlocks& k = keptBlocks();
    std::lock_guard<std::mutex> hold(k.lock);
    for (size_t i = k.kept.size(); i-- > 0;)
        if (k.kept[i].second == bytes) {
            void* block = k.kept[i].first;
            k.kept.erase(k.kept.begin() + std::ptrdiff_t(i));
            k.keptBytes -= extentFor(bytes);
            return block;
        }
    return nullptr;
}

void noteLarge(void* block, size_t bytes)
{
    if (!kKeepBlocks || bytes < kKeepFrom)
        return;
    KeptBlocks& k = keptBlocks();
    std::lock_guard<std::mutex> hold(k.lock);
    k.large[block] = bytes;
}

// True when the block is kept instead of being released.
bool keepLarge(void* block)
{
    if (!kKeepBlocks || !block)
        return false;
    KeptBlocks& k = keptBlocks();
    std::lock_guard<std::mutex> hold(k.lock);
    const auto it = k.large.find(block);
    if (it == k.large.end())
        return false;
    const size_t bytes = it->second;
    const size_t held = extentFor(bytes);
    if (k.keptBytes + held > k.limit) {
        k.large.erase(it);
        return false;
    }
    k.kept.emplace_back(block, bytes);
    k.keptBytes += held;
    return true;
}

// Blocks of 1 MiB or more start on a 2 MiB boundary and ask for large pages (one of 1-2 MiB
// takes a whole large page): the system then maps and clears them 2 MiB at a time instead
// of 4 KiB at a time, and the transforms' strided passes over whole volumes touch far fewer
// pages.
constexpr size_t kLargePage = size_t(2) << 20;

size_t alignmentFor(size_t bytes)
{
    return bytes >= kKeepFrom ? kLargePage : 64;
}

// The bytes taken from the system for a request of `bytes`.
size_t extentFor(size_t bytes)
{
    return bytes >= kKeepFrom && bytes < kLargePage ? kLargePage : bytes;
}

void adviseLargePages(void* block, size_t bytes)
{
#if defined(MADV_HUGEPAGE)
    if (bytes >= kLargePage)
        madvise(block, bytes / kLargePage * kLargePage, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

} // namespace

void qv::mem_release_kept()
{
    if (!kKeepBlocks)
        return;
    KeptBlocks& k = keptBlocks();
    std::lock_guard<std::mutex> hold(k.lock);
    for (const auto& [block, bytes] : k.kept) {
        k.large.erase(block);
        std::free(block);
    }
    k.kept.clear();
    k.keptBytes = 0;
}

bool qv::mem_keeps_blocks()
{
    return kKeepBlocks;
}

size_t qv::mem_kept_bytes()
{
    KeptBlocks& k = keptBlocks();
    std::lock_guard<std::mutex> hold(k.lock);
    return k.keptBytes;
}

void qv::mem_keep_limit(size_t bytes)
{
    KeptBlocks& k = keptBlocks();
    {
        std::lock_guard<std::mutex> hold(k.lock);
        k.limit = bytes > 0 ? bytes : kKeepAtMost;
    }
    mem_release_kept();
}

namespace qv {

void* mem_system_alloc(int64_t count, int64_t size)
{
    if (count < 0 || size <= 0 || count > std::numeric_limits<int64_t>::max() / size)
        host_error_exit();
    if (g_failCountdown > 0 && --g_failCountdown == 0)
        host_error_exit();
    size_t bytes = static_cast<size_t>(count * size);
    if (bytes == 0)
        bytes = 1;
    if (bytes > static_cast<size_t>(std::numeric_limits<std::ptrdiff_t>::max()) / 2)
        host_error_exit();
    if (void* kept = takeKept(bytes))
        return kept;
    void* p = nullptr;
    const size_t alignment = alignmentFor(bytes);
    const size_t extent = extentFor(bytes);
    if (posix_memalign(&p, alignment, extent) != 0 || !p) {
        // The kept blocks go back to the system before a request is refused.
        mem_release_kept();
        p = nullptr;
        if (posix_memalign(&p, alignment, extent) != 0 || !p)
            host_error_exit();
    }
    adviseLargePages(p, extent);
    noteLarge(p, bytes);
    return p;
}

void mem_release(void* block)
{
    if (keepLarge(block))
        return;
    std::free(block);
}

int mem_table_count()
{
    return g_count;
}

int mem_table_capacity()
{
    return g_capacity;
}

int mem_current_level()
{
    return g_level;
}

const mem_entry* mem_table_entry(int i)
{
    return (i >= 0 && i < g_count) ? &g_table[i] : nullptr;
}

void mem_rebind(const void* block, void* owner)
{
    for (int i = g_count - 1; i >= 0; --i)
        if (g_table[i].block == block) {
            g_table[i].owner = owner;
            return;
        }
}

int mem_free_block(void* block, int force)
{
    if (!g_table || !block)
        return 0;
    for (int i = g_count - 1; i >= 0; --i) {
        if (g_table[i].block != block)
            continue;
        if (g_table[i].keep && force != 1)
            return 0;
        qv::mem_release(block);
        removeEntry(i);
        return 1;
    }
    return 0;
}

void mem_fail_after(int64_t n)
{
    g_failCountdown = n > 0 ? n : 0;
}

} // namespace qv

void _mem_allocate(void* owner, int element_size, int64_t count, int keep,
    void* (*owner_value)(void*), void (*owner_clear)(void*))
{
    if (g_count == g_capacity) {
        // Grow by a fresh array: a refused growth leaves the old table intact for the
        // error exit's clean-up.
        auto* grown = static_cast<mem_entry*>(
            std::malloc(sizeof(mem_entry) * static_cast<size_t>(g_capacity + kTableStep)));
        if (!grown) {
            // The block is not registered yet: release it here so that it cannot leak.
            void* block = owner_value(owner);
            owner_clear(owner);
            qv::mem_release(block);
            host_error_exit();
        }
        if (g_table)
            std::memcpy(grown, g_table, sizeof(mem_entry) * static_cast<size_t>(g_count));
        std::free(g_table);
        g_table = grown;
        g_capacity += kTableStep;
    }
    g_table[g_count++] = mem_entry { keep != 0 ? 1 : 0, g_level, owner, element_size, count,
        owner_value(owner), owner_value, owner_clear };
}

int mem_free_all(int force)
{
    int freed = 0;
    if (g_table) {
        for (int i = g_count - 1; i >= 0; --i) {
            if (g_table[i].keep && force != 1)
                continue;
            releaseEntry(i);
            ++freed;
        }
        if (g_count == 0)
            dropTable();
    }
    // The kept blocks go back to the system in every state of the table, also with no
    // table at all (blocks taken without registration may have been released into them).
    qv::mem_release_kept();
    return freed;
}

int mem_free_level(int level, int force)
{
    if (!g_table)
        return 0;
    int freed = 0;
    for (int i = g_count - 1; i >= 0; --i) {
        if (g_table[i].level < level || (g_table[i].keep && force != 1))
            continue;
        releaseEntry(i);
        ++freed;
    }
    return freed;
}

int mem_new_level()
{
    int highest = -1;
    for (int i = 0; i < g_count; ++i)
        if (g_table[i].level > highest)
            highest = g_table[i].level;
    g_level = highest + 1;
    return g_level;
}

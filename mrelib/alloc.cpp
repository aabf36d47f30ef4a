#include "mrelib/alloc.h"

#include "mrelib/host.h"

#include <cstdlib>
#include <cstring>
#include <limits>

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

} // namespace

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
    void* p = nullptr;
    if (posix_memalign(&p, 64, bytes) != 0 || !p)
        host_error_exit();
    return p;
}

void mem_release(void* block)
{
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
    if (!g_table)
        return 0;
    int freed = 0;
    for (int i = g_count - 1; i >= 0; --i) {
        if (g_table[i].keep && force != 1)
            continue;
        releaseEntry(i);
        ++freed;
    }
    if (g_count == 0)
        dropTable();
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

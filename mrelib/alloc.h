#pragma once
// The allocation table: every block the processing library allocates is registered here
// with the address of the pointer variable that owns it, so that a step can free what it
// allocated in one call, an error exit can free everything not meant to outlive the run,
// and the tool can free the rest at the end of a run.
//
// Ownership rules:
// 1. A temporary is registered with keep 0 and freed with mem_free(&owner, 0) by the code
//    that allocated it.
// 2. A block handed to the tool is registered with keep 1; the tool frees it with
//    mem_free(&owner, 1) or, at the end of the run, with mem_free_all(1).
// 3. host_error_exit calls mem_free_all(0) before it raises, so kept blocks survive an
//    error and are released by the tool's end-of-run clean-up.
// An owner variable must outlive its entry: the frees write null into it.

#include <cstddef>
#include <cstdint>

// One registered block.
struct mem_entry {
    int32_t keep; // 1 = survives mem_free_all(0), mem_free_level(.., 0) and unforced mem_free
    int32_t level; // allocation level current at registration
    void* owner; // address of the variable that holds the block
    int32_t element_size; // bytes per element
    int64_t count; // number of elements
    void* block; // the block (the owner's value at registration)
    void* (*owner_value)(void* owner); // reads the owner variable
    void (*owner_clear)(void* owner); // writes null into the owner variable
};

namespace qv {

// Allocates count elements of size bytes, 64-byte aligned; never returns null (a refused
// allocation or an overflowing size calls host_error_exit). The block is freed with
// mem_release. A released block of a megabyte or more may be kept (while the kept blocks
// hold at most 256 MiB in all) and handed out again for a request of the same size;
// mem_free_all (whatever the state of the table) and mem_release_kept return the kept
// blocks to the system.
void* mem_system_alloc(int64_t count, int64_t size);
void mem_release(void* block);
void mem_release_kept();
// Whether released large blocks are kept at all (never under the address sanitizer, so
// that a use after release is caught), and the bytes the kept blocks hold now (what they
// took from the system, which for a block under 2 MiB is 2 MiB).
bool mem_keeps_blocks();
size_t mem_kept_bytes();
// Test seam: the cap of the kept bytes (0 = the normal 256 MiB); releases the kept blocks.
void mem_keep_limit(size_t bytes);

template <class T> void* mem_owner_value(void* owner)
{
    return static_cast<void*>(*static_cast<T**>(owner));
}

template <class T> void mem_owner_clear(void* owner)
{
    *static_cast<T**>(owner) = nullptr;
}

// Table introspection for tests: used entries, capacity (0 when there is no table), level.
int mem_table_count();
int mem_table_capacity();
int mem_current_level();
const mem_entry* mem_table_entry(int i); // 0 = oldest

// Moves the entry of a block to a new owner variable of the same type (for owners that
// live inside a table that moves).
void mem_rebind(const void* block, void* owner);

// Frees the newest entry holding the block (see mem_free); 1 when it was freed.
int mem_free_block(void* block, int force);

// Test seam: the n-th system allocation from now (1 = the next) is refused; 0 = off.
void mem_fail_after(int64_t n);

} // namespace qv

// Registers a block already stored in its owner variable. Creates the table (50 entries)
// or grows it by 50 when full; a failure calls host_error_exit.
void _mem_allocate(void* owner, int element_size, int64_t count, int keep,
    void* (*owner_value)(void*), void (*owner_clear)(void*));

// The allocation pattern of the library: count elements of T, stored into *owner and
// registered. Never returns null.
template <class T> T* mem_allocate(T** owner, int64_t count, int keep = 0)
{
    *owner = static_cast<T*>(qv::mem_system_alloc(count, static_cast<int64_t>(sizeof(T))));
    _mem_allocate(owner, static_cast<int>(sizeof(T)), count, keep, &qv::mem_owner_value<T>,
        &qv::mem_owner_clear<T>);
    return *owner;
}

// Frees the newest entry whose block equals *owner and nulls *owner: 1 when a block was
// freed; 0 when there is no table or no such entry, or the entry is kept and force != 1.
template <class T> int mem_free(T** owner, int force)
{
    if (!owner || !*owner)
        return 0;
    if (!qv::mem_free_block(static_cast<void*>(*owner), force))
        return 0;
    *owner = nullptr;
    return 1;
}

namespace qv {

// A registered block without an owner variable, for functions that return a new block:
// the caller frees it with mem_free(&variable, ..) once it holds it in a variable, and
// adopts it (mem_adopt) when the variable must be nulled by a later mem_free_all.
template <class T> T* mem_allocate_returned(int64_t count, int keep = 0)
{
    T* block = nullptr;
    ::mem_allocate(&block, count, keep);
    mem_rebind(block, nullptr);
    return block;
}

// Makes *owner the owner variable of the block it holds (a block from
// mem_allocate_returned<T>), so that the frees null it.
template <class T> void mem_adopt(T** owner)
{
    if (owner && *owner)
        mem_rebind(*owner, owner);
}

} // namespace qv

// Frees every entry that is not kept (every entry with force 1), newest first; nulls the
// owner variables that still hold their blocks. An empty table is dropped (capacity 0,
// level 0). Returns the number of blocks freed.
int mem_free_all(int force);

// As mem_free_all, only for entries of at least the given level; the table stays.
int mem_free_level(int level, int force);

// Makes the current level one more than the highest level in the table (0 when empty)
// and returns it.
int mem_new_level();

namespace qv {

// Frees an allocation level at the end of a scope. The owner variables of the level's
// blocks must be declared before it: the free writes null into them.
class LevelScope {
public:
    LevelScope()
        : level_(mem_new_level())
    {
    }
    LevelScope(const LevelScope&) = delete;
    LevelScope& operator=(const LevelScope&) = delete;
    ~LevelScope() { mem_free_level(level_, 0); }

private:
    int level_;
};

} // namespace qv

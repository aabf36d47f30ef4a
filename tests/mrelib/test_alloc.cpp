// The allocation table: registration, levels, kept blocks, growth, forced release and the
// out-of-memory exit.

#include "mrelib/alloc.h"
#include "mrelib/host.h"
#include "tests/mrelib/memory_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_TEST_ASAN 1
#endif
#endif
#if defined(QV_TEST_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace {

class AllocTable : public ::testing::Test {
protected:
    // Every test frees its blocks while their owner variables still live.
    void TearDown() override
    {
        qv::mem_fail_after(0);
        EXPECT_EQ(qv::mem_table_count(), 0);
    }
    qv::test::MemoryHostScope host;
};

TEST_F(AllocTable, FreeNullsOwnerAndSecondFreeFindsNothing)
{
    float* a = nullptr;
    mem_allocate(&a, 10);
    ASSERT_NE(a, nullptr);
    a[9] = 1.0f;
    EXPECT_EQ(qv::mem_table_count(), 1);
    EXPECT_EQ(qv::mem_table_capacity(), 50);
    EXPECT_EQ(mem_free(&a, 0), 1);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(mem_free(&a, 0), 0);
    EXPECT_EQ(qv::mem_table_count(), 0);
}

TEST_F(AllocTable, KeptBlocksNeedForce)
{
    float* kept = nullptr;
    float* temp = nullptr;
    mem_allocate(&kept, 4, 1);
    mem_allocate(&temp, 4, 0);
    EXPECT_EQ(mem_free(&kept, 0), 0);
    EXPECT_NE(kept, nullptr);
    // Only the temporary goes; the table stays with the kept block.
    EXPECT_EQ(mem_free_all(0), 1);
    EXPECT_EQ(temp, nullptr);
    EXPECT_EQ(qv::mem_table_count(), 1);
    EXPECT_EQ(mem_free_all(0), 0);
    EXPECT_EQ(qv::mem_table_capacity(), 50);
    // Forced: everything goes and the table is dropped.
    EXPECT_EQ(mem_free_all(1), 1);
    EXPECT_EQ(kept, nullptr);
    EXPECT_EQ(qv::mem_table_capacity(), 0);
    EXPECT_EQ(mem_free_all(1), 0);
    // The next registration makes a new table at level 0.
    double* d = nullptr;
    mem_allocate(&d, 3);
    EXPECT_EQ(qv::mem_table_capacity(), 50);
    EXPECT_EQ(qv::mem_table_entry(0)->level, 0);
    EXPECT_EQ(qv::mem_table_entry(0)->element_size, 8);
    EXPECT_EQ(qv::mem_table_entry(0)->count, 3);
    mem_free_all(1);
}

TEST_F(AllocTable, ReassignedOwner)
{
    float* a = nullptr;
    mem_allocate(&a, 4);
    float* registered = a;
    float other = 0.0f;
    a = &other; // the owner no longer holds its block
    EXPECT_EQ(mem_free(&a, 0), 0);
    EXPECT_EQ(a, &other);
    EXPECT_EQ(mem_free_all(0), 1); // the registered block is freed ...
    EXPECT_EQ(a, &other); // ... and the reassigned owner left alone
    (void)registered;
}

TEST_F(AllocTable, GrowthKeepsOrder)
{
    std::vector<int*> owners(51, nullptr);
    for (int i = 0; i < 51; ++i) {
        mem_allocate(&owners[size_t(i)], 1);
        if (i == 49) {
            EXPECT_EQ(qv::mem_table_capacity(), 50);
        }
    }
    EXPECT_EQ(qv::mem_table_capacity(), 100);
    for (int i = 0; i < 51; ++i)
        EXPECT_EQ(qv::mem_table_entry(i)->block, owners[size_t(i)]);
    // Removing from the middle moves the later entries down.
    int* middle = owners[20];
    EXPECT_EQ(mem_free(&owners[20], 0), 1);
    EXPECT_EQ(qv::mem_table_count(), 50);
    EXPECT_EQ(qv::mem_table_entry(20)->block, owners[21]);
    (void)middle;
    EXPECT_EQ(mem_free_all(0), 50);
}

TEST_F(AllocTable, Levels)
{
    EXPECT_EQ(mem_new_level(), 0); // empty table
    float *a = nullptr, *b = nullptr, *c = nullptr, *k = nullptr;
    mem_allocate(&a, 1);
    EXPECT_EQ(mem_new_level(), 1);
    mem_allocate(&b, 1);
    mem_allocate(&k, 1, 1);
    const int level = mem_new_level();
    EXPECT_EQ(level, 2);
    mem_allocate(&c, 1);
    // Freeing from level 1 takes b and c but not the kept block nor a.
    EXPECT_EQ(mem_free_level(1, 0), 2);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(c, nullptr);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(k, nullptr);
    // The current level is not lowered by the free.
    EXPECT_EQ(qv::mem_current_level(), 2);
    EXPECT_EQ(mem_free_level(0, 1), 2);
    EXPECT_EQ(qv::mem_table_capacity(), 50); // a level free never drops the table
}

TEST_F(AllocTable, ErrorExitFreesTemporariesAndThrows)
{
    float* kept = nullptr;
    float* temp = nullptr;
    mem_allocate(&kept, 8, 1);
    mem_allocate(&temp, 8, 0);
    qv::mem_fail_after(1);
    float* refused = nullptr;
    EXPECT_THROW(mem_allocate(&refused, 8), qv::mre_out_of_memory);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(temp, nullptr);
    EXPECT_NE(kept, nullptr);
    EXPECT_EQ(qv::mem_table_count(), 1);
    // An overflowing size is refused the same way, and is a std::bad_alloc.
    EXPECT_THROW(mem_allocate(&refused, int64_t(1) << 62), std::bad_alloc);
    EXPECT_EQ(mem_free_all(1), 1);
    EXPECT_EQ(kept, nullptr);
}

TEST_F(AllocTable, ReusedLargeBlocksStillCountTowardAnInjectedFailure)
{
    // A released block of a few megabytes may be handed out again for the same size; the
    // injected failure must still refuse that request, with its message, and a different
    // size gets a block of its own.
    const int64_t large = int64_t(3) << 20;
    float* a = nullptr;
    mem_allocate(&a, large);
    a[large - 1] = 2.0f;
    mem_free(&a, 0);
    qv::mem_fail_after(1);
    EXPECT_THROW(mem_allocate(&a, large), qv::mre_out_of_memory);
    EXPECT_EQ(a, nullptr);
    qv::mem_fail_after(0);
    float* b = nullptr;
    float* c = nullptr;
    mem_allocate(&b, large);
    mem_allocate(&c, large + 16);
    EXPECT_NE(b, c);
    b[large - 1] = 1.0f;
    c[large + 15] = 1.0f;
    EXPECT_EQ(mem_free_all(1), 2);
    EXPECT_EQ(b, nullptr);
}

// Kept blocks: released in every state of the table, counted by what they hold, and never
// kept under the address sanitizer.
class KeptBlocks : public AllocTable {
protected:
    void SetUp() override
    {
        qv::mem_keep_limit(0);
        if (!qv::mem_keeps_blocks())
            GTEST_SKIP() << "this build keeps no blocks";
    }
    void TearDown() override
    {
        qv::mem_keep_limit(0);
        AllocTable::TearDown();
    }
};

TEST_F(KeptBlocks, FreeAllReleasesThemInEveryStateOfTheTable)
{
    const int64_t large = int64_t(8) << 20;
    struct Case {
        const char* name;
        bool registered; // the released block came from the table (else taken directly)
        bool keptEntry; // a kept entry stays in the table
        bool temporary; // a temporary stays in the table
        int force;
    };
    const Case cases[] = {
        { "no table", false, false, false, 0 },
        { "no table, forced", false, false, false, 1 },
        { "empty table", true, false, false, 0 },
        { "a kept entry left", true, true, false, 0 },
        { "a temporary left", true, false, true, 0 },
        { "both left, forced", true, true, true, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float* kept = nullptr;
        float* temp = nullptr;
        if (c.keptEntry)
            mem_allocate(&kept, 4, 1);
        if (c.temporary)
            mem_allocate(&temp, 4);
        if (c.registered) {
            unsigned char* block = nullptr;
            mem_allocate(&block, large);
            std::memset(block, 0xab, size_t(large));
            EXPECT_EQ(mem_free(&block, 0), 1);
        } else {
            void* block = qv::mem_system_alloc(large, 1);
            std::memset(block, 0xab, size_t(large));
            qv::mem_release(block);
        }
        if (!c.keptEntry && !c.temporary && c.registered) {
            EXPECT_EQ(qv::mem_table_count(), 0);
            EXPECT_EQ(qv::mem_table_capacity(), 50);
        }
        if (!c.registered) {
            EXPECT_EQ(qv::mem_table_capacity(), 0);
        }
        EXPECT_EQ(qv::mem_kept_bytes(), size_t(large));
        mem_free_all(c.force);
        EXPECT_EQ(qv::mem_kept_bytes(), 0u);
        EXPECT_EQ(temp, nullptr);
        EXPECT_EQ(kept == nullptr, !c.keptEntry || c.force == 1);
        mem_free_all(1);
    }
}

TEST_F(KeptBlocks, TheCapCountsTheBytesHeld)
{
    // A block of 1 MiB takes 2 MiB from the system. Under a cap of 9 MiB four of five such
    // blocks are kept (8 MiB held), not five (10 MiB held for 5 MiB asked); a block of 3 MiB
    // holds 3 MiB.
    qv::mem_keep_limit(size_t(9) << 20);
    const int64_t mib = int64_t(1) << 20;
    std::vector<unsigned char*> blocks(5, nullptr);
    for (auto& b : blocks)
        mem_allocate(&b, mib);
    for (auto& b : blocks)
        mem_free(&b, 0);
    EXPECT_EQ(qv::mem_kept_bytes(), size_t(8) << 20);
    // Reused: the kept bytes go down by what the block holds.
    unsigned char* again = nullptr;
    mem_allocate(&again, mib);
    EXPECT_EQ(qv::mem_kept_bytes(), size_t(6) << 20);
    unsigned char* three = nullptr;
    mem_allocate(&three, 3 * mib);
    mem_free(&three, 0);
    EXPECT_EQ(qv::mem_kept_bytes(), size_t(9) << 20);
    mem_free(&again, 0); // over the cap: released
    EXPECT_EQ(qv::mem_kept_bytes(), size_t(9) << 20);
    mem_free_all(1);
    EXPECT_EQ(qv::mem_kept_bytes(), 0u);
}

TEST_F(AllocTable, NoBlocksAreKeptUnderTheAddressSanitizer)
{
#if defined(QV_TEST_ASAN)
    // Under either compiler's sanitizer a released large block is really released: the
    // sanitizer sees it as freed (a use after release is caught) and nothing is kept.
    EXPECT_FALSE(qv::mem_keeps_blocks());
    for (const int64_t bytes : { int64_t(1) << 20, int64_t(3) << 20, int64_t(8) << 20 }) {
        SCOPED_TRACE(bytes);
        unsigned char* block = nullptr;
        mem_allocate(&block, bytes);
        unsigned char* seen = block;
        block[bytes - 1] = 1;
        EXPECT_EQ(__asan_address_is_poisoned(seen + bytes - 1), 0);
        mem_free(&block, 0);
        EXPECT_EQ(qv::mem_kept_bytes(), 0u);
        EXPECT_NE(__asan_address_is_poisoned(seen), 0);
        EXPECT_NE(__asan_address_is_poisoned(seen + bytes - 1), 0);
    }
#else
    EXPECT_TRUE(qv::mem_keeps_blocks());
#endif
}

} // namespace

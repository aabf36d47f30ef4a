// The allocation table: registration, levels, kept blocks, growth, forced release and the
// out-of-memory exit.

#include "mrelib/alloc.h"
#include "mrelib/host.h"
#include "tests/mrelib/memory_host.h"

#include <gtest/gtest.h>

#include <vector>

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

} // namespace

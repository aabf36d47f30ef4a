// A run that fails for memory: the exception unwinds through the library into the caller,
// temporaries are gone, kept blocks survive until the end-of-run clean-up, and nothing
// is left afterwards (the sanitizer build checks for leaks).

#include "mrelib/alloc.h"
#include "mrelib/fft.h"
#include "mrelib/freq_filters.h"
#include "mrelib/host.h"
#include "mrelib/progress.h"
#include "mrelib/sequence.h"
#include "mrelib/window_filters.h"
#include "tests/mrelib/memory_host.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The tool's end of a run.
void endOfRunFreeingSequence(int* sequence)
{
    free_sequence(sequence);
    mem_free_all(1);
    cvfft_free_buffers();
    rvfft_free_table();
    fft_reset();
}

TEST(RunCleanup, OutOfMemoryUnwindsAndEverythingIsReleased)
{
    qv::test::MemoryHostScope host;
    inversion_params rec;
    rec.nx = 32;
    rec.ny = 16;
    rec.nz = 1;
    filter_params f;
    f.type = 6;
    f.cut[0] = 3.0f;
    std::vector<float> images(32 * 16 * 2, 1.0f);
    int sequence = 0;
    float* kept = nullptr;
    // Every allocation of the step in turn is refused once.
    for (int failAt = 1; failAt <= 8; ++failAt) {
        SCOPED_TRACE(failAt);
        mem_allocate(&kept, 10, 1);
        ASSERT_EQ(ADD_weighted_sum(&sequence, images.data(), nullptr, 64, 0, 0), nullptr);
        qv::mem_fail_after(failAt);
        bool thrown = false;
        try {
            float* h = make_filter_2d("real", &rec, &f);
            qv::mem_adopt(&h);
            apply_filter_real_2d(images.data(), 32, 16, 2, h);
            float* smooth = filter3d_zeropad(
                images.data(), nullptr, 32, 16, 1, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, 0, 0);
            const float taps[3] = { 1, 1, 1 };
            filter3d_zeropad(
                images.data(), smooth, 32, 16, 1, taps, 3, 0, taps, 3, 0, nullptr, 0, 0, 0);
            window_filter_2d(images.data(), nullptr, 32, 16, 1, &f);
            mem_free(&smooth, 0);
            mem_free(&h, 0);
        } catch (const qv::mre_out_of_memory&) {
            thrown = true;
        }
        qv::mem_fail_after(0);
        // Only the kept blocks remain after the failure: the caller's, the sequence's.
        for (int i = 0; i < qv::mem_table_count(); ++i)
            EXPECT_EQ(qv::mem_table_entry(i)->keep, 1);
        EXPECT_NE(kept, nullptr);
        EXPECT_NE(sequence_sum(sequence), nullptr);
        endOfRunFreeingSequence(&sequence);
        EXPECT_EQ(kept, nullptr);
        EXPECT_EQ(sequence, 0);
        EXPECT_EQ(qv::mem_table_count(), 0);
        EXPECT_EQ(qv::mem_table_capacity(), 0);
        if (!thrown)
            break; // every allocation of the step was tried
    }
}

} // namespace

// Result sequences against NumPy means, their error texts, the table's growth, and the
// complex modulus conversion against its closed form.

#include "mrelib/alloc.h"
#include "mrelib/sequence.h"
#include "tests/mrelib/memory_host.h"
#include "tests/mrelib/numpy_oracle.h"
#include "tests/mrelib/test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// Accumulates arrays into numbered running sums, turns those sums into averages and compares the
// results with NumPy or hand-computed values. An ADD call given number 0 creates a sequence and
// writes its number back; a later call with that number adds to the same sum. The CALC calls read
// a sum, divide it by its addition count or by a second sequence of weights, and release it when
// their last argument is 1. All sequences live in one shared table, so the fixture empties it
// after each test and checks that no block is left.
class Sequences : public ::testing::Test {
protected:
    // Runs before the host member is destroyed, so the blocks are released while the memory host
    // is still in place. Tests may therefore end with live sequences.
    ~Sequences() override
    {
        for (int n = 1; n < 40; ++n) {
            // free_sequence zeroes the number it is given, so it gets a copy; passing n itself
            // would restart the loop.
            int k = n;
            if (find_sequence(k))
                free_sequence(&k);
        }
        EXPECT_EQ(qv::sequence_count(), 0);
        EXPECT_EQ(mem_free_all(1), 0) << "a sequence block outlived its sequence";
    }
    qv::test::MemoryHostScope host;
};

using qv::test::randomValues;

// The tolerance is relative above 1 and absolute below it: with rel 1e-5, a reference of 200
// allows 0.002 and a reference of 0 allows 1e-5. The length comes from ref, so got must hold at
// least that many values.
void expectNear(const float* got, const std::vector<double>& ref, double rel)
{
    for (size_t i = 0; i < ref.size(); ++i)
        EXPECT_NEAR(got[i], ref[i], rel * std::max(1.0, std::abs(ref[i]))) << i;
}

TEST_F(Sequences, AveragesAgainstNumpy)
{
    const int n = 50, passes = 4;
    std::vector<std::vector<float>> inputs; // passes data sets, then passes weight sets
    for (int p = 0; p < passes; ++p) {
        auto d = randomValues(n, unsigned(p), 0.5f, 3.0f);
        d[7] = 0.0f; // zeros add nothing to inverted sums
        inputs.push_back(d);
    }
    for (int p = 0; p < passes; ++p)
        inputs.push_back(randomValues(n, unsigned(100 + p), 0.1f, 1.0f));
    // The reference is computed in double. np.where evaluates both branches, so each divisor is
    // first replaced by 1 where it is 0. The ten result rows are the straight and weighted means,
    // the same two for inverted data, the scaled root and scaled sum, then real and imaginary
    // parts of the straight and weighted complex results.
    const auto ref = qv::test::runNumpy(
        "d = np.array(inp[:4], np.float64); w = np.array(inp[4:], np.float64)\n"
        "inv = np.where(d != 0, 1 / np.where(d != 0, d, 1), 0)\n"
        "winv = np.where(d != 0, w / np.where(d != 0, d, 1), 0)\n"
        "sinv = inv.sum(0); swinv = winv.sum(0)\n"
        "G = d[:, :] + 2j * w\n"
        "G[:, 7] = 0\n"
        "iG = np.where(G != 0, 1 / np.where(G != 0, G, 1), 0)\n"
        "m = iG.mean(0); mw = (w * iG).sum(0) / w.sum(0)\n"
        "out = [d.mean(0), (d * w).sum(0) / w.sum(0),\n"
        "       np.where(sinv != 0, 4 / np.where(sinv != 0, sinv, 1), 0),\n"
        "       np.where(swinv != 0, w.sum(0) / np.where(swinv != 0, swinv, 1), 0),\n"
        "       np.sqrt(d.sum(0)) * 2, d.sum(0) * 0.5,\n"
        "       np.where(m != 0, 1 / np.where(m != 0, m, 1), 0),\n"
        "       np.where(mw != 0, 1 / np.where(mw != 0, mw, 1), 0)]\n"
        "out = [out[0], out[1], out[2], out[3], out[4], out[5], out[6].real, out[6].imag,\n"
        "       out[7].real, out[7].imag]\n",
        inputs);
    // Zero requests a new sequence. The first pass fills these in and the other three passes add
    // to the same seven sums.
    int straight = 0, weighted = 0, wsum = 0, inv = 0, winv = 0, cmu = 0, wcmu = 0;
    for (int p = 0; p < passes; ++p) {
        const float* d = inputs[size_t(p)].data();
        const float* w = inputs[size_t(passes + p)].data();
        std::vector<float> im(n);
        // Matches G = d + 2j * w in the NumPy script.
        for (int i = 0; i < n; ++i)
            im[size_t(i)] = 2.0f * w[i];
        std::vector<float> re(d, d + n);
        re[7] = 0.0f;
        // The weight at index 7 is not 0, so the imaginary part has to be cleared as well to make
        // the whole complex sample 0 there.
        im[7] = 0.0f;
        ASSERT_EQ(ADD_weighted_sum(&straight, d, nullptr, n, 0, 0), nullptr);
        ASSERT_EQ(ADD_weighted_sum(&weighted, d, w, n, 0, 0), nullptr);
        // The plain sum of the weights is a sequence of its own and later serves as divisor for
        // weighted, winv and wcmu.
        ASSERT_EQ(ADD_weighted_sum(&wsum, w, nullptr, n, 0, 0), nullptr);
        ASSERT_EQ(ADD_weighted_sum(&inv, d, nullptr, n, 1, 0), nullptr);
        ASSERT_EQ(ADD_weighted_sum(&winv, d, w, n, 1, 0), nullptr);
        ASSERT_EQ(ADD_weighted_sum_inv_cmu(&cmu, re.data(), im.data(), nullptr, n, 0), nullptr);
        // The weighted one gets interleaved pairs.
        std::vector<float> pairs(2 * size_t(n));
        for (int i = 0; i < n; ++i) {
            pairs[2 * size_t(i)] = re[size_t(i)];
            pairs[2 * size_t(i) + 1] = im[size_t(i)];
        }
        ASSERT_EQ(ADD_weighted_sum_inv_cmu(&wcmu, pairs.data(), nullptr, w, n, 0), nullptr);
    }
    // Numbers are handed out from 1 in order of creation, so 1 and 7 at the two ends show that
    // later passes created nothing new.
    EXPECT_EQ(straight, 1);
    EXPECT_EQ(wcmu, 7);
    EXPECT_EQ(qv::sequence_count(), 7);
    // Starts null, so the first CALC call supplies the block. The later calls write into that same
    // block, which is why one mem_free at the end is enough.
    float* out = nullptr;
    ASSERT_EQ(CALC_weighted_avg(&straight, 0, &out, n, 0, 0), nullptr);
    expectNear(out, ref[0], 1e-6);
    ASSERT_EQ(CALC_weighted_avg(&weighted, wsum, &out, n, 0, 0), nullptr); // in place now
    expectNear(out, ref[1], 1e-5);
    // Inverted mode gives the count divided by the sum of reciprocals. At index 7 that sum is 0
    // and the result must be 0, not infinity.
    ASSERT_EQ(CALC_weighted_avg(&inv, 0, &out, n, 1, 1), nullptr);
    expectNear(out, ref[2], 1e-5);
    EXPECT_EQ(inv, 0); // freed
    ASSERT_EQ(CALC_weighted_avg(&winv, wsum, &out, n, 1, 0), nullptr);
    expectNear(out, ref[3], 1e-5);
    // straight can be read again here because the earlier call passed 0 as its last argument and
    // so kept it. The factor applies after the root.
    ASSERT_EQ(CALC_sqrt_of_sum(&straight, &out, 2.0f, 0), nullptr);
    expectNear(out, ref[4], 1e-6);
    ASSERT_EQ(CALC_scaled_sum(&straight, &out, 0.5f, 0), nullptr);
    expectNear(out, ref[5], 1e-6);
    float* gre = nullptr;
    float* gim = nullptr;
    ASSERT_EQ(CALC_weighted_avg_inv_cmu(&cmu, 0, &gre, &gim, n, 0), nullptr);
    expectNear(gre, ref[6], 1e-5);
    expectNear(gim, ref[7], 1e-5);
    float* pairs = nullptr;
    // Without a separate imaginary output, the result is written as interleaved pairs, twice n
    // floats.
    ASSERT_EQ(CALC_weighted_avg_inv_cmu(&wcmu, wsum, &pairs, nullptr, n, 0), nullptr);
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(
            pairs[2 * i], ref[8][size_t(i)], 1e-5 * std::max(1.0, std::abs(ref[8][size_t(i)])));
        EXPECT_NEAR(
            pairs[2 * i + 1], ref[9][size_t(i)], 1e-5 * std::max(1.0, std::abs(ref[9][size_t(i)])));
    }
    // The outputs are kept blocks of the caller.
    mem_free(&out, 1);
    mem_free(&gre, 1);
    mem_free(&gim, 1);
    mem_free(&pairs, 1);
}

// Weighted averages where some weight sums are 0: exactly +0 there, whatever the sign of the
// data sum, and the plain quotient everywhere else (eleven values: full vector lanes and a
// tail).
TEST_F(Sequences, WeightedAverageWithZeroWeights)
{
    const std::vector<float> d { -3.5f, 2.0f, -1.0f, 7.25f, 0.0f, -6.0f, 1e-30f, 5.0f, -2.5f,
        9.0f, -4.0f };
    const std::vector<float> w { 0.0f, 4.0f, 0.0f, 0.5f, 3.0f, 1e-20f, 0.0f, 2.0f, 0.0f, 3.0f,
        0.25f };
    const int n = int(d.size());
    int sum = 0, weights = 0;
    ASSERT_EQ(ADD_weighted_sum(&sum, d.data(), nullptr, n, 0, 0), nullptr);
    ASSERT_EQ(ADD_weighted_sum(&weights, w.data(), nullptr, n, 0, 0), nullptr);
    float* out = nullptr;
    ASSERT_EQ(CALC_weighted_avg(&sum, weights, &out, n, 0, 1), nullptr);
    for (int i = 0; i < n; ++i) {
        if (w[size_t(i)] == 0.0f) {
            EXPECT_EQ(out[i], 0.0f) << i;
            // Negative zero compares equal to 0, so the sign bit needs its own check; -3.5
            // multiplied by a zero mask would give -0.
            EXPECT_FALSE(std::signbit(out[i])) << i;
        } else {
            // Exact equality demands a true division; multiplying by a rounded reciprocal could
            // differ in the last bit.
            EXPECT_EQ(out[i], d[size_t(i)] / w[size_t(i)]) << i;
        }
    }
    // A weight of 1e-20 is tiny but not 0, so it must still divide: -6 / 1e-20.
    EXPECT_EQ(out[5], -6e20f);
    mem_free(&out, 1);
    // The final 1 in the CALC call released the data sum but not the weights.
    free_sequence(&weights);
}

TEST_F(Sequences, NumbersTableAndErrors)
{
    const float one[2] = { 1.0f, 2.0f };
    int a = 0;
    ASSERT_EQ(ADD_weighted_sum(&a, one, nullptr, 2, 0, 0), nullptr);
    ASSERT_EQ(ADD_weighted_sum(&a, one, nullptr, 2, 0, 0), nullptr);
    EXPECT_EQ(a, 1);
    EXPECT_FLOAT_EQ(sequence_sum(1)[1], 4.0f);
    EXPECT_STREQ(ADD_weighted_sum(&a, one, nullptr, 3, 0, 0),
        "ADD_weighted_sum: Mismatched sequence vol_size.");
    // A nonzero number that is not in the table is an error; it does not create a sequence.
    int bogus = 9;
    EXPECT_STREQ(ADD_weighted_sum(&bogus, one, nullptr, 2, 0, 0),
        "ADD_weighted_sum: Invalid sequence number.");
    EXPECT_STREQ(ADD_weighted_sum_inv_cmu(&bogus, one, nullptr, nullptr, 1, 0),
        "ADD_weighted_sum_inv_cmu: Invalid sequence number.");
    // A complex sample takes two floats, so 2 samples need a sum of 4 while sequence 1 holds 2.
    EXPECT_STREQ(ADD_weighted_sum_inv_cmu(&a, one, nullptr, nullptr, 2, 0),
        "ADD_weighted_sum_inv_cmu: Mismatched sequence vol_size.");
    EXPECT_STREQ(allocate_sequence(1, 2), "allocate_sequence: Duplicate sequence number.");
    EXPECT_STREQ(free_sequence(&bogus), "free_sequence: Invalid sequence number.");
    int none = 0;
    EXPECT_EQ(free_sequence(&none), nullptr);
    float* out = nullptr;
    EXPECT_STREQ(
        CALC_weighted_avg(&bogus, 0, &out, 2, 0, 0), "CALC_weighted_avg: NULL data sum array.");
    EXPECT_STREQ(
        CALC_weighted_avg(&a, 9, &out, 2, 0, 0), "CALC_weighted_avg: NULL weight sum array.");
    EXPECT_STREQ(CALC_scaled_sum(&bogus, &out, 1, 0), "CALC_scaled_sum: NULL data sum array.");
    EXPECT_STREQ(CALC_sqrt_of_sum(&bogus, &out, 1, 0), "CALC_sqrt_of_sum: NULL data sum array.");
    EXPECT_STREQ(CALC_weighted_avg_inv_cmu(&bogus, 0, &out, nullptr, 1, 0),
        "CALC_weighted_avg_inv_cmu: NULL mu sum array.");
    EXPECT_EQ(out, nullptr);

    // Count 0 after an allocation without additions.
    ASSERT_EQ(allocate_sequence(2, 2), nullptr);
    // The sizes match here, 2 floats or 1 complex sample, so both calls get as far as the count
    // check, where a count of 0 would be the divisor.
    int two = 2;
    EXPECT_STREQ(CALC_weighted_avg(&two, 0, &out, 2, 0, 0),
        "CALC_weighted_avg: Invalid straight average N.");
    EXPECT_STREQ(CALC_weighted_avg_inv_cmu(&two, 0, &out, nullptr, 1, 0),
        "CALC_weighted_avg_inv_cmu: Invalid straight average N.");
    int three = 0;
    const float w3[3] = { 1, 1, 1 };
    ASSERT_EQ(ADD_weighted_sum(&three, w3, nullptr, 3, 0, 0), nullptr);
    EXPECT_EQ(three, 3);
    EXPECT_STREQ(
        CALC_weighted_avg(&a, three, &out, 2, 0, 0), "CALC_weighted_avg: Mismatched array sizes.");
    EXPECT_STREQ(CALC_weighted_avg_inv_cmu(&a, three, &out, nullptr, 1, 0),
        "CALC_weighted_avg_inv_cmu: Mismatched array sizes.");

    // The freed number is the next one handed out.
    ASSERT_EQ(free_sequence(&two), nullptr);
    EXPECT_EQ(two, 0);
    // Numbers 1 and 3 are still taken, so the gap is filled before 4 is used.
    EXPECT_EQ(next_sequence_number(), 2);

    // A negative sum stops the square root; the outputs before it stay written.
    const float mixed[3] = { 4.0f, -1.0f, 9.0f };
    int m = 0;
    ADD_weighted_sum(&m, mixed, nullptr, 3, 0, 0);
    float* roots = nullptr;
    // The last argument asks for release, but a failed call keeps the sequence.
    EXPECT_STREQ(
        CALC_sqrt_of_sum(&m, &roots, 1.0f, 1), "CALC_sqrt_of_sum: Negative data sum value.");
    EXPECT_FLOAT_EQ(roots[0], 2.0f);
    EXPECT_NE(find_sequence(m), 0); // not freed
    mem_free(&roots, 1);
    // Inverted addition of 0 leaves its sum unchanged; a reset clears.
    const float zero[3] = { 0.0f, 2.0f, 4.0f };
    // The reset drops the old sums 4, -1 and 9 before adding. Without it the first two would read
    // 4 and -0.5 instead of 0 and 0.5.
    ADD_weighted_sum(&m, zero, nullptr, 3, 1, 1);
    EXPECT_FLOAT_EQ(sequence_sum(m)[0], 0.0f);
    EXPECT_FLOAT_EQ(sequence_sum(m)[1], 0.5f);
}

TEST_F(Sequences, TableGrowsBySixteen)
{
    const float v[1] = { 1.0f };
    std::vector<int> numbers(17, 0);
    for (int i = 0; i < 17; ++i) {
        ASSERT_EQ(ADD_weighted_sum(&numbers[size_t(i)], v, nullptr, 1, 0, 0), nullptr);
        // Exactly 16 entries still fit; the seventeenth triggers the growth to 32.
        if (i == 15) {
            EXPECT_EQ(qv::sequence_table_capacity(), 16);
        }
    }
    EXPECT_EQ(qv::sequence_table_capacity(), 32);
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(numbers[size_t(i)], i + 1);
        EXPECT_EQ(find_sequence(i + 1), i + 1);
    }
    // The sums moved with the table and are still owned: free from the middle, then all.
    ASSERT_EQ(free_sequence(&numbers[3]), nullptr);
    // find_sequence returns a position counted from 1, with 0 for not found. Removing number 4
    // closes the gap, so number 5 moves to position 4 and keeps its number.
    EXPECT_EQ(find_sequence(5), 4);
    EXPECT_EQ(mem_free_all(0), 0);
    // numbers[3] is already 0 here, and freeing 0 does nothing. Releasing the last sequence also
    // gives up the table.
    for (int& k : numbers)
        free_sequence(&k);
    EXPECT_EQ(qv::sequence_table_capacity(), 0);
}

TEST(ComplexModulus, StiffnessAndAttenuation)
{
    const float re[4] = { 3.0f, -5.0f, 0.0f, 2.0f };
    const float im[4] = { 4.0f, 0.0f, 0.0f, 1.5f };
    float s[4], a[4];
    cmu_to_stiffness_atten(re, im, s, a, 4, 60.0f);
    // Stiffness is 2|G|² / (re + |G|): for 3 + 4i, |G| is 5 and 2 * 25 / 8 = 6.25.
    EXPECT_FLOAT_EQ(s[0], 6.25f);
    EXPECT_FLOAT_EQ(a[0], float(std::sqrt(2.0) * M_PI * 60.0 * 4.0 / (std::sqrt(8.0) * 5.0)));
    EXPECT_EQ(s[1], 0.0f); // re + |G| <= 0
    EXPECT_EQ(a[1], 0.0f);
    EXPECT_EQ(s[2], 0.0f);
    // Here |G| is 2.5, so the stiffness is 12.5 / 4.5, about 2.78.
    const double g = std::hypot(2.0, 1.5);
    EXPECT_NEAR(s[3], 2 * g * g / (2 + g), 1e-6);
    EXPECT_NEAR(a[3], std::sqrt(2.0) * M_PI * 60 * 1.5 / (std::sqrt(2 + g) * g), 1e-4);
    // Interleaved pairs give the same.
    const float pairs[2] = { 3.0f, 4.0f };
    cmu_to_stiffness_atten(pairs, nullptr, s, a, 1, 60.0f);
    EXPECT_FLOAT_EQ(s[0], 6.25f);
}

// With one sample the average of inverses is 1 / (3 + 4i) = 0.12 - 0.16i, and inverting it again
// must return the input, including the sign of the imaginary part.
TEST_F(Sequences, InverseModulusRoundTrip)
{
    const float re[1] = { 3.0f }, im[1] = { 4.0f };
    int k = 0;
    ADD_weighted_sum_inv_cmu(&k, re, im, nullptr, 1, 0);
    float* gre = nullptr;
    float* gim = nullptr;
    ASSERT_EQ(CALC_weighted_avg_inv_cmu(&k, 0, &gre, &gim, 1, 1), nullptr);
    EXPECT_FLOAT_EQ(gre[0], 3.0f);
    EXPECT_FLOAT_EQ(gim[0], 4.0f);
    EXPECT_EQ(k, 0);
    mem_free(&gre, 1);
    mem_free(&gim, 1);
}

} // namespace

/*
 * Keeps running sums over sample arrays, addressed by numbers the caller holds, and turns them
 * into scaled sums, roots and means. A number of 0 makes the ADD functions open a new sequence and
 * write its number back; each successful call adds one array and raises the count. The CALC
 * functions divide by that count or by the sum of a second sequence holding the weights, and can
 * free the data sequence afterwards. Records sit packed in one shared table that can move, so they
 * are looked up by number on each call. Functions returning text give null on success.
 */
#include "mrelib/sequence.h"

#include "mrelib/alloc.h"
#include "mrelib/clones.h"
#include "mrelib/host.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace {

constexpr int kSumTableStep = 16;

wsum_rec* g_sums = nullptr;
int g_sumCapacity = 0;
int g_sumCount = 0;

// The tool's end-of-run mem_free_all(1) releases the table behind this module's back;
// the sequences are then gone.
void forgetReleasedTable()
{
    // A null table is the sign of that release, so both counters drop to 0 before the table is
    // indexed.
    if (!g_sums) {
        g_sumCount = 0;
        g_sumCapacity = 0;
    }
}

wsum_rec* recordOf(int number)
{
    // Positions start at 1 so that 0 can mean absent. The returned pointer holds only until the
    // next allocate_sequence or free_sequence, which may move the records.
    const int pos = find_sequence(number);
    return pos ? &g_sums[pos - 1] : nullptr;
}

// The output block: a new kept block when *out is null.
float* outputOf(float** out, int64_t n)
{
    if (!*out)
        mem_allocate(out, n, 1);
    return *out;
}

// s / w, 0 where w is 0. A zero weight divides by +-1 instead and its quotient is masked
// to 0: every lane divides without a trap and without a branch, so the loop runs in vector
// lanes.
// Samples per piece of the sums and averages on the host's threads.
constexpr int64_t kSequenceGrain = 16384;

QV_MRE_CLONES void weightedMean(const float* s, const float* w, float* o, int n)
{
    // For w = 0 the mask is all ones: the divisor becomes 1 and the quotient bits are cleared. For
    // other weights the mask is 0 and both pass unchanged.
    for (int i = 0; i < n; ++i) {
        const uint32_t zero = w[i] == 0.0f ? ~0u : 0u;
        // A zero weight (either sign) becomes +-1.
        const float d = std::bit_cast<float>(std::bit_cast<uint32_t>(w[i]) | (zero & 0x3f800000u));
        const float q = s[i] / d;
        o[i] = std::bit_cast<float>(std::bit_cast<uint32_t>(q) & ~zero);
    }
}

} // namespace

int find_sequence(int number)
{
    forgetReleasedTable();
    for (int i = 0; i < g_sumCount; ++i)
        if (g_sums[i].number == number)
            return i + 1;
    return 0;
}

float* sequence_sum(int number)
{
    // The sums have their own block, so this pointer survives a growth of the table, but not the
    // freeing of the sequence.
    wsum_rec* r = recordOf(number);
    return r ? r->sum : nullptr;
}

int next_sequence_number()
{
    // Starts at 1 because 0 stands for no sequence yet. The lowest gap is taken: with 1 and 3 in
    // use the result is 2, so freed numbers come back.
    int number = 1;
    while (find_sequence(number))
        ++number;
    return number;
}

const char* allocate_sequence(int number, int vol_size)
{
    if (find_sequence(number))
        return "allocate_sequence: Duplicate sequence number.";
    if (g_sumCount == g_sumCapacity) {
        // The new table is allocated into g_sums itself, so the old pointer is kept aside; if the
        // allocation throws, it is put back and the existing sequences stay usable.
        wsum_rec* old = g_sums;
        try {
            mem_allocate(&g_sums, g_sumCapacity + kSumTableStep, 1);
        } catch (...) {
            g_sums = old;
            throw;
        }
        if (old) {
            std::memcpy(g_sums, old, sizeof(wsum_rec) * size_t(g_sumCount));
            qv::mem_free_block(old, 1);
        }
        g_sumCapacity += kSumTableStep;
    }
    // The slot counts as used only once g_sumCount is raised below. If allocating the sum throws,
    // the table still lists just the earlier sequences.
    wsum_rec& r = g_sums[g_sumCount];
    r = wsum_rec { number, nullptr, vol_size, 0 };
    mem_allocate(&r.sum, vol_size, 1);
    // The records move with the table, and a forced mem_free_all may free the table
    // before the sums: the table entries are not registered as owners.
    qv::mem_rebind(r.sum, nullptr);
    ++g_sumCount;
    return nullptr;
}

const char* free_sequence(int* number)
{
    if (!number || *number == 0)
        return nullptr;
    const int pos = find_sequence(*number);
    if (!pos)
        return "free_sequence: Invalid sequence number.";
    // Freed through a local copy, as the record is not registered as owner. Later records then
    // move down one place: their positions change, their numbers do not.
    float* sum = g_sums[pos - 1].sum;
    mem_free(&sum, 1);
    std::memmove(g_sums + pos - 1, g_sums + pos, sizeof(wsum_rec) * size_t(g_sumCount - pos));
    --g_sumCount;
    if (g_sumCount == 0) {
        // Capacity has to return to 0 with the table, so that the next allocate_sequence builds a
        // new one.
        mem_free(&g_sums, 1);
        g_sumCapacity = 0;
    }
    *number = 0;
    return nullptr;
}

const char* ADD_weighted_sum(
    int* number, const float* data, const float* weight, int n, int invert, int reset)
{
    if (*number == 0) {
        const int fresh = next_sequence_number();
        if (allocate_sequence(fresh, n))
            return "ADD_weighted_sum: Unable to allocate new sequence.";
        *number = fresh;
        // The new sum is not relied on to be zero, so the first call clears it whatever the caller
        // passed.
        reset = 1;
    }
    wsum_rec* r = recordOf(*number);
    if (!r)
        return "ADD_weighted_sum: Invalid sequence number.";
    if (r->vol_size != n)
        return "ADD_weighted_sum: Mismatched sequence vol_size.";
    float* sum = r->sum;
    if (reset)
        r->count = 0;
    // Sample by sample, in pieces on the host's threads.
    qv::mre_host().spread(n, kSequenceGrain, [&](int64_t from, int64_t to) {
        if (reset)
            std::memset(sum + from, 0, sizeof(float) * size_t(to - from));
        if (invert == 1) {
            for (int64_t i = from; i < to; ++i) {
                // A zero sample has no reciprocal and adds nothing, yet the call still raises the
                // count, which is kept per array and not per sample.
                if (data[i] == 0.0f)
                    continue;
                sum[i] += weight ? weight[i] / data[i]
                                 : static_cast<float>(1.0 / static_cast<double>(data[i]));
            }
        } else if (weight) {
            for (int64_t i = from; i < to; ++i)
                sum[i] += data[i] * weight[i];
        } else {
            for (int64_t i = from; i < to; ++i)
                sum[i] += data[i];
        }
    });
    r->count += 1;
    return nullptr;
}

const char* ADD_weighted_sum_inv_cmu(
    int* number, const float* re, const float* im, const float* weight, int n, int reset)
{
    if (*number == 0) {
        const int fresh = next_sequence_number();
        if (allocate_sequence(fresh, 2 * n))
            return "ADD_weighted_sum_inv_cmu: Unable to allocate new sequence.";
        *number = fresh;
        reset = 1;
    }
    wsum_rec* r = recordOf(*number);
    if (!r)
        return "ADD_weighted_sum_inv_cmu: Invalid sequence number.";
    if (r->vol_size != 2 * n)
        return "ADD_weighted_sum_inv_cmu: Mismatched sequence vol_size.";
    // Stored as n real parts followed by n imaginary parts, whether the input is split or, with im
    // null, interleaved.
    float* sumRe = r->sum;
    float* sumIm = r->sum + n;
    if (reset) {
        std::memset(r->sum, 0, sizeof(float) * size_t(2 * n > 0 ? 2 * n : 0));
        r->count = 0;
    }
    for (int i = 0; i < n; ++i) {
        const float a = im ? re[i] : re[2 * i];
        const float b = im ? im[i] : re[2 * i + 1];
        if (a == 0.0f && b == 0.0f)
            continue;
        // 1 / (a + ib) is (a - ib) / (a^2 + b^2): 3 + 4i has d = 25 and adds 0.12 and -0.16, times
        // the weight if there is one.
        const float d = b * b + a * a;
        if (weight) {
            const float wd = weight[i] / d;
            sumRe[i] += a * wd;
            sumIm[i] += -b * wd;
        } else {
            sumRe[i] += a / d;
            sumIm[i] += -b / d;
        }
    }
    r->count += 1;
    return nullptr;
}

const char* CALC_scaled_sum(int* number, float** out, float scale, int free_flag)
{
    wsum_rec* r = recordOf(*number);
    if (!r || !r->sum)
        return "CALC_scaled_sum: NULL data sum array.";
    float* o = outputOf(out, r->vol_size);
    if (scale == 1.0f)
        std::memcpy(o, r->sum, sizeof(float) * size_t(r->vol_size));
    else
        for (int i = 0; i < r->vol_size; ++i)
            o[i] = scale * r->sum[i];
    // Has to come last, since r and its sum are read up to here. It also sets *number to 0.
    if (free_flag)
        free_sequence(number);
    return nullptr;
}

const char* CALC_sqrt_of_sum(int* number, float** out, float scale, int free_flag)
{
    wsum_rec* r = recordOf(*number);
    if (!r || !r->sum)
        return "CALC_sqrt_of_sum: NULL data sum array.";
    float* o = outputOf(out, r->vol_size);
    for (int i = 0; i < r->vol_size; ++i) {
        const float s = r->sum[i];
        // Ends the call with the earlier elements already written and the sequence not freed.
        if (s < 0.0f)
            return "CALC_sqrt_of_sum: Negative data sum value.";
        o[i] = scale == 1.0f ? std::sqrt(s) : std::sqrt(s) * scale;
    }
    if (free_flag)
        free_sequence(number);
    return nullptr;
}

const char* CALC_weighted_avg(
    int* number, int weight, float** out, int n, int invert, int free_flag)
{
    wsum_rec* r = recordOf(*number);
    if (!r || !r->sum)
        return "CALC_weighted_avg: NULL data sum array.";
    float N = 0.0f, e = 0.0f;
    const float* w = nullptr;
    // weight names the sequence of weight sums; 0 asks for the plain mean over the ADD calls. The
    // 0.5 test rejects a count of 0 before the division.
    if (weight == 0) {
        N = static_cast<float>(r->count);
        if (N < 0.5f)
            return "CALC_weighted_avg: Invalid straight average N.";
        e = static_cast<float>(1.0 / static_cast<double>(N));
    } else {
        wsum_rec* rw = recordOf(weight);
        if (!rw || !rw->sum)
            return "CALC_weighted_avg: NULL weight sum array.";
        if (rw->vol_size != r->vol_size)
            return "CALC_weighted_avg: Mismatched array sizes.";
        w = rw->sum;
    }
    // Never read past the sums whatever n the caller gives.
    if (n > r->vol_size)
        n = r->vol_size;
    float* o = outputOf(out, n);
    const float* s = r->sum;
    qv::mre_host().spread(n, kSequenceGrain, [&](int64_t from, int64_t to) {
        if (invert != 1 && w) {
            weightedMean(s + from, w + from, o + from, int(to - from));
            return;
        }
        // A count of 4 and a sum of 8 give 0.25 * 8 = 2, or 4 / 8 = 0.5 when inverted. A zero sum
        // inverts to 0.
        for (int64_t i = from; i < to; ++i) {
            if (invert == 1)
                o[i] = s[i] == 0.0f ? 0.0f : (w ? w[i] : N) / s[i];
            else
                o[i] = e * s[i];
        }
    });
    // The weight sequence is left alone, so it can serve further averages.
    if (free_flag)
        free_sequence(number);
    return nullptr;
}

const char* CALC_weighted_avg_inv_cmu(
    int* number, int weight, float** out_re, float** out_im, int n, int free_flag)
{
    wsum_rec* r = recordOf(*number);
    if (!r || !r->sum)
        return "CALC_weighted_avg_inv_cmu: NULL mu sum array.";
    float o = 0.0f;
    const float* w = nullptr;
    if (weight == 0) {
        const float N = static_cast<float>(r->count);
        if (N < 0.5f)
            return "CALC_weighted_avg_inv_cmu: Invalid straight average N.";
        o = static_cast<float>(1.0 / static_cast<double>(N));
    } else {
        wsum_rec* rw = recordOf(weight);
        if (!rw || !rw->sum)
            return "CALC_weighted_avg_inv_cmu: NULL weight sum array.";
        // One weight covers a real and imaginary pair, so the data sum is twice as long.
        if (2 * rw->vol_size != r->vol_size)
            return "CALC_weighted_avg_inv_cmu: Mismatched array sizes.";
        w = rw->sum;
    }
    // The imaginary parts begin at half the stored length, not at n, which may be smaller.
    const int half = r->vol_size / 2;
    if (n > half)
        n = half;
    const float* sumRe = r->sum;
    const float* sumIm = r->sum + half;
    float* re = nullptr;
    float* im = nullptr;
    if (out_im) {
        re = outputOf(out_re, n);
        im = outputOf(out_im, n);
    } else {
        re = outputOf(out_re, 2 * int64_t(n));
    }
    for (int i = 0; i < n; ++i) {
        float mRe = 0.0f, mIm = 0.0f;
        if (w) {
            if (w[i] != 0.0f) {
                mRe = sumRe[i] / w[i];
                mIm = sumIm[i] / w[i];
            }
        } else {
            mRe = o * sumRe[i];
            mIm = o * sumIm[i];
        }
        float gRe = 0.0f, gIm = 0.0f;
        // The mean is one of reciprocals, so it is inverted once more: 0.12 - 0.16i has d = 0.04
        // and gives 3 + 4i. A zero mean stays 0.
        if (mRe != 0.0f || mIm != 0.0f) {
            const float d = mIm * mIm + mRe * mRe;
            gRe = mRe / d;
            gIm = -mIm / d;
        }
        if (im) {
            re[i] = gRe;
            im[i] = gIm;
        } else {
            re[2 * i] = gRe;
            re[2 * i + 1] = gIm;
        }
    }
    if (free_flag)
        free_sequence(number);
    return nullptr;
}

void cmu_to_stiffness_atten(
    const float* re, const float* im, float* stiffness, float* attenuation, int n, float frequency)
{
    const float a = static_cast<float>(std::numbers::sqrt2 * std::numbers::pi * frequency);
    for (int i = 0; i < n; ++i) {
        const float gr = im ? re[i] : re[2 * i];
        const float gi = im ? im[i] : re[2 * i + 1];
        float s = 0.0f, at = 0.0f;
        const float g2 = gr * gr + gi * gi;
        if (g2 > 0.0f) {
            // For 3 + 4i, g = 5 and e = 8, so the stiffness is 25 / 8 * 2 = 6.25 and the
            // attenuation about 1.257 times the frequency. A positive real value is its own
            // stiffness, with no attenuation.
            const float g = std::sqrt(g2);
            const float e = gr + g;
            // e is 0 for a negative real value, whose outputs then stay 0 like those of a zero
            // modulus.
            if (e > 0.0f) {
                s = (g2 / e) * 2.0f;
                at = a * gi / (static_cast<float>(std::sqrt(e)) * g);
            }
        }
        stiffness[i] = s;
        attenuation[i] = at;
    }
}

namespace qv {

int sequence_table_capacity()
{
    // Without this a released table would still report its old capacity.
    forgetReleasedTable();
    return g_sumCapacity;
}

int sequence_count()
{
    forgetReleasedTable();
    return g_sumCount;
}

} // namespace qv

/*
 * Checks the arguments of an image-set estimate and forms the root-mean-square average of its
 * per-image results. RmsAverage::add masks and squares one image's estimate and feeds it to
 * running sums held as sequences, and finish divides those sums by the summed weights and takes
 * the root. The sums start afresh at k = 0, so image 0 has to be added first, and finish comes
 * after the last image.
 */
#include "mrelib/image_set.h"

#include "mrelib/alloc.h"
#include "mrelib/host.h"
#include "mrelib/params.h"
#include "mrelib/sequence.h"
#include "mrelib/wave_scale.h"

#include <climits>
#include <cmath>
#include <string>

namespace {

void message(const char* text, const char* routine)
{
    std::string t = text;
    t += routine;
    t += "\n";
    host_print_line(t.c_str());
}

} // namespace

namespace qv {

bool image_set_size_valid(const char* routine, int nx, int ny, int nz)
{
    // The limit is half of INT_MAX so that a pair, twice the image length, still fits an int. 1024
    // x 1024 x 1024 is 1073741824, one more than the limit of 1073741823, and is refused.
    if (nx > 0 && ny > 0 && nz > 0 && int64_t(nx) * ny * nz <= INT_MAX / 2)
        return true;
    message("\nInvalid image size in ", routine);
    return false;
}

bool image_set_arguments_valid(
    const char* routine, int n, int pairs, int average, const float* amp2, bool countFirst)
{
    // As unsigned values, negative flags become huge and fail the same comparison.
    const bool flagsValid = unsigned(pairs) <= 1u && unsigned(average) <= 2u;
    if (countFirst && n < 1) {
        message("\nInvalid number of input images in ", routine);
        return false;
    }
    if (!flagsValid) {
        message("\npairs_flag or average_flag invalid in ", routine);
        return false;
    }
    if (n < 1) {
        message("\nInvalid number of input images in ", routine);
        return false;
    }
    // Pairs need no amp2 because their own magnitude can serve as weight, and a single image needs
    // no weighting.
    if (n >= 2 && pairs == 0 && average == 2 && !amp2) {
        message("\nrequired amp2_buf is null in ", routine);
        return false;
    }
    return true;
}

RmsAverage::RmsAverage(
    int64_t len, int average, float* amp2, const float* images, int n, int64_t step)
    : len_(len)
    , average_(average)
    , amp2_(amp2)
{
    if (average_ != 2)
        return;
    mem_allocate(&computed_, len_);
    // The exponent covers the whole set, since a separate scale per image would change the images'
    // relative weights. Without amp2 the scan runs to the end of the last pair: with len 100, step
    // 200 and n = 3 that is 400 + 200 = 600 floats.
    if (amp2_)
        exponent_ = unit_exponent(amp2_, len_ * n);
    else if (images && n > 0)
        exponent_ = unit_exponent(images, step * (n - 1) + 2 * len_);
}

RmsAverage::~RmsAverage()
{
    mem_free(&computed_, 0);
    for (int* seq : { &estimateSeq_, &secondSeq_, &weightSeq_ })
        free_sequence(seq);
}

void RmsAverage::add(
    int k, float* estimate, float* second, const float* in, const unsigned char* mask)
{
    const int n = int(len_);
    const bool first = k == 0;
    float* w = computed_;
    const double f = std::ldexp(1.0, -exponent_);
    // Sample by sample, in pieces on the host's threads: the estimates masked, the first one
    // squared, and the weight.
    mre_host().spread(len_, 16384, [&](int64_t from, int64_t to) {
        const unsigned char* m = mask ? mask + from : nullptr;
        apply_mask(estimate + from, m, to - from);
        if (second)
            apply_mask(second + from, m, to - from);
        // Only the estimate is squared; second is summed as it is.
        for (int64_t i = from; i < to; ++i)
            estimate[i] *= estimate[i];
        if (average_ == 1)
            return;
        if (amp2_) {
            float* a = amp2_ + len_ * k;
            apply_mask(a + from, m, to - from);
            for (int64_t i = from; i < to; ++i)
                w[i] = static_cast<float>(double(a[i]) * f);
        } else {
            for (int64_t i = from; i < to; ++i) {
                // Scaling in double before squaring keeps large or tiny samples from overflowing
                // or vanishing when the weight is narrowed to float.
                const double re = double(in[i]) * f, im = double(in[len_ + i]) * f;
                w[i] = static_cast<float>(re * re + im * im);
            }
            apply_mask(w + from, m, to - from);
        }
    });
    if (average_ == 1) {
        ADD_weighted_sum(&estimateSeq_, estimate, nullptr, n, 0, first);
        if (second)
            ADD_weighted_sum(&secondSeq_, second, nullptr, n, 0, first);
        return;
    }
    ADD_weighted_sum(&estimateSeq_, estimate, w, n, 0, first);
    if (second)
        ADD_weighted_sum(&secondSeq_, second, w, n, 0, first);
    // This sum of weights is the divisor for both averages in finish. A straight average returns
    // above, leaving weightSeq_ at 0.
    ADD_weighted_sum(&weightSeq_, w, nullptr, n, 0, first);
}

void RmsAverage::finish(float** estimate, float** second)
{
    const int n = int(len_);
    CALC_weighted_avg(&estimateSeq_, weightSeq_, estimate, n, 0, 1);
    // When no image brought a second value its sequence is still 0, and *second is left alone.
    if (second && secondSeq_ != 0)
        CALC_weighted_avg(&secondSeq_, weightSeq_, second, n, 0, 1);
    free_sequence(&weightSeq_);
    float* e = *estimate;
    mre_host().spread(len_, 16384, [&](int64_t from, int64_t to) {
        for (int64_t i = from; i < to; ++i)
            if (e[i] != 0.0f)
                e[i] = std::sqrt(e[i]);
    });
}

} // namespace qv

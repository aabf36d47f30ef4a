#pragma once
// What the two image-set estimators, local frequency estimation (lfe.h) and the phase
// gradient (phase_gradient.h), share: the checks of their arguments and the root-mean-
// square average of their per-image estimates, straight or weighted.
//
// An image set: n images of len floats one after another (with pairs, 2 len floats each:
// the real part, then the imaginary part); masks: n byte images of len bytes, or none;
// amp2: n weight images of len floats, or none.

#include <cstdint>

namespace qv {

// The image size check: positive sizes whose product fits the sequences' int counts. A
// failure writes "\nInvalid image size in <routine>\n" to the history log.
bool image_set_size_valid(const char* routine, int nx, int ny, int nz);

// The argument checks of a call: pairs_flag > 1 or average_flag > 2 (taken as unsigned),
// n < 1, and a weighted average of two or more single images without weights. The first
// failure writes its line ("\npairs_flag or average_flag invalid in <routine>\n",
// "\nInvalid number of input images in <routine>\n", "\nrequired amp2_buf is null in
// <routine>\n") to the history log and gives false. countFirst checks n before the flags.
bool image_set_arguments_valid(
    const char* routine, int n, int pairs, int average, const float* amp2, bool countFirst);

// The average a call makes: with a single image an average becomes a masked copy (1) when
// there is a mask, and no average (0) when there is none.
inline int image_set_average(int n, int average, const unsigned char* mask)
{
    return n == 1 && average > 0 ? (mask ? 1 : 0) : average;
}

// The average over an image set of per-image estimates, added one image at a time:
// average 1 straight, 2 weighted by the image's amp2 or, without amp2 (pairs only), by the
// squared magnitude re^2 + im^2 of the pair. The estimate is averaged as its square and
// the root taken at the end (root-mean-square); a second value (the certainty of LFE) is
// averaged as it is with the same weights. Samples outside an image's mask add 0 (and so
// does its weight; a given amp2 image is zeroed there in place). Owns its sequences and
// its weight image until it is destroyed.
// The weights are relative: they are taken on the set brought to unit size by one power of
// two (the largest amp2, or the largest part of any pair, of the whole set), so that any
// amplitude of the float type weighs the images alike.
class RmsAverage {
public:
    // images: the n images of the set, image k at images + step * k (for the weights of
    // pairs without amp2).
    RmsAverage(int64_t len, int average, float* amp2, const float* images, int n, int64_t step);
    ~RmsAverage();
    RmsAverage(const RmsAverage&) = delete;
    RmsAverage& operator=(const RmsAverage&) = delete;

    // Adds image k: estimate (squared in place) and second (may be null), both zeroed
    // outside mask (may be null); in is image k of the set, for the weights of a pair.
    void add(int k, float* estimate, float* second, const float* in, const unsigned char* mask);
    // The averages into *estimate (root of the mean square, 0 stays 0) and, when given,
    // *second.
    void finish(float** estimate, float** second);

private:
    int64_t len_;
    int average_;
    float* amp2_;
    float* computed_ = nullptr; // the weights of the image being added
    int exponent_ = 0; // the weights are taken on the set times 2^-exponent_
    int estimateSeq_ = 0, secondSeq_ = 0, weightSeq_ = 0;
};

} // namespace qv

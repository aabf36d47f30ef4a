#pragma once
// Bad samples of the wave data: a value that is not finite, or lies far outside the values
// the data can hold, would spread through every transform of the image (a Fourier
// transform mixes each sample into every frequency). Such a sample is left out where the
// wave data enter (the pipeline drivers after reading a component, the wave direction
// analysis on its input), before any filter, transform or estimator sees it: each of its
// values becomes the mean of the good values of its image, and its pixel leaves the mask,
// so that its own pixel comes back as a masked pixel and the rest of the image is
// filtered and estimated as without it.

#include "mrelib/params.h"

#include <cstdint>
#include <limits>
#include <string>

namespace qv {

// Where the values of one set of wave data lie: `groups` groups (the offset images, or
// the one harmonic) of `pixels` samples each; a sample has `parts` values (1 for a real
// image, 2 for a complex one). Value (g, i, c) is at
// g * group_stride + i * pixel_stride + c * part_stride.
struct SampleLayout {
    int64_t pixels = 0;
    int64_t groups = 1;
    int parts = 1;
    int64_t group_stride = 0;
    int64_t pixel_stride = 1;
    int64_t part_stride = 0;

    // count real images of `pixels` values, one after the other.
    static SampleLayout images(int64_t pixels, int64_t count);
    // One complex image as a real plane followed by an imaginary plane.
    static SampleLayout split_pair(int64_t pixels);
    // One complex image as (real, imaginary) pairs.
    static SampleLayout interleaved(int64_t pixels);
};

// The values a good sample may hold: finite and within [lo, hi] (every value of it).
struct SampleBound {
    double lo = -std::numeric_limits<double>::infinity();
    double hi = std::numeric_limits<double>::infinity();
};

// The bound of a run's wave data from its phase range [lo, hi] (one cycle: w = hi - lo).
// Phase images (harmonic false) may lie a whole cycle beyond the range on either side,
// as unwrapped phases do: [lo - w, hi + w]. A harmonic of such phases (harmonic true),
// U = 2/n sum (x_t - m) exp(-i phi_t) for any constant m, has |U| <= 2 max |x_t - m|,
// which the midpoint m of that interval makes 3w: each of its parts lies in [-3w, 3w].
// A range that is empty, reversed or not finite bounds nothing but finiteness.
SampleBound phase_sample_bound(const float phase_range[2], bool harmonic);

// A bound from the data themselves, for wave data that come without a phase range: the
// 0.5 % and 99.5 % quantiles of the finite values stand for the range (fewer than 0.5 %
// of bad samples on either side do not move them), and the values a whole width of that
// range beyond it on either side are out. Data of one value bound nothing but finiteness.
SampleBound data_sample_bound(const float* data, const SampleLayout& layout);

// Leaves out every sample that has a value not finite or outside the bound: each value of
// the sample becomes the mean of the good values of its part in its group (0 when there
// are none), and the mask byte of its pixel (mask: `pixels` bytes, or null) is cleared.
// Returns the number of samples left out; with none, data and mask are not written.
int64_t leave_out_bad_samples(
    float* data, const SampleLayout& layout, const SampleBound& bound, unsigned char* mask);

// "1 sample left out", "N samples left out".
std::string left_out_text(int64_t count);

// The samples the pipeline drivers left out in the current run: each pass of step 0 adds
// its count (the later steps of the tool's loop read the same arrays again), and the first
// pass of a run (component 0, step 0) starts the count afresh.
void note_samples_left_out(const inversion_params* p, int64_t count);
int64_t run_samples_left_out();

} // namespace qv

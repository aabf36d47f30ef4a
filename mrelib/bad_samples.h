#pragma once
// Bad samples of the wave data: a value that is not finite, or lies far from the rest of
// the values of its data, would spread through every transform of the image (a Fourier
// transform mixes each sample into every frequency). Such a sample is left out where the
// wave data enter (the pipeline drivers after reading a component, the wave direction
// analysis on its input), before any filter, transform or estimator sees it: each of its
// values becomes the mean of its good neighbours, and its pixel leaves the mask,
// so that its own pixel comes back as a masked pixel and the rest of the image is
// filtered and estimated as without it.
//
// Which samples are bad is taken from the data alone (data_sample_bound), never from the
// phase range a run gives: that range says how the scanner coded the phase, not how far a
// good unwrapped phase, a harmonic of any scale or offset-coded data may lie. The range is
// only a hint (lies_outside_phase_range).

#include "mrelib/params.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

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
    // The pixels as planes of `row` x `rows` samples (x fastest), or 0 0 when unknown.
    int64_t row = 0;
    int64_t rows = 0;

    // count real images of `pixels` values, one after the other.
    static SampleLayout images(int64_t pixels, int64_t count);
    // One complex image as a real plane followed by an imaginary plane.
    static SampleLayout split_pair(int64_t pixels);
    // One complex image as (real, imaginary) pairs.
    static SampleLayout interleaved(int64_t pixels);
    // This layout with its pixels as planes of nx x ny samples.
    SampleLayout on_grid(int64_t nx, int64_t ny) const;
};

// The values a good sample may hold: finite and within [lo, hi] (every value of it).
struct SampleBound {
    double lo = -std::numeric_limits<double>::infinity();
    double hi = std::numeric_limits<double>::infinity();
};

// How many times the spread of the bulk a good value may lie from the median (below).
inline constexpr double kBadSampleReach = 1000.0;

// The bound the data themselves give, over all finite values of the layout (every group and
// part together): with m their median and D the 99 % quantile of |v - m| over the values
// that differ from m, a good value lies within kBadSampleReach * D of m. Data whose finite
// values are all one bound nothing but finiteness.
SampleBound data_sample_bound(const float* data, const SampleLayout& layout);

// The samples left out of one set of wave data, by reason.
struct LeftOut {
    int64_t not_finite = 0; // a value NaN or infinite
    int64_t far = 0; // finite, but outside the data's own bound
    int64_t total() const { return not_finite + far; }
};

// Leaves out every sample that has a value not finite or outside the bound: each value of
// the sample becomes, on a grid, the mean of the good values of its neighbours along x and
// y in its plane (of its part in its group), else (or when none is good) the mean of the
// good values of its part in its group (0 when there are none); the mask byte of its pixel
// (mask: `pixels` bytes, or null) is cleared.
// With none left out, data and mask are not written.
LeftOut leave_out_samples_outside(
    float* data, const SampleLayout& layout, const SampleBound& bound, unsigned char* mask);

// The one check every caller makes on wave data as they enter: leaves out the samples
// that are not finite or lie outside data_sample_bound of the data.
LeftOut leave_out_bad_samples(float* data, const SampleLayout& layout, unsigned char* mask);

// "1 sample left out", "N samples left out".
std::string left_out_text(int64_t count);
// "N samples left out of NAME: far from the rest of its values" ("not finite" when every
// one of them is; "not finite or far from the rest of its values" for both kinds); name
// null: "the wave".
std::string left_out_text(const LeftOut& left, const char* name);

// Whether most of the finite values lie far outside the phase range [lo, hi]: more than
// half of them beyond four cycles (4 (hi - lo)) of it on either side, as codes of 0 ...
// 4095 under -pi ... +pi do, while unwrapped phases of many cycles do not. A range that is
// empty, reversed or not finite gives false.
bool lies_outside_phase_range(
    const float* data, const SampleLayout& layout, const float phase_range[2]);

// "the phase of NAME lies outside RANGE: check the phase range", with range_text, or the
// two ends when it is null.
std::string phase_range_hint(const char* name, const float phase_range[2], const char* range_text);

// data_sample_bound of the wave array `name`, taken again only when the data differ from
// those it was last taken from: the steps of the tool's loop read the same arrays again.
SampleBound run_sample_bound(const char* name, const float* data, const SampleLayout& layout);

// The notes of the current run on its wave data (the left-out lines and the phase-range
// hints, in the order the passes made them) and the number of samples left out. Every pass
// calls start_wave_notes first: the first pass of a run (component 0, step 0) starts them
// afresh. Only the passes of step 0 add to them: the later steps of the tool's loop read the
// same arrays again.
void start_wave_notes(const inversion_params* p);
void note_samples_left_out(const inversion_params* p, int64_t count);
void note_wave_line(const inversion_params* p, const std::string& line);
// The pixels (`pixels` bytes, 0 kept) whose samples a pass of step 0 left out.
void note_left_out_pixels(const inversion_params* p, const unsigned char* kept, int64_t pixels);
int64_t run_samples_left_out();
// The pixels left out of any component or array of the run, one byte each (1: left out),
// as many as the passes had; empty when none was.
const std::vector<unsigned char>& run_left_out_pixels();
// The run's notes joined by "; ", for the status line; empty when there are none.
std::string run_wave_notes();

} // namespace qv

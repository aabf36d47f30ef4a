#pragma once
// Bad samples of the wave data: a value that is not finite, or lies far from what its
// neighbours predict, would spread through every transform of the image (a Fourier
// transform mixes each sample into every frequency). Such a sample is left out where the
// wave data enter, before any unwrap, filter, transform or estimator sees it (the
// inversion window decides on the user's arrays at the start of a run and hands the
// decision to every pass, the pipeline drivers decide on what they read when no decision
// is handed, the wave direction analysis on its input): each of its
// values becomes the mean of its good neighbours, and its pixel leaves the mask,
// so that its own pixel comes back as a masked pixel and the rest of the image is
// filtered and estimated as without it.
//
// Which samples are bad is taken from the data alone (find_bad_samples), never from the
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
    bool operator==(const SampleLayout&) const = default;
};

// The samples left out of one set of wave data, by reason.
struct LeftOut {
    int64_t not_finite = 0; // a value NaN or infinite
    int64_t far = 0; // finite, but far from what its neighbours predict
    int64_t total() const { return not_finite + far; }
};

// Which samples of the layout are bad, one byte per sample of each group (g * pixels + i;
// 1: bad): those not finite, and those that stand out from the wave their good neighbours
// show, in the plane and, with 3 offsets or more of real data, through the pixel's offsets.
// The rule and the contract it keeps (what it never leaves out, what it always leaves out)
// are stated in bad_samples.cpp. With cycle > 0 the data are wrapped phase of that cycle:
// differences are taken modulo the cycle (a wrap is never bad) and nothing is judged through
// the offsets. Without a grid (row, rows) the pixels are one row. It runs on the host's
// threads (MreHost::spread).
std::vector<unsigned char> find_bad_samples(
    const float* data, const SampleLayout& layout, double cycle = 0.0);

// Leaves out the samples marked in bad (as find_bad_samples gives them): each value of a
// marked sample becomes the mean of the good values of its neighbours along x and y in its
// plane (of its part in its group; taken modulo the cycle when cycle > 0), else the mean of
// the group's good values of its part (0 when there are none); the mask byte of its pixel
// (mask: `pixels` bytes, or null) is cleared. Returns the count by reason, from the values
// as they were. A bad of another size leaves nothing out.
LeftOut leave_out_samples(float* data, const SampleLayout& layout,
    const std::vector<unsigned char>& bad, unsigned char* mask, double cycle = 0.0);

// find_bad_samples and leave_out_samples in one.
LeftOut leave_out_bad_samples(float* data, const SampleLayout& layout, unsigned char* mask);

// The decision on the bad samples of one wave array, made once per run on the array the
// user named, before anything (the unwrap, a pre-filter) acts on it, and carried through
// every step of the run.
struct WaveDecision {
    std::string name; // the user's array
    SampleLayout layout;
    std::vector<unsigned char> bad; // as find_bad_samples
    std::vector<unsigned char> pixels; // one byte per pixel, 1: a sample of it is bad
    LeftOut left;
    std::string hint; // the phase-range hint, or empty
    // Whether the decision was made on data of this layout's size.
    bool fits(const SampleLayout& l) const;
};

// The decision on data (see find_bad_samples); name names the array in its texts. With
// phase_range given (time series) the hint is judged too (lies_outside_phase_range).
WaveDecision decide_wave_samples(const float* data, const SampleLayout& layout, double cycle,
    const char* name, const float* phase_range = nullptr, const char* range_text = nullptr);

// "1 sample left out", "N samples left out".
std::string left_out_text(int64_t count);
// "N samples left out of NAME: far from its neighbours" ("not finite" when every
// one of them is; "not finite or far from its neighbours" for both kinds); name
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

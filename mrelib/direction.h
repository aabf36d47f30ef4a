#pragma once
// Direction filtering in the plane: the part of a wave field that travels inside an
// angular wedge around one in-plane direction and inside a spatial frequency band is
// kept, either from the offset images of one slice (in space and time) or from the
// harmonic pair of every slice (in space; the complex harmonic carries the sense of
// travel). Both keep the waves travelling towards the angle, counted counter-clockwise
// with y up (the rows run down): the angle at which the wave direction analysis of the
// conjugate harmonic shows them. The wave direction analysis runs the same filter for a
// fan of directions over one 2-D complex wave image.
// direction_vector gives the unit vectors of the 3-D direction loop.
//
// Signed sizes: an axis passed with a size that is not above 1 (the drivers pass -n for an
// axis whose selector in dirf_axes is not 1) is not transformed, and the filter weights
// are constant along it.
//
// Weights: |sx| x |sy| floats in FFT order (zero frequency at index 0). The wedge of
// sharpness n(theta) is cos^2(n (phi - theta)) inside the half-width pi / (2n) around
// theta and 0 outside (dirfilter_wedge_2d, masks.h); below a sharpness of 1 no wedge acts,
// only the Butterworth band pass (cut-offs in cycles per field of view along x).

#include "mrelib/bad_samples.h"
#include "mrelib/params.h"

#include <cstdint>
#include <functional>

// The 2-D direction filter of a driver pass with the record's dirf_* fields at angle
// dirf_angle (degrees). Mode 0: the n_offsets phase images of one slice at data. Mode 1:
// the harmonic pair left by the phase offset filtering, real planes at data + N and the
// imaginary planes N further on (N = nx * ny * nz).
void direction_filter(float* data, inversion_params* p, int mode);

// nt images of |sx| x |sy| values: the spectrum over x, y and time keeps at positive
// temporal frequencies the wedge at 180 - angle and at negative ones the wedge at -angle
// (both times the band pass), so that the waves travelling towards the angle (counted
// counter-clockwise with y up, the rows running down) stay; the temporal mean and the
// Nyquist bin are removed.
void direction_filter_time_series(float* images, int sx, int sy, int nt, float fov_x, float fov_y,
    float angle, float lower, float upper, int order, float ntheta);

namespace qv {

// The temporal split of the time-series direction filters: planes 0 .. n/2 - 1 of a
// complex spectrum over space and time (n planes of `plane` samples, the temporal
// frequency slowest) multiplied by `forward`, planes n/2 .. n - 1 by `reverse`; then the
// temporal mean (plane 0) and the Nyquist plane (n/2) cleared.
void filter_temporal_halves(
    float* spectrum, const float* forward, const float* reverse, int64_t plane, int n);

} // namespace qv

// nz slices of split complex planes: real planes at re (nz of them), the imaginary planes
// nz * |sx| * |sy| values further on; each slice's spectrum times the wedge at
// 180 - angle and the band pass. The harmonic U of u(t) = Re(U exp(i omega t)) holds a
// wave travelling along k as exp(-i k . r), at -k in the spectrum: the waves travelling
// towards the angle stay, as in the time-series filter.
void direction_filter_harmonic(float* re, int sx, int sy, int nz, float fov_x, float fov_y,
    float angle, float lower, float upper, int order, float ntheta);

// Makes a |sx| x |sy| weight plane constant along the axes whose signed size is not
// above 1 (its values at index 0 of that axis).
void flatten_skipped_axes(float* w, int sx, int sy);

// Normalises one axis of an output grid over positions 0 .. n-1: a count above n gives
// the whole axis with step 1; otherwise the start is clamped into the axis, the end is at
// least the start and clamped, a step <= 0 becomes (end - start) / (count - 1) (1 for a
// count below 2), and a count <= 0 becomes the number of positions from the start by the
// step up to the end.
void normalize_grid_axis(int n, int* start, float* step, int* end, int* count);

// The wave image filtered for every direction of a fan: kind 1 = nt phase images (the
// temporal harmonic `harmonic` is taken first), 2 = a real plane then an imaginary plane,
// 3 = interleaved complex. Angles: count >= 1 angles from first to last, or with
// count <= 0 first, first + step, ... not beyond last. Returns nx * ny floats per angle
// (the magnitude of the filtered image), or nx * ny complex pairs per angle with
// complex_out; null for another kind, a harmonic that nt images cannot hold, a zero step
// without a count or an empty fan. The block is not registered in the allocation table:
// the caller owns it and frees it with qv::mem_release. With status set, the angles are
// shown on the status line.
//
// With conjugate set, the conjugate of the complex image is analysed: for a harmonic U of
// u(t) = Re(U exp(i omega t)) the plane of angle theta then holds the waves travelling
// towards theta (counted counter-clockwise with y up, the rows running down); without it,
// those travelling the opposite way.
//
// With threads given, its spread runs the angles, perhaps at once on several threads: each
// piece of angles makes its own work buffers, transforms back through threads->backward
// (which must be safe to run at once) and writes into threads->out when that is set (the
// caller's block, then returned) or else into the new block; the status flag then shows no
// angles. A piece that fails (spread answers false) gives null.
//
// A sample of the input that is not finite, or lies far from what its neighbours predict
// (bad_samples.h), is left out before the transform: its pixel gives 0 at
// every angle and the rest of the image is analysed as without it. left_out receives
// their number by reason; with status set the status line says how many and why.
//
// The transforms run on the wave brought to unit size (wave_scale.h) and the amplitudes come
// back in the input's units: any finite amplitude of the float type gives the same
// directions (a wave at 1e35 overflowed the float sums of the transforms).
struct wave_direction_threads {
    // Runs body(first, last) over pieces that together cover the angles 0 .. count - 1;
    // false when a piece failed.
    std::function<bool(int64_t count, const std::function<void(int64_t, int64_t)>& body)>
        spread;
    // The backward transform of one nx x ny complex image in place, scaled by 1 / (nx ny).
    std::function<void(float* work)> backward;
    float* out = nullptr;
};
float* wave_direction_analysis(const float* data, int kind, int nx, int ny, int nt, int harmonic,
    float fov_x, float fov_y, float first, float last, float step, int count, float ntheta,
    float lower, float upper, int order, int complex_out, int status, int* n_angles = nullptr,
    int conjugate = 0, const wave_direction_threads* threads = nullptr,
    qv::LeftOut* left_out = nullptr);

// Unit vector i of the n directions of the 3-D direction loop. Counts with a table: 6
// (the octahedron's vertices), 12 (the icosahedron's), 16, 24 and 28 (golden-angle
// spirals), 20 (the dodecahedron's) and 32 (dodecahedron and icosahedron together). For
// these counts an index outside 0 .. n-1 gives (0, 0, 0), which the directional filter
// refuses; any other count leaves the outputs unchanged.
void direction_vector(int i, int n, float* x, float* y, float* z);

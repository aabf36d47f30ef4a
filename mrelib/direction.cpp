/*
 * Cuts a complex spectrum down to an angular wedge times a band pass and transforms it back, for
 * offset images, harmonic slices or a fan of angles, and supplies unit vectors for the 3-D
 * direction loop. The driver entry encodes skipped axes as negative sizes and hands over to the
 * time-series or harmonic filter; both build their weights with the same helper, forward
 * transform, multiply and transform back in place. The fan analysis transforms its input a single
 * time and reuses that spectrum and band for the angles, so its pieces can run on several threads
 * with separate work buffers. The vector tables share no state with the filters.
 */
#include "mrelib/direction.h"

#include "mrelib/alloc.h"
#include "mrelib/bad_samples.h"
#include "mrelib/fft.h"
#include "mrelib/freq_filters.h"
#include "mrelib/host.h"
#include "mrelib/masks.h"
#include "mrelib/pipeline_steps.h"
#include "mrelib/wave_scale.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

// The sign of a size marks a skipped axis, so the extent is its magnitude. Widening before the
// negation keeps even the smallest int from overflowing.
int64_t axisExtent(int n)
{
    return n < 0 ? -int64_t(n) : int64_t(n);
}

// The band pass of the direction filters: full spectrum, one cycle per FOVx per column,
// FOVx / FOVy per row.
void bandPass(float* out, int w, int h, float fovX, float fovY, float lower, float upper, int order)
{
    // A row step is one cycle per FOVy, which counted in cycles per FOVx is fovX / fovY: with 0.2
    // m by 0.4 m a row counts 0.5. The cut-offs then mean the same physical frequency along both
    // axes.
    butterworth_bp_2d(out, "complex", w, h, 1.0f, fovX / fovY, lower, upper, order);
}

// wedge(angle) x band pass, or the band pass alone below a sharpness of 1; constant along
// the skipped axes. A new registered block.
float* directionWeight(
    int sx, int sy, float fovX, float fovY, float angle, const float* band, float ntheta)
{
    // The filters are built at full extent even for a skipped axis; the signed sizes matter again
    // at the flattening below.
    const int w = int(axisExtent(sx)), h = int(axisExtent(sy));
    const int64_t n = int64_t(w) * h;
    float* weight = nullptr;
    if (ntheta >= 1.0f) {
        weight = dirfilter_wedge_2d(w, h, fovX, fovY, angle, ntheta);
        qv::mem_adopt(&weight);
        for (int64_t k = 0; k < n; ++k)
            weight[k] *= band[k];
    } else {
        mem_allocate(&weight, n);
        std::memcpy(weight, band, sizeof(float) * size_t(n));
    }
    // Flattening comes after the band is multiplied in, so that the band pass as well as the wedge
    // becomes constant along a skipped axis.
    flatten_skipped_axes(weight, sx, sy);
    // The local pointer dies on return, so the block is untied from it here; the callers adopt the
    // returned block under their own variable and free it.
    qv::mem_rebind(weight, nullptr);
    return weight;
}

} // namespace

// Index 0 is the zero frequency, so the weight kept along a skipped axis is the one for no
// variation along it. With sx = 4 and sy = -3, the four weights of row 0 are copied over rows 1
// and 2.
void flatten_skipped_axes(float* w, int sx, int sy)
{
    if (!w)
        return;
    const int64_t cols = axisExtent(sx), rows = axisExtent(sy);
    if (sx > 1 && sy > 1)
        return;
    if (sx > 1) {
        for (int64_t i = 1; i < rows; ++i)
            std::memcpy(w + i * cols, w, sizeof(float) * size_t(cols));
    } else if (sy > 1) {
        // The fill value refers to the first element of the range being filled; that element is
        // overwritten with itself, so the value holds throughout the row.
        for (int64_t i = 0; i < rows; ++i)
            std::fill(w + i * cols, w + (i + 1) * cols, w[i * cols]);
    }
}

// Works slice by slice in place: the split planes are interleaved into one work buffer,
// transformed, weighted, transformed back and split again. The weight does not depend on the slice
// and is built once before the loop.
void direction_filter_harmonic(float* re, int sx, int sy, int nz, float fov_x, float fov_y,
    float angle, float lower, float upper, int order, float ntheta)
{
    if (!re || sx == 0 || sy == 0 || nz <= 0)
        return;
    const int64_t n = axisExtent(sx) * axisExtent(sy);
    float* band = nullptr;
    mem_allocate(&band, n);
    bandPass(band, int(axisExtent(sx)), int(axisExtent(sy)), fov_x, fov_y, lower, upper, order);
    // The harmonic U of u(t) = Re(U exp(i omega t)) holds a wave travelling along k as
    // exp(-i k . r), whose spectrum lies at -k: the wedge half a turn from the angle keeps
    // the waves travelling towards it.
    float* weight = directionWeight(sx, sy, fov_x, fov_y, 180.0f - angle, band, ntheta);
    qv::mem_adopt(&weight);
    mem_free(&band, 0);
    float* work = nullptr;
    mem_allocate(&work, 2 * n);
    // The imaginary planes follow the nz real ones: with nz = 3, slice 1 uses planes 1 and 4.
    float* im = re + int64_t(nz) * n;
    for (int64_t s = 0; s < nz; ++s) {
        interleave_complex(re + s * n, im + s * n, work, n);
        GENERAL_cvfft_3d(work, sx, sy, 1, 1);
        multiply_planes_by_filter(work, weight, n, 0, 0);
        GENERAL_cvfft_3d(work, sx, sy, 1, -1);
        deinterleave_complex(re + s * n, im + s * n, work, n);
        if (nz > 1)
            host_status_text(".");
    }
    mem_free(&work, 0);
    mem_free(&weight, 0);
}

void qv::filter_temporal_halves(
    float* spectrum, const float* forward, const float* reverse, int64_t plane, int n)
{
    // With n = 8 the forward weight acts on planes 0 to 3 and the reverse one on 4 to 7; the range
    // ends are inclusive. Clearing planes 0 and 4 leaves 1 to 3 and 5 to 7, where the sign of the
    // temporal frequency tells the sense of travel. Offsets are doubled because a sample is two
    // floats.
    const int half = n / 2;
    multiply_planes_by_filter(spectrum, forward, plane, 0, half - 1);
    multiply_planes_by_filter(spectrum, reverse, plane, half, n - 1);
    std::fill(spectrum, spectrum + 2 * plane, 0.0f);
    std::fill(spectrum + 2 * plane * half, spectrum + 2 * plane * (half + 1), 0.0f);
}

void direction_filter_time_series(float* images, int sx, int sy, int nt, float fov_x, float fov_y,
    float angle, float lower, float upper, int order, float ntheta)
{
    if (!images || sx == 0 || sy == 0 || nt <= 0)
        return;
    const int64_t n = axisExtent(sx) * axisExtent(sy);
    host_status_text(".");
    float* band = nullptr;
    mem_allocate(&band, n);
    bandPass(band, int(axisExtent(sx)), int(axisExtent(sy)), fov_x, fov_y, lower, upper, order);
    // A wave cos(omega t - k . r) travelling along k lies at positive temporal
    // frequencies with its spatial spectrum at -k, at negative ones at +k: the positive
    // half takes the wedge half a turn from the angle, the negative half the wedge at it.
    float* w1 = directionWeight(sx, sy, fov_x, fov_y, 180.0f - angle, band, ntheta);
    qv::mem_adopt(&w1);
    float* w2 = directionWeight(sx, sy, fov_x, fov_y, -angle, band, ntheta);
    qv::mem_adopt(&w2);
    mem_free(&band, 0);

    float* work = nullptr;
    // The work buffer holds the whole complex series at once, since the split by sense of travel
    // needs the transform over time as well as over the plane.
    mem_allocate(&work, 2 * n * nt);
    const int64_t total = n * nt;
    for (int64_t i = 0; i < total; ++i) {
        work[2 * i] = images[i];
        work[2 * i + 1] = 0.0f;
    }
    host_status_text(".");
    GENERAL_cvfft_3d(work, sx, sy, nt, 1);
    qv::filter_temporal_halves(work, w1, w2, n, nt);
    host_status_text(".");
    GENERAL_cvfft_3d(work, sx, sy, nt, -1);
    host_status_text(".");
    // The two wedges lie half a turn apart, matching the mirrored spectrum of a real signal, so
    // the result is read from the real part alone.
    for (int64_t i = 0; i < total; ++i)
        images[i] = work[2 * i];
    mem_free(&work, 0);
    mem_free(&w2, 0);
    mem_free(&w1, 0);
}

// A mode other than 0 or 1 writes the status text and leaves the data as they are.
void direction_filter(float* data, inversion_params* p, int mode)
{
    if (!data || !p)
        return;
    host_status_float("DirFilt %.2f ", p->dirf_angle);
    if (!(p->dirf_axes[0] == 1 && p->dirf_axes[1] == 1)) {
        host_status_text("(");
        if (p->dirf_axes[0] != 0)
            host_status_text("X");
        if (p->dirf_axes[1] != 0)
            host_status_text("Y");
        host_status_text(") ");
    }
    // An axis takes part when its selector is exactly 1; otherwise its size goes in negative,
    // which tells the transform and the weights to skip it. Selectors (1, 0) on a 128 by 64 grid
    // give sizes 128 and -64.
    const int sx = p->dirf_axes[0] == 1 ? p->nx : -p->nx;
    const int sy = p->dirf_axes[1] == 1 ? p->ny : -p->ny;
    if (mode == 0) {
        direction_filter_time_series(data, sx, sy, p->n_offsets, p->fov[0], p->fov[1],
            p->dirf_angle, p->dirf_cut[0], p->dirf_cut[1], p->dirf_order, p->dirf_ntheta);
    } else if (mode == 1) {
        // Skips the first block of nx * ny * nz values, so that the filter finds the real planes
        // at its start and the imaginary ones a further block on.
        const int64_t n = int64_t(p->nx) * p->ny * p->nz;
        direction_filter_harmonic(data + n, sx, sy, p->nz, p->fov[0], p->fov[1], p->dirf_angle,
            p->dirf_cut[0], p->dirf_cut[1], p->dirf_order, p->dirf_ntheta);
    }
}

// The steps depend on their order: start and end are clamped first, the step is derived from them,
// and the count from that step. Start 10, end 50, count 5 and no step give 40 / 4 = 10; the same
// range with step 8 and no count gives 5 + 1 = 6 positions.
void normalize_grid_axis(int n, int* start, float* step, int* end, int* count)
{
    if (n <= 0) {
        *start = *end = 0;
        *step = 1.0f;
        *count = 0;
        return;
    }
    // Asking for more positions than the axis has drops the requested start, end and step
    // altogether.
    if (*count > n) {
        *start = 0;
        *end = n - 1;
        *step = 1.0f;
        *count = n;
        return;
    }
    *start = std::clamp(*start, 0, n - 1);
    *end = std::clamp(std::max(*end, *start), 0, n - 1);
    // The negated comparison also catches a step that is not a number. With start equal to end and
    // a count of 2 or more the derived step is 0, and the positions then coincide.
    if (!(*step > 0.0f))
        *step = *count < 2 ? 1.0f : float(*end - *start) / float(*count - 1);
    if (*count <= 0)
        *count = (*step > 0.0f ? int(float(*end - *start) / *step) : 0) + 1;
}

namespace {

// The angles of the fan; 0 when there are none.
int64_t fanSize(float first, float last, float step, int count)
{
    // A given count wins over the step, which is then not looked at. Besides 0 for an empty fan,
    // the function returns -1 for one too large to number with an int.
    if (count >= 1)
        return count;
    if (step == 0.0f || !std::isfinite(step) || !std::isfinite(first) || !std::isfinite(last))
        return 0;
    // The sign of the quotient tells whether the step leads towards the last angle: 90 to 0 by -30
    // gives 3, hence four angles, while the same range by +30 is empty.
    const double q = (double(last) - double(first)) / double(step);
    if (q < 0.0)
        return 0;
    // A grossly fine step would ask for more images than any memory holds.
    if (q >= double(std::numeric_limits<int>::max() - 1))
        return -1;
    // The small allowance keeps the last angle when the float step is slightly too large: 0 to 1
    // by 0.1f gives 9.99999985, which would floor to 9, but with the allowance becomes 10, so 11
    // angles.
    return int64_t(std::floor(q + 1e-6)) + 1;
}

// Computes the angle from its index rather than by adding up steps, so a piece of the fan can
// start anywhere and rounding does not build up. From 0 to 180 with a count of 5, index 3 gives
// 135; a count of 1 avoids dividing by zero.
float fanAngle(int64_t k, float first, float last, float step, int count)
{
    if (count >= 1)
        return count == 1 ? first
                          : static_cast<float>(double(first)
                              + double(k) * (double(last) - double(first)) / double(count - 1));
    return static_cast<float>(double(first) + double(k) * double(step));
}

// The untracked output block of the analysis, released if the run ends by an error exit.
struct OutputGuard {
    float* block = nullptr;
    // Runs on the early return after a failed piece too; the analysis sets the block to null when
    // it hands it to the caller.
    ~OutputGuard()
    {
        if (block)
            qv::mem_release(block);
    }
};

} // namespace

// Stages in order: check the request, bring the input to one complex image, drop bad samples,
// scale, transform forward, then weight, transform back and sample for each angle. The const input
// is worked on through copies.
float* wave_direction_analysis(const float* data, int kind, int nx, int ny, int nt, int harmonic,
    float fov_x, float fov_y, float first, float last, float step, int count, float ntheta,
    float lower, float upper, int order, int complex_out, int status, int* n_angles, int conjugate,
    const wave_direction_threads* threads, qv::LeftOut* left_out)
{
    // The outputs are reset before the checks, so a refused request leaves a count of 0 and an
    // empty report.
    if (n_angles)
        *n_angles = 0;
    if (left_out)
        *left_out = {};
    if (!data || nx <= 0 || ny <= 0 || (kind != 1 && kind != 2 && kind != 3))
        return nullptr;
    // The harmonic may reach nt / 2 - 1: eight images allow up to 3, which stays below the Nyquist
    // bin at 4.
    if (kind == 1 && (nt <= 0 || nt / 2 - 1 < harmonic))
        return nullptr;
    int xs = 0, xe = nx - 1, xc = nx;
    int ys = 0, ye = ny - 1, yc = ny;
    float xstep = 1.0f, ystep = 1.0f;
    // With the values set above, the normalisation keeps the whole axis at step 1, so an output
    // plane has the nx by ny pixels of the input.
    normalize_grid_axis(nx, &xs, &xstep, &xe, &xc);
    normalize_grid_axis(ny, &ys, &ystep, &ye, &yc);

    const int64_t angles = fanSize(first, last, step, count);
    if (angles == 0)
        return nullptr;
    if (angles < 0)
        host_error_exit();
    const int64_t n = int64_t(nx) * ny;
    const int64_t plane = int64_t(xc) * yc;
    OutputGuard out;
    if (!threads || !threads->out)
        out.block = static_cast<float*>(
            qv::mem_system_alloc(plane * angles, int64_t(sizeof(float)) * (complex_out ? 2 : 1)));
    // The guard holds just a block allocated here; a block supplied by the caller stays outside it
    // and is not released on failure.
    float* const block = out.block ? out.block : threads->out;

    float* spectrum = nullptr;
    mem_allocate(&spectrum, 2 * n);
    // Bad samples are those the input's own values show bad (bad_samples.h); their pixels
    // give 0 at every angle.
    unsigned char* kept = nullptr;
    mem_allocate(&kept, n);
    std::memset(kept, 1, size_t(n));
    qv::LeftOut leftOut;
    int exponent = 0;
    if (kind == 1) {
        float* copy = nullptr;
        mem_allocate(&copy, n * nt);
        std::memcpy(copy, data, sizeof(float) * size_t(n * nt));
        const qv::SampleLayout layout = qv::SampleLayout::images(n, nt).on_grid(nx, ny);
        // Bad samples go before the scaling, so that a stray huge value does not set the scale for
        // the rest of the wave.
        leftOut = qv::leave_out_bad_samples(copy, layout, kept);
        // The transforms sum many samples: they run on the wave brought to unit size, and
        // the amplitudes go back to the user's units at the end.
        exponent = qv::scale_to_unit(copy, n * nt);
        phase_offset_filter_2d(copy, nx, ny, nt, harmonic);
        // After the phase offset filter the harmonic lies in the second and third image planes, as
        // its real and imaginary part.
        interleave_complex(copy + n, copy + 2 * n, spectrum, n);
        mem_free(&copy, 0);
    } else {
        if (kind == 2)
            interleave_complex(data, data + n, spectrum, n);
        else
            std::memcpy(spectrum, data, sizeof(float) * size_t(2 * n));
        const qv::SampleLayout layout = qv::SampleLayout::interleaved(n).on_grid(nx, ny);
        leftOut = qv::leave_out_bad_samples(spectrum, layout, kept);
        exponent = qv::scale_to_unit(spectrum, 2 * n);
    }
    // Undoes the power-of-two scaling at the output: an exponent of 10 gives a factor of 1024.
    const double unitsOut = std::ldexp(1.0, exponent);
    // Conjugating before the transform moves a wave along k from -k to +k in the spectrum, so the
    // wedge at the angle itself then picks the waves travelling towards it.
    if (conjugate)
        for (int64_t i = 0; i < n; ++i)
            spectrum[2 * i + 1] = -spectrum[2 * i + 1];
    GENERAL_cvfft_3d(spectrum, nx, ny, 1, 1);
    float* band = nullptr;
    mem_allocate(&band, n);
    bandPass(band, nx, ny, fov_x, fov_y, lower, upper, order);
    // Pieces given to threads may run at once, so their angles are not written over one another on
    // the status line.
    const bool showAngles = status && !threads;
    if (status) {
        host_status_text("Wave Direction Analysis");
        // Reserves the eight characters that an angle takes (seven digits wide plus a space),
        // which the eight backspaces before the next one step back over.
        host_status_text("        ");
    }
    // Angles first .. last - 1 through the work buffers work (2n) and wedge (n).
    const auto analyse = [&](int64_t k0, int64_t k1, float* work, float* wedge) {
        for (int64_t k = k0; k < k1; ++k) {
            const float theta = fanAngle(k, first, last, step, count);
            if (showAngles)
                host_status_float("\b\b\b\b\b\b\b\b%7.2f ", theta);
            // The angle is negated because it counts with y up while the rows run down.
            dirfilter_wedge_2d_into(wedge, nx, ny, fov_x, fov_y, -theta, ntheta);
            for (int64_t i = 0; i < n; ++i) {
                // The weight is real, so it scales both parts alike and leaves the phase alone.
                // The shared spectrum and band are only read here; the product goes to the piece's
                // own buffer.
                const float w = wedge[i] * band[i];
                work[2 * i] = spectrum[2 * i] * w;
                work[2 * i + 1] = spectrum[2 * i + 1] * w;
            }
            if (threads)
                threads->backward(work);
            else
                GENERAL_cvfft_3d(work, nx, ny, 1, -1);
            // An angle has its own stretch of the block, so pieces running at once do not write to
            // the same place and need no lock.
            float* dst = block + (complex_out ? 2 : 1) * k * plane;
            for (int64_t i = 0; i < yc; ++i) {
                // Adding 0.5 before the truncation rounds to the nearest row, and the clamp keeps
                // the index inside the image whatever the rounding does.
                const int64_t row = std::clamp<int64_t>(
                    int64_t(double(ys) + double(i) * ystep + 0.5), 0, int64_t(ny) - 1);
                for (int64_t j = 0; j < xc; ++j) {
                    const int64_t col = std::clamp<int64_t>(
                        int64_t(double(xs) + double(j) * xstep + 0.5), 0, int64_t(nx) - 1);
                    // The transform back spreads neighbouring values into a left-out pixel, so it
                    // has to be zeroed here, after the filtering.
                    const bool in = kept[row * nx + col] != 0;
                    const double re = in ? double(work[2 * (row * nx + col)]) * unitsOut : 0.0;
                    const double im
                        = in ? double(work[2 * (row * nx + col) + 1]) * unitsOut : 0.0;
                    if (complex_out) {
                        dst[2 * (i * xc + j)] = static_cast<float>(re);
                        dst[2 * (i * xc + j) + 1] = static_cast<float>(im);
                    } else {
                        // The squares are formed in double: an amplitude of 1e35 squares to 1e70,
                        // far beyond the float range.
                        dst[i * xc + j] = static_cast<float>(std::sqrt(re * re + im * im));
                    }
                }
            }
        }
    };
    bool done = true;
    if (threads) {
        done = threads->spread(angles, [&](int64_t k0, int64_t k1) {
            // The vectors belong to this one piece and free themselves however it ends.
            std::vector<float> work(static_cast<size_t>(2 * n)), wedge(static_cast<size_t>(n));
            analyse(k0, k1, work.data(), wedge.data());
        });
    } else {
        float* work = nullptr;
        float* wedge = nullptr;
        mem_allocate(&work, 2 * n);
        mem_allocate(&wedge, n);
        analyse(0, angles, work, wedge);
        mem_free(&wedge, 0);
        mem_free(&work, 0);
    }
    if (status) {
        host_status_text("\b\b\b\b\b\b\b\b");
        host_status_text("        ");
        host_status_text("\b\b\b\b\b\b\b\b");
        // Erases the 23 characters of the title, after the eight of the angle field, by stepping
        // back, writing blanks and stepping back again.
        host_status_text(std::string(23, '\b').c_str());
        host_status_text(std::string(23, ' ').c_str());
        host_status_text(std::string(23, '\b').c_str());
        if (leftOut.total() > 0)
            host_status_text(qv::left_out_text(leftOut, nullptr).c_str());
    }
    mem_free(&band, 0);
    mem_free(&kept, 0);
    mem_free(&spectrum, 0);
    // The work blocks are already freed at this point; the guard releases an output block of this
    // run, and the count and report keep their reset values.
    if (!done)
        return nullptr;
    if (n_angles)
        *n_angles = int(angles);
    if (left_out)
        *left_out = leftOut;
    // Ownership passes to the caller: without this the guard would free the block being returned.
    out.block = nullptr;
    return block;
}

namespace {

using Vec = std::array<float, 3>;

// ORDER: the vertices of the regular dodecahedron as the 3-D direction loop numbers them.
constexpr float kA = 0.5774f, kB = 0.3568f, kC = 0.9342f;
// The index is what the loop passes in, so reordering the rows changes which direction it means.
// Within each group of ten, rows i and i + 5 are opposite: row 0 is (kB, kC, 0) and row 5 its
// negative. The vectors have unit length to about four digits.
constexpr Vec kDodecahedron[20] = {
    { kB, kC, 0 },
    { kA, kA, kA },
    { 0, kB, kC },
    { 0, -kB, kC },
    { -kA, -kA, kA },
    { -kB, -kC, 0 },
    { -kA, -kA, -kA },
    { 0, -kB, -kC },
    { 0, kB, -kC },
    { kA, kA, -kA },
    { -kB, kC, 0 },
    { kC, 0, kB },
    { -kA, kA, kA },
    { kA, -kA, kA },
    { -kC, 0, kB },
    { kB, -kC, 0 },
    { -kC, 0, -kB },
    { kA, -kA, -kA },
    { -kA, kA, -kA },
    { kC, 0, -kB },
};

// Opposite directions stand next to each other, at indices 2j and 2j + 1.
constexpr Vec kOctahedron[6] = {
    { 1, 0, 0 },
    { -1, 0, 0 },
    { 0, 1, 0 },
    { 0, -1, 0 },
    { 0, 0, 1 },
    { 0, 0, -1 },
};

// The icosahedron dual to the dodecahedron above, (0, +-phi, +-1) and its cyclic
// permutations normalised: its vertices sit over the dodecahedron's face centres.
constexpr float kP = 0.5257311f, kQ = 0.8506508f;
// Rows 2j and 2j + 1 are opposite here as well, unlike the spacing of five in the dodecahedron
// table.
constexpr Vec kIcosahedron[12] = {
    { 0, kQ, kP },
    { 0, -kQ, -kP },
    { 0, -kQ, kP },
    { 0, kQ, -kP },
    { kP, 0, kQ },
    { -kP, 0, -kQ },
    { -kP, 0, kQ },
    { kP, 0, -kQ },
    { kQ, kP, 0 },
    { -kQ, -kP, 0 },
    { kQ, -kP, 0 },
    { -kQ, kP, 0 },
};

// Point k of n on a golden-angle spiral from the north to the south pole: evenly spread
// unit vectors for counts without a regular solid.
Vec spiral(int k, int n)
{
    // Equal steps in z cut the sphere into bands of equal area, which gives the even spread. For n
    // = 16, z runs from 0.9375 at k = 0 to -0.9375 at k = 15, so no point sits on a pole.
    const double z = 1.0 - (2.0 * k + 1.0) / n;
    // The maximum with 0 keeps a rounding error from reaching the square root as a negative
    // number.
    const double r = std::sqrt(std::max(0.0, 1.0 - z * z));
    // Successive points turn by about 137.5 degrees.
    const double phi = k * std::numbers::pi * (3.0 - std::sqrt(5.0));
    return { static_cast<float>(r * std::cos(phi)), static_cast<float>(r * std::sin(phi)),
        static_cast<float>(z) };
}

} // namespace

void direction_vector(int i, int n, float* x, float* y, float* z)
{
    if (!x || !y || !z)
        return;
    // This list and the switch belong together: a count added here without its own case falls
    // through to the spiral.
    if (n != 6 && n != 12 && n != 16 && n != 20 && n != 24 && n != 28 && n != 32)
        return;
    Vec v { 0, 0, 0 };
    if (i >= 0 && i < n) {
        switch (n) {
        case 6:
            v = kOctahedron[i];
            break;
        case 12:
            v = kIcosahedron[i];
            break;
        case 20:
            v = kDodecahedron[i];
            break;
        case 32:
            // Indices 0 to 19 are the dodecahedron and 20 to 31 the icosahedron, so index 25 takes
            // row 5 of the second table.
            v = i < 20 ? kDodecahedron[i] : kIcosahedron[i - 20];
            break;
        default:
            v = spiral(i, n);
        }
    }
    *x = v[0];
    *y = v[1];
    *z = v[2];
}

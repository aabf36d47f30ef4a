/*
 * Builds real transfer functions in FFT order and multiplies them into spectra. Gaussians are
 * products of per-axis tables that cover the whole array, while Butterworth values are computed
 * for the non-negative frequencies and then mirrored into the rest. The apply functions transform
 * the data forward, scale each complex sample by its filter value, transform back and leave the
 * result in the caller's array. A filter is a bare float array without sizes or layout, so the
 * kind and sizes it was built with must match those of the apply call.
 */
#include "mrelib/freq_filters.h"

#include "mrelib/alloc.h"
#include "mrelib/fft.h"

#include <cmath>
#include <cstring>

namespace qv {

bool is_real_spectrum(const char* kind)
{
    // A null kind counts as a full spectrum. Four characters are compared, so any text beginning
    // with "real" selects the half layout.
    return kind && std::strncmp(kind, "real", 4) == 0;
}

} // namespace qv

namespace {

// Computes value(rho^2) over the computed part (planes m <= nz/2, rows i <= ny/2,
// columns j <= nx/2 of a full spectrum or all W of a half one), then mirrors.
template <class Value>
void fillRadial(float* out, const char* kind, int rowLength, int rows, int planes, float xs,
    float ys, float zs, Value value)
{
    if (!out || rowLength <= 0 || rows <= 0 || planes <= 0)
        return;
    const bool half = qv::is_real_spectrum(kind);
    // A half spectrum stores no mirrored columns, so its whole row is computed. A full row of 8
    // computes columns 0 to 4 and leaves 5 to 7 to the mirror step.
    const int64_t jEnd = half ? rowLength - 1 : rowLength / 2;
    const int64_t plane = int64_t(rowLength) * rows;
    for (int64_t m = 0; m <= planes / 2; ++m) {
        const float w = float(m) * zs;
        for (int64_t i = 0; i <= rows / 2; ++i) {
            const float v = float(i) * ys;
            float* row = out + m * plane + i * rowLength;
            for (int64_t j = 0; j <= jEnd; ++j) {
                const float u = float(j) * xs;
                row[j] = value(u, v, w);
            }
        }
    }
    // Must come after the loops, since it copies from the values they wrote.
    mirror_filter_3d(out, kind, rowLength, rows, planes);
}

// Amplitude response sqrt(1 / (1 + (rho/f)^(2 order))), about 0.707 at the cut-off for any order.
// Orders below 2 act as order 1. With rho = 2f and order 2, q goes from 4 to 16 and the result is
// about 0.243.
float lowPass(float u, float v, float w, float f, int order)
{
    const float a = u / f, b = v / f, c = w / f;
    double q = a * a + b * b + c * c;
    if (order > 1)
        q = std::pow(q, double(order));
    return static_cast<float>(std::sqrt(1.0 / (1.0 + q)));
}

float highPass(float u, float v, float w, float f, int order)
{
    const float a = u / f, b = v / f, c = w / f;
    const float q = a * a + b * b + c * c;
    // The origin would divide by zero below, and its limit is 0. The negated comparison also sends
    // a NaN here.
    if (!(q > 0.0f))
        return 0.0f;
    double inv = 1.0 / double(q);
    if (order > 1)
        inv = std::pow(inv, double(order));
    return static_cast<float>(std::sqrt(1.0 / (1.0 + inv)));
}

// The ratio num/den is 0 at rho = sqrt(f1 f2), which gives gain 1, and +1 and -1 at the two edges,
// which gives about 0.707. For edges 2 and 8, rho = 4 gives 0, rho = 2 gives 12/12 and rho = 8
// gives -48/48.
float bandPass(float u, float v, float w, float f1, float f2, int order)
{
    const float rho2 = u * u + v * v + w * w;
    const float rho = std::sqrt(rho2);
    const float num = f1 * f2 - rho2;
    const float den = rho * (f2 - f1);
    // The two 0/0 points of the formula take their limits: a zero lower edge passes the
    // origin like a low pass; a zero-width band is half power at its edge.
    if (rho == 0.0f && f1 * f2 == 0.0f)
        return 1.0f;
    if (den == 0.0f && num == 0.0f)
        return static_cast<float>(std::sqrt(0.5));
    // The even exponent removes the sign of the ratio, so both sides of the band fall off. At the
    // origin with 0 < f1 < f2 the ratio is infinite and the result becomes 0.
    const double q = std::pow(double(num / den), double(float(2 * order)));
    return static_cast<float>(std::sqrt(1.0 / (1.0 + q)));
}

// The Gaussian product of per-axis tables; high = 1 - product.
float* gaussian(const char* kind, const double* sigma, const double* centre, int w, int rows,
    int planes, bool high, float** holder)
{
    const bool half = qv::is_real_spectrum(kind);
    const int64_t n = int64_t(w) * rows * planes;
    // An array already in the holder is overwritten and must have room for w * rows * planes
    // floats.
    float* out = holder && *holder ? *holder : nullptr;
    if (!out) {
        if (holder)
            out = mem_allocate(holder, n, 1);
        else
            out = qv::mem_allocate_returned<float>(n, 1);
    }
    // The high pass narrows its Gaussian before taking the complement. With centre 0 it reaches 1
    // - exp(-0.933), about 0.61, at one sigma along an axis, which is also the low pass value
    // exp(-0.5) there.
    const double div = high ? double(1.3658f) : 1.0;
    double* gx = nullptr;
    double* gy = nullptr;
    double* gz = nullptr;
    // Columns of a half spectrum are the frequencies 0 to nx/2, so they must not wrap; rows and
    // planes hold negative frequencies in both layouts. As the tables do the wrapping, no mirror
    // step follows.
    gaussian_1d(sigma[0] / div, centre[0], half ? 0 : 1, w, &gx);
    gaussian_1d(sigma[1] / div, centre[1], 1, rows, &gy);
    gaussian_1d(sigma[2] / div, centre[2], 1, planes, &gz);
    for (int64_t m = 0; m < planes; ++m)
        for (int64_t i = 0; i < rows; ++i) {
            float* row = out + (m * rows + i) * w;
            const double gzy = gz[m] * gy[i];
            for (int64_t j = 0; j < w; ++j) {
                const double g = gzy * gx[j];
                row[j] = static_cast<float>(high ? 1.0 - g : g);
            }
        }
    // The tables were allocated as kept blocks by gaussian_1d, so they need the forced free.
    mem_free(&gx, 1);
    mem_free(&gy, 1);
    mem_free(&gz, 1);
    return out;
}

float* makeFilter(const char* kind, const inversion_params* rec, const filter_params* f, bool d3)
{
    // Checked before anything is allocated, so a null result leaves nothing to free.
    if (!rec || !f || f->type < 2 || f->type > 7)
        return nullptr;
    const bool half = qv::is_real_spectrum(kind);
    const int nx = rec->nx, ny = rec->ny, nz = d3 ? rec->nz : 1;
    const int w = half ? nx / 2 + 1 : nx;
    const int64_t n = int64_t(w) * ny * nz;
    // One cycle per FOVx is index 1 along x and FOVy/FOVx index units along y: the
    // Gaussian widths scale by FOVy/FOVx, the Butterworth frequency steps by FOVx/FOVy.
    const double ry = double(rec->fov[1]) / rec->fov[0];
    const double rz = double(rec->fov[2]) / rec->fov[0];
    // For a field of view of 200 by 100, ry is 0.5 and sy is 2: row 1 lies at 2 cycles per FOVx,
    // so a cut-off of 10 falls on column 10 and row 5.
    const float sy = static_cast<float>(double(rec->fov[0]) / rec->fov[1]);
    const float sz = static_cast<float>(double(rec->fov[0]) / rec->fov[2]);
    const double c0 = f->cut[0], c1 = f->cut[1];
    // Passing &h to gaussian makes it fill this block instead of allocating a kept one, so the
    // filter types share one kind of block for the caller to free.
    float* h = qv::mem_allocate_returned<float>(n);
    const double zero[3] = { 0, 0, 0 };
    switch (f->type) {
    case 2:
    case 3: {
        // In 2-D the single plane has distance 0 and factor 1 whatever its sigma; 1.0 merely keeps
        // the division by sigma defined.
        const double sigma[3] = { c0, c0 * ry, d3 ? c0 * rz : 1.0 };
        gaussian(kind, sigma, zero, w, ny, nz, f->type == 3, &h);
        break;
    }
    case 4: {
        // High pass above cut[0] times low pass below cut[1].
        const double hpSigma[3] = { c0, c0 * ry, d3 ? c0 * rz : 1.0 };
        const double lpSigma[3] = { c1, c1 * ry, d3 ? c1 * rz : 1.0 };
        gaussian(kind, hpSigma, zero, w, ny, nz, true, &h);
        // Starts null so that gaussian allocates a kept block, which is why the free below is
        // forced.
        float* second = nullptr;
        gaussian(kind, lpSigma, zero, w, ny, nz, false, &second);
        for (int64_t k = 0; k < n; ++k)
            h[k] *= second[k];
        mem_free(&second, 1);
        break;
    }
    case 5:
        // Column steps of 1 put rho in cycles per FOVx, the unit of the cut-offs.
        fillRadial(h, kind, w, ny, nz, 1.0f, sy, d3 ? sz : 0.0f,
            [&](float u, float v, float z) { return lowPass(u, v, z, float(c0), f->order); });
        break;
    case 6:
        fillRadial(h, kind, w, ny, nz, 1.0f, sy, d3 ? sz : 0.0f,
            [&](float u, float v, float z) { return highPass(u, v, z, float(c0), f->order); });
        break;
    case 7:
        fillRadial(h, kind, w, ny, nz, 1.0f, sy, d3 ? sz : 0.0f, [&](float u, float v, float z) {
            return bandPass(u, v, z, float(c0), float(c1), f->order);
        });
        break;
    }
    return h;
}

} // namespace

double* gaussian_1d(double sigma, double centre, int wrap, int count, double** holder)
{
    double* out = holder && *holder ? *holder : nullptr;
    if (!out) {
        if (holder)
            out = mem_allocate(holder, count, 1);
        else
            out = qv::mem_allocate_returned<double>(count, 1);
    }
    const double e = -1.0 / (2.0 * sigma * sigma);
    for (int k = 0; k < count; ++k) {
        double d = k - centre;
        // With count 8, index 5 becomes -3 while index 4 stays at +4. The test uses k, not the
        // distance from the centre.
        if (wrap && k > count / 2)
            d -= count;
        const double x = e * d * d;
        // Testing d first gives exactly 1 at the centre and avoids infinity times zero when sigma
        // is 0; the other entries are then 0. The -20 limit cuts the tail at about 6.3 sigma.
        out[k] = d == 0.0 ? 1.0 : (x < -20.0 ? 0.0 : std::exp(x));
    }
    return out;
}

float* gaussian_lp_2d(
    const char* kind, double sx, double sy, double cx, double cy, int w, int rows, float** holder)
{
    const double sigma[3] = { sx, sy, 1.0 }, centre[3] = { cx, cy, 0.0 };
    return gaussian(kind, sigma, centre, w, rows, 1, false, holder);
}

float* gaussian_hp_2d(
    const char* kind, double sx, double sy, double cx, double cy, int w, int rows, float** holder)
{
    const double sigma[3] = { sx, sy, 1.0 }, centre[3] = { cx, cy, 0.0 };
    return gaussian(kind, sigma, centre, w, rows, 1, true, holder);
}

float* gaussian_lp_3d(const char* kind, double sx, double sy, double sz, double cx, double cy,
    double cz, int w, int rows, int planes, float** holder)
{
    const double sigma[3] = { sx, sy, sz }, centre[3] = { cx, cy, cz };
    return gaussian(kind, sigma, centre, w, rows, planes, false, holder);
}

float* gaussian_hp_3d(const char* kind, double sx, double sy, double sz, double cx, double cy,
    double cz, int w, int rows, int planes, float** holder)
{
    const double sigma[3] = { sx, sy, sz }, centre[3] = { cx, cy, cz };
    return gaussian(kind, sigma, centre, w, rows, planes, true, holder);
}

void butterworth_lp_2d(float* out, const char* kind, int row_length, int rows, float x_step,
    float y_step, float cut, int order)
{
    // One plane with a z step of 0 reduces rho to the two in-plane frequencies.
    fillRadial(out, kind, row_length, rows, 1, x_step, y_step, 0.0f,
        [&](float u, float v, float w) { return lowPass(u, v, w, cut, order); });
}

void butterworth_hp_2d(float* out, const char* kind, int row_length, int rows, float x_step,
    float y_step, float cut, int order)
{
    fillRadial(out, kind, row_length, rows, 1, x_step, y_step, 0.0f,
        [&](float u, float v, float w) { return highPass(u, v, w, cut, order); });
}

void butterworth_bp_2d(float* out, const char* kind, int row_length, int rows, float x_step,
    float y_step, float lower, float upper, int order)
{
    fillRadial(out, kind, row_length, rows, 1, x_step, y_step, 0.0f,
        [&](float u, float v, float w) { return bandPass(u, v, w, lower, upper, order); });
}

void butterworth_lp_3d(float* out, const char* kind, int row_length, int rows, int planes,
    float x_step, float y_step, float z_step, float cut, int order)
{
    fillRadial(out, kind, row_length, rows, planes, x_step, y_step, z_step,
        [&](float u, float v, float w) { return lowPass(u, v, w, cut, order); });
}

void butterworth_hp_3d(float* out, const char* kind, int row_length, int rows, int planes,
    float x_step, float y_step, float z_step, float cut, int order)
{
    fillRadial(out, kind, row_length, rows, planes, x_step, y_step, z_step,
        [&](float u, float v, float w) { return highPass(u, v, w, cut, order); });
}

void butterworth_bp_3d(float* out, const char* kind, int row_length, int rows, int planes,
    float x_step, float y_step, float z_step, float lower, float upper, int order)
{
    fillRadial(out, kind, row_length, rows, planes, x_step, y_step, z_step,
        [&](float u, float v, float w) { return bandPass(u, v, w, lower, upper, order); });
}

void mirror_filter_2d(float* h, const char* kind, int row_length, int rows)
{
    mirror_filter_3d(h, kind, row_length, rows, 1);
}

// Relies on a filter that is even along each axis. Columns are completed first, because rows are
// then copied whole, and planes last, because they copy finished rows.
void mirror_filter_3d(float* h, const char* kind, int row_length, int rows, int planes)
{
    if (!h || row_length <= 0 || rows <= 0 || planes <= 0)
        return;
    const int64_t nx = row_length;
    const int64_t plane = nx * rows;
    for (int64_t m = 0; m <= planes / 2; ++m) {
        float* p = h + m * plane;
        if (!qv::is_real_spectrum(kind))
            for (int64_t i = 0; i <= rows / 2; ++i)
                for (int64_t j = nx / 2 + 1; j < nx; ++j)
                    p[i * nx + j] = p[i * nx + nx - j];
        for (int64_t i = rows / 2 + 1; i < rows; ++i)
            std::memcpy(p + i * nx, p + (rows - i) * nx, sizeof(float) * size_t(nx));
    }
    for (int64_t m = planes / 2 + 1; m < planes; ++m)
        std::memcpy(h + m * plane, h + (planes - m) * plane, sizeof(float) * size_t(plane));
}

float* make_filter_2d(const char* kind, const inversion_params* rec, const filter_params* f)
{
    return makeFilter(kind, rec, f, false);
}

float* make_filter_3d(const char* kind, const inversion_params* rec, const filter_params* f)
{
    return makeFilter(kind, rec, f, true);
}

// The same real factor on both parts changes the magnitude and, for a positive h, keeps the phase.
void multiply_spectrum_by_filter(float* complex, const float* h, int64_t count)
{
    for (int64_t k = 0; k < count; ++k) {
        complex[2 * k] *= h[k];
        complex[2 * k + 1] *= h[k];
    }
}

void multiply_planes_by_filter(float* stack, const float* plane, int64_t n, int first, int last)
{
    // Plane p starts 2 * p * n floats into the stack, as each sample is a pair; first and last
    // count from 0.
    for (int64_t p = first; p <= last; ++p)
        multiply_spectrum_by_filter(stack + 2 * p * n, plane, n);
}

void apply_filter_real_3d(float* volumes, int nx, int ny, int nz, int count, const float* h)
{
    if (!volumes || !h || nx <= 0 || ny <= 0 || nz <= 0 || count <= 0)
        return;
    const int64_t n = int64_t(nx) * ny * nz;
    float* work = nullptr;
    // rvfft_3d needs room for rows of nx + 2 floats, more than the image has, so the transform
    // cannot run in the caller's array. One buffer serves the volumes in turn.
    mem_allocate(&work, int64_t(ny) * nz * (nx + 2));
    for (int64_t c = 0; c < count; ++c) {
        float* image = volumes + c * n;
        // The rows go in packed at pitch nx, without the two spare floats, as the forward
        // transform expects them.
        std::memcpy(work, image, sizeof(float) * size_t(n));
        rvfft_3d(work, nx, ny, nz, 1);
        // The spectrum is contiguous with nx/2 + 1 columns per row, the layout of a half-spectrum
        // filter, so one running index fits both.
        multiply_spectrum_by_filter(work, h, int64_t(ny) * nz * (nx / 2 + 1));
        rvfft_3d(work, nx, ny, nz, -1);
        std::memcpy(image, work, sizeof(float) * size_t(n));
    }
    mem_free(&work, 0);
}

void apply_filter_real_2d(float* images, int nx, int ny, int count, const float* h)
{
    apply_filter_real_3d(images, nx, ny, 1, count, h);
}

void apply_filter_complex_3d(float* volumes, int nx, int ny, int nz, int count, const float* h)
{
    if (!volumes || !h || nx <= 0 || ny <= 0 || nz <= 0)
        return;
    const int64_t n = int64_t(nx) * ny * nz;
    for (int64_t c = 0; c < count; ++c) {
        float* image = volumes + 2 * c * n;
        // Positive sizes matter here, as the transform skips an axis whose size is not above 1.
        // That also makes nz = 1 a plain 2-D filter.
        GENERAL_cvfft_3d(image, nx, ny, nz, 1);
        multiply_spectrum_by_filter(image, h, n);
        // The backward transform carries the 1/n scaling, so a filter of ones returns the input up
        // to rounding.
        GENERAL_cvfft_3d(image, nx, ny, nz, -1);
    }
}

void apply_filter_complex_2d(float* images, int nx, int ny, int count, const float* h)
{
    apply_filter_complex_3d(images, nx, ny, 1, count, h);
}

void apply_filter_split_3d(float* volume, int nx, int ny, int nz, const float* h)
{
    if (!volume || !h || nx <= 0 || ny <= 0 || nz <= 0)
        return;
    const int64_t n = int64_t(nx) * ny * nz;
    float* work = nullptr;
    mem_allocate(&work, 2 * n);
    // The imaginary plane begins n floats after the real one. Both are read before the filtering
    // and overwritten after it.
    interleave_complex(volume, volume + n, work, n);
    apply_filter_complex_3d(work, nx, ny, nz, 1, h);
    deinterleave_complex(volume, volume + n, work, n);
    mem_free(&work, 0);
}

void apply_filter_split_2d(float* image, int nx, int ny, const float* h)
{
    apply_filter_split_3d(image, nx, ny, 1, h);
}

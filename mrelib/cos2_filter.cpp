#include "mrelib/cos2_filter.h"

#include "mrelib/alloc.h"
#include "mrelib/direction.h"
#include "mrelib/fft.h"
#include "mrelib/freq_filters.h"
#include "mrelib/host.h"
#include "mrelib/progress.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

int64_t extent(int n)
{
    return n < 0 ? -int64_t(n) : int64_t(n);
}

// Spatial frequencies (cycles per metre) of the n indices of an axis, zero at n/2.
std::vector<double> axisFrequencies(int n, float fov)
{
    std::vector<double> k(size_t(std::max(n, 0)));
    const int h = n / 2;
    for (int i = 0; i < n; ++i)
        k[size_t(i)] = double(i - h) / double(fov);
    return k;
}

// The cos^2 weight of a direction (or the band pass alone) into a new registered block
// held in *owner, constant along the skipped axes.
void directionalWeight(float** owner, const float* band, int sx, int sy, int sz, float fx, float fy,
    float fz, float dx, float dy, float dz, float ntheta)
{
    const int ax = int(extent(sx)), ay = int(extent(sy)), az = int(extent(sz));
    const int64_t n = int64_t(ax) * ay * az;
    mem_allocate(owner, n);
    if (ntheta >= 1.0f) {
        *owner = cos2_filter_3d(*owner, ax, ay, az, fx, fy, fz, dx, dy, dz);
        qv::mem_adopt(owner);
        float* f = *owner;
        for (int64_t i = 0; i < n; ++i)
            f[i] *= band[i];
    } else {
        std::memcpy(*owner, band, sizeof(float) * size_t(n));
    }
    spread_filter(*owner, sx, sy, sz);
}

void bandPass3d(float* out, int ax, int ay, int az, float fx, float fy, float fz, float lower,
    float upper, int order)
{
    butterworth_bp_3d(out, "complex", ax, ay, az, 1.0f, fx / fy, fx / fz, lower, upper, order);
}

} // namespace

float* shift_3d(float* v, int nx, int ny, int nz)
{
    if (!v || nx <= 0 || ny <= 0 || nz <= 0)
        return nullptr;
    if (nx < 2 && ny < 2 && nz < 2)
        return v;
    const int64_t X = nx, Y = ny, Z = nz;
    const int64_t hx = X / 2, hy = Y / 2, hz = Z / 2;
    const bool odd = (X > 1 && X % 2) || (Y > 1 && Y % 2) || (Z > 1 && Z % 2);
    if (odd) {
        // The new place of (x, y, z) is (x - h) mod n per axis.
        float* out = qv::mem_allocate_returned<float>(X * Y * Z);
        for (int64_t z = 0; z < Z; ++z) {
            const int64_t oz = (z + Z - hz) % Z;
            for (int64_t y = 0; y < Y; ++y) {
                const int64_t oy = (y + Y - hy) % Y;
                const float* src = v + (z * Y + y) * X;
                float* dst = out + (oz * Y + oy) * X;
                std::copy(src + hx, src + X, dst);
                std::copy(src, src + hx, dst + (X - hx));
            }
        }
        qv::mem_free_block(v, 1);
        return out;
    }
    // Every transformed axis is even: the shift by n/2 is its own inverse, so the halves
    // change places pairwise.
    for (int64_t z = 0; z < Z; ++z) {
        const int64_t oz = (z + hz) % Z;
        for (int64_t y = 0; y < Y; ++y) {
            const int64_t oy = (y + hy) % Y;
            for (int64_t x = 0; x < X; ++x) {
                const int64_t ox = (x + hx) % X;
                const int64_t i = (z * Y + y) * X + x;
                const int64_t j = (oz * Y + oy) * X + ox;
                if (i < j)
                    std::swap(v[i], v[j]);
            }
        }
    }
    return v;
}

float* cos2_filter_3d(float* f, int nx, int ny, int nz, float fov_x, float fov_y, float fov_z,
    float dx, float dy, float dz)
{
    if (!f || nx <= 0 || ny <= 0 || nz <= 0)
        return f;
    const double t
        = std::sqrt(double(dx) * double(dx) + double(dy) * double(dy) + double(dz) * double(dz));
    if (!(t > 0.0) || !std::isfinite(t)) {
        const char* reason = "\n\ncos2_filter_3d: Invalid (zero) direction vector.\n\n";
        host_print_line(reason);
        host_abandon_run(reason);
    }
    const std::vector<double> kx = axisFrequencies(nx, fov_x);
    const std::vector<double> ky = axisFrequencies(ny, fov_y);
    const std::vector<double> kz = axisFrequencies(nz, fov_z);
    const double ux = dx / t, uy = dy / t, uz = dz / t;
    for (int64_t z = 0; z < nz; ++z)
        for (int64_t y = 0; y < ny; ++y) {
            const double cz = kz[size_t(z)], cy = ky[size_t(y)];
            const double pyz = uy * cy + uz * cz;
            const double ryz = cy * cy + cz * cz;
            float* row = f + (z * ny + y) * nx;
            for (int64_t x = 0; x < nx; ++x) {
                const double cx = kx[size_t(x)];
                const double p = ux * cx + pyz;
                const double r = cx * cx + ryz;
                row[x] = r == 0.0 ? 1.0f : (p < 0.0 ? 0.0f : static_cast<float>(p * p / r));
            }
        }
    return shift_3d(f, nx, ny, nz);
}

void spread_filter(float* f, int sx, int sy, int sz)
{
    if (!f)
        return;
    const bool tx = sx > 1, ty = sy > 1, tz = sz > 1;
    if (tx && ty && tz)
        return;
    const int64_t X = extent(sx), Y = extent(sy), Z = extent(sz);
    // A value at index 0 of every flattened axis is its own source, so the order of the
    // copies does not matter.
    for (int64_t z = 0; z < Z; ++z) {
        const int64_t szz = tz ? z : 0;
        for (int64_t y = 0; y < Y; ++y) {
            const int64_t syy = ty ? y : 0;
            float* row = f + (z * Y + y) * X;
            const float* src = f + (szz * Y + syy) * X;
            if (tx) {
                if (src != row)
                    std::memcpy(row, src, sizeof(float) * size_t(X));
            } else {
                std::fill(row, row + X, src[0]);
            }
        }
    }
}

void dirf_harmonic_3d(float* pair, int sx, int sy, int sz, float fov_x, float fov_y, float fov_z,
    float dx, float dy, float dz, float lower, float upper, int order, float ntheta)
{
    if (!pair || sx == 0 || sy == 0 || sz == 0)
        return;
    const int ax = int(extent(sx)), ay = int(extent(sy)), az = int(extent(sz));
    const int64_t n = int64_t(ax) * ay * az;
    float* work = nullptr;
    mem_allocate(&work, 2 * n);
    // The band pass borrows the first half of the work buffer.
    bandPass3d(work, ax, ay, az, fov_x, fov_y, fov_z, lower, upper, order);
    // The y component counts upwards, against the rows. The harmonic holds a wave
    // travelling along k as exp(-i k . r), at -k in the spectrum: the weight of the reverse
    // direction keeps the waves travelling along the direction.
    float* filter = nullptr;
    directionalWeight(&filter, work, sx, sy, sz, fov_x, fov_y, fov_z, -dx, dy, -dz, ntheta);
    interleave_complex(pair, pair + n, work, n);
    GENERAL_cvfft_3d(work, sx, sy, sz, 1);
    multiply_planes_by_filter(work, filter, n, 0, 0);
    GENERAL_cvfft_3d(work, sx, sy, sz, -1);
    deinterleave_complex(pair, pair + n, work, n);
    mem_free(&filter, 0);
    mem_free(&work, 0);
}

void dirf_time_series_3d(float* data, int sx, int sy, int sz, int n, float fov_x, float fov_y,
    float fov_z, float dx, float dy, float dz, float lower, float upper, int order, float ntheta)
{
    if (!data || sx == 0 || sy == 0 || sz == 0 || n <= 0)
        return;
    host_status_text(".");
    const int ax = int(extent(sx)), ay = int(extent(sy)), az = int(extent(sz));
    const int64_t N = int64_t(ax) * ay * az;
    float* band = nullptr;
    mem_allocate(&band, N);
    bandPass3d(band, ax, ay, az, fov_x, fov_y, fov_z, lower, upper, order);
    // A wave cos(omega t - k . r) travelling along k lies at positive temporal
    // frequencies with its spatial spectrum at -k, at negative ones at +k: the positive
    // half takes the weight of the reverse direction, the negative half the direction's
    // own (its y component counting upwards, against the rows).
    float* atPositive = nullptr;
    float* atNegative = nullptr;
    directionalWeight(&atPositive, band, sx, sy, sz, fov_x, fov_y, fov_z, -dx, dy, -dz, ntheta);
    directionalWeight(&atNegative, band, sx, sy, sz, fov_x, fov_y, fov_z, dx, -dy, dz, ntheta);
    mem_free(&band, 0);

    float* work = nullptr;
    mem_allocate(&work, 2 * N * n);
    const int64_t total = N * n;
    for (int64_t i = 0; i < total; ++i) {
        work[2 * i] = data[i];
        work[2 * i + 1] = 0.0f;
    }
    host_status_text(".");
    for (int64_t t = 0; t < n; ++t)
        GENERAL_cvfft_3d(work + 2 * N * t, sx, sy, sz, 1);
    // The temporal transform: lines of n values N apart.
    const int lineX = -ax, lineY = -(ay * az);
    GENERAL_cvfft_3d(work, lineX, lineY, n, 1);
    qv::filter_temporal_halves(work, atPositive, atNegative, N, n);
    host_status_text(".");
    GENERAL_cvfft_3d(work, lineX, lineY, n, -1);
    for (int64_t t = 0; t < n; ++t)
        GENERAL_cvfft_3d(work + 2 * N * t, sx, sy, sz, -1);
    host_status_text(".");
    for (int64_t i = 0; i < total; ++i)
        data[i] = work[2 * i];
    mem_free(&work, 0);
    mem_free(&atNegative, 0);
    mem_free(&atPositive, 0);
}

void direction_filter_3d(float* wave, inversion_params* p, int mode)
{
    if (!wave || !p)
        return;
    if (p->dirf_2d) {
        direction_filter(wave, p, 1);
        return;
    }
    host_status_text("DirFilt ");
    if (!(p->dirf_axes[0] == 1 && p->dirf_axes[1] == 1 && p->dirf_axes[2] == 1)) {
        static const char* const kAxis[3] = { "X", "Y", "Z" };
        for (int a = 0; a < 3; ++a)
            if (p->dirf_axes[a] != 0)
                host_status_text(kAxis[a]);
        host_status_text(" ");
    }
    if (run_context(4) == 1) {
        host_status_float("(%.3f ", p->direction[0]);
        host_status_float("%.3f ", p->direction[1]);
        host_status_float("%.3f)  ", p->direction[2]);
    } else {
        host_status_int("(%d) ", run_context(3) + 1);
    }
    const int sx = p->dirf_axes[0] == 1 ? p->nx : -p->nx;
    const int sy = p->dirf_axes[1] == 1 ? p->ny : -p->ny;
    const int sz = p->dirf_axes[2] == 1 ? p->nz : -p->nz;
    const float* d = p->direction;
    if (mode == 0) {
        dirf_time_series_3d(wave, sx, sy, sz, p->n_offsets, p->fov[0], p->fov[1], p->fov[2], d[0],
            d[1], d[2], p->dirf_cut[0], p->dirf_cut[1], p->dirf_order, p->dirf_ntheta);
    } else if (mode == 1) {
        const int64_t n = int64_t(p->nx) * p->ny * p->nz;
        dirf_harmonic_3d(wave + n, sx, sy, sz, p->fov[0], p->fov[1], p->fov[2], d[0], d[1], d[2],
            p->dirf_cut[0], p->dirf_cut[1], p->dirf_order, p->dirf_ntheta);
    }
}

void zdir_filter_step(float* wave, inversion_params* p)
{
    if (!wave || !p)
        return;
    if (p->zdir_reverse == 0.0f)
        host_status_text("Z-only direction filtering ");
    else
        host_status_int("Z-only direction filtering (%d)", static_cast<int>(p->zdir_reverse));
    zdir_filter(wave, p->nx, p->ny, p->nz, p->n_offsets, p->zdir_reverse, p->zdir_cut[0],
        p->zdir_cut[1], p->zdir_order);
}

void zdir_filter(
    float* data, int nx, int ny, int nz, int n, float rev, float lower, float upper, int order)
{
    if (!data || nx <= 0 || ny <= 0 || nz <= 0 || n <= 0)
        return;
    host_status_text(".");
    float* positive = nullptr;
    float* negative = nullptr;
    mem_allocate(&positive, nz);
    mem_allocate(&negative, nz);
    butterworth_bp_2d(positive, "complex", nz, 1, 1.0f, 1.0f, lower, upper, order);
    for (int i = nz / 2 + 1; i < nz; ++i)
        positive[i] = 0.0f;
    negative[0] = 0.0f;
    for (int i = 1; i < nz; ++i)
        negative[i] = positive[nz - i];
    // Positive temporal bins take the negative spatial half, negative bins the positive.
    const float* atPositive = negative;
    const float* atNegative = positive;
    if (rev != 0.0f)
        std::swap(atPositive, atNegative);

    const int64_t N = int64_t(nx) * ny; // columns
    const int64_t line = int64_t(nz) * n; // samples of one column over z and time
    const int64_t block = std::clamp<int64_t>(32768 / line, 1, N);
    float* work = nullptr;
    mem_allocate(&work, 2 * line * block);
    const int64_t plane = N; // one z plane of one offset volume
    const int64_t volume = N * nz;
    const int half = n / 2;
    for (int64_t c0 = 0; c0 < N; c0 += block) {
        const int64_t nb = std::min(block, N - c0);
        for (int64_t b = 0; b < nb; ++b) {
            float* w = work + 2 * b * line;
            for (int64_t t = 0; t < n; ++t)
                for (int64_t z = 0; z < nz; ++z) {
                    w[2 * (t * nz + z)] = data[t * volume + z * plane + c0 + b];
                    w[2 * (t * nz + z) + 1] = 0.0f;
                }
        }
        GENERAL_cvfft_3d(work, nz, n, -int(nb), 1);
        for (int64_t b = 0; b < nb; ++b) {
            float* w = work + 2 * b * line;
            for (int64_t t = 0; t < n; ++t) {
                float* bin = w + 2 * t * nz;
                if (t == 0 || t == half) {
                    std::fill(bin, bin + 2 * nz, 0.0f);
                    continue;
                }
                multiply_spectrum_by_filter(bin, t < half ? atPositive : atNegative, nz);
            }
        }
        GENERAL_cvfft_3d(work, nz, n, -int(nb), -1);
        for (int64_t b = 0; b < nb; ++b) {
            const float* w = work + 2 * b * line;
            for (int64_t t = 0; t < n; ++t)
                for (int64_t z = 0; z < nz; ++z)
                    data[t * volume + z * plane + c0 + b] = w[2 * (t * nz + z)];
        }
    }
    host_status_text(".");
    mem_free(&work, 0);
    mem_free(&negative, 0);
    mem_free(&positive, 0);
}

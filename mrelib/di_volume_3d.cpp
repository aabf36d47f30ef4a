#include "mrelib/di_volume_3d.h"

#include "mrelib/alloc.h"
#include "mrelib/clones.h"

#include <algorithm>

namespace qv {
namespace di_volume {

struct TapSet {
    const float* w;
    int n;
};

// The zero taps at both ends of a set are left out, as the separate filters leave them
// out (they add nothing to a finite sum).
TapSet trimmed(const float* w, int n)
{
    bool ones = n > 0;
    for (int t = 0; t < n; ++t)
        ones = ones && w[t] == 1.0f;
    while (!ones && n > 3 && w[0] == 0.0f && w[n - 1] == 0.0f) {
        ++w;
        n -= 2;
    }
    return { w, n };
}

// o[p] = sum over the in-range taps t (in order, from zero) of w[t] a[p + t - h], along a
// line of L samples (any tap count).
inline void smoothLine(const float* __restrict a, float* __restrict o, int64_t L, TapSet f)
{
    const int64_t h = f.n / 2;
    for (int64_t p = 0; p < L; ++p) {
        const int64_t t0 = std::max<int64_t>(0, h - p), t1 = std::min<int64_t>(f.n, L - p + h);
        float s = 0.0f;
        for (int64_t t = t0; t < t1; ++t)
            s += f.w[t] * a[p + t - h];
        o[p] = s;
    }
}

// Output row p of L rows of W samples (rows W apart in a and o) from its in-range input
// rows, taps in order from zero, kChunk samples at a time so that the partial sums stay in
// the first-level cache.
constexpr int64_t kChunk = 1024;

template <int N>
inline void smoothRow(const float* __restrict a, float* __restrict o, int64_t p, int64_t L,
    int64_t W, TapSet f)
{
    const int64_t n = N > 0 ? N : f.n, h = n / 2;
    const int64_t t0 = std::max<int64_t>(0, h - p), t1 = std::min<int64_t>(n, L - p + h);
    if (t1 <= t0) {
        std::fill(o, o + W, 0.0f);
        return;
    }
    if (N > 0 && t0 == 0 && t1 == n) {
        float w[N > 0 ? N : 1] = {};
        std::copy(f.w, f.w + n, w);
        const float* base = a + (p - h) * W;
        for (int64_t x = 0; x < W; ++x) {
            float s = 0.0f;
            for (int t = 0; t < (N > 0 ? N : 1); ++t)
                s += w[t] * base[x + t * W];
            o[x] = s;
        }
        return;
    }
    for (int64_t x0 = 0; x0 < W; x0 += kChunk) {
        const int64_t x1 = std::min(W, x0 + kChunk);
        {
            const float* row = a + (p + t0 - h) * W;
            const float wt = f.w[t0];
            for (int64_t x = x0; x < x1; ++x)
                o[x] = 0.0f + wt * row[x];
        }
        for (int64_t t = t0 + 1; t < t1; ++t) {
            const float* row = a + (p + t - h) * W;
            const float wt = f.w[t];
            for (int64_t x = x0; x < x1; ++x)
                o[x] += wt * row[x];
        }
    }
}

// The scratch of smoothPlaneXY: a line of nx + 2 hx floats, then ny + 2 hy rows of nx, all
// zero at first; the zeros at both ends of the line and the first and last hy rows stay.
int64_t xyScratchSize(int64_t nx, int64_t ny, TapSet fx, TapSet fy)
{
    return nx + 2 * int64_t(fx.n / 2) + (ny + 2 * int64_t(fy.n / 2)) * nx;
}

// With a tap count known at compile time every output runs the interior loop over the
// zero-padded line or plane: the padding's products are zeros, and adding a zero leaves a
// sum unchanged (a sum that starts at +0 is never -0), so each output is what the sum over
// its in-range taps alone gives.
template <int N>
inline void smoothPlaneXYAs(const float* __restrict in, float* __restrict scratch,
    float* __restrict out, int64_t nx, int64_t ny, TapSet fx, TapSet fy)
{
    const int64_t hx = fx.n / 2, hy = fy.n / 2;
    float* line = scratch;
    float* rows = scratch + nx + 2 * hx;
    if constexpr (N > 0) {
        float wx[N], wy[N];
        std::copy(fx.w, fx.w + N, wx);
        std::copy(fy.w, fy.w + N, wy);
        for (int64_t y = 0; y < ny; ++y) {
            std::copy(in + y * nx, in + (y + 1) * nx, line + hx);
            float* o = rows + (y + hy) * nx;
            for (int64_t p = 0; p < nx; ++p) {
                float s = 0.0f;
                for (int t = 0; t < N; ++t)
                    s += wx[t] * line[p + t];
                o[p] = s;
            }
        }
        for (int64_t y = 0; y < ny; ++y) {
            const float* base = rows + y * nx;
            float* o = out + y * nx;
            for (int64_t x = 0; x < nx; ++x) {
                float s = 0.0f;
                for (int t = 0; t < N; ++t)
                    s += wy[t] * base[x + t * nx];
                o[x] = s;
            }
        }
    } else {
        for (int64_t y = 0; y < ny; ++y)
            smoothLine(in + y * nx, rows + (y + hy) * nx, nx, fx);
        for (int64_t y = 0; y < ny; ++y)
            smoothRow<0>(rows + hy * nx, out + y * nx, y, ny, nx, fy);
    }
}

// A plane of the input filtered along x into the scratch, then along y into out.
QV_MRE_CLONES void smoothPlaneXY(const float* __restrict in, float* __restrict scratch,
    float* __restrict out, int64_t nx, int64_t ny, TapSet fx, TapSet fy)
{
    if (fx.n == 7 && fy.n == 7)
        smoothPlaneXYAs<7>(in, scratch, out, nx, ny, fx, fy);
    else if (fx.n == 5 && fy.n == 5)
        smoothPlaneXYAs<5>(in, scratch, out, nx, ny, fx, fy);
    else
        smoothPlaneXYAs<0>(in, scratch, out, nx, ny, fx, fy);
}

QV_MRE_CLONES void smoothPlaneZ(const float* __restrict xy, float* __restrict out, int64_t z,
    int64_t nz, int64_t plane, TapSet fz)
{
    if (fz.n == 7)
        smoothRow<7>(xy, out + z * plane, z, nz, plane, fz);
    else if (fz.n == 5)
        smoothRow<5>(xy, out + z * plane, z, nz, plane, fz);
    else
        smoothRow<0>(xy, out + z * plane, z, nz, plane, fz);
}

// One axis's second difference (lo - 2c) + hi over n samples (lo or hi null at an end of
// the axis), stored or added into o, times s when scaled.
enum Put { Store = 0, Add = 1, Scaled = 2 };

template <int How>
[[gnu::always_inline]] inline void termAs(float* __restrict o, const float* lo, const float* c, const float* hi,
    int64_t n, float s)
{
    const auto put = [&](int64_t x, float t) {
        if constexpr ((How & Scaled) != 0)
            t = t * s;
        if constexpr ((How & Add) != 0)
            o[x] += t;
        else
            o[x] = t;
    };
    if (lo && hi)
        for (int64_t x = 0; x < n; ++x)
            put(x, lo[x] - 2.0f * c[x] + hi[x]);
    else if (lo)
        for (int64_t x = 0; x < n; ++x)
            put(x, lo[x] - 2.0f * c[x]);
    else if (hi)
        for (int64_t x = 0; x < n; ++x)
            put(x, hi[x] - 2.0f * c[x]);
    else
        for (int64_t x = 0; x < n; ++x)
            put(x, -2.0f * c[x]);
}

[[gnu::always_inline]] inline void term(int how, float* o, const float* lo, const float* c, const float* hi, int64_t n,
    float s)
{
    switch (how) {
    case Store:
        termAs<Store>(o, lo, c, hi, n, s);
        break;
    case Store | Scaled:
        termAs<Store | Scaled>(o, lo, c, hi, n, s);
        break;
    case Add:
        termAs<Add>(o, lo, c, hi, n, s);
        break;
    default:
        termAs<Add | Scaled>(o, lo, c, hi, n, s);
        break;
    }
}

struct Laplacian {
    bool axis[3]; // x, y, z present (window above one sample)
    float scale[3]; // 1/d^2 of x, y, z
};

// Plane z of the Laplacian of u into L, axis by axis in the order x, y, z, row by row.
QV_MRE_CLONES void laplacePlane(const float* __restrict u, float* __restrict L, int64_t z,
    int64_t nx, int64_t ny, int64_t nz, const Laplacian& lap)
{
    const int64_t plane = nx * ny;
    const auto scaled = [&](int a) { return lap.scale[a] != 0.0f && lap.scale[a] != 1.0f; };
    // Rows with both neighbours along y and z and every axis scaled: the three terms in one
    // pass, each voxel's sum rounded as the axis-by-axis passes round it.
    const bool inner = lap.axis[0] && lap.axis[1] && lap.axis[2] && scaled(0) && scaled(1)
        && scaled(2) && nx >= 3 && z > 0 && z < nz - 1;
    const float sx = lap.scale[0], sy = lap.scale[1], sz = lap.scale[2];
    for (int64_t y = 0; y < ny; ++y) {
        const int64_t at = z * plane + y * nx;
        const float* c = u + at;
        float* o = L + at;
        if (inner && y > 0 && y < ny - 1) {
            const float *yl = c - nx, *yh = c + nx, *zl = c - plane, *zh = c + plane;
            {
                float t = (c[1] - 2.0f * c[0]) * sx;
                t = t + (yl[0] - 2.0f * c[0] + yh[0]) * sy;
                o[0] = t + (zl[0] - 2.0f * c[0] + zh[0]) * sz;
            }
            for (int64_t x = 1; x < nx - 1; ++x) {
                float t = (c[x - 1] - 2.0f * c[x] + c[x + 1]) * sx;
                t = t + (yl[x] - 2.0f * c[x] + yh[x]) * sy;
                o[x] = t + (zl[x] - 2.0f * c[x] + zh[x]) * sz;
            }
            {
                const int64_t x = nx - 1;
                float t = (c[x - 1] - 2.0f * c[x]) * sx;
                t = t + (yl[x] - 2.0f * c[x] + yh[x]) * sy;
                o[x] = t + (zl[x] - 2.0f * c[x] + zh[x]) * sz;
            }
            continue;
        }
        bool first = true;
        const auto how = [&](int a) {
            const float s = lap.scale[a];
            const int h = (first ? Store : Add) | (s == 0.0f || s == 1.0f ? 0 : Scaled);
            first = false;
            return h;
        };
        if (lap.axis[0]) {
            const int h = how(0);
            const float s = lap.scale[0];
            if (nx == 1) {
                term(h, o, nullptr, c, nullptr, 1, s);
            } else {
                term(h, o, nullptr, c, c + 1, 1, s);
                term(h, o + 1, c, c + 1, c + 2, nx - 2, s);
                term(h, o + nx - 1, c + nx - 2, c + nx - 1, nullptr, 1, s);
            }
        }
        if (lap.axis[1]) {
            const int h = how(1);
            term(h, o, y > 0 ? c - nx : nullptr, c, y < ny - 1 ? c + nx : nullptr, nx,
                lap.scale[1]);
        }
        if (lap.axis[2]) {
            const int h = how(2);
            term(h, o, z > 0 ? c - plane : nullptr, c, z < nz - 1 ? c + plane : nullptr, nx,
                lap.scale[2]);
        }
        if (first) // no axis: no second difference
            std::fill(o, o + nx, 0.0f);
    }
}

} // namespace di_volume

void di_smooth_laplace_3d(const float* wave_re, const float* wave_im, const float* taps,
    const int* window, const int* sizes, const float* spacings, float* u_re, float* u_im,
    float* L_re, float* L_im, DiPlaneDone done, void* context)
{
    using namespace di_volume;
    const int64_t nz = sizes[0], ny = sizes[1], nx = sizes[2];
    const int64_t plane = nx * ny, n = plane * nz;
    if (n <= 0)
        return;
    const TapSet fx = trimmed(taps, window[2]);
    const TapSet fy = trimmed(taps + window[2], window[1]);
    const TapSet fz = trimmed(taps + window[2] + window[1], window[0]);
    // The waves filtered along x and y, plane by plane, before anything is written.
    float* xy_re = nullptr;
    float* xy_im = nullptr;
    float* scratch = nullptr;
    mem_allocate(&xy_re, n);
    mem_allocate(&xy_im, n);
    const int64_t scratch_size = xyScratchSize(nx, ny, fx, fy);
    mem_allocate(&scratch, scratch_size);
    std::fill(scratch, scratch + scratch_size, 0.0f);
    for (int64_t z = 0; z < nz; ++z) {
        smoothPlaneXY(wave_re + z * plane, scratch, xy_re + z * plane, nx, ny, fx, fy);
        smoothPlaneXY(wave_im + z * plane, scratch, xy_im + z * plane, nx, ny, fx, fy);
    }
    mem_free(&scratch, 0);
    Laplacian lap {};
    for (int a = 0; a < 3; ++a) { // x, y, z
        const float d = spacings[2 - a];
        lap.axis[a] = window[2 - a] > 1;
        lap.scale[a] = 1.0f / (d * d);
    }
    // Plane z of u along z, then plane z - 1 of the Laplacian (it needs u at z - 2 to z).
    for (int64_t z = 0; z <= nz; ++z) {
        if (z < nz) {
            smoothPlaneZ(xy_re, u_re, z, nz, plane, fz);
            smoothPlaneZ(xy_im, u_im, z, nz, plane, fz);
        }
        if (z >= 1) {
            laplacePlane(u_re, L_re, z - 1, nx, ny, nz, lap);
            laplacePlane(u_im, L_im, z - 1, nx, ny, nz, lap);
            if (done)
                done(context, int(z - 1));
        }
    }
    mem_free(&xy_im, 0);
    mem_free(&xy_re, 0);
}

} // namespace qv

#include "mrelib/window_filters.h"

#include "mrelib/alloc.h"
#include "mrelib/clones.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

bool allOnes(const float* taps, int n)
{
    for (int t = 0; t < n; ++t)
        if (taps[t] != 1.0f)
            return false;
    return n > 0;
}

bool isSecondDifference(const float* taps, int n)
{
    return n == 3 && taps[0] == 1.0f && taps[1] == -2.0f && taps[2] == 1.0f;
}

// The in-range tap span [t0, t1) of output p on a line of length L with half width h.
inline void tapSpan(int64_t p, int64_t L, int64_t h, int64_t n, int64_t& t0, int64_t& t1)
{
    t0 = std::max<int64_t>(0, h - p);
    t1 = std::min<int64_t>(n, L - p + h);
}

// Zero-padded correlation (box sum with Ones) of contiguous lines of length L. Every output
// is summed tap by tap in index order from 0, over its in-range taps only. Fixed > 0 is the
// tap count known at compile time: the interior loop (all taps in range) then unrolls and
// vectorises across outputs; the few outputs at each end take the clipped spans.
template <int Fixed, bool Ones>
QV_MRE_CLONES void filterLines(
    const float* in, float* out, int64_t lines, int64_t L, const float* taps, int64_t count)
{
    const int64_t n = Fixed > 0 ? Fixed : count, h = n / 2;
    float w[Fixed > 0 ? Fixed : 1] = {};
    if constexpr (Fixed > 0 && !Ones)
        std::copy(taps, taps + Fixed, w);
    const int64_t p0 = std::min(h, L), p1 = std::max(p0, L - n + h + 1);
    const auto clipped = [&](const float* a, int64_t p) {
        int64_t t0, t1;
        tapSpan(p, L, h, n, t0, t1);
        if constexpr (Ones)
            return strided_sum(a + p + t0 - h, 1, t1 - t0);
        float s = 0.0f;
        for (int64_t t = t0; t < t1; ++t)
            s += taps[t] * a[p + t - h];
        return s;
    };
    for (int64_t l = 0; l < lines; ++l) {
        const float* a = in + l * L;
        float* o = out + l * L;
        for (int64_t p = 0; p < p0; ++p)
            o[p] = clipped(a, p);
        if constexpr (Fixed > 0) {
            for (int64_t p = p0; p < p1; ++p) {
                const float* s0 = a + p - h;
                float s = 0.0f;
                for (int t = 0; t < Fixed; ++t)
                    s += Ones ? s0[t] : w[t] * s0[t];
                o[p] = s;
            }
        } else {
            for (int64_t p = p0; p < p1; ++p)
                o[p] = clipped(a, p);
        }
        for (int64_t p = p1; p < L; ++p)
            o[p] = clipped(a, p);
    }
}

using LinesFn = void (*)(const float*, float*, int64_t, int64_t, const float*, int64_t);

// Tap counts up to kFixedTaps have their own unrolled interior loop.
constexpr int kFixedTaps = 16;

template <bool Ones, size_t... I> constexpr auto linesTable(std::index_sequence<I...>)
{
    return std::array<LinesFn, sizeof...(I)> { &filterLines<int(I), Ones>... };
}

void lines(
    const float* in, float* out, int64_t lines, int64_t L, const float* taps, int64_t n, bool ones)
{
    static constexpr auto sums = linesTable<true>(std::make_index_sequence<kFixedTaps + 1>());
    static constexpr auto dots = linesTable<false>(std::make_index_sequence<kFixedTaps + 1>());
    if (lines <= 0 || L <= 0)
        return;
    if (n <= 0) { // no taps: every sum is empty
        std::fill(out, out + lines * L, 0.0f);
        return;
    }
    const size_t k = n <= kFixedTaps ? size_t(n) : 0; // entry 0: any count
    (ones ? sums : dots)[k](in, out, lines, L, taps, n);
}

// The volume as blocks of L rows of W contiguous samples, filtered across the rows (y: nz
// blocks of ny rows of nx; z: one block of nz rows of nx * ny, a row being a plane). Every
// output adds its in-range input rows tap by tap in index order from 0, the same in-order
// sum as along a line. Interior rows with a count known at compile time keep the sum in a
// register across the taps; the clipped rows near both ends accumulate row by row in chunks
// that stay in the first-level cache.
constexpr int64_t kRowChunk = 2048;
constexpr int64_t kInteriorChunk = 1024;

template <int Fixed, bool Ones>
QV_MRE_CLONES void filterRows(const float* in, float* out, int64_t blocks, int64_t L, int64_t W,
    const float* taps, int64_t count)
{
    const int64_t n = Fixed > 0 ? Fixed : count, h = n / 2;
    float w[Fixed > 0 ? Fixed : 1] = {};
    if constexpr (Fixed > 0 && !Ones)
        std::copy(taps, taps + Fixed, w);
    const int64_t p0 = std::min(h, L), p1 = Fixed > 0 ? std::max(p0, L - n + h + 1) : p0;
    const auto clipped = [&](const float* block, float* o, int64_t p) {
        int64_t t0, t1;
        tapSpan(p, L, h, n, t0, t1);
        for (int64_t x0 = 0; x0 < W; x0 += kRowChunk) {
            const int64_t x1 = std::min(W, x0 + kRowChunk);
            std::fill(o + x0, o + x1, 0.0f);
            for (int64_t t = t0; t < t1; ++t) {
                const float* a = block + (p + t - h) * W;
                const float wt = Ones ? 1.0f : taps[t];
                for (int64_t x = x0; x < x1; ++x)
                    o[x] += Ones ? a[x] : wt * a[x];
            }
        }
    };
    for (int64_t b = 0; b < blocks; ++b) {
        const float* block = in + b * L * W;
        float* ob = out + b * L * W;
        for (int64_t p = 0; p < p0; ++p)
            clipped(block, ob + p * W, p);
        // Interior rows a column chunk at a time, so that the chunk's input rows stay in
        // the first-level cache while the window slides down them.
        if constexpr (Fixed > 0)
            for (int64_t x0 = 0; x0 < W; x0 += kInteriorChunk) {
                const int64_t x1 = std::min(W, x0 + kInteriorChunk);
                for (int64_t p = p0; p < p1; ++p) {
                    const float* a = block + (p - h) * W;
                    float* o = ob + p * W;
                    for (int64_t x = x0; x < x1; ++x) {
                        float s = 0.0f;
                        for (int t = 0; t < Fixed; ++t)
                            s += Ones ? a[x + t * W] : w[t] * a[x + t * W];
                        o[x] = s;
                    }
                }
            }
        for (int64_t p = p1; p < L; ++p)
            clipped(block, ob + p * W, p);
    }
}

using RowsFn = void (*)(const float*, float*, int64_t, int64_t, int64_t, const float*, int64_t);

template <bool Ones, size_t... I> constexpr auto rowsTable(std::index_sequence<I...>)
{
    return std::array<RowsFn, sizeof...(I)> { &filterRows<int(I), Ones>... };
}

void rows(const float* in, float* out, int64_t blocks, int64_t L, int64_t W, const float* taps,
    int64_t n, bool ones)
{
    static constexpr auto sums = rowsTable<true>(std::make_index_sequence<kFixedTaps + 1>());
    static constexpr auto dots = rowsTable<false>(std::make_index_sequence<kFixedTaps + 1>());
    if (blocks <= 0 || L <= 0 || W <= 0)
        return;
    if (n <= 0) { // no taps: every sum is empty
        std::fill(out, out + blocks * L * W, 0.0f);
        return;
    }
    const size_t k = n <= kFixedTaps ? size_t(n) : 0; // entry 0: any count
    (ones ? sums : dots)[k](in, out, blocks, L, W, taps, n);
}

// The zero-padded second differences (1, -2, 1) along one axis (0 x, 1 y, 2 z) of in,
// stored into out (Put::Store), added to it (Put::Add) or added times s (Put::AddScaled:
// the values of a stored difference scaled by scaleBy and added, without a temporary).
enum class Put { Store, Add, AddScaled };

template <Put How>
QV_MRE_CLONES void secondDiffs(int axis, const float* __restrict in, float* __restrict out,
    int64_t nx, int64_t ny, int64_t nz, float s)
{
    const auto put = [&](float* o, int64_t x, float t) {
        if constexpr (How == Put::Store)
            o[x] = t;
        else if constexpr (How == Put::Add)
            o[x] += t;
        else
            o[x] += t * s;
    };
    if (axis == 0) {
        const int64_t L = nx;
        if (L <= 0) // empty lines: nothing to read or write
            return;
        for (int64_t l = 0; l < ny * nz; ++l) {
            const float* a = in + l * L;
            float* o = out + l * L;
            if (L == 1) {
                put(o, 0, -2.0f * a[0]);
                continue;
            }
            put(o, 0, a[1] - 2.0f * a[0]);
            for (int64_t p = 1; p < L - 1; ++p)
                put(o, p, a[p - 1] - 2.0f * a[p] + a[p + 1]);
            put(o, L - 1, a[L - 2] - 2.0f * a[L - 1]);
        }
        return;
    }
    const int64_t blocks = axis == 1 ? nz : 1, L = axis == 1 ? ny : nz;
    const int64_t W = axis == 1 ? nx : nx * ny;
    for (int64_t b = 0; b < blocks; ++b)
        for (int64_t p = 0; p < L; ++p) {
            const float* c = in + (b * L + p) * W;
            const float* up = p > 0 ? c - W : nullptr;
            const float* down = p < L - 1 ? c + W : nullptr;
            float* o = out + (b * L + p) * W;
            if (up && down)
                for (int64_t x = 0; x < W; ++x)
                    put(o, x, up[x] - 2.0f * c[x] + down[x]);
            else if (up)
                for (int64_t x = 0; x < W; ++x)
                    put(o, x, up[x] - 2.0f * c[x]);
            else if (down)
                for (int64_t x = 0; x < W; ++x)
                    put(o, x, down[x] - 2.0f * c[x]);
            else
                for (int64_t x = 0; x < W; ++x)
                    put(o, x, -2.0f * c[x]);
        }
}

// One axis (0 x, 1 y, 2 z) of filter3d_zeropad from src into a distinct dst.
void filterAxis(int axis, const float* src, float* dst, int64_t nx, int64_t ny, int64_t nz,
    const float* taps, int n)
{
    // x: lines of nx; y: nz blocks of ny rows of nx; z: one block of nz rows of nx * ny.
    const int64_t blocks = axis == 1 ? nz : 1;
    const int64_t L = axis == 0 ? nx : axis == 1 ? ny : nz;
    const int64_t W = axis == 1 ? nx : nx * ny;
    if (isSecondDifference(taps, n)) {
        secondDiffs<Put::Store>(axis, src, dst, nx, ny, nz, 1.0f);
        return;
    }
    const bool ones = allOnes(taps, n);
    while (!ones && n > 3 && taps[0] == 0.0f && taps[n - 1] == 0.0f) {
        ++taps;
        n -= 2;
    }
    if (axis == 0)
        lines(src, dst, ny * nz, nx, taps, n, ones);
    else
        rows(src, dst, blocks, L, W, taps, n, ones);
}

QV_MRE_CLONES void scaleBy(float* v, int64_t n, float s)
{
    if (s == 0.0f || s == 1.0f)
        return;
    for (int64_t i = 0; i < n; ++i)
        v[i] *= s;
}

// sum[i] += part[i] scaled as scaleBy scales it, in one pass.
QV_MRE_CLONES void addScaled(
    float* __restrict sum, const float* __restrict part, int64_t n, float s)
{
    if (s == 0.0f || s == 1.0f) {
        for (int64_t i = 0; i < n; ++i)
            sum[i] += part[i];
        return;
    }
    for (int64_t i = 0; i < n; ++i)
        sum[i] += part[i] * s;
}

// Index into a padded volume of row length Nx and Ny rows per plane.
struct Padded {
    int64_t Nx, Ny;
    int64_t at(int64_t x, int64_t y, int64_t z) const { return (z * Ny + y) * Nx + x; }
};

template <class Select>
void maskedWindow(const float* source, const unsigned char* mask, float* destination, int nx,
    int ny, int nz, int wx, int wy, int wz, int minimum, Select select)
{
    if (!source || !destination || nx <= 0 || ny <= 0 || nz <= 0)
        return;
    const int hx = std::max(wx, 0) / 2, hy = std::max(wy, 0) / 2, hz = std::max(wz, 0) / 2;
    unsigned char* m = pad_mask_3d(mask, nx, ny, nz, hx, hy, hz, 2);
    const Padded P { nx + 2 * int64_t(hx), ny + 2 * int64_t(hy) };
    // Any non-zero mask byte is inside: the interior becomes 0/1, the border stays 2.
    if (mask)
        for (int64_t z = 0; z < nz; ++z)
            for (int64_t y = 0; y < ny; ++y) {
                unsigned char* row = m + P.at(hx, y + hy, z + hz);
                for (int64_t x = 0; x < nx; ++x)
                    row[x] = row[x] ? 1 : 0;
            }
    const int64_t n = int64_t(nx) * ny * nz;
    std::memcpy(destination, source, sizeof(float) * size_t(n));
    float* work = nullptr;
    mem_allocate(&work, int64_t(2 * hx + 1) * (2 * hy + 1) * (2 * hz + 1));
    for (int64_t z = 0; z < nz; ++z)
        for (int64_t y = 0; y < ny; ++y)
            for (int64_t x = 0; x < nx; ++x) {
                const bool inside = m[P.at(x + hx, y + hy, z + hz)] == 1;
                int64_t count = 0;
                for (int64_t dz = -hz; dz <= hz; ++dz)
                    for (int64_t dy = -hy; dy <= hy; ++dy) {
                        const unsigned char* mrow = m + P.at(x + hx, y + dy + hy, z + dz + hz);
                        const float* srow = source + ((z + dz) * ny + (y + dy)) * nx + x;
                        for (int64_t dx = -hx; dx <= hx; ++dx) {
                            const unsigned char b = mrow[dx];
                            if (inside ? b == 1 : b != 2)
                                work[count++] = srow[dx];
                        }
                    }
                if (count >= minimum && count > 0)
                    destination[(z * ny + y) * nx + x] = select(work, count);
            }
    mem_free(&work, 0);
    mem_free(&m, 0);
}

template <class T> void fillBorder(T* b, int Nx, int Ny, int Nz, int px, int py, int pz, T fill)
{
    if (!b || Nx <= 0 || Ny <= 0 || Nz <= 0)
        return;
    const int64_t plane = int64_t(Nx) * Ny;
    for (int64_t z = 0; z < Nz; ++z) {
        T* p = b + z * plane;
        if (z < pz || z >= Nz - pz) {
            std::fill(p, p + plane, fill);
            continue;
        }
        for (int64_t y = 0; y < Ny; ++y) {
            T* row = p + y * Nx;
            if (y < py || y >= Ny - py) {
                std::fill(row, row + Nx, fill);
                continue;
            }
            std::fill(row, row + std::min<int64_t>(px, Nx), fill);
            std::fill(row + std::max<int64_t>(Nx - px, 0), row + Nx, fill);
        }
    }
}

template <class T>
T* padVolume(const T* source, int nx, int ny, int nz, int px, int py, int pz, T fill, T empty)
{
    const int64_t Nx = nx + 2 * int64_t(px), Ny = ny + 2 * int64_t(py), Nz = nz + 2 * int64_t(pz);
    T* b = qv::mem_allocate_returned<T>(Nx * Ny * Nz);
    fillBorder<T>(b, int(Nx), int(Ny), int(Nz), px, py, pz, fill);
    for (int64_t z = 0; z < nz; ++z)
        for (int64_t y = 0; y < ny; ++y) {
            T* row = b + ((z + pz) * Ny + y + py) * Nx + px;
            if (source)
                std::memcpy(row, source + (z * ny + y) * nx, sizeof(T) * size_t(nx));
            else
                std::fill(row, row + nx, empty);
        }
    return b;
}

template <class T> T* cropVolume(const T* padded, int nx, int ny, int nz, int px, int py, int pz)
{
    const int64_t Nx = nx + 2 * int64_t(px), Ny = ny + 2 * int64_t(py);
    T* out = qv::mem_allocate_returned<T>(int64_t(nx) * ny * nz);
    for (int64_t z = 0; z < nz; ++z)
        for (int64_t y = 0; y < ny; ++y)
            std::memcpy(out + (z * ny + y) * nx, padded + ((z + pz) * Ny + y + py) * Nx + px,
                sizeof(T) * size_t(nx));
    return out;
}

} // namespace

float strided_sum(const float* v, int64_t stride, int64_t count)
{
    float s = 0.0f;
    for (int64_t i = 0; i < count; ++i)
        s += v[i * stride];
    return s;
}

void fast_3d_x_mean(const float* in, float* out, int nx, int ny, int nz, const float* taps, int n)
{
    lines(in, out, int64_t(ny) * nz, nx, taps, n, true);
}

void fast_3d_y_mean(const float* in, float* out, int nx, int ny, int nz, const float* taps, int n)
{
    rows(in, out, nz, ny, nx, taps, n, true);
}

void second_diff_x(const float* in, float* out, int nx, int ny, int nz)
{
    secondDiffs<Put::Store>(0, in, out, nx, ny, nz, 1.0f);
}

void second_diff_y(const float* in, float* out, int nx, int ny, int nz)
{
    secondDiffs<Put::Store>(1, in, out, nx, ny, nz, 1.0f);
}

void correlate_x_zeropad(
    const float* in, float* out, int nx, int ny, int nz, const float* taps, int n)
{
    lines(in, out, int64_t(ny) * nz, nx, taps, n, false);
}

void correlate_y_zeropad(
    const float* in, float* out, int nx, int ny, int nz, const float* taps, int n)
{
    rows(in, out, nz, ny, nx, taps, n, false);
}

float* filter3d_zeropad(const float* input, float* output, int nx, int ny, int nz,
    const float* x_taps, int x_count, float x_scale, const float* y_taps, int y_count,
    float y_scale, const float* z_taps, int z_count, float z_scale, int accumulate)
{
    if (!input) {
        std::fputs("filter3d_zeropad: input_buf must be a valid pointer.\n", stdout);
        return nullptr;
    }
    const int64_t n = int64_t(nx) * ny * nz;
    if (!output)
        output = qv::mem_allocate_returned<float>(n);
    if (n <= 0)
        return output;
    float* temp = nullptr;
    const float* src = input;
    const struct {
        const float* taps;
        int count;
        float scale;
    } axes[3] = { { x_taps, x_count, x_scale }, { y_taps, y_count, y_scale },
        { z_taps, z_count, z_scale } };
    int later = 0; // present axes after the current one
    for (const auto& axis : axes)
        later += axis.taps && axis.count > 0 ? 1 : 0;
    const auto scratch = [&] {
        if (!temp)
            mem_allocate(&temp, n);
        return temp;
    };
    for (int a = 0; a < 3; ++a) {
        if (!axes[a].taps || axes[a].count <= 0)
            continue;
        --later;
        if (accumulate && src != output && isSecondDifference(axes[a].taps, axes[a].count)) {
            const float sc = axes[a].scale;
            if (sc == 0.0f || sc == 1.0f)
                secondDiffs<Put::Add>(a, src, output, nx, ny, nz, sc);
            else
                secondDiffs<Put::AddScaled>(a, src, output, nx, ny, nz, sc);
            src = output;
            continue;
        }
        float* dst;
        if (accumulate) {
            dst = scratch(); // the axis result, added below
        } else {
            // Without accumulation the axes alternate between the output and the temporary
            // so that the last one writes the output; only a first axis that would write
            // over its own input (in place) reads a copy.
            dst = later % 2 == 0 ? output : scratch();
            if (src == dst) {
                std::memcpy(scratch(), src, sizeof(float) * size_t(n));
                src = temp;
            }
        }
        filterAxis(a, src, dst, nx, ny, nz, axes[a].taps, axes[a].count);
        if (accumulate) // in place the output still holds the input
            addScaled(output, temp, n, axes[a].scale);
        else
            scaleBy(dst, n, axes[a].scale);
        src = accumulate ? output : dst;
    }
    mem_free(&temp, 0);
    return output;
}

void masked_mean_filter(const float* source, const unsigned char* mask, float* destination, int nx,
    int ny, int nz, int wx, int wy, int wz, int minimum)
{
    maskedWindow(source, mask, destination, nx, ny, nz, wx, wy, wz, minimum,
        [](const float* v, int64_t count) {
            float s = 0.0f;
            for (int64_t i = 0; i < count; ++i)
                s += v[i];
            return s / static_cast<float>(count);
        });
}

void masked_median_filter(const float* source, const unsigned char* mask, float* destination,
    int nx, int ny, int nz, int wx, int wy, int wz, int minimum)
{
    maskedWindow(source, mask, destination, nx, ny, nz, wx, wy, wz, minimum,
        [](float* v, int64_t count) { return median_select(v, count); });
}

void window_filter_3d(float* volumes, const unsigned char* mask, int nx, int ny, int nz, int count,
    const filter_params* f)
{
    if (!volumes || !f || (f->type != 0 && f->type != 1) || nx <= 0 || ny <= 0 || nz <= 0)
        return;
    const int64_t n = int64_t(nx) * ny * nz;
    float* work = nullptr;
    mem_allocate(&work, n);
    for (int64_t c = 0; c < count; ++c) {
        float* image = volumes + c * n;
        if (f->type == 0)
            masked_mean_filter(image, mask, work, nx, ny, nz, f->res[0], f->res[1], f->res[2], 3);
        else
            masked_median_filter(image, mask, work, nx, ny, nz, f->res[0], f->res[1], f->res[2], 3);
        std::memcpy(image, work, sizeof(float) * size_t(n));
    }
    mem_free(&work, 0);
}

void window_filter_2d(
    float* images, const unsigned char* mask, int nx, int ny, int count, const filter_params* f)
{
    if (!f)
        return;
    filter_params flat = *f;
    flat.res[2] = 1;
    window_filter_3d(images, mask, nx, ny, 1, count, &flat);
}

void fill_border_3d(uint32_t* padded, int Nx, int Ny, int Nz, int px, int py, int pz, uint32_t fill)
{
    fillBorder<uint32_t>(padded, Nx, Ny, Nz, px, py, pz, fill);
}

void fill_border_bytes_3d(
    unsigned char* padded, int Nx, int Ny, int Nz, int px, int py, int pz, unsigned char fill)
{
    fillBorder<unsigned char>(padded, Nx, Ny, Nz, px, py, pz, fill);
}

float* crop_volume_3d(const float* padded, int nx, int ny, int nz, int px, int py, int pz)
{
    return cropVolume(padded, nx, ny, nz, px, py, pz);
}

unsigned char* crop_mask_3d(
    const unsigned char* padded, int nx, int ny, int nz, int px, int py, int pz)
{
    return cropVolume(padded, nx, ny, nz, px, py, pz);
}

float* pad_image_3d(
    const float* source, int nx, int ny, int nz, int px, int py, int pz, uint32_t fill)
{
    // The fill word is stored as raw bits.
    static_assert(sizeof(float) == sizeof(uint32_t));
    const int64_t Nx = nx + 2 * int64_t(px), Ny = ny + 2 * int64_t(py), Nz = nz + 2 * int64_t(pz);
    float* b = qv::mem_allocate_returned<float>(Nx * Ny * Nz);
    for (int64_t z = 0; z < Nz; ++z)
        for (int64_t y = 0; y < Ny; ++y)
            for (int64_t x = 0; x < Nx; ++x) {
                const bool interior
                    = z >= pz && z < pz + nz && y >= py && y < py + ny && x >= px && x < px + nx;
                float v = 0.0f;
                if (!interior)
                    std::memcpy(&v, &fill, sizeof v);
                else if (source)
                    v = source[((z - pz) * ny + (y - py)) * nx + (x - px)];
                b[(z * Ny + y) * Nx + x] = v;
            }
    return b;
}

unsigned char* pad_mask_3d(
    const unsigned char* source, int nx, int ny, int nz, int px, int py, int pz, unsigned char fill)
{
    return padVolume<unsigned char>(source, nx, ny, nz, px, py, pz, fill, 1);
}

float median_select(float* values, int64_t n)
{
    if (!values || n <= 0)
        return 0.0f;
    // A NaN has no rank: the NaNs go to the end and the median is that of the others (NaN
    // when there are none).
    for (int64_t i = 0; i < n;) {
        if (std::isnan(values[i]))
            std::swap(values[i], values[--n]);
        else
            ++i;
    }
    if (n == 0)
        return values[0];
    const int64_t k = (n - 1) / 2;
    int64_t l = 0, ir = n - 1;
    for (;;) {
        if (ir <= l + 1) {
            if (ir == l + 1 && values[ir] < values[l])
                std::swap(values[l], values[ir]);
            return values[k];
        }
        // Median of three: left, middle, right sorted; the middle one becomes the pivot
        // next to the left end.
        const int64_t mid = (l + ir) / 2;
        std::swap(values[mid], values[l + 1]);
        if (values[l] > values[ir])
            std::swap(values[l], values[ir]);
        if (values[l + 1] > values[ir])
            std::swap(values[l + 1], values[ir]);
        if (values[l] > values[l + 1])
            std::swap(values[l], values[l + 1]);
        int64_t i = l + 1, j = ir;
        const float pivot = values[l + 1];
        for (;;) {
            do
                ++i;
            while (values[i] < pivot);
            do
                --j;
            while (values[j] > pivot);
            if (j < i)
                break;
            std::swap(values[i], values[j]);
        }
        values[l + 1] = values[j];
        values[j] = pivot;
        if (j >= k)
            ir = j - 1;
        if (j <= k)
            l = i;
    }
}

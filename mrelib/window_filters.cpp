#include "mrelib/window_filters.h"

#include "mrelib/alloc.h"
#include "mrelib/fft.h"

#include <algorithm>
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

// One axis (x or y) of filter3d_zeropad from src into dst.
void filterAxis(
    bool alongX, const float* src, float* dst, int nx, int ny, int nz, const float* taps, int n)
{
    if (allOnes(taps, n)) {
        (alongX ? fast_3d_x_mean : fast_3d_y_mean)(src, dst, nx, ny, nz, taps, n);
        return;
    }
    if (isSecondDifference(taps, n)) {
        (alongX ? second_diff_x : second_diff_y)(src, dst, nx, ny, nz);
        return;
    }
    while (n > 3 && taps[0] == 0.0f && taps[n - 1] == 0.0f) {
        ++taps;
        n -= 2;
    }
    (alongX ? correlate_x_zeropad : correlate_y_zeropad)(src, dst, nx, ny, nz, taps, n);
}

void scaleBy(float* v, int64_t n, float s)
{
    if (s == 0.0f || s == 1.0f)
        return;
    for (int64_t i = 0; i < n; ++i)
        v[i] *= s;
}

// The in-range tap span [t0, t1) of output p on a line of length L with half width h.
inline void tapSpan(int64_t p, int64_t L, int64_t h, int64_t n, int64_t& t0, int64_t& t1)
{
    t0 = std::max<int64_t>(0, h - p);
    t1 = std::min<int64_t>(n, L - p + h);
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

void fast_3d_x_mean(const float* in, float* out, int nx, int ny, int nz, const float*, int n)
{
    const int64_t h = n / 2, lines = int64_t(ny) * nz;
    for (int64_t l = 0; l < lines; ++l) {
        const float* a = in + l * nx;
        float* o = out + l * nx;
        for (int64_t p = 0; p < nx; ++p) {
            const int64_t lo = std::max<int64_t>(0, p - h);
            const int64_t hi = std::min<int64_t>(nx - 1, p - h + n - 1);
            o[p] = hi >= lo ? strided_sum(a + lo, 1, hi - lo + 1) : 0.0f;
        }
    }
}

void fast_3d_y_mean(const float* in, float* out, int nx, int ny, int nz, const float*, int n)
{
    const int64_t h = n / 2, plane = int64_t(nx) * ny;
    for (int64_t z = 0; z < nz; ++z)
        for (int64_t p = 0; p < ny; ++p) {
            const int64_t lo = std::max<int64_t>(0, p - h);
            const int64_t hi = std::min<int64_t>(ny - 1, p - h + n - 1);
            float* o = out + z * plane + p * nx;
            std::fill(o, o + nx, 0.0f);
            // Row by row in index order: each output is the same in-order sum.
            for (int64_t q = lo; q <= hi; ++q) {
                const float* a = in + z * plane + q * nx;
                for (int64_t x = 0; x < nx; ++x)
                    o[x] += a[x];
            }
        }
}

void second_diff_x(const float* in, float* out, int nx, int ny, int nz)
{
    const int64_t lines = int64_t(ny) * nz, L = nx;
    for (int64_t l = 0; l < lines; ++l) {
        const float* a = in + l * L;
        float* o = out + l * L;
        if (L == 1) {
            o[0] = -2.0f * a[0];
            continue;
        }
        o[0] = a[1] - 2.0f * a[0];
        for (int64_t p = 1; p < L - 1; ++p)
            o[p] = a[p - 1] - 2.0f * a[p] + a[p + 1];
        o[L - 1] = a[L - 2] - 2.0f * a[L - 1];
    }
}

void second_diff_y(const float* in, float* out, int nx, int ny, int nz)
{
    const int64_t plane = int64_t(nx) * ny;
    for (int64_t z = 0; z < nz; ++z)
        for (int64_t p = 0; p < ny; ++p) {
            const float* c = in + z * plane + p * nx;
            const float* up = p > 0 ? c - nx : nullptr;
            const float* down = p < ny - 1 ? c + nx : nullptr;
            float* o = out + z * plane + p * nx;
            for (int64_t x = 0; x < nx; ++x) {
                float v = (up ? up[x] : 0.0f) - 2.0f * c[x];
                if (down)
                    v += down[x];
                o[x] = v;
            }
        }
}

void correlate_x_zeropad(
    const float* in, float* out, int nx, int ny, int nz, const float* taps, int n)
{
    const int64_t h = n / 2, lines = int64_t(ny) * nz;
    for (int64_t l = 0; l < lines; ++l) {
        const float* a = in + l * nx;
        float* o = out + l * nx;
        for (int64_t p = 0; p < nx; ++p) {
            int64_t t0, t1;
            tapSpan(p, nx, h, n, t0, t1);
            float s = 0.0f;
            for (int64_t t = t0; t < t1; ++t)
                s += taps[t] * a[p + t - h];
            o[p] = s;
        }
    }
}

void correlate_y_zeropad(
    const float* in, float* out, int nx, int ny, int nz, const float* taps, int n)
{
    const int64_t h = n / 2, plane = int64_t(nx) * ny;
    for (int64_t z = 0; z < nz; ++z)
        for (int64_t p = 0; p < ny; ++p) {
            int64_t t0, t1;
            tapSpan(p, ny, h, n, t0, t1);
            float* o = out + z * plane + p * nx;
            std::fill(o, o + nx, 0.0f);
            // Taps in index order: each output is the same in-order dot product.
            for (int64_t t = t0; t < t1; ++t) {
                const float* a = in + z * plane + (p + t - h) * nx;
                const float w = taps[t];
                for (int64_t x = 0; x < nx; ++x)
                    o[x] += w * a[x];
            }
        }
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
    } planar[2] = { { x_taps, x_count, x_scale }, { y_taps, y_count, y_scale } };
    for (int a = 0; a < 2; ++a) {
        if (!planar[a].taps || planar[a].count <= 0)
            continue;
        if (!temp && (accumulate || src == output))
            mem_allocate(&temp, n);
        float* dst = output;
        if (accumulate) {
            dst = temp; // the axis result, added below
        } else if (src == output) {
            std::memcpy(temp, src, sizeof(float) * size_t(n));
            src = temp;
        }
        filterAxis(a == 0, src, dst, nx, ny, nz, planar[a].taps, planar[a].count);
        scaleBy(dst, n, planar[a].scale);
        if (accumulate) // in place the output still holds the input
            for (int64_t i = 0; i < n; ++i)
                output[i] += temp[i];
        src = output;
    }
    if (z_taps && z_count > 0) {
        // Blocks of z columns become rows, so the taps run at stride 1. Every column is
        // gathered whole before it is written back, so in place needs no copy.
        const int64_t B = std::clamp<int64_t>(
            int64_t(flip_block_kb) * 1024 / (4 * int64_t(nz)), 1, std::max(nx, 1));
        float* rows = nullptr;
        float* filtered = nullptr;
        mem_allocate(&rows, B * nz);
        mem_allocate(&filtered, B * nz);
        const int64_t plane = int64_t(nx) * ny;
        for (int64_t y = 0; y < ny; ++y)
            for (int64_t x0 = 0; x0 < nx; x0 += B) {
                const int64_t run = std::min<int64_t>(B, nx - x0);
                for (int64_t z = 0; z < nz; ++z) {
                    const float* s = src + z * plane + y * nx + x0;
                    for (int64_t b = 0; b < run; ++b)
                        rows[b * nz + z] = s[b];
                }
                filter3d_zeropad(rows, filtered, nz, int(run), 1, z_taps, z_count, z_scale, nullptr,
                    0, 0.0f, nullptr, 0, 0.0f, 0);
                for (int64_t z = 0; z < nz; ++z) {
                    float* o = output + z * plane + y * nx + x0;
                    for (int64_t b = 0; b < run; ++b)
                        o[b] = accumulate ? o[b] + filtered[b * nz + z] : filtered[b * nz + z];
                }
            }
        mem_free(&filtered, 0);
        mem_free(&rows, 0);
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

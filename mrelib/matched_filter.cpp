#include "mrelib/matched_filter.h"

#include "mrelib/alloc.h"
#include "mrelib/clones.h"
#include "mrelib/progress.h"
#include "mrelib/window_filters.h"

#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>

namespace {

using cf = std::complex<float>;
using cd = std::complex<double>;

constexpr float kNarrow = 3.2f; // G1
constexpr float kWide = 1.4f; // G2

// i^2 / h^2 in float; 0 for a single-sample axis.
float ratio(int i, int h)
{
    return h > 0 ? float(i * i) / float(h * h) : 0.0f;
}

// The 1-D factor exp(-(a^2/2) i^2/h^2) of a taper.
double taper1d(int i, int h, float a)
{
    const double c = -(double(a) * double(a)) / 2.0;
    return std::exp(c * double(ratio(i, h)));
}

// Mirror about the border with the edge sample repeated (-1 reads 0, n reads n - 1),
// repeated as often as needed.
int64_t reflect(int64_t i, int64_t n)
{
    const int64_t period = 2 * n;
    int64_t m = i % period;
    if (m < 0)
        m += period;
    return m < n ? m : period - 1 - m;
}

// K(w, v) = g2(w) g1(w - v) for |w|, |v|, |w - v| <= h, row-major (2h+1)^2: the part of
// the template kernel along one axis.
void axisKernel(double* k, int h)
{
    const int n = 2 * h + 1;
    for (int w = -h; w <= h; ++w)
        for (int v = -h; v <= h; ++v) {
            const int d = w - v;
            k[(w + h) * n + (v + h)]
                = (d >= -h && d <= h) ? taper1d(w, h, kWide) * taper1d(d, h, kNarrow) : 0.0;
        }
}

// K = sum_k sigma_k a_k b_k^T; a receives sigma_k a_k as columns k of an n x n row-major
// matrix, b the b_k as rows.
void decompose(const double* k, double* a, double* b, int n)
{
    double* work = nullptr;
    mem_allocate(&work, int64_t(n) * n + 2 * int64_t(n));
    double* s = work + int64_t(n) * n;
    double* superb = s + n;
    std::memcpy(work, k, sizeof(double) * size_t(n) * size_t(n));
    // A kernel value that is not finite is never handed to LAPACK (which may not return on a
    // NaN): it takes the path of a failed decomposition.
    const bool finite = std::all_of(k, k + int64_t(n) * n, [](double v) { return std::isfinite(v); });
    const int info = finite
        ? LAPACKE_dgesvd(LAPACK_ROW_MAJOR, 'A', 'A', n, n, work, n, s, a, n, b, n, superb)
        : -1;
    if (info != 0) {
        // No decomposition: the kernel itself as n rank-one rows (a = identity).
        std::memset(a, 0, sizeof(double) * size_t(n) * size_t(n));
        for (int i = 0; i < n; ++i)
            a[i * n + i] = 1.0;
        std::memcpy(b, k, sizeof(double) * size_t(n) * size_t(n));
    } else {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                a[i * n + j] *= s[j];
    }
    mem_free(&work, 0);
}

int rowPosition(int64_t t, int64_t r)
{
    return t > 1 ? int(float(r) * float(t) / float(t - 1)) : int(r);
}

// The hot loops on split real and imaginary rows, written out as the complex operators
// compute them (same products, same order) so that they run in vector lanes.

// Term k of the row correlations at nx outputs: a1 = sum_j ca[j] u(x + j), a2 likewise
// of the Laplacian row l, b1 = conj sum_j cb[j] u(x + j); the rows start at offset -h.
QV_MRE_CLONES void correlateTerm(const double* __restrict ur, const double* __restrict ui,
    const double* __restrict lr, const double* __restrict li, const double* __restrict ca,
    const double* __restrict cb, int w, int64_t nx, double* __restrict a1r,
    double* __restrict a1i, double* __restrict a2r, double* __restrict a2i,
    double* __restrict b1r, double* __restrict b1i)
{
    for (int64_t x = 0; x < nx; ++x)
        a1r[x] = a1i[x] = a2r[x] = a2i[x] = b1r[x] = b1i[x] = 0.0;
    for (int j = 0; j < w; ++j) {
        const double c = ca[j], d = cb[j];
        for (int64_t x = 0; x < nx; ++x) {
            a1r[x] += c * ur[x + j];
            a1i[x] += c * ui[x + j];
            a2r[x] += c * lr[x + j];
            a2i[x] += c * li[x + j];
            b1r[x] += d * ur[x + j];
            b1i[x] += d * ui[x + j];
        }
    }
    for (int64_t x = 0; x < nx; ++x)
        b1i[x] = -b1i[x];
}

// o1 += a1 b1 and o2 += a2 b1 (complex products, finite values).
QV_MRE_CLONES void productTerm(const double* __restrict a1r, const double* __restrict a1i,
    const double* __restrict a2r, const double* __restrict a2i, const double* __restrict b1r,
    const double* __restrict b1i, int64_t nx, double* __restrict o1r, double* __restrict o1i,
    double* __restrict o2r, double* __restrict o2i)
{
    for (int64_t x = 0; x < nx; ++x) {
        const double br = b1r[x], bi = b1i[x];
        o1r[x] += a1r[x] * br - a1i[x] * bi;
        o1i[x] += a1r[x] * bi + a1i[x] * br;
        o2r[x] += a2r[x] * br - a2i[x] * bi;
        o2i[x] += a2r[x] * bi + a2i[x] * br;
    }
}

// d += kv r1 and n += kv r2.
QV_MRE_CLONES void scaledSum(double kv, const double* __restrict r1r, const double* __restrict r1i,
    const double* __restrict r2r, const double* __restrict r2i, int64_t nx, double* __restrict dr,
    double* __restrict di, double* __restrict nr, double* __restrict ni)
{
    for (int64_t x = 0; x < nx; ++x) {
        dr[x] += kv * r1r[x];
        di[x] += kv * r1i[x];
        nr[x] += kv * r2r[x];
        ni[x] += kv * r2i[x];
    }
}

} // namespace

void gaussian_window(float* out, int hy, int hx, float a)
{
    if (!out || hy < 0 || hx < 0)
        return;
    const double c = -(double(a) * double(a)) / 2.0;
    for (int i = -hy; i <= hy; ++i)
        for (int j = -hx; j <= hx; ++j)
            out[(i + hy) * (2 * hx + 1) + (j + hx)]
                = static_cast<float>(std::exp(c * double(ratio(i, hy) + ratio(j, hx))));
}

void mf_extract_window(const float* image, int nx, int ny, int row, int column, int hy, int hx,
    float* padded, float* interior)
{
    if (!image || !padded || nx <= 0 || ny <= 0)
        return;
    const int pw = 2 * hx + 3, ph = 2 * hy + 3;
    for (int i = 0; i < ph; ++i) {
        const int64_t r = reflect(int64_t(row) + i - hy - 1, ny);
        for (int j = 0; j < pw; ++j) {
            const int64_t c = reflect(int64_t(column) + j - hx - 1, nx);
            padded[2 * (i * pw + j)] = image[2 * (r * nx + c)];
            padded[2 * (i * pw + j) + 1] = image[2 * (r * nx + c) + 1];
            const bool inner = i >= 1 && i <= 2 * hy + 1 && j >= 1 && j <= 2 * hx + 1;
            if (interior && inner) {
                const int k = (i - 1) * (2 * hx + 1) + (j - 1);
                interior[2 * k] = padded[2 * (i * pw + j)];
                interior[2 * k + 1] = padded[2 * (i * pw + j) + 1];
            }
        }
    }
}

void mf_template(const float* interior, const float* g1, const float* g2, int hy, int hx, float* t)
{
    if (!interior || !g1 || !g2 || !t)
        return;
    const int w = 2 * hx + 1;
    for (int i = -hy; i <= hy; ++i)
        for (int j = -hx; j <= hx; ++j) {
            cd s = 0;
            for (int k = std::max(-hy, i - hy); k <= std::min(hy, i + hy); ++k)
                for (int l = std::max(-hx, j - hx); l <= std::min(hx, j + hx); ++l) {
                    const int v = (k + hy) * w + (l + hx);
                    s += double(g1[(i - k + hy) * w + (j - l + hx)])
                        * cd(interior[2 * v], interior[2 * v + 1]);
                }
            const int o = (i + hy) * w + (j + hx);
            const cd tv = std::conj(s) * double(g2[o]);
            t[2 * o] = float(tv.real());
            t[2 * o + 1] = float(tv.imag());
        }
}

void mf_laplacian(const float* t, int hy, int hx, float dx, float dy, float* l)
{
    if (!t || !l)
        return;
    const float q = (dx / dy) * (dx / dy);
    const int w = 2 * hx + 1, pw = 2 * hx + 3, ph = 2 * hy + 3;
    auto at = [&](int i, int j) {
        // Padded coordinates; the template lives on rows and columns 1 .. 2h + 1.
        if (i < 1 || i > 2 * hy + 1 || j < 1 || j > 2 * hx + 1)
            return cf(0);
        const int k = (i - 1) * w + (j - 1);
        return cf(t[2 * k], t[2 * k + 1]);
    };
    for (int i = 0; i < ph; ++i)
        for (int j = 0; j < pw; ++j) {
            const cf v = (2.0f + 2.0f * q) * at(i, j) - at(i, j - 1) - at(i, j + 1)
                - q * (at(i - 1, j) + at(i + 1, j));
            l[2 * (i * pw + j)] = v.real();
            l[2 * (i * pw + j) + 1] = v.imag();
        }
}

void complex_dot(const float* a, const float* b, int64_t n, float* out)
{
    if (!out)
        return;
    cd s = 0;
    for (int64_t i = 0; a && b && i < n; ++i)
        s += cd(a[2 * i], a[2 * i + 1]) * cd(b[2 * i], b[2 * i + 1]);
    out[0] = float(s.real());
    out[1] = float(s.imag());
}

// The template sums D = sum_w U(p+w) T_p(w) and N = sum_w (-dx^2 lap U)(p+w) T_p(w) are
// quadratic forms sum_(w,v) Ky(wy,vy) Kx(wx,vx) X(p+w) conj U(p+v) with separable
// kernels (the tapers are Gaussian products), the Laplacian moved from the template onto
// the image by summation by parts. With Kx = sum_k a_k b_k^T, the x part is a sum of
// products of two row correlations, and for each row offset delta = wy - vy the products
// R_delta(r) = sum_k (a_k * X)(r) conj (b_k * U)(r - delta) serve every pixel whose window
// holds rows r and r - delta. The cost per pixel is O(w^2) instead of O(w^4).
void mf_wavenumber_map(const float* image, float* k2, int nx, int ny, int hy, int hx, float dx,
    float dy, int progress_index, int progress_count)
{
    if (!image || !k2 || nx <= 0 || ny <= 0)
        return;
    hy = std::max(hy, 0);
    hx = std::max(hx, 0);
    cf* up = nullptr;
    cf* lap = nullptr;
    double* kx = nullptr;
    double* ax = nullptr;
    double* bx = nullptr;
    double* ky = nullptr;
    double* line = nullptr;
    double* au = nullptr;
    double* al = nullptr;
    double* bu = nullptr;
    double* ru = nullptr;
    double* rl = nullptr;
    double* dsum = nullptr;
    double* nsum = nullptr;
    qv::LevelScope level;
    const int64_t py = hy + 1, px = hx + 1; // padding
    const int64_t NR = ny + 2 * py, NC = nx + 2 * px;
    const int wy = 2 * hy + 1, wx = 2 * hx + 1;
    const float q = (dx / dy) * (dx / dy);

    // The padded image and its scaled Laplacian -dx^2 lap U (rows and columns 1..N-2).
    mem_allocate(&up, NR * NC);
    mem_allocate(&lap, NR * NC);
    const auto* src = reinterpret_cast<const cf*>(image);
    for (int64_t r = 0; r < NR; ++r) {
        const int64_t sr = reflect(r - py, ny);
        for (int64_t c = 0; c < NC; ++c)
            up[r * NC + c] = src[sr * nx + reflect(c - px, nx)];
    }
    std::memset(static_cast<void*>(lap), 0, sizeof(cf) * size_t(NR * NC));
    for (int64_t r = 1; r + 1 < NR; ++r)
        for (int64_t c = 1; c + 1 < NC; ++c) {
            const int64_t i = r * NC + c;
            lap[i]
                = (2.0f + 2.0f * q) * up[i] - up[i - 1] - up[i + 1] - q * (up[i - NC] + up[i + NC]);
        }

    // The x kernel decomposed, then a_k turned into rows of kx; the y kernel as it is.
    mem_allocate(&kx, int64_t(wx) * wx);
    mem_allocate(&ax, int64_t(wx) * wx);
    mem_allocate(&bx, int64_t(wx) * wx);
    mem_allocate(&ky, int64_t(wy) * wy);
    axisKernel(kx, hx);
    axisKernel(ky, hy);
    decompose(kx, ax, bx, wx);
    for (int k = 0; k < wx; ++k)
        for (int j = 0; j < wx; ++j)
            kx[k * wx + j] = ax[j * wx + k];

    // Row correlations (a_k * U), (a_k * lap U), (b_k * U) of the padded rows inside the
    // current window, in a ring of wy rows: term k of row r has its real part at
    // [(slot(r) * wx + k) * 2nx] and its imaginary part nx further on. R_delta(r) in a
    // ring of wy rows as well: [(slot(r) * wy + delta + hy) * 2nx], the same split.
    const int64_t nx2 = 2 * int64_t(nx);
    const int64_t rowTerms = int64_t(wx) * nx2;
    mem_allocate(&line, 4 * NC);
    mem_allocate(&au, rowTerms * wy);
    mem_allocate(&al, rowTerms * wy);
    mem_allocate(&bu, rowTerms * wy);
    mem_allocate(&ru, int64_t(wy) * wy * nx2);
    mem_allocate(&rl, int64_t(wy) * wy * nx2);
    auto slot = [wy](int64_t r) { return r % wy; };
    auto correlateRow = [&](int64_t r) {
        double* lineUr = line;
        double* lineUi = line + NC;
        double* lineLr = line + 2 * NC;
        double* lineLi = line + 3 * NC;
        for (int64_t c = 0; c < NC; ++c) {
            lineUr[c] = double(up[r * NC + c].real());
            lineUi[c] = double(up[r * NC + c].imag());
            lineLr[c] = double(lap[r * NC + c].real());
            lineLi[c] = double(lap[r * NC + c].imag());
        }
        const int64_t from = px - hx; // column x - hx of output x
        for (int k = 0; k < wx; ++k) {
            const int64_t o = (slot(r) * wx + k) * nx2;
            correlateTerm(lineUr + from, lineUi + from, lineLr + from, lineLi + from,
                kx + k * wx, bx + k * wx, wx, nx, au + o, au + o + nx, al + o, al + o + nx,
                bu + o, bu + o + nx);
        }
    };
    // R_delta(r) = sum_k (a_k * X)(r) conj (b_k * U)(r - delta), both rows in the ring.
    auto product = [&](int64_t r, int d) {
        double* o1 = ru + (slot(r) * wy + d + hy) * nx2;
        double* o2 = rl + (slot(r) * wy + d + hy) * nx2;
        std::fill(o1, o1 + nx2, 0.0);
        std::fill(o2, o2 + nx2, 0.0);
        for (int k = 0; k < wx; ++k) {
            const double* a1 = au + (slot(r) * wx + k) * nx2;
            const double* a2 = al + (slot(r) * wx + k) * nx2;
            const double* b1 = bu + (slot(r - d) * wx + k) * nx2;
            productTerm(a1, a1 + nx, a2, a2 + nx, b1, b1 + nx, nx, o1, o1 + nx, o2, o2 + nx);
        }
    };

    // Per pixel: D = sum_(wy,vy) Ky(wy,vy) R_(wy-vy)(row + wy), N likewise. The window of
    // output row y holds the padded rows y + 1 .. y + 2hy + 1; each step down brings one
    // new row and the products that pair it with the rows in the window (the y kernel
    // needs row offsets up to hy only).
    mem_allocate(&dsum, nx2);
    mem_allocate(&nsum, nx2);
    const double dx2 = double(dx) * double(dx);
    auto* out = reinterpret_cast<cf*>(k2);
    const int64_t first = py - hy; // the first padded row of output row 0's window
    for (int64_t r = first; r < first + wy - 1; ++r) {
        correlateRow(r);
        for (int64_t r2 = std::max(first, r - hy); r2 <= r; ++r2) {
            product(r, int(r - r2));
            if (r2 != r)
                product(r2, int(r2 - r));
        }
    }
    for (int64_t y = 0; y < ny; ++y) {
        if (progress_count > 0)
            show_progress(3, int(ny * progress_index) + rowPosition(ny, y),
                int(ny * progress_count), 0, 0, 0, 0);
        const int64_t fresh = y + first + wy - 1;
        correlateRow(fresh);
        for (int d = 0; d <= hy; ++d) {
            product(fresh, d); // pairs (fresh, fresh - d)
            if (d > 0)
                product(fresh - d, -d); // pairs (fresh - d, fresh)
        }
        std::fill(dsum, dsum + nx2, 0.0);
        std::fill(nsum, nsum + nx2, 0.0);
        for (int w = -hy; w <= hy; ++w)
            for (int v = -hy; v <= hy; ++v) {
                const double kv = ky[(w + hy) * wy + (v + hy)];
                if (kv == 0.0)
                    continue;
                const int64_t r = y + py + w;
                const double* r1 = ru + (slot(r) * wy + (w - v + hy)) * nx2;
                const double* r2 = rl + (slot(r) * wy + (w - v + hy)) * nx2;
                scaledSum(kv, r1, r1 + nx, r2, r2 + nx, nx, dsum, dsum + nx, nsum, nsum + nx);
            }
        for (int64_t x = 0; x < nx; ++x) {
            const cd d(dsum[x], dsum[nx + x]);
            const double mag = std::pow(std::norm(d), 0.5);
            out[y * nx + x] = mag < 1e-7 ? cf(0) : cf(cd(nsum[x], nsum[nx + x]) / d / dx2);
        }
    }
}

void mf_estimate(const float* re, const float* im, float* S, float* A, float* m_re, float* m_im,
    int nx, int ny, float fovx, float fovy, float mech_freq, const int* window, float mf_regular,
    const unsigned char* mask, const unsigned char* noise_mask, int progress_index,
    int progress_count)
{
    if (!re || !im || !S || !A || !m_re || !m_im || !window || nx <= 0 || ny <= 0)
        return;
    const int64_t n = int64_t(nx) * ny;
    float* u = nullptr;
    float* k2 = nullptr;
    qv::LevelScope level;
    mem_allocate(&u, 2 * n);
    mem_allocate(&k2, 2 * n);
    for (int64_t i = 0; i < n; ++i) {
        u[2 * i] = re[i];
        u[2 * i + 1] = im[i];
    }
    const int hy = std::max(window[0], 0) / 2, hx = std::max(window[1], 0) / 2;
    mf_wavenumber_map(
        u, k2, nx, ny, hy, hx, fovx / float(nx), fovy / float(ny), progress_index, progress_count);

    float b = 0.0f;
    if (double(mf_regular) > 1e-7) {
        const unsigned char* sel = noise_mask ? noise_mask : mask;
        float* v = u; // reused: the squared magnitudes of the selected pixels
        int64_t count = 0;
        for (int64_t i = 0; i < n; ++i)
            if (!sel || sel[i]) {
                const float a = k2[2 * i], c = k2[2 * i + 1];
                v[count++] = a * a + c * c;
            }
        if (count > 0)
            b = mf_regular * median_select(v, count);
    }
    const float omega = static_cast<float>(2.0 * std::numbers::pi * double(mech_freq));
    const float s2 = std::sqrt(2.0f);
    for (int64_t i = 0; i < n; ++i) {
        const float a = k2[2 * i], c = k2[2 * i + 1];
        S[i] = A[i] = 0.0f;
        const float j = b + a * a + c * c;
        if (double(j) <= 1e-7) {
            m_re[i] = m_im[i] = 0.0f;
            continue;
        }
        float mr = a / j, mi = -c / j;
        if (a * a + c * c > 0.0f) {
            const float p = static_cast<float>(double(std::sqrt(a * a + c * c)) / double(j));
            if (p + mr > 0.0f) {
                const float r = std::sqrt(p + mr);
                const float t = p * omega * s2 / r;
                S[i] = t * t;
                A[i] = mi / (p * s2 * r);
            }
        }
        m_re[i] = mr * omega * omega;
        m_im[i] = mi * omega * omega;
    }
}

void mf_estimate_slices(const float* re, const float* im, float* S, float* A, float* m_re,
    float* m_im, int nx, int ny, int nz, float fovx, float fovy, float mech_freq, const int* window,
    float mf_regular, const unsigned char* mask, const unsigned char* noise_mask)
{
    const int64_t s = int64_t(nx) * ny;
    for (int z = 0; z < nz; ++z)
        mf_estimate(re + s * z, im + s * z, S + s * z, A + s * z, m_re + s * z, m_im + s * z, nx,
            ny, fovx, fovy, mech_freq, window, mf_regular, mask ? mask + s * z : nullptr,
            noise_mask ? noise_mask + s * z : nullptr, z, nz);
}

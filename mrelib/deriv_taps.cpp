/*
 * Makes symmetric or one-sided filter taps for smoothing and derivatives, and supplies the small
 * numerical routines behind them. Two tap makers work in closed form, from a table or a formula;
 * the third fits a polynomial by building a matrix of powers, inverting it through the SVD routine
 * and weighting the rows of the inverse. The Legendre functions form a second chain: coefficients
 * from a recurrence, optional differentiation, then Horner evaluation on the mapped abscissa. No
 * state outlives a call, and output goes to buffers the caller has sized.
 */
#include "mrelib/deriv_taps.h"

#include "mrelib/alloc.h"
#include "mrelib/host.h"

#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Farid taps from the centre outward, by order (0, 2) and half size 1..6.
const float kFarid0[6][7] = {
    { 0.616033554f, 0.191983208f },
    { 0.457598418f, 0.246357471f, 0.0248433184f },
    { 0.374679595f, 0.246340767f, 0.0627684519f, 0.00355099095f },
    { 0.32770443f, 0.237113744f, 0.0857097954f, 0.0128819551f, 0.000442298013f },
    { 0.295182794f, 0.22663556f, 0.100090928f, 0.0233095195f, 0.00231718598f, 0.000055419001f },
    { 0.272237092f, 0.217102721f, 0.108659931f, 0.0325196758f, 0.00523513509f, 0.000358513993f,
        0.00000547499985f },
};
// Row h - 1 holds h + 1 values; the unused tail of a shorter row is zero-filled and is not read.
const float kFarid2[6][7] = {
    { -1.28444886f, 0.572972894f },
    { -0.544950306f, 0.0368355662f, 0.23400794f },
    { -0.308488339f, -0.0469632968f, 0.153139323f, 0.0479735248f },
    { -0.209744349f, -0.0606722198f, 0.0969283953f, 0.060710717f, 0.0079021249f },
    { -0.154862687f, -0.0600105673f, 0.0614573359f, 0.0588582493f, 0.0159723554f, 0.001155579f },
    { -0.122655421f, -0.055645898f, 0.040057417f, 0.0525537506f, 0.0209388807f, 0.00325706601f,
        0.000142972f },
};

} // namespace

int Farid_coeff(int order, int h, float* taps)
{
    if (order != 0 && order != 2)
        return 1;
    if (h < 1 || h > 6)
        return 1;
    const float* values = order == 0 ? kFarid0[h - 1] : kFarid2[h - 1];
    // Mirrors one half about the centre taps[h]; j = 0 writes the centre twice. Order 0 with h = 1
    // gives about 0.192, 0.616, 0.192.
    for (int j = 0; j <= h; ++j)
        taps[h + j] = taps[h - j] = values[j];
    return 0;
}

int Romano_coeff(int order, int h, float* taps)
{
    if (order != 0 && order != 2)
        return 1;
    // Must precede the loop, which divides by h. Order 2 also gets the single tap 1 here.
    if (h < 1) {
        taps[0] = 1.0f;
        return 0;
    }
    const int n = 2 * h + 1;
    float s = 0.0f;
    for (int i = -h; i <= h; ++i) {
        // u reaches -1 and 1 at the ends, so both end taps are zero: h = 2 gives 0, 0.5625, 1,
        // 0.5625, 0 before division by the sum 2.125.
        const float u = float(i) / float(h);
        const float v = 1.0f - u * u;
        taps[i + h] = v * v;
        s += taps[i + h];
    }
    for (int k = 0; k < n; ++k)
        taps[k] /= s;
    if (order == 2) {
        // The differences need the unmodified neighbours, hence the copy. Beyond the window the
        // smoothing taps count as zero, and r[0] and r[n - 1] are zero too, which leaves one term
        // at each end. For h = 1, 0, 1, 0 becomes 1, -2, 1.
        std::vector<float> r(taps, taps + n);
        taps[0] = r[1];
        for (int k = 1; k < n - 1; ++k)
            taps[k] = r[size_t(k - 1)] - 2.0f * r[size_t(k)] + r[size_t(k + 1)];
        taps[n - 1] = r[size_t(n - 2)];
    }
    return 0;
}

int SGcoeff(int d, int p, int l, int r, float* taps)
{
    if (d < 0 || l < 0 || r < 0)
        return 1;
    if (p < d) {
        host_print_line(
            "\nSGcoeff: Order of derivative cannot be larger than order of polynomial\n");
        return 1;
    }
    const int w = l + r + 1;
    // p + 1 coefficients need at least as many samples for a unique fit.
    if (p >= w) {
        host_print_line("\nSGcoeff: Order of polynomial must be smaller than window size.");
        return 1;
    }
    // The fit runs on the centred and scaled abscissa t = (x - c)/s, t in [-1, 1]: raw
    // powers of the offsets (up to 14^14 for a one-sided window of 15) make the least-
    // squares matrix so ill-conditioned that the taps lose several digits. In exact
    // arithmetic the taps are the same.
    const double c = 0.5 * (r - l);
    // The lower bound of 1 avoids a division by zero for a single-point window. For l = 1, r = 3,
    // c is 1 and scale is 2, so the offsets -1..3 map onto -1..1.
    const double scale = std::max(1.0, 0.5 * (w - 1));
    const int level = mem_new_level();
    const int cols = p + 1;
    double* a = nullptr;
    double* ap = nullptr;
    mem_allocate(&a, int64_t(w) * cols);
    mem_allocate(&ap, int64_t(w) * cols);
    for (int j = 0; j < w; ++j) {
        const double t = (double(j - l) - c) / scale;
        double power = 1.0;
        for (int k = 0; k < cols; ++k) {
            a[j * cols + k] = power;
            power *= t;
        }
    }
    if (pinv_svd(a, ap, w, cols, 1e-10) != 0) {
        mem_free_level(level, 0);
        return 1;
    }
    // The d-th derivative at x = 0 (t0 = -c/s) of sum_k b_k t^k:
    // sum over k >= d of b_k k!/(k-d)! t0^(k-d) / s^d.
    const double t0 = -c / scale;
    std::vector<double> weight(size_t(cols), 0.0);
    // For a symmetric window t0 is zero and only k = d contributes, with weight d! / s^d. For k =
    // 3, d = 2 the weight is 6 t0 / s^2.
    for (int k = d; k < cols; ++k) {
        double f = 1.0;
        for (int i = k - d + 1; i <= k; ++i)
            f *= i;
        for (int i = 0; i < k - d; ++i)
            f *= t0;
        for (int i = 0; i < d; ++i)
            f /= scale;
        weight[size_t(k)] = f;
    }
    // Row k of ap gives coefficient b_k as a weighted sum of the samples, so column j collects
    // what sample j adds to the derivative. With l = r = 1 and p = d = 2, row 2 is 0.5, -1, 0.5
    // and its weight is 2: the taps are 1, -2, 1.
    for (int j = 0; j < w; ++j) {
        double v = 0.0;
        for (int k = d; k < cols; ++k)
            v += weight[size_t(k)] * ap[k * w + j];
        taps[j] = static_cast<float>(v);
    }
    mem_free_level(level, 0);
    return 0;
}

int pinv_svd(const double* A, double* Ap, int m, int n, double tolerance)
{
    if (!A || !Ap || m < 1 || n < 1)
        return -1;
    // A value that is not finite has no decomposition, and LAPACK may never return on a NaN:
    // such a matrix fails as one the decomposition does not solve, without the call.
    if (!std::all_of(A, A + int64_t(m) * n, [](double v) { return std::isfinite(v); }))
        return -1;
    const int level = mem_new_level();
    const int mn = std::min(m, n);
    double* a = nullptr;
    double* s = nullptr;
    double* u = nullptr;
    double* vt = nullptr;
    double* superb = nullptr;
    double* p = nullptr;
    mem_allocate(&a, int64_t(m) * n);
    mem_allocate(&s, mn);
    mem_allocate(&u, int64_t(m) * m);
    mem_allocate(&vt, int64_t(n) * n);
    mem_allocate(&superb, std::max(mn, 2));
    // dgesvd overwrites its input matrix, so it works on a copy and A stays intact.
    std::memcpy(a, A, sizeof(double) * size_t(int64_t(m) * n));
    // A = U diag(s) V^T, singular values in decreasing order.
    const lapack_int info
        = LAPACKE_dgesvd(LAPACK_ROW_MAJOR, 'A', 'A', m, n, a, n, s, u, m, vt, n, superb);
    if (info != 0) {
        mem_free_level(level, 0);
        return -1;
    }
    // A+ = V diag(1/s) U^T over the singular values above the tolerance.
    mem_allocate(&p, int64_t(n) * m);
    std::fill(p, p + int64_t(n) * m, 0.0);
    // The values are in decreasing order, so the first one at or below the tolerance ends the sum.
    // The tolerance is absolute, not relative to s[0]; it must not be negative, or a zero singular
    // value would be inverted.
    for (int i = 0; i < mn && s[i] > tolerance; ++i) {
        const double inv = 1.0 / s[i];
        for (int k = 0; k < n; ++k) {
            const double vk = vt[int64_t(i) * n + k] * inv;
            double* row = p + int64_t(k) * m;
            for (int j = 0; j < m; ++j)
                row[j] += vk * u[int64_t(j) * m + i];
        }
    }
    std::memcpy(Ap, p, sizeof(double) * size_t(int64_t(n) * m));
    mem_free_level(level, 0);
    return 0;
}

void legendre_coefficients(int n, double* coefficients)
{
    if (n < 0)
        return;
    // prev = P_(k-2), cur = P_(k-1), both highest power first.
    std::vector<double> prev { 1.0 };
    if (n == 0) {
        coefficients[0] = 1.0;
        return;
    }
    std::vector<double> cur { 1.0, 0.0 };
    // Recurrence k P_k = (2k - 1) x P_(k-1) - (k - 1) P_(k-2). With the highest power first,
    // multiplying by x keeps the indices and appends a zero, while P_(k-2) moves two places right.
    // k = 2 gives 1.5, 0, -0.5.
    for (int k = 2; k <= n; ++k) {
        std::vector<double> next(size_t(k) + 1, 0.0);
        for (int j = 0; j <= k; ++j) {
            const double a = j < k ? cur[size_t(j)] : 0.0; // x * P_(k-1)
            const double b = j >= 2 ? prev[size_t(j - 2)] : 0.0; // P_(k-2) aligned
            next[size_t(j)] = ((2.0 * k - 1.0) * a - (k - 1.0) * b) / k;
        }
        prev = std::move(cur);
        cur = std::move(next);
    }
    std::copy(cur.begin(), cur.end(), coefficients);
}

double poly_eval(double x, const double* c, int degree)
{
    double v = c[0];
    for (int j = 1; j <= degree; ++j)
        v = v * x + c[j];
    return v;
}

void poly_derivative(const double* c, double* out, int k, int degree)
{
    std::copy(c, c + degree + 1, out);
    // Each step lowers the degree by one and leaves a stale value behind the new last coefficient:
    // 1.5, 0, -0.5 becomes 3, 0 with the old -0.5 after it. The steps stop at a constant, so a k
    // above the degree must be handled by the caller.
    for (int step = 0; step < k && degree > 0; ++step) {
        for (int j = 0; j < degree; ++j)
            out[j] *= double(degree - j);
        --degree;
    }
}

double legendre_value(int n, double x, double lo, double hi)
{
    if (n <= 0)
        return 1.0;
    // hi must differ from lo.
    const double t = (x - lo) * 2.0 / (hi - lo) - 1.0;
    std::vector<double> c(size_t(n) + 1);
    legendre_coefficients(n, c.data());
    return poly_eval(t, c.data(), n);
}

double legendre_derivative(int n, int k, double x, double lo, double hi)
{
    // A derivative of higher order than the degree is zero; poly_derivative would stop at the
    // constant instead.
    if (n < k || n < 0)
        return 0.0;
    double g = 1.0;
    // Chain rule: each differentiation by x brings out dt/dx = 2 / (hi - lo). For n = 2, k = 1 on
    // [0, 4] at x = 4, g is 0.5 and the derivative in t is 3, giving 1.5.
    for (int i = 0; i < k; ++i)
        g *= 2.0 / (hi - lo);
    const double t = (x - lo) * 2.0 / (hi - lo) - 1.0;
    std::vector<double> c(size_t(n) + 1), d(size_t(n) + 1);
    legendre_coefficients(n, c.data());
    poly_derivative(c.data(), d.data(), k, n);
    if (k < n)
        return g * poly_eval(t, d.data(), n - k);
    return g * d[0];
}

float strided_dot(const float* a, int64_t sa, const float* b, int64_t sb, int64_t count)
{
    // The sum stays in single precision and index order; reordering or widening it would change
    // the rounding. Strides count elements, and a count of zero gives 0.
    float s = 0.0f;
    for (int64_t i = 0; i < count; ++i)
        s += a[i * sa] * b[i * sb];
    return s;
}

double strided_dot_d(const double* a, int64_t sa, const double* b, int64_t sb, int64_t count)
{
    double s = 0.0;
    for (int64_t i = 0; i < count; ++i)
        s += a[i * sa] * b[i * sb];
    return s;
}

#include "mrelib/lfe_bank.h"

#include "mrelib/alloc.h"
#include "mrelib/clones.h"
#include "mrelib/fft.h"
#include "mrelib/host.h"
#include "mrelib/progress.h"
#include "mrelib/wave_scale.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <vector>

namespace {

// 1/(4 ln 4): the float constant of the 2-D makers and the double of the 3-D ones.
constexpr float kDivisor2d = 5.5451775f;
constexpr double kDivisor3d = 5.545177444479562;

double ratioC(float r)
{
    return 1.0 / (8.0 * std::log(double(r)));
}

// Quadrant index of sample j of an n-point axis: j for j <= n/2, n - j above (the
// frequency |j - n| mirrors j's exactly, odd n included).
inline int64_t quadrant(int64_t j, int64_t n)
{
    return j <= n / 2 ? j : n - j;
}

inline float lognormal(float rho2, double fc2, double c)
{
    if (!(rho2 > 0.0f))
        return 0.0f;
    const double l = std::log(double(rho2) / fc2);
    return static_cast<float>(std::exp(-c * l * l));
}

// What one filter of a bank is made of: the axis whose squared frequency over rho^2
// weighs it (-1: weight 1) and the axis along which it is one-sided (-1: none).
struct FilterShape {
    int weightAxis;
    int oneSidedAxis;
};

struct Geometry {
    int64_t n[3]; // nx, ny, nz
    float fov[3];
    bool xOnly; // rho^2 = kx^2 (the 1-D rows filter)

    int64_t quadrantSize(int a) const { return n[a] / 2 + 1; }
    int64_t size() const { return n[0] * n[1] * n[2]; }
    int64_t quadrantCount() const { return quadrantSize(0) * quadrantSize(1) * quadrantSize(2); }
    // rho^2 and the squared axis frequencies of quadrant sample (jx, jy, jz).
    float rho2(int64_t jx, int64_t jy, int64_t jz, float* k2) const
    {
        const int64_t j[3] = { jx, jy, jz };
        float r = 0.0f;
        for (int a = 0; a < 3; ++a) {
            const float k = float(j[a]) / fov[a];
            k2[a] = (xOnly && a > 0) ? 0.0f : k * k;
        }
        r = k2[0] + k2[1] + k2[2];
        return r;
    }
};

inline float directionWeight(const FilterShape& f, float rho2, const float* k2)
{
    if (f.weightAxis < 0)
        return 1.0f;
    return rho2 > 0.0f ? k2[f.weightAxis] / rho2 : 0.0f;
}

// Expands a quadrant table into the full filter: samples on the negative half of the
// one-sided axis get 0, all others the value of their mirrored quadrant sample.
void expand(const float* q, float* out, const Geometry& g, int oneSidedAxis)
{
    const int64_t qx = g.quadrantSize(0), qy = g.quadrantSize(1);
    const int64_t nx = g.n[0], ny = g.n[1], nz = g.n[2];
    float* o = out;
    for (int64_t z = 0; z < nz; ++z) {
        const bool zNeg = oneSidedAxis == 2 && z > nz / 2;
        const int64_t qz = quadrant(z, nz);
        for (int64_t y = 0; y < ny; ++y, o += nx) {
            if (zNeg || (oneSidedAxis == 1 && y > ny / 2)) {
                std::memset(o, 0, sizeof(float) * size_t(nx));
                continue;
            }
            const float* qr = q + (qz * qy + quadrant(y, ny)) * qx;
            for (int64_t x = 0; x < nx; ++x)
                o[x] = (oneSidedAxis == 0 && x > nx / 2) ? 0.0f : qr[quadrant(x, nx)];
        }
    }
}

// A filter maker: weight times lognormal over the quadrant, then expanded.
void makeFilter(float* out, float fc, const Geometry& g, double c, FilterShape shape)
{
    if (!out || g.n[0] <= 0 || g.n[1] <= 0 || g.n[2] <= 0)
        return;
    float* q = nullptr;
    mem_allocate(&q, g.quadrantCount());
    const double fc2 = double(fc) * double(fc);
    int64_t i = 0;
    for (int64_t jz = 0; jz < g.quadrantSize(2); ++jz)
        for (int64_t jy = 0; jy < g.quadrantSize(1); ++jy)
            for (int64_t jx = 0; jx < g.quadrantSize(0); ++jx, ++i) {
                float k2[3];
                const float r2 = g.rho2(jx, jy, jz, k2);
                q[i] = directionWeight(shape, r2, k2) * lognormal(r2, fc2, c);
            }
    expand(q, out, g, shape.oneSidedAxis);
    mem_free(&q, 0);
}

Geometry geometry2d(int nx, int ny, float fovx, float fovy, bool xOnly = false)
{
    return Geometry { { nx, ny, 1 }, { fovx, fovy, 1.0f }, xOnly };
}

Geometry geometry3d(int nx, int ny, int nz, float fovx, float fovy, float fovz)
{
    return Geometry { { nx, ny, nz }, { fovx, fovy, fovz }, false };
}

void zeroOutputs(float* frequency, float* certainty, int64_t n)
{
    if (n <= 0)
        return;
    if (frequency)
        std::memset(frequency, 0, sizeof(float) * size_t(n));
    if (certainty)
        std::memset(certainty, 0, sizeof(float) * size_t(n));
}

// out[k] (+)= |v[k]| over count complex values: the magnitudes of a band's filtered copies
// summed in the order of the filters (the first one stored, as 0 + m = m).
QV_MRE_CLONES void addMagnitudes(const float* v, float* out, int64_t count, bool first)
{
    if (first) {
        for (int64_t k = 0; k < count; ++k)
            out[k] = std::sqrt(v[2 * k] * v[2 * k] + v[2 * k + 1] * v[2 * k + 1]);
        return;
    }
    for (int64_t k = 0; k < count; ++k)
        out[k] += std::sqrt(v[2 * k] * v[2 * k] + v[2 * k + 1] * v[2 * k + 1]);
}

// The same for values still to be multiplied by s: each part multiplied, then squared.
QV_MRE_CLONES void addScaledMagnitudes(
    const float* v, float s, float* out, int64_t count, bool first)
{
    if (first) {
        for (int64_t k = 0; k < count; ++k) {
            const float re = v[2 * k] * s, im = v[2 * k + 1] * s;
            out[k] = std::sqrt(re * re + im * im);
        }
        return;
    }
    for (int64_t k = 0; k < count; ++k) {
        const float re = v[2 * k] * s, im = v[2 * k + 1] * s;
        out[k] += std::sqrt(re * re + im * im);
    }
}

// c = s times the filter row: quadrant row qr over x <= nx/2, mirrored above (0 there
// when one-sided along x); complex s and c.
QV_MRE_CLONES void filterRow(const float* s, const float* qr, float* c, int64_t nx, bool oneSided)
{
    const int64_t half = std::min(nx / 2 + 1, nx);
    for (int64_t x = 0; x < half; ++x) {
        c[2 * x] = s[2 * x] * qr[x];
        c[2 * x + 1] = s[2 * x + 1] * qr[x];
    }
    if (oneSided) {
        std::memset(c + 2 * half, 0, sizeof(float) * size_t(2 * (nx - half)));
        return;
    }
    for (int64_t x = half; x < nx; ++x) {
        const float h = qr[nx - x];
        c[2 * x] = s[2 * x] * h;
        c[2 * x + 1] = s[2 * x + 1] * h;
    }
}

// One filter of a band: the image's spectrum times the filter (its quadrant table
// mirrored, 0 on the one-sided axis's negative half) row by row into the inverse
// transform, whose magnitudes are added into the band image.
class FilteredMagnitude final : public qv::BackwardStream {
public:
    FilteredMagnitude(const float* spectrum, const float* quadrantTable, const Geometry& g,
        int axis, float* band, bool swapped)
        : spectrum_(spectrum)
        , table_(quadrantTable)
        , g_(g)
        , axis_(axis)
        , band_(band)
        , swapped_(swapped)
    {
    }
    void setFirst(bool first) { first_ = first; }
    bool swapped() const override { return swapped_; }

    void fill(int64_t y, int64_t z, float* c) override
    {
        const int64_t nx = g_.n[0], ny = g_.n[1], nz = g_.n[2];
        const float* s = spectrum_ + 2 * (z * ny + y) * nx;
        const float* qr = table_
            + (quadrant(z, nz) * g_.quadrantSize(1) + quadrant(y, ny)) * g_.quadrantSize(0);
        filterRow(s, qr, c, nx, axis_ == 0);
    }

    void take(int64_t first, int64_t count, const float* values) override
    {
        addMagnitudes(values, band_ + first, count, first_);
    }

    void take_scaled(int64_t first, int64_t count, float* values, float scale) override
    {
        addScaledMagnitudes(values, scale, band_ + first, count, first_);
    }

private:
    const float* spectrum_;
    const float* table_;
    const Geometry& g_;
    int axis_;
    float* band_;
    bool swapped_;
    bool first_ = true;
};

// to[y * nx + x] = from[x * ny + y] for x in [x0, x1), y in [y0, y1).
void transposeRange(const float* from, float* to, int64_t nx, int64_t ny, int64_t x0, int64_t x1,
    int64_t y0, int64_t y1)
{
    for (int64_t x = x0; x < x1; ++x)
        for (int64_t y = y0; y < y1; ++y)
            to[y * nx + x] = from[x * ny + y];
}

// The same over a whole plane in tiles of 8 x 8 values.
__attribute__((target("avx2"))) void transposePlaneTiles(
    const float* from, float* to, int64_t nx, int64_t ny)
{
    int64_t x0 = 0;
    for (; x0 + 8 <= nx; x0 += 8) {
        int64_t y0 = 0;
        for (; y0 + 8 <= ny; y0 += 8) {
            __m256 r[8], t[8], u[8];
            for (int i = 0; i < 8; ++i)
                r[i] = _mm256_loadu_ps(from + (x0 + i) * ny + y0);
            for (int i = 0; i < 8; i += 2) {
                t[i] = _mm256_unpacklo_ps(r[i], r[i + 1]);
                t[i + 1] = _mm256_unpackhi_ps(r[i], r[i + 1]);
            }
            for (int i = 0; i < 8; i += 4) {
                u[i] = _mm256_shuffle_ps(t[i], t[i + 2], 0x44);
                u[i + 1] = _mm256_shuffle_ps(t[i], t[i + 2], 0xee);
                u[i + 2] = _mm256_shuffle_ps(t[i + 1], t[i + 3], 0x44);
                u[i + 3] = _mm256_shuffle_ps(t[i + 1], t[i + 3], 0xee);
            }
            for (int i = 0; i < 4; ++i) {
                _mm256_storeu_ps(
                    to + (y0 + i) * nx + x0, _mm256_permute2f128_ps(u[i], u[i + 4], 0x20));
                _mm256_storeu_ps(
                    to + (y0 + i + 4) * nx + x0, _mm256_permute2f128_ps(u[i], u[i + 4], 0x31));
            }
        }
        transposeRange(from, to, nx, ny, x0, x0 + 8, y0, ny);
    }
    transposeRange(from, to, nx, ny, x0, nx, 0, ny);
}

// to = from with x and y swapped back: from holds each plane as nx lines of ny values.
void unswap(const float* from, float* to, const Geometry& g)
{
    static const bool tiles = __builtin_cpu_supports("avx2");
    const int64_t nx = g.n[0], ny = g.n[1], plane = nx * ny;
    qv::mre_host().spread(g.n[2], 1, [&](int64_t z0, int64_t z1) {
        for (int64_t z = z0; z < z1; ++z) {
            if (tiles)
                transposePlaneTiles(from + z * plane, to + z * plane, nx, ny);
            else
                transposeRange(from + z * plane, to + z * plane, nx, ny, 0, nx, 0, ny);
        }
    });
}

struct BankSetup {
    const FilterShape* shapes;
    int nf; // filters per band
    double c; // lognormal width constant
    float q; // band spacing
    float s; // sqrt of the spacing for the estimator
    bool rowsOnly; // transform along x only (the 1-D rows bank)
    int progressIndex, progressCount; // count <= 0: no progress
};

// The filters of a bank over the quadrant, band after band and within a band filter after
// filter (qn values each), from a table of ln(rho^2) made once.
std::vector<float> bankFilters(const Geometry& g, int nb, float f0, const BankSetup& b)
{
    const int64_t qn = g.quadrantCount();
    const int64_t qx = g.quadrantSize(0), qy = g.quadrantSize(1), qz = g.quadrantSize(2);
    std::vector<double> logRho2(static_cast<size_t>(qn));
    std::vector<float> weights(static_cast<size_t>(qn * b.nf));
    std::vector<float> values(static_cast<size_t>(qn * b.nf * nb));
    int64_t i = 0;
    for (int64_t jz = 0; jz < qz; ++jz)
        for (int64_t jy = 0; jy < qy; ++jy)
            for (int64_t jx = 0; jx < qx; ++jx, ++i) {
                float k2[3];
                const float r2 = g.rho2(jx, jy, jz, k2);
                logRho2[size_t(i)]
                    = r2 > 0.0f ? std::log(double(r2)) : -std::numeric_limits<double>::infinity();
                for (int f = 0; f < b.nf; ++f)
                    weights[size_t(f * qn + i)] = directionWeight(b.shapes[f], r2, k2);
            }
    float factor = 1.0f;
    for (int band = 0; band < nb; ++band) {
        const float fc = f0 * factor;
        factor *= b.q;
        const double lfc2 = std::log(double(fc) * double(fc));
        float* v = values.data() + int64_t(band) * b.nf * qn;
        for (int64_t k = 0; k < qn; ++k) {
            float l = 0.0f;
            if (std::isfinite(logRho2[size_t(k)])) {
                const double d = logRho2[size_t(k)] - lfc2;
                l = static_cast<float>(std::exp(-b.c * d * d));
            }
            for (int f = 0; f < b.nf; ++f)
                v[f * qn + k] = weights[size_t(f * qn + k)] * l;
        }
    }
    return values;
}

// The work volumes the bands' inverse transforms may take at once, in bytes: the bands run
// side by side on the host's threads, each task with a work volume of its own, as many tasks
// as bands while their work volumes fit (six for volumes of up to 2.7 M samples).
constexpr int64_t kBandWorkBytes = int64_t(128) << 20;

// Tasks for work volumes of `work` complex values.
int bandTasks(int64_t work, int nb)
{
    const int64_t fit = kBandWorkBytes / std::max<int64_t>(1, 2 * work * int64_t(sizeof(float)));
    return int(std::clamp<int64_t>(fit, 1, std::max(nb, 1)));
}

// The bank: forward transform, per band filtered copies of its transform, inverse
// transforms, summed magnitudes, then the estimator. The filters are evaluated once per
// band over the quadrant from a table of ln(rho^2) made once per bank. Each band's image is
// made by one task, filter after filter as one thread would; the tasks run on the host's
// threads.
// With `real`, image is first filled with the real volume as complex samples (value, 0) and
// is scratch afterwards: it is brought to unit size as it is filled and not handed back.
void runBank(float* image, float* frequency, float* certainty, const Geometry& g, int nb, float f0,
    const BankSetup& b, const float* filters = nullptr, const float* real = nullptr)
{
    const int64_t n = g.size();
    if (!image || n <= 0)
        return;
    const int tx = int(g.n[0]);
    const int ty = b.rowsOnly ? -int(g.n[1]) : int(g.n[1]);
    const int tz = int(g.n[2]);
    const bool valid = qv::lfe_setup_valid(nb, f0, b.q);
    // The estimate depends on the ratios of the bands only: on data brought to unit size
    // by a power of two no band magnitude or square overflows or underflows, whatever the
    // amplitude. The spectrum is handed back in the caller's units. A real volume is
    // scaled as it is widened, in one pass: its imaginary zeros change neither the largest
    // magnitude nor, scaled, themselves.
    int exponent = 0;
    if (real) {
        exponent = valid ? qv::unit_exponent(real, n) : 0;
        const double f = std::ldexp(1.0, -exponent);
        qv::mre_host().spread(n, 65536, [&](int64_t from, int64_t to) {
            for (int64_t i = from; i < to; ++i) {
                image[2 * i] = exponent ? static_cast<float>(double(real[i]) * f) : real[i];
                image[2 * i + 1] = 0.0f;
            }
        });
    }
    if (!valid) {
        GENERAL_cvfft_3d(image, tx, ty, tz, 1);
        zeroOutputs(frequency, certainty, n);
        return;
    }
    if (!real) {
        exponent = qv::unit_exponent(image, 2 * n);
        qv::scale_by_exponent(image, 2 * n, exponent);
    }

    std::vector<float> own;
    if (!filters) {
        own = bankFilters(g, nb, f0, b);
        filters = own.data();
    }
    // Where the transforms offer it, the bands are made with x and y swapped (one pass of
    // turning blocks back into rows less per filter) and the estimate's two volumes are
    // swapped back; every sample's value is the same.
    const int64_t swappedWork = b.rowsOnly ? 0 : cvfft_3d_swapped_work(tx, ty, tz);
    const bool swapped = swappedWork > 0;
    const int64_t taskWork = swapped ? swappedWork : n;
    float** bands = nullptr;
    float* stack = nullptr;
    float* work = nullptr;
    qv::LevelScope outer;
    mem_allocate(&bands, nb);
    mem_allocate(&stack, n * (nb + (swapped ? 2 : 0)));
    for (int i = 0; i < nb; ++i)
        bands[i] = stack + n * i;
    {
        qv::LevelScope inner;
        const int64_t qn = g.quadrantCount();
        const int tasks = bandTasks(taskWork, nb);
        // Every task's work volume starts 64-byte aligned, as one volume alone does, so that
        // its transforms take the same plans (they are kept by the data's alignment).
        const int64_t pitch = (2 * taskWork + 15) / 16 * 16;
        mem_allocate(&work, pitch * tasks);
        // Everything a task takes is made here, on the calling thread.
        std::deque<qv::FftScratch> scratch;
        std::vector<qv::FftScratch*> scratches;
        for (int t = 0; t < tasks; ++t)
            scratches.push_back(&scratch.emplace_back(tx, ty, tz));
        cvfft_3d_forward_tasks(image, tx, ty, tz, scratches.data(), tasks);

        // Task t makes bands t, t + tasks, ...
        qv::spread_tasks(tasks, [&](int t) {
            float* own = work + pitch * int64_t(t);
            for (int band = t; band < nb; band += tasks) {
                const float* values = filters + int64_t(band) * b.nf * qn;
                for (int f = 0; f < b.nf; ++f) {
                    // The rows or planes on the filter's zero side stay zero.
                    const int axis = b.shapes[f].oneSidedAxis;
                    FilteredMagnitude stream(image, values + f * qn, g, axis, bands[band], swapped);
                    stream.setFirst(f == 0);
                    cvfft_3d_backward_streamed(own, tx, ty, tz, axis, stream, &scratch[size_t(t)]);
                }
            }
        });
        for (int band = 0; band < nb && b.progressCount > 0; ++band)
            show_progress(1, b.progressIndex * nb + int(float(band) * float(nb) / float(nb - 1)),
                b.progressCount * nb, 0, 0, 0, 0);
    }
    if (swapped && frequency && certainty) {
        float* f = stack + n * nb;
        float* k = f + n;
        lfe_band_estimate(bands, f, k, n, nb, f0, b.s);
        unswap(f, frequency, g);
        unswap(k, certainty, g);
    } else {
        lfe_band_estimate(bands, frequency, certainty, n, nb, f0, b.s);
    }
    if (!real)
        qv::scale_by_exponent(image, 2 * n, -exponent);
}

constexpr float kSqrt2f = 1.41421354f;

} // namespace

namespace qv {

bool lfe_setup_valid(int nb, float f0, float r)
{
    return nb >= 2 && std::isfinite(f0) && f0 > 0.0f && std::isfinite(r) && r > 1.0f;
}

} // namespace qv

void lfe_lognormal_x_2d(float* out, float fc, int nx, int ny, float fovx, float fovy, float r)
{
    makeFilter(out, fc, geometry2d(nx, ny, fovx, fovy), ratioC(r), FilterShape { 0, 0 });
}

void lfe_lognormal_y_2d(float* out, float fc, int nx, int ny, float fovx, float fovy, float r)
{
    makeFilter(out, fc, geometry2d(nx, ny, fovx, fovy), ratioC(r), FilterShape { 1, 1 });
}

void lfe_lognormal_iso_2d(float* out, float fc, int nx, int ny, float fovx, float fovy, float r)
{
    makeFilter(out, fc, geometry2d(nx, ny, fovx, fovy), ratioC(r), FilterShape { -1, -1 });
}

void lfe_lognormal_soft_x(float* out, float fc, int nx, int ny, float fovx, float fovy)
{
    makeFilter(
        out, fc, geometry2d(nx, ny, fovx, fovy), 1.0 / double(kDivisor2d), FilterShape { 0, 0 });
}

void lfe_lognormal_1d(float* out, float fc, int nx, int ny, float fovx, float fovy)
{
    makeFilter(out, fc, geometry2d(nx, ny, fovx, fovy, true), 1.0 / double(kDivisor2d),
        FilterShape { -1, 0 });
}

void lfe_lognormal_x_3d(
    float* out, float fc, int nx, int ny, int nz, float fovx, float fovy, float fovz)
{
    makeFilter(
        out, fc, geometry3d(nx, ny, nz, fovx, fovy, fovz), 1.0 / kDivisor3d, FilterShape { 0, 0 });
}

void lfe_lognormal_y_3d(
    float* out, float fc, int nx, int ny, int nz, float fovx, float fovy, float fovz)
{
    makeFilter(
        out, fc, geometry3d(nx, ny, nz, fovx, fovy, fovz), 1.0 / kDivisor3d, FilterShape { 1, 1 });
}

void lfe_lognormal_z_3d(
    float* out, float fc, int nx, int ny, int nz, float fovx, float fovy, float fovz)
{
    makeFilter(
        out, fc, geometry3d(nx, ny, nz, fovx, fovy, fovz), 1.0 / kDivisor3d, FilterShape { 2, 2 });
}

void real_to_complex(float* buffer, int64_t n)
{
    if (!buffer)
        return;
    for (int64_t k = n - 1; k >= 0; --k) {
        buffer[2 * k] = buffer[k];
        buffer[2 * k + 1] = 0.0f;
    }
}

namespace {
// One band pair's terms of a block of the estimate: num += g B_i B_(i+1), den += B_i^2.
QV_MRE_CLONES [[gnu::noinline]] void pairSums(const float* __restrict bi,
    const float* __restrict bj, float g, float* __restrict num, float* __restrict den, int64_t m)
{
    for (int64_t k = 0; k < m; ++k) {
        num[k] += g * bi[k] * bj[k];
        den[k] += bi[k] * bi[k];
    }
}

// v += (g B_(i+1) - F B_i)^2.
QV_MRE_CLONES [[gnu::noinline]] void pairSpread(const float* __restrict bi,
    const float* __restrict bj, float g, const float* __restrict fr, float* __restrict v, int64_t m)
{
    for (int64_t k = 0; k < m; ++k) {
        const float d = g * bj[k] - fr[k] * bi[k];
        v[k] += d * d;
    }
}
} // namespace

namespace {
// lfe_band_estimate over the samples [from, to).
QV_MRE_CLONES void estimateSamples(float* const* bands, float* frequency, float* certainty,
    int64_t from, int64_t to, int nb, float f0, float s)
{
    const float r = s * s;
    // Blocks of samples, band-major inside a block so that the loops vectorise; each
    // sample's sums still run in order of increasing i.
    constexpr int64_t kBlock = 256;
    alignas(32) float num[kBlock], den[kBlock], v[kBlock];
    for (int64_t k0 = from; k0 < to; k0 += kBlock) {
        const int64_t m = std::min(kBlock, to - k0);
        for (int64_t k = 0; k < m; ++k)
            num[k] = den[k] = v[k] = 0.0f;
        // The per-pair estimates g_i Q_i weighted by B_i^2, written without the ratio
        // Q_i = B_(i+1)/B_i so that a zero band adds nothing instead of 0 * inf.
        float g = f0 * s;
        for (int i = 0; i + 1 < nb; ++i, g *= r)
            pairSums(bands[i] + k0, bands[i + 1] + k0, g, num, den, m);
        float* fr = frequency + k0;
        for (int64_t k = 0; k < m; ++k)
            fr[k] = (den[k] > 0.0f && num[k] > 0.0f) ? num[k] / den[k] : 0.0f;
        g = f0 * s;
        for (int i = 0; i + 1 < nb; ++i, g *= r)
            pairSpread(bands[i] + k0, bands[i + 1] + k0, g, fr, v, m);
        float* ce = certainty + k0;
        for (int64_t k = 0; k < m; ++k) {
            if (!(fr[k] > 0.0f)) {
                ce[k] = 0.0f;
                continue;
            }
            const float spread = std::sqrt(v[k] / den[k]) / fr[k];
            ce[k] = static_cast<float>(1.0 - double(spread < 1.0f ? spread : 1.0f));
        }
    }
}
} // namespace

void lfe_band_estimate(
    float* const* bands, float* frequency, float* certainty, int64_t n, int nb, float f0, float s)
{
    if (!bands || !frequency || !certainty || n <= 0)
        return;
    if (nb < 2) {
        zeroOutputs(frequency, certainty, n);
        return;
    }
    // Each sample is estimated alone: the pieces run on the host's threads.
    qv::mre_host().spread(n, 16384, [&](int64_t from, int64_t to) {
        estimateSamples(bands, frequency, certainty, from, to, nb, f0, s);
    });
}

void lfe_bank_2d(float* complex_image, float* frequency, float* certainty, int nx, int ny,
    float fovx, float fovy, int nb, float f0, float r, int progress_index, int progress_count)
{
    // ORDER: the y filter goes with the first copy, the x filter with the second.
    static const FilterShape shapes[2] = { { 1, 1 }, { 0, 0 } };
    const BankSetup b { shapes, 2, ratioC(r), r, std::sqrt(r), false, progress_index,
        progress_count };
    runBank(complex_image, frequency, certainty, geometry2d(nx, ny, fovx, fovy), nb, f0, b);
}

void lfe_bank_complex_2d(float* complex_image, float* frequency, float* certainty, int nx, int ny,
    float fovx, float fovy, int nb, float f0, float r, int progress_index, int progress_count)
{
    static const FilterShape shapes[1] = { { -1, -1 } };
    const BankSetup b { shapes, 1, ratioC(r), r, std::sqrt(r), false, progress_index,
        progress_count };
    runBank(complex_image, frequency, certainty, geometry2d(nx, ny, fovx, fovy), nb, f0, b);
}

void lfe_bank_pure_1d(float* complex_image, float* frequency, float* certainty, int nx, int ny,
    float fovx, float fovy, int nb, float f0)
{
    static const FilterShape shapes[1] = { { -1, 0 } };
    const BankSetup b { shapes, 1, 1.0 / double(kDivisor2d), 2.0f, kSqrt2f, true, 0, 0 };
    runBank(complex_image, frequency, certainty, geometry2d(nx, ny, fovx, fovy, true), nb, f0, b);
}

void lfe_bank_soft_1d(float* complex_image, float* frequency, float* certainty, int nx, int ny,
    float fovx, float fovy, int nb, float f0)
{
    static const FilterShape shapes[1] = { { 0, 0 } };
    const BankSetup b { shapes, 1, 1.0 / double(kDivisor2d), 2.0f, kSqrt2f, false, 0, 0 };
    runBank(complex_image, frequency, certainty, geometry2d(nx, ny, fovx, fovy), nb, f0, b);
}

void lfe_bank_3d(float* complex_image, float* frequency, float* certainty, int nx, int ny, int nz,
    float fovx, float fovy, float fovz, int nb, float f0, int progress_index, int progress_count)
{
    qv::LfeBank3d(nx, ny, nz, fovx, fovy, fovz, nb, f0)
        .estimate(complex_image, frequency, certainty, progress_index, progress_count);
}

qv::LfeBank3d::LfeBank3d(
    int nx, int ny, int nz, float fovx, float fovy, float fovz, int nb, float f0)
    : n_ { nx, ny, nz }
    , fov_ { fovx, fovy, fovz }
    , nb_(nb)
    , f0_(f0)
{
}

void qv::LfeBank3d::estimate(float* complex_image, float* frequency, float* certainty,
    int progress_index, int progress_count)
{
    estimate_real(nullptr, complex_image, frequency, certainty, progress_index, progress_count);
}

void qv::LfeBank3d::estimate_real(const float* image, float* work, float* frequency,
    float* certainty, int progress_index, int progress_count)
{
    static const FilterShape shapes[3] = { { 0, 0 }, { 1, 1 }, { 2, 2 } };
    const BankSetup b { shapes, 3, 1.0 / kDivisor3d, 2.0f, kSqrt2f, false, progress_index,
        progress_count };
    const Geometry g = geometry3d(n_[0], n_[1], n_[2], fov_[0], fov_[1], fov_[2]);
    if (filters_.empty() && work && g.size() > 0 && lfe_setup_valid(nb_, f0_, b.q))
        filters_ = bankFilters(g, nb_, f0_, b);
    runBank(work, frequency, certainty, g, nb_, f0_, b,
        filters_.empty() ? nullptr : filters_.data(), image);
}

void lfe_image_2d(const float* image, float* frequency, float* certainty, int nx, int ny,
    float fovx, float fovy, int nb, float f0, int complex_flag, float r, int progress_index,
    int progress_count)
{
    if (!image || nx <= 0 || ny <= 0)
        return;
    const int64_t n = int64_t(nx) * ny;
    float* work = nullptr;
    mem_allocate(&work, 2 * n);
    if (complex_flag) {
        interleave_complex(image, image + n, work, n);
        lfe_bank_complex_2d(work, frequency, certainty, nx, ny, fovx, fovy, nb, f0, r,
            progress_index, progress_count);
    } else {
        std::memcpy(work, image, sizeof(float) * size_t(n));
        real_to_complex(work, n);
        lfe_bank_2d(work, frequency, certainty, nx, ny, fovx, fovy, nb, f0, r, progress_index,
            progress_count);
    }
    mem_free(&work, 0);
}

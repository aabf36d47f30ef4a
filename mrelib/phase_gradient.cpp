/*
 * Turns sets of phase images, or of real and imaginary pairs, into maps of waves per metre and, in
 * 2-D, of wave direction. phgrad_2d and phgrad_3d pack their settings into a Context, entry checks
 * the sizes and sets the image length, run goes through the set, and single hands one image to the
 * 2-D or 3-D estimator. The 2-D estimator lives here: it fits both derivatives, takes their length
 * or their projection on a fixed angle, and may smooth the unit vectors for the direction map.
 * Averaging reuses one estimate block for each image, so every result is accumulated before the
 * next is computed.
 */
#include "mrelib/phase_gradient.h"

#include "mrelib/alloc.h"
#include "mrelib/clones.h"
#include "mrelib/freq_filters.h"
#include "mrelib/host.h"
#include "mrelib/image_set.h"
#include "mrelib/params.h"
#include "mrelib/phase_gradient_walk.h"
#include "mrelib/progress.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

using qv::phgrad::inside;
using qv::phgrad::kTwoPi;
using qv::phgrad::LineFit;
using qv::phgrad::rowPosition;

// Radians per metre to waves per metre: a gradient of 314.16 rad/m becomes 50.
constexpr float kInvTwoPi = static_cast<float>(1.0 / (2.0 * std::numbers::pi));
constexpr float kRadToDeg = static_cast<float>(180.0 / std::numbers::pi);

// The derivative along one axis of a 2-D image: a = 0 along x (walks rows of the window),
// a = 1 along y (walks columns).
void derivative2d(const float* phase, const unsigned char* mask, float* out, int nx, int ny,
    float fov, const float* weights, int hx, int hy, int progressIndex, int progressCount, int a)
{
    if (!phase || !out || nx <= 0 || ny <= 0)
        return;
    // Metres per sample along the derivative's axis, so the slopes come out in radians per metre;
    // fov 0.24 over 120 samples gives 0.002.
    const float s = fov / float(a == 0 ? nx : ny);
    const int64_t wx = 2 * int64_t(hx) + 1;
    for (int64_t y = 0; y < ny; ++y) {
        if (progressCount > 0) {
            // An image counts 2 * ny rows of progress, the x pass filling the first half and the y
            // pass the second. With ny = 64, image 1 of 3 starts at 128 of 384.
            const int64_t t = 2 * int64_t(ny);
            show_progress(2, int(progressIndex * t) + rowPosition(t, y + (a == 0 ? 0 : ny)),
                int(progressCount * t), 0, 0, 0, 0);
        }
        for (int64_t x = 0; x < nx; ++x) {
            const int64_t p = y * nx + x;
            if (!inside(mask, p)) {
                out[p] = 0.0f;
                continue;
            }
            // Offsets are clipped at the image edges rather than padded: x = 1 with hx = 2 in a
            // wide image runs from -1 to 2.
            const int64_t xl = -std::min<int64_t>(x, hx), xu = std::min<int64_t>(hx, nx - 1 - x);
            const int64_t yl = -std::min<int64_t>(y, hy), yu = std::min<int64_t>(hy, ny - 1 - y);
            // Outer: the lines; inner: the walk along the derivative's axis.
            const int64_t ol = a == 0 ? yl : xl, ou = a == 0 ? yu : xu;
            const int64_t il = a == 0 ? xl : yl, iu = a == 0 ? xu : yu;
            double w = 0, wsum = 0, total = 0;
            for (int64_t o = ol; o <= ou; ++o) {
                LineFit fit;
                double area = 0;
                float u = float(il) * s;
                for (int64_t i = il; i <= iu; ++i, u += s) {
                    const int64_t dx = a == 0 ? i : o, dy = a == 0 ? o : i;
                    const int64_t q = p + dy * nx + dx;
                    // The table is indexed by the unclipped offset, so its centre cell stays on
                    // sample p even where the window is cut at an edge.
                    const float wt = weights[(dy + hy) * wx + dx + hx];
                    const bool accept = inside(mask, q) && wt != 0.0f;
                    // Rejected samples are handed over too, flagged as such, so the fit meets the
                    // line's samples in unbroken order and the phase can be followed across a hole
                    // in the mask.
                    fit.add(phase[q], u, accept);
                    if (accept)
                        area += wt;
                }
                // One sample has no slope. A line that can be fitted counts by the summed table
                // weight of its accepted samples, so lines near the centre and well-filled lines
                // dominate.
                if (fit.c >= 2) {
                    w += fit.slope() * area;
                    wsum += area;
                    total += fit.c;
                }
            }
            // A single line of two samples passes the test above but gives 0 here; two such lines
            // make four samples and are kept. The test also keeps an empty window from dividing 0
            // by 0.
            out[p] = total > 2 ? static_cast<float>(w / wsum) : 0.0f;
        }
    }
}

// The settings shared by all images of a call. win holds full widths, len is 0 until entry sets
// it, and the direction members matter to the 2-D estimator only.
struct Context {
    bool d3;
    int nx, ny, nz;
    float fov[3];
    int win[3];
    int dirOn;
    float dirAngle;
    int64_t len;
};

const char* routine(const Context& c)
{
    return c.d3 ? "phgrad_3d" : "phgrad_2d";
}

// Expects len real values followed by len imaginary ones. The zero test also catches negative
// zeros, for which atan2 could return pi instead of 0.
void pairPhase(const float* pair, float* phase, int64_t len)
{
    const float* re = pair;
    const float* im = pair + len;
    for (int64_t i = 0; i < len; ++i)
        // Only a zero sample has no phase: a wave of any amplitude keeps its own.
        phase[i] = (re[i] == 0.0f && im[i] == 0.0f) ? 0.0f : std::atan2(im[i], re[i]);
}

// Here mask, est and dir are already those of one image. The 3-D branch drops dir and the
// direction settings.
void single(const Context& c, const float* phase, const unsigned char* mask, float* est, float* dir,
    int progressIndex, int progressCount)
{
    if (c.d3)
        phgrad_image_3d(phase, est, mask, c.nx, c.ny, c.nz, c.fov[0], c.fov[1], c.fov[2], c.win,
            progressIndex, progressCount);
    else
        phgrad_image_2d(phase, mask, est, dir, c.nx, c.ny, c.fov[0], c.fov[1], c.win[0], c.win[1],
            progressIndex, progressCount, c.dirOn, c.dirAngle);
}

// Handles a whole set, and calls itself with n = 1 and no averaging for each image of a pair set
// or an average. The tick therefore fires in the innermost call, just before the image is
// computed.
int run(const Context& c, const float* images, float* amp2, const unsigned char* mask, int n,
    int pairs, int average, phgrad_tick_fn tick, float** estimate, float** direction)
{
    if (!qv::image_set_arguments_valid(routine(c), n, pairs, average, amp2, false))
        return 0;
    if (!images || !estimate)
        return 0;
    // The effective mode must be settled before m, which sizes the outputs: three images take 3 *
    // len floats without averaging and len with it.
    average = qv::image_set_average(n, average, mask);
    const int m = average > 0 ? 1 : n;
    const int64_t len = c.len;
    // A block passed in by the caller is used as it is and must already hold len * m floats.
    if (!*estimate)
        mem_allocate(estimate, len * m);
    if (direction && !*direction)
        mem_allocate(direction, len * m);
    const int64_t step = pairs ? 2 * len : len;

    if (average == 0) {
        for (int k = 0; k < n; ++k) {
            const float* in = images + step * k;
            float* e = *estimate + len * k;
            float* d = direction ? *direction + len * k : nullptr;
            const unsigned char* mk = mask ? mask + len * k : nullptr;
            if (!pairs) {
                if (tick)
                    tick(e, d);
                single(c, in, mk, e, d, k, n);
                continue;
            }
            float* phase = nullptr;
            mem_allocate(&phase, len);
            pairPhase(in, phase, len);
            // e already points into the output, so the inner call writes in place and allocates
            // nothing. A missing direction goes in as a null address; the address of a null
            // pointer would make the inner call allocate a block.
            run(c, phase, nullptr, mk, 1, 0, 0, tick, &e, d ? &d : nullptr);
            mem_free(&phase, 0);
        }
        return m;
    }

    // Root-mean-square averages; the direction of the first image is kept.
    qv::RmsAverage avg(len, average, amp2, images, n, step);
    // Later images still need somewhere to write their direction, or they would overwrite the map
    // of the first.
    float* scratchDir = nullptr;
    if (direction && n > 1)
        mem_allocate(&scratchDir, len);
    for (int k = 0; k < n; ++k) {
        const float* in = images + step * k;
        const unsigned char* mk = mask ? mask + len * k : nullptr;
        // All images share this one block, so avg.add has to take in each estimate before the next
        // pass overwrites it.
        float* e = *estimate;
        float* d = direction ? (k == 0 ? *direction : scratchDir) : nullptr;
        run(c, in, nullptr, mk, 1, pairs, 0, tick, &e, d ? &d : nullptr);
        avg.add(k, e, nullptr, in, mk);
    }
    mem_free(&scratchDir, 0);
    avg.finish(estimate, nullptr);
    return m;
}

// The sizes are checked before their product is formed, and the product is taken in 64 bits
// because the first factor is widened.
int entry(Context& c, const float* images, float* amp2, const unsigned char* mask, int n, int pairs,
    int average, phgrad_tick_fn tick, float** estimate, float** direction)
{
    if (!qv::image_set_size_valid(routine(c), c.nx, c.ny, c.nz))
        return 0;
    c.len = int64_t(c.nx) * c.ny * c.nz;
    return run(c, images, amp2, mask, n, pairs, average, tick, estimate, direction);
}

} // namespace

// Fills a table the caller has sized for (2hx + 1) * (2hy + 1) floats as the product of two 1-D
// curves. hx = 2 gives a width of 5 and a sigma of 1.25; a half width of 0 gives a single column
// or row.
void gaussian_window_2d(float* table, int hx, int hy)
{
    if (!table || hx < 0 || hy < 0)
        return;
    const int wx = 2 * hx + 1, wy = 2 * hy + 1;
    double* gx = nullptr;
    double* gy = nullptr;
    gaussian_1d(wx / 4.0, hx, 0, wx, &gx);
    gaussian_1d(wy / 4.0, hy, 0, wy, &gy);
    for (int y = 0; y < wy; ++y)
        for (int x = 0; x < wx; ++x)
            table[y * wx + x] = static_cast<float>(gx[x] * gy[y]);
    mem_free(&gx, 1);
    mem_free(&gy, 1);
}

void phgrad_dx_2d(const float* phase, const unsigned char* mask, float* out, int nx, int ny,
    float fov, const float* weights, int hx, int hy, int progress_index, int progress_count)
{
    derivative2d(phase, mask, out, nx, ny, fov, weights, hx, hy, progress_index, progress_count, 0);
}

void phgrad_dy_2d(const float* phase, const unsigned char* mask, float* out, int nx, int ny,
    float fov, const float* weights, int hx, int hy, int progress_index, int progress_count)
{
    derivative2d(phase, mask, out, nx, ny, fov, weights, hx, hy, progress_index, progress_count, 1);
}

void phgrad_smooth_direction(float* ux, float* uy, const float* magnitude,
    const unsigned char* mask, int nx, int ny, const float* weights, int hx, int hy)
{
    if (!ux || !uy || !magnitude || nx <= 0 || ny <= 0)
        return;
    const int64_t n = int64_t(nx) * ny;
    const int64_t wx = 2 * int64_t(hx) + 1;
    // The results go to separate buffers because neighbouring windows still need the unsmoothed
    // vectors; they are copied back only at the end.
    float* sx = nullptr;
    float* sy = nullptr;
    mem_allocate(&sx, n);
    mem_allocate(&sy, n);
    for (int64_t y = 0; y < ny; ++y)
        for (int64_t x = 0; x < nx; ++x) {
            const int64_t p = y * nx + x;
            sx[p] = sy[p] = 0.0f;
            if (!inside(mask, p))
                continue;
            double ax = 0, ay = 0, t = 0;
            for (int64_t dy = -std::min<int64_t>(y, hy); dy <= std::min<int64_t>(hy, ny - 1 - y);
                 ++dy)
                for (int64_t dx = -std::min<int64_t>(x, hx);
                     dx <= std::min<int64_t>(hx, nx - 1 - x); ++dx) {
                    const int64_t q = p + dy * nx + dx;
                    const float wt = weights[(dy + hy) * wx + dx + hx];
                    if (!inside(mask, q) || wt == 0.0f)
                        continue;
                    // Weighting by the gradient's length keeps the ill-defined directions of
                    // nearly flat phase from turning the mean.
                    const double e = double(wt) * magnitude[q];
                    ax += e * ux[q];
                    ay += e * uy[q];
                    t += e;
                }
            // With no usable weight in the window the vector stays (0, 0), which later reads as
            // having no direction.
            if (t < 1e-7)
                continue;
            ax /= t;
            ay /= t;
            const double l = std::sqrt(ax * ax + ay * ay);
            // (1, 0) with weight 3 and (0, 1) with weight 1 average to (0.75, 0.25) and are
            // rescaled to about (0.95, 0.32). Opposed vectors that cancel have no length to divide
            // by and stay near zero.
            if (l > 1e-7) {
                ax /= l;
                ay /= l;
            }
            sx[p] = static_cast<float>(ax);
            sy[p] = static_cast<float>(ay);
        }
    std::memcpy(ux, sx, sizeof(float) * size_t(n));
    std::memcpy(uy, sy, sizeof(float) * size_t(n));
    mem_free(&sx, 0);
    mem_free(&sy, 0);
}

void phgrad_image_2d(const float* phase, const unsigned char* mask, float* estimate,
    float* direction, int nx, int ny, float fovx, float fovy, int wx, int wy, int progress_index,
    int progress_count, int dir_on, float dir_angle)
{
    if (!phase || !estimate || nx <= 0 || ny <= 0)
        return;
    // Half widths round down, so widths 4 and 5 both span five samples, and negative widths become
    // 0. A half width of 0 leaves one sample per line, so that axis contributes no gradient.
    const int hx = std::max(wx, 0) / 2, hy = std::max(wy, 0) / 2;
    const int64_t n = int64_t(nx) * ny;
    float* weights = nullptr;
    float* gx = nullptr;
    float* gy = nullptr;
    float* mag = nullptr;
    float* ux = nullptr;
    float* uy = nullptr;
    qv::LevelScope level;
    mem_allocate(&weights, (2 * int64_t(hx) + 1) * (2 * int64_t(hy) + 1));
    gaussian_window_2d(weights, hx, hy);
    mem_allocate(&gx, n);
    mem_allocate(&gy, n);
    phgrad_dx_2d(phase, mask, gx, nx, ny, fovx, weights, hx, hy, progress_index, progress_count);
    phgrad_dy_2d(phase, mask, gy, nx, ny, fovy, weights, hx, hy, progress_index, progress_count);
    const float* vx = gx;
    const float* vy = gy;
    if (!dir_on) {
        for (int64_t i = 0; i < n; ++i)
            estimate[i]
                = inside(mask, i) ? std::sqrt(gx[i] * gx[i] + gy[i] * gy[i]) * kInvTwoPi : 0.0f;
    } else {
        mem_allocate(&mag, n);
        mem_allocate(&ux, n);
        mem_allocate(&uy, n);
        for (int64_t i = 0; i < n; ++i) {
            mag[i] = inside(mask, i) ? std::sqrt(gx[i] * gx[i] + gy[i] * gy[i]) : 0.0f;
            // Too short a gradient gets a zero vector instead of a division by almost nothing.
            const bool unit = mag[i] >= 1e-7f;
            ux[i] = unit ? gx[i] / mag[i] : 0.0f;
            uy[i] = unit ? gy[i] / mag[i] : 0.0f;
        }
        phgrad_smooth_direction(ux, uy, mag, mask, nx, ny, weights, hx, hy);
        // The angle is negated to match the direction map, which measures with y negated. For 90
        // degrees ct is about 0 and st is -1, so the estimate is |gy| / 2 pi; the absolute value
        // makes opposite angles equivalent.
        const double theta = -double(dir_angle) * std::numbers::pi / 180.0;
        const float ct = static_cast<float>(std::cos(theta));
        const float st = static_cast<float>(std::sin(theta));
        for (int64_t i = 0; i < n; ++i)
            estimate[i] = inside(mask, i) ? std::abs(ct * gx[i] + st * gy[i]) * kInvTwoPi : 0.0f;
        // Only the direction map uses the smoothed vectors; the projection above works on the
        // fitted derivatives themselves.
        vx = ux;
        vy = uy;
    }
    if (direction)
        for (int64_t i = 0; i < n; ++i) {
            float a = 0.0f;
            if (inside(mask, i) && !(std::abs(vx[i]) < 1e-30f && std::abs(vy[i]) < 1e-30f)) {
                // The negative factor flips y: a vector (0, 1) gives -90 and is wrapped to 270,
                // while (0, -1) gives 90. Samples without a gradient or outside the mask keep 0,
                // the same value as a direction along +x.
                a = std::atan2(vy[i], vx[i]) * -kRadToDeg;
                if (a < 0.0f)
                    a += 360.0f;
            }
            direction[i] = a;
        }
}

int phgrad_2d(const float* images, float* amp2_buf, const unsigned char* mask, int nx, int ny,
    int n, int pairs_flag, int average_flag, float fovx, float fovy, const int* window,
    phgrad_tick_fn tick, float** estimate, float** direction, int dir_on, float dir_angle)
{
    // A slice is a volume with nz = 1, so entry and run need no separate size handling. A null
    // window means zero widths, which fit no line and yield an estimate of 0.
    Context c { false, nx, ny, 1, { fovx, fovy, 1.0f },
        { window ? window[0] : 0, window ? window[1] : 0, 0 }, dir_on, dir_angle, 0 };
    return entry(c, images, amp2_buf, mask, n, pairs_flag, average_flag, tick, estimate, direction);
}

int phgrad_3d(const float* images, float* amp2_buf, const unsigned char* mask, int nx, int ny,
    int nz, int n, int pairs_flag, int average_flag, float fovx, float fovy, float fovz,
    const int* window, phgrad_tick_fn tick, float** estimate)
{
    // There is no direction output in 3-D, so the direction settings are zero and a null address
    // is passed on.
    Context c { true, nx, ny, nz, { fovx, fovy, fovz },
        { window ? window[0] : 0, window ? window[1] : 0, window ? window[2] : 0 }, 0, 0.0f, 0 };
    return entry(c, images, amp2_buf, mask, n, pairs_flag, average_flag, tick, estimate, nullptr);
}

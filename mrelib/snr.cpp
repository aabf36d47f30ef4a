/*
 * Estimates how far the magnitude images and the wave amplitude stand above the noise, and turns
 * the result into masks. snr_step drives it: the magnitude stack goes through magnitude_snr, whose
 * noise level comes from snr_bg_sd or from the samples background_mask leaves outside the object.
 * pd_snr then converts that ratio into a phase noise and divides the smoothed amplitude by it, and
 * snr_pattern_mask thresholds the outcome. window_stats_3d does the windowed summing beneath both
 * ratios and the noise estimate. Volumes pass between the functions as registered blocks, which
 * the receiver frees.
 */
#include "mrelib/snr.h"

#include "mrelib/alloc.h"
#include "mrelib/host.h"
#include "mrelib/progress.h"
#include "mrelib/wave_scale.h"
#include "mrelib/window_filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr float kRayleighFactor = 1.662f; // windowed mean over background sigma
constexpr float kDefaultAmpScale = 40.5845f; // phase units per radian of data kind 8

bool sizesValid(int nx, int ny, int nz)
{
    return nx > 0 && ny > 0 && nz > 0;
}

// Turns a full width into the samples on either side of the centre: 3 gives 1, and 2 also gives 1,
// so an even width behaves like the next odd one. Zero and negative widths give 0, leaving the
// centre sample alone.
int halfWidth(int w)
{
    return std::max(0, w / 2);
}

} // namespace

// Sums the volumes per sample first, then adds shifted copies of that result, one window offset
// after another, so the cost of the window pass does not grow with n.
void window_stats_3d(const float* volumes, const unsigned char* mask, int nx, int ny, int nz, int n,
    int wx, int wy, int wz, float** sum, float** sum_sq, float** count, int squares)
{
    // The outputs are cleared before the arguments are checked, so after an early return the
    // caller finds null; window_mean_3d tests for that.
    if (sum)
        *sum = nullptr;
    if (sum_sq)
        *sum_sq = nullptr;
    if (count)
        *count = nullptr;
    if (!volumes || !sizesValid(nx, ny, nz) || n < 1)
        return;
    const int64_t N = int64_t(nx) * ny * nz;
    const int hx = halfWidth(wx), hy = halfWidth(wy), hz = halfWidth(wz);
    const bool sq = squares != 0 && sum_sq;
    // Sums over the volumes per sample, 0 outside the mask.
    float* s = nullptr;
    float* q = nullptr;
    mem_allocate(&s, N);
    if (sq)
        mem_allocate(&q, N);
    for (int64_t i = 0; i < N; ++i) {
        float a = 0.0f, b = 0.0f;
        const bool in = !mask || mask[i] == 1;
        if (in)
            for (int64_t v = 0; v < n; ++v) {
                const float x = volumes[v * N + i];
                a += x;
                b += x * x;
            }
        s[i] = a;
        if (sq)
            q[i] = b;
    }
    // The accumulation below writes into s and q, so neighbours must come from these untouched
    // copies. Padding by the half widths keeps pp + off inside the copy at the volume's edges.
    float* ps = pad_image_3d(s, nx, ny, nz, hx, hy, hz, 0);
    float* pq = sq ? pad_image_3d(q, nx, ny, nz, hx, hy, hz, 0) : nullptr;
    unsigned char* pm = pad_mask_3d(mask, nx, ny, nz, hx, hy, hz, 0);
    const int64_t X = nx + 2 * int64_t(hx), XY = X * (ny + 2 * int64_t(hy));
    // The accumulated sums start from the centre sample (s, q are the interior already).
    float* c = nullptr;
    mem_allocate(&c, N);
    for (int64_t i = 0; i < N; ++i)
        c[i] = (!mask || mask[i] == 1) ? float(n) : 0.0f;
    for (int dz = -hz; dz <= hz; ++dz)
        for (int dy = -hy; dy <= hy; ++dy)
            for (int dx = -hx; dx <= hx; ++dx) {
                if (dx == 0 && dy == 0 && dz == 0)
                    continue;
                // Linear distance to the neighbour in the padded grid. With nx = ny = 4 and half
                // widths of 1, X is 6 and XY is 36, so dx = 1, dy = -1, dz = 0 gives -5.
                const int64_t off = dz * XY + dy * X + dx;
                for (int64_t z = 0; z < nz; ++z)
                    for (int64_t y = 0; y < ny; ++y) {
                        const int64_t prow = (z + hz) * XY + (y + hy) * X + hx;
                        const int64_t row = (z * ny + y) * nx;
                        for (int64_t x = 0; x < nx; ++x) {
                            const int64_t pp = prow + x;
                            // The neighbour's own mask byte is not looked at: its sum was set to 0
                            // outside the mask, so the positive test drops it. The negated form
                            // drops a NaN neighbour as well. Squares and count follow the same
                            // decision, which keeps the three volumes consistent.
                            if (pm[pp] != 1 || !(ps[pp + off] > 0.0f))
                                continue;
                            s[row + x] += ps[pp + off];
                            if (sq)
                                q[row + x] += pq[pp + off];
                            c[row + x] += float(n);
                        }
                    }
            }
    mem_free(&pm, 0);
    mem_free(&pq, 0);
    mem_free(&ps, 0);
    // Hand the volumes over (their entries lose the local owners).
    qv::mem_rebind(s, nullptr);
    if (sq)
        qv::mem_rebind(q, nullptr);
    qv::mem_rebind(c, nullptr);
    // A sum or count the caller did not ask for is freed here, since no variable outside holds it.
    // q needs no such branch because it exists only when sum_sq was given.
    if (sum)
        *sum = s;
    else
        qv::mem_free_block(s, 0);
    if (sq)
        *sum_sq = q;
    if (count)
        *count = c;
    else
        qv::mem_free_block(c, 0);
}

// Divides in place, so the returned block is the sum volume itself. Two counted samples over three
// volumes have a count of 6, which makes this a mean per single value.
float* window_mean_3d(const float* volumes, const unsigned char* mask, int nx, int ny, int nz,
    int n, int wx, int wy, int wz)
{
    float* s = nullptr;
    float* c = nullptr;
    window_stats_3d(volumes, mask, nx, ny, nz, n, wx, wy, wz, &s, nullptr, &c, 0);
    if (!s)
        return nullptr;
    const int64_t N = int64_t(nx) * ny * nz;
    for (int64_t i = 0; i < N; ++i)
        s[i] = c[i] > 0.0f ? s[i] / c[i] : 0.0f;
    mem_free(&c, 0);
    return s;
}

// Grows the object outward in sweeps and takes as background what is not reached. The first
// min(ex, ey, ez) sweeps step to all neighbours including diagonals, later ones along just the
// axes whose count is not used up. For ex = 3, ey = 1 in 2-D, sweep 1 reaches the 8 neighbours and
// sweeps 2 and 3 step in x alone, so an object sample at x = 5 covers x = 2 to 8 in its row. A
// null mask makes everything object and leaves no background.
unsigned char* background_mask(
    const unsigned char* mask, int nx, int ny, int nz, int ex, int ey, int ez)
{
    if (!sizesValid(nx, ny, nz))
        return nullptr;
    const bool d3 = nz > 1;
    if (!d3)
        ez = 0; // ignored in 2-D
    // A one-sample border lets sweep read any listed neighbour without bounds tests. It stays 0
    // and so cannot match e, which starts at 1. In 2-D no z offsets are listed, so z needs no
    // border.
    const int pz = d3 ? 1 : 0;
    const int64_t X = nx + 2, Y = ny + 2, Z = nz + 2 * int64_t(pz), XY = X * Y;
    const int64_t N = int64_t(nx) * ny * nz;
    // Distances in 32 bits: mask samples hold 1, samples reached by sweep e hold e + 1, so
    // no erosion count can overflow. Mask bytes other than 0 and 1 are neither object nor
    // background (-1).
    int32_t* g = nullptr;
    mem_allocate(&g, XY * Z);
    std::fill(g, g + XY * Z, 0);
    for (int64_t z = 0; z < nz; ++z)
        for (int64_t y = 0; y < ny; ++y)
            for (int64_t x = 0; x < nx; ++x) {
                const unsigned char b = mask ? mask[(z * ny + y) * nx + x] : 1;
                g[(z + pz) * XY + (y + 1) * X + x + 1] = b == 0 ? 0 : (b == 1 ? 1 : -1);
            }
    std::vector<int64_t> list;
    // Marks untouched samples next to one holding e. Working in place is possible because the new
    // mark e + 1 cannot match e in the same sweep. A false return means no sample holds e + 1, so
    // the next sweep would find nothing and the loops can stop.
    auto sweep = [&](int64_t e) {
        bool changed = false;
        for (int64_t z = pz; z < Z - pz; ++z)
            for (int64_t y = 1; y < Y - 1; ++y)
                for (int64_t x = 1; x < X - 1; ++x) {
                    int32_t& v = g[z * XY + y * X + x];
                    if (v != 0)
                        continue;
                    const int32_t* p = &v;
                    for (int64_t o : list)
                        if (p[o] == e) {
                            v = static_cast<int32_t>(e + 1);
                            changed = true;
                            break;
                        }
                }
        return changed;
    };
    int64_t m = std::min(ex, ey);
    // ez joins the minimum for volumes alone; in 2-D it was set to 0 and would suppress the
    // diagonal sweeps.
    if (d3)
        m = std::min<int64_t>(m, ez);
    const int64_t top = std::max({ int64_t(ex), int64_t(ey), int64_t(ez) });
    bool growing = true;
    list.clear();
    for (int dz = -pz; dz <= pz; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy || dz)
                    list.push_back(dz * XY + dy * X + dx);
    for (int64_t e = 1; e <= m && growing; ++e)
        growing = sweep(e);
    // Numbering continues where the diagonal sweeps ended, since sweep e searches for marks of
    // value e. A negative minimum counts as no sweeps.
    for (int64_t e = std::max<int64_t>(m, 0) + 1; e <= top && growing; ++e) {
        list.clear();
        if (ex >= e) {
            list.push_back(-1);
            list.push_back(1);
        }
        if (ey >= e) {
            list.push_back(-X);
            list.push_back(X);
        }
        if (d3 && ez >= e) {
            list.push_back(-XY);
            list.push_back(XY);
        }
        growing = sweep(e);
    }
    unsigned char* out = qv::mem_allocate_returned<unsigned char>(N);
    // Samples still 0 were not reached. The -1 entries come out as 0 too, which keeps those mask
    // bytes out of the noise estimate.
    for (int64_t z = 0; z < nz; ++z)
        for (int64_t y = 0; y < ny; ++y)
            for (int64_t x = 0; x < nx; ++x)
                out[(z * ny + y) * nx + x] = g[(z + pz) * XY + (y + 1) * X + x + 1] == 0 ? 1 : 0;
    mem_free(&g, 0);
    return out;
}

float noise_sd_estimate(const float* magnitudes, const unsigned char* background, int nx, int ny,
    int nz, int n, int wx, int wy, int wz)
{
    if (!magnitudes || !background || !sizesValid(nx, ny, nz) || n < 1)
        return 0.0f;
    const int64_t N = int64_t(nx) * ny * nz;
    float* sd = nullptr;
    if (n >= 2) {
        float* s = nullptr;
        mem_allocate(&s, N);
        for (int64_t i = 0; i < N; ++i) {
            s[i] = 0.0f;
            if (background[i] != 1)
                continue;
            double a = 0.0, b = 0.0;
            for (int64_t v = 0; v < n; ++v) {
                const double x = magnitudes[v * N + i];
                a += x;
                b += x * x;
            }
            // Sample variance from the running sums: values 3 and 5 give a = 8, b = 34 and (34 -
            // 32) / 1 = 2. Rounding can push it slightly below zero for nearly constant data,
            // hence the test before the square root.
            const double var = (b - a * a / n) / (n - 1);
            s[i] = var > 0.0 ? static_cast<float>(std::sqrt(var)) : 0.0f;
        }
        // Neighbours with zero deviation do not enter this mean, because window_stats_3d takes in
        // neighbours with positive sums only.
        sd = window_mean_3d(s, background, nx, ny, nz, 1, wx, wy, wz);
        mem_free(&s, 0);
    } else {
        float* S = nullptr;
        float* Q = nullptr;
        float* C = nullptr;
        // With a single volume the count is the number of samples used in the window. The divisor
        // c - 1 needs at least two; fewer give 0. S is overwritten with the deviations and becomes
        // sd.
        window_stats_3d(magnitudes, background, nx, ny, nz, 1, wx, wy, wz, &S, &Q, &C, 1);
        for (int64_t i = 0; i < N; ++i) {
            const double c = C[i];
            const double var
                = c >= 2.0 ? (double(Q[i]) - double(S[i]) * S[i] / c) / (c - 1.0) : 0.0;
            S[i] = var > 0.0 ? static_cast<float>(std::sqrt(var)) : 0.0f;
        }
        mem_free(&C, 0);
        mem_free(&Q, 0);
        sd = S;
    }
    // The median over the background samples (gathered in place at the front).
    int64_t k = 0;
    // k cannot run ahead of i, so a value is read before its slot is overwritten.
    for (int64_t i = 0; i < N; ++i)
        if (background[i] == 1)
            sd[k++] = sd[i];
    const float sigma = k > 0 ? median_select(sd, k) : 0.0f;
    qv::mem_free_block(sd, 0);
    return sigma;
}

float* magnitude_snr(const float* magnitudes, const unsigned char* mask, const inversion_params* p,
    int nx, int ny, int nz, int n, int wx, int wy, int wz, float* noise_sd)
{
    if (noise_sd)
        *noise_sd = 0.0f;
    if (!magnitudes || !p || !sizesValid(nx, ny, nz) || n < 1)
        return nullptr;
    float* mean = window_mean_3d(magnitudes, mask, nx, ny, nz, n, wx, wy, wz);
    float sigma = p->snr_bg_sd;
    // The negated test sends a NaN setting to the estimate, as well as zero and negative ones.
    if (!(sigma > 0.0f)) {
        unsigned char* bg = background_mask(
            mask, nx, ny, nz, p->snr_bg_erode[0], p->snr_bg_erode[1], p->snr_bg_erode[2]);
        sigma = noise_sd_estimate(magnitudes, bg, nx, ny, nz, n, wx, wy, wz);
        qv::mem_free_block(bg, 0);
    }
    if (noise_sd)
        *noise_sd = sigma;
    const float t = kRayleighFactor * sigma;
    // Sigma is 0, for instance, when a null or full mask leaves no background samples. The mean is
    // freed here because the caller gets null.
    if (!(t > 0.0f)) {
        qv::mem_free_block(mean, 0);
        return nullptr;
    }
    const int64_t N = int64_t(nx) * ny * nz;
    // With sigma = 2 the divisor is 3.324, so a mean of 33.24 becomes 10.
    for (int64_t i = 0; i < N; ++i)
        if (mean[i] > 0.0f)
            mean[i] /= t;
    return mean;
}

float* pd_snr(const float* magnitude_snr, const float* amplitude, float scale,
    const unsigned char* mask, int nx, int ny, int nz, int wx, int wy, int wz)
{
    if (!magnitude_snr || !amplitude || !mask || !(scale > 0.0f) || !sizesValid(nx, ny, nz))
        return nullptr;
    const int64_t N = int64_t(nx) * ny * nz;
    float* noise = nullptr;
    mem_allocate(&noise, N);
    // The phase noise falls as the magnitude ratio rises: a ratio of 1 gives 1.111, a ratio of 2
    // gives asin(0.5) / 1.414 = 0.370. Below 1 the arcsine has no real value; the 0 stored there,
    // and for NaN, makes the last loop write 0.
    for (int64_t i = 0; i < N; ++i) {
        const float s = magnitude_snr[i];
        noise[i] = s >= 1.0f ? static_cast<float>(std::asin(1.0 / s) / std::sqrt(2.0)) : 0.0f;
    }
    float* out = window_mean_3d(amplitude, mask, nx, ny, nz, 1, wx, wy, wz);
    // With a mean amplitude of 81.169, a scale of 40.5845 and a noise of 0.370, the result is 2 /
    // 0.370, about 5.4.
    for (int64_t i = 0; i < N; ++i)
        out[i] = (mask[i] == 1 && noise[i] > 0.0f) ? out[i] / scale / noise[i] : 0.0f;
    mem_free(&noise, 0);
    return out;
}

unsigned char* snr_pattern_mask(
    const float* snr, const unsigned char* mask, int nx, int ny, int nz, float threshold, int block)
{
    if (!snr || !sizesValid(nx, ny, nz))
        return nullptr;
    unsigned char* out = qv::mem_allocate_returned<unsigned char>(int64_t(nx) * ny * nz);
    int64_t i = 0;
    for (int64_t z = 0; z < nz; ++z)
        for (int64_t y = 0; y < ny; ++y)
            for (int64_t x = 0; x < nx; ++x, ++i) {
                if (mask && mask[i] == 0) {
                    out[i] = 0;
                    continue;
                }
                // With block = 2, the sample x = 2, y = z = 0 gets 1, and x = y = 2, z = 0 gets 2
                // % 2 = 0. Testing block >= 1 first also avoids a division by zero.
                if (!(snr[i] < threshold))
                    out[i] = 1;
                else if (block >= 1)
                    out[i] = static_cast<unsigned char>((x / block + y / block + z / block) % 2);
                else
                    out[i] = 0;
            }
    return out;
}

unsigned char* snr_step(const float* harmonic, const unsigned char* mask, inversion_params* p)
{
    if (!p || !harmonic)
        return nullptr;
    // Zero means no factor was given. A negative one passes here, but pd_snr then returns null for
    // it.
    float scale = p->snr_amp_scale;
    if (scale == 0.0f) {
        if (p->data_kind == 8) {
            scale = kDefaultAmpScale;
        } else {
            host_print_line("SNR processing error:\n");
            host_print_line("User must supply snr_amp_scale factor for this data.\n");
            return nullptr;
        }
    }
    const int nx = p->nx, ny = p->ny, nz = p->nz, m = p->n_offsets;
    if (!sizesValid(nx, ny, nz) || m < 1)
        return nullptr;
    const int64_t N = int64_t(nx) * ny * nz;
    const int wx = p->snr_win[0], wy = p->snr_win[1], wz = p->snr_win[2];
    host_status_text("SNR ");

    float* stack = nullptr;
    mem_allocate(&stack, N * m);
    host_read_magnitude_all(p, stack);
    float sigma = 0.0f;
    float* mag = magnitude_snr(stack, mask, p, nx, ny, nz, m, wx, wy, wz, &sigma);
    mem_free(&stack, 0);

    float* pd = nullptr;
    if (!mag) {
        if (p->snr_bg_sd <= 0.0f)
            host_status_float("(bg std.dev. = %.3f) ", sigma);
        host_print_line(": Unable to create Magnitude SNR image. ");
    } else {
        if (p->snr_bg_sd > 0.0f)
            host_status_float("(bg std.dev. %.3f) ", p->snr_bg_sd);
        else
            host_status_float("(bg std.dev. = %.3f) ", sigma);
        float* amplitude = nullptr;
        mem_allocate(&amplitude, N);
        for (int64_t i = 0; i < N; ++i) {
            const float re = harmonic[i], im = harmonic[N + i];
            amplitude[i] = qv::complex_magnitude(re, im);
        }
        // Without a mask this is null, yet the magnitude image can still be stored through
        // snr_magout.
        pd = pd_snr(mag, amplitude, scale, mask, nx, ny, nz, wx, wy, wz);
        if (!pd)
            host_print_line(": Unable to create Phase Difference SNR image. ");
        if (p->snr_aux_out && pd) {
            host_store_planes(mag, p, 1, nullptr, p->snr_aux_out, 0, 2);
            host_store_planes(pd, p, 1, nullptr, p->snr_aux_out, 1, 2);
        }
        if (p->snr_magout)
            host_store_planes(mag, p, 1, nullptr, p->snr_magout, 0, 1);
        if (p->snr_pdout && pd)
            host_store_planes(pd, p, 1, nullptr, p->snr_pdout, 0, 1);
        mem_free(&amplitude, 0);
        mem_free(&mag, 0);
    }
    if (!pd)
        return nullptr;
    if (!p->snr_mask && !p->snr_maskout) {
        mem_free(&pd, 0);
        return nullptr;
    }
    // The returns above leave the earlier weight mask in place; from here it is freed and
    // replaced. Block 0 makes it a plain threshold mask, while result may carry the checkerboard.
    mem_free(&p->snr_weight_mask, 0);
    p->snr_weight_mask = snr_pattern_mask(pd, mask, nx, ny, nz, p->snr_threshold, 0);
    unsigned char* result
        = snr_pattern_mask(pd, mask, nx, ny, nz, p->snr_threshold, p->snr_mask_pattern);
    if (p->mask_out && p->snr_mask == 1 && mask)
        host_store_mask(mask, p, nullptr, p->mask_out, 0, 1);
    // When wsum is 1 and the run has several passes, the mask is stored only if snr_pdout is set.
    // It is returned to the caller either way.
    if (p->snr_maskout && (p->wsum != 1 || p->snr_pdout || run_context(5) <= 1))
        host_store_mask(result, p, nullptr, p->snr_maskout, 0, 1);
    mem_free(&pd, 0);
    return result;
}

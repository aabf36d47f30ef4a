/*
 * Carries the wave data from offset images to a harmonic pair and back to images. Mean removal
 * works on the offset images; the harmonic extraction then overwrites images 1 and 2 with the real
 * and imaginary parts, the pair the later functions read as two consecutive blocks of n values.
 * The harmonic step derives amplitude and phase from that pair, tightens the mask, stores the
 * wanted maps and may reweight the pair in place, so it must run before anything that expects the
 * weighted pair. The two image stores rebuild time steps from a pair through one synthesis
 * routine, whose file-level cache makes it a sequence of calls to be run from step 0 to a closing
 * call.
 */
#include "mrelib/pipeline_steps.h"

#include "mrelib/alloc.h"
#include "mrelib/clones.h"
#include "mrelib/host.h"
#include "mrelib/masks.h"
#include "mrelib/run_reset.h"
#include "mrelib/wave_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// The synthesis cache: an interleaved copy of the pair being synthesised (and which pair
// it copies), and the output buffer synth_image allocated itself.
float* g_synthCache = nullptr;
// The cached pair is recognised by address and length alone, so new values at the same address are
// picked up only after a call with k = 0 or a closing call has dropped the cache.
const float* g_synthSource = nullptr;
int64_t g_synthCount = 0;
// Remembered so that the closing call frees only a buffer allocated here, never one the caller
// brought.
float* g_synthOwned = nullptr;

void freeSynthCache()
{
    mem_free(&g_synthCache, 0);
    g_synthSource = nullptr;
    g_synthCount = 0;
}

int64_t volumeOf(const inversion_params* p)
{
    return int64_t(p->nx) * p->ny * p->nz;
}

} // namespace

namespace qv {

// Frees the cache but only forgets the output buffer, whose pointer is held by the caller of
// synth_image.
void synth_image_reset()
{
    freeSynthCache();
    g_synthOwned = nullptr;
}

} // namespace qv

// Each image loses its own mean, taken over the masked pixels, and is set to 0 outside the mask.
// With values 3, 5, 10 and mask 1, 1, 0 the mean is 4 and the image becomes -1, 1, 0. An empty
// mask gives a mean of 0 and an image of zeros; a null mask counts every pixel.
void global_dc_removal(float* data, const unsigned char* mask, int64_t n, int m)
{
    if (!data || n <= 0)
        return;
    host_status_text("Global DC removal ");
    for (int64_t j = 0; j < m; ++j) {
        float* image = data + j * n;
        float sum = 0.0f;
        int64_t count = 0;
        for (int64_t i = 0; i < n; ++i)
            if (!mask || mask[i]) {
                sum += image[i];
                ++count;
            }
        const float mean = count ? sum / static_cast<float>(count) : 0.0f;
        for (int64_t i = 0; i < n; ++i)
            image[i] = (!mask || mask[i]) ? image[i] - mean : 0.0f;
    }
    host_status_clear();
}

// Unlike global_dc_removal, this takes one mean over all m images together and leaves the input
// untouched. Masked pixels are copied and the others get that mean. The result is null when no
// pixel counts, so callers must test it; otherwise the caller owns the buffer and frees it.
float* masked_mean_fill(const float* data, const unsigned char* mask, int64_t n, int m)
{
    if (!data || n <= 0 || m <= 0)
        return nullptr;
    double sum = 0.0;
    int64_t count = 0;
    for (int64_t j = 0; j < m; ++j)
        for (int64_t i = 0; i < n; ++i)
            if (!mask || mask[i]) {
                sum += data[j * n + i];
                ++count;
            }
    if (count == 0)
        return nullptr;
    const float mean = static_cast<float>(sum / static_cast<double>(count));
    float* out = qv::mem_allocate_returned<float>(n * m, 1);
    for (int64_t j = 0; j < m; ++j)
        for (int64_t i = 0; i < n; ++i)
            out[j * n + i] = (!mask || mask[i]) ? data[j * n + i] : mean;
    return out;
}

namespace {

// Pixels of one block of the harmonic extraction: its sums stay in the first-level cache
// while the n offset images stream past.
constexpr int64_t kHarmonicBlock = 512;

// The sums of one block of pixels, image by image: each pixel adds its offsets in the
// order t = 0, 1, ... as a pixel-by-pixel sum would, so the lanes round alike.
QV_MRE_CLONES void harmonicBlock(const float* data, int64_t image, int64_t base, int64_t w, int n,
    const float* c, const float* s, float* re, float* im)
{
    for (int64_t q = 0; q < w; ++q)
        re[q] = im[q] = 0.0f;
    for (int64_t t = 0; t < n; ++t) {
        const float* x = data + t * image + base;
        const float ct = c[t], st = s[t];
        for (int64_t q = 0; q < w; ++q) {
            re[q] += x[q] * ct;
            im[q] += x[q] * st;
        }
    }
}

} // namespace

// Projects each pixel's n samples on harmonic h: image 1 gets 2/n times the cosine sum, image 2
// minus 2/n times the sine sum, so A cos(wt + f) yields A cos f and A sin f. With n = 4 and h = 1
// the cosine weights are 0.5, 0, -0.5, 0, and samples 1, 0, -1, 0 give the pair (1, 0). The guard
// keeps h below n/2: n = 4 allows h = 1 but not 2. When it fails, the data stay as they were.
void phase_offset_filter_2d(float* data, int a, int b, int n, int h)
{
    // Images 1 and 2 receive the result: they must exist.
    if (!data || a <= 0 || b <= 0 || n < 3 || h > (n - 1) / 2)
        return;
    const int64_t image = int64_t(a) * b;
    float* tables = nullptr;
    mem_allocate(&tables, 2 * int64_t(n));
    float* c = tables;
    float* s = tables + n;
    const double step = 2.0 * std::numbers::pi * h / n;
    double phi = 0.0;
    for (int t = 0; t < n; ++t) {
        c[t] = static_cast<float>(std::cos(phi) * 2.0 / n);
        s[t] = static_cast<float>(-(std::sin(phi) * 2.0 / n));
        phi += step;
    }
    // A block's sums are complete before its pixels of images 1 and 2 are overwritten; a
    // block reads and writes its own pixels only, so the pieces run on the host's threads.
    qv::mre_host().spread(image, 8 * kHarmonicBlock, [&](int64_t from, int64_t to) {
        // Declared inside the piece, so pieces running at the same time do not share sums.
        alignas(64) float re[kHarmonicBlock];
        alignas(64) float im[kHarmonicBlock];
        for (int64_t base = from; base < to; base += kHarmonicBlock) {
            // The last block of a piece may be shorter than kHarmonicBlock.
            const int64_t w = std::min(kHarmonicBlock, to - base);
            harmonicBlock(data, image, base, w, n, c, s, re, im);
            std::memcpy(data + image + base, re, sizeof(float) * size_t(w));
            std::memcpy(data + 2 * image + base, im, sizeof(float) * size_t(w));
        }
    });
    mem_free(&tables, 0);
}

namespace {

QV_MRE_CLONES void amplitudeOf(const float* re, const float* im, float* amplitude, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        amplitude[i] = qv::complex_magnitude(re[i], im[i]);
}

} // namespace

// Either output may be null and is then skipped. The phase is in radians, from -pi to pi.
void phase_amplitude(const float* re, const float* im, float* amplitude, float* phase, int64_t n)
{
    if (phase)
        for (int64_t i = 0; i < n; ++i) {
            const float r = re[i], m = im[i];
            // Only a zero sample has no phase: a wave of any amplitude keeps its own.
            phase[i] = (r == 0.0f && m == 0.0f)
                ? 0.0f
                : static_cast<float>(std::atan2(double(m), double(r)));
        }
    if (amplitude)
        qv::mre_host().spread(n, 16384, [&](int64_t from, int64_t to) {
            amplitudeOf(re + from, im + from, amplitude + from, to - from);
        });
}

// The threshold can only take pixels out, but the smoothing that follows may put some back, which
// is why harmonic_step clears the left-out pixels again afterwards.
void amplitude_mask(
    unsigned char* mask, const float* amplitude, int nx, int ny, int nz, int threshold, int smooth)
{
    if (!mask || !amplitude || nx <= 0 || ny <= 0 || nz <= 0)
        return;
    const int64_t plane = int64_t(nx) * ny, n = plane * nz;
    const float t = static_cast<float>(threshold);
    for (int64_t i = 0; i < n; ++i)
        if (mask[i] && amplitude[i] < t)
            mask[i] = 0;
    if (smooth)
        for (int64_t z = 0; z < nz; ++z)
            smooth_mask_slice(mask + z * plane, nx, ny);
}

// Scales each pixel to unit amplitude and keeps its phase: the pair (3, 4) with amplitude 5
// becomes (0.6, 0.8).
void amplitude_division(const float* amplitude, float* pair, int64_t n)
{
    float* re = pair;
    float* im = pair + n;
    // A pixel counts as without wave below 1e-6 of the largest amplitude: the wave's own
    // size decides nothing.
    float top = 0.0f;
    // Non-finite amplitudes are skipped, since one infinite value would raise the limit above
    // every real wave and zero them all.
    for (int64_t i = 0; i < n; ++i)
        if (std::isfinite(amplitude[i]))
            top = std::max(top, amplitude[i]);
    const float least = 1e-6f * top;
    for (int64_t i = 0; i < n; ++i) {
        const float a = amplitude[i];
        // The second test matters when all amplitudes are 0: the limit is then 0 too, and the
        // first test alone would let 0 / 0 through. A NaN amplitude fails both and its pixel is
        // zeroed.
        if (a >= least && a > 0.0f) {
            re[i] /= a;
            im[i] /= a;
        } else {
            re[i] = 0.0f;
            im[i] = 0.0f;
        }
    }
}

// Both parts shrink by the same factor, so the phase is kept: with limit 100, an amplitude of 250
// is scaled by 0.4 and ends at 100.
void amplitude_suppression(const float* amplitude, float* pair, int64_t n, float limit)
{
    host_status_float("Suppressing amplitudes larger than %.0f", limit);
    float* re = pair;
    float* im = pair + n;
    for (int64_t i = 0; i < n; ++i)
        if (amplitude[i] > limit) {
            const float f = limit / amplitude[i];
            re[i] *= f;
            im[i] *= f;
        }
    host_status_clear();
}

void radians_to_degrees(const float* in, float* out, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        out[i] = in[i] * 57.29578f;
}

// Returns the factor harmonic_step multiplies amplitudes by to get displacement. A positive menc
// decides it alone; otherwise it is worked out from the gradient settings and the vibration
// period, and mech_freq must then be nonzero because T is converted to an integer.
float displacement_scale(const inversion_params* p)
{
    const double pi = std::numbers::pi;
    // Radians per unit of the stored phase; the two ends of phase_range must differ.
    const float r = static_cast<float>(2.0 * pi / double(p->phase_range[1] - p->phase_range[0]));
    const float T = 1e6f / p->mech_freq; // one vibration period in microseconds
    if (p->menc > 0.0f)
        return r * p->menc;
    if (p->gradient_type != 0) {
        int h = static_cast<int>(T * 0.5f);
        // Rounds up to a multiple of 4: at 60 Hz half the period is 8333, which becomes 8336.
        h = (h + 3) / 4 * 4;
        return static_cast<float>(double(r * 4.0f) * pi * 1e10
            / (2.0 * h * 336119.2474834992 * p->gradient_pairs * double(p->gradient_amp)));
    }
    int t8 = static_cast<int>(T) / 4 * 4;
    t8 = t8 / 8 * 8;
    // w is rounded up to a multiple of 4 and is at least 4; an amplitude of 4 gives 334, then 336.
    int w = static_cast<int>(double(p->gradient_amp) * 184 / 2.2);
    w = std::max(4, (w + 3) / 4 * 4);
    int A = t8 / 2 - 2 * w;
    double amplitude = p->gradient_amp;
    // Two widths w and one A must fit in half of t8. At 1000 Hz t8 is 1000, and w = 336 would
    // leave A = 500 - 672 = -172, so w is cut to 248 and A set to 4, which fills the 500 exactly.
    if (A < 4) {
        w = (t8 - 8) / 4 / 4 * 4;
        A = 4;
        amplitude = w / 184.0;
    }
    return static_cast<float>(
        double(r) * pi * 1e10 / (2.0 * (A + w) * 106990.079410654 * p->gradient_pairs * amplitude));
}

// Order matters here: amplitude and phase are taken from the pair before weighting changes it, and
// the maps are masked only once the mask is final. On return the mask may be tighter and the pair
// reweighted, both in place.
void harmonic_step(inversion_params* p, float* pair, float* phase_out, float* amplitude_copy,
    unsigned char* mask, int a, int b)
{
    if (!p || !pair)
        return;
    const int64_t n = volumeOf(p);
    // Groups the working buffers so that one call at the end frees them; a phase buffer from the
    // caller was allocated earlier and is not among them.
    const int level = mem_new_level();
    float* amplitude = nullptr;
    float* displacement = nullptr;
    float* degrees = nullptr;
    mem_allocate(&amplitude, n);
    if (p->disp_on)
        mem_allocate(&displacement, n);
    // The phase is worked out only when the caller keeps it or it is stored.
    float* phase = phase_out;
    if (!phase && p->amp_out)
        mem_allocate(&phase, n);

    phase_amplitude(pair, pair + n, amplitude, phase, n);
    amplitude_mask(mask, amplitude, p->nx, p->ny, p->nz, p->amplitude_threshold, p->smooth_mask);
    // The smoothing fills holes of the mask: the pixels left out of the pass stay out.
    if (mask && p->left_out)
        for (int64_t i = 0; i < n; ++i)
            if (p->left_out[i])
                mask[i] = 0;
    if (p->disp_on) {
        const float k = displacement_scale(p);
        for (int64_t i = 0; i < n; ++i)
            displacement[i] = amplitude[i] * k;
        apply_mask(displacement, mask, n);
        host_store_planes(displacement, p, 1, nullptr, p->disp_out, a, b);
    }
    if (p->mask_out && p->snr_mask == 0 && mask)
        host_store_mask(mask, p, nullptr, p->mask_out, a, b);
    const bool weighting = p->ampweight[0] != 0 || p->ampweight[1] != 0;
    // Copied before the amplitude is masked for storing, so the copy is the same whether or not
    // amp_out is set.
    if (amplitude_copy && weighting)
        std::memcpy(amplitude_copy, amplitude, sizeof(float) * size_t(n));
    // Division takes precedence; the second weight is used as the amplitude limit only when the
    // first is 0.
    if (p->ampweight[0])
        amplitude_division(amplitude, pair, n);
    else if (p->ampweight[1] != 0)
        amplitude_suppression(amplitude, pair, n, static_cast<float>(p->ampweight[1]));
    if (phase)
        apply_mask(phase, mask, n);
    // Amplitude and phase alternate in the output: component 1 of 3 fills places 2 and 3 of 6. The
    // phase buffer exists here, either the caller's or the one allocated above.
    if (p->amp_out) {
        apply_mask(amplitude, mask, n);
        host_store_real(
            amplitude, nullptr, p, 1, p->store_scale, nullptr, p->amp_out, 2 * a, 2 * b);
        // Degrees go to a buffer of their own, because phase may be the caller's and must stay in
        // radians.
        mem_allocate(&degrees, n);
        radians_to_degrees(phase, degrees, n);
        host_store_real(
            degrees, nullptr, p, 1, p->store_scale, nullptr, p->amp_out, 2 * a + 1, 2 * b);
    }
    mem_free_level(level, 0);
}

// Computes time step k of steps as re cos(phi) - im sin(phi) with phi = 2 pi h k / steps, plus
// offset. With h = 1 and 4 steps the images are re, -im, -re, im. Start with *out null to have the
// buffer allocated, and finish with k >= steps or k negative, which frees the cache and that
// buffer and returns null.
float* synth_image(const float* pair, float** out, int64_t n, int h, int k, int steps, float offset)
{
    if (!out)
        return nullptr;
    if (k < 0)
        k = steps;
    if (k >= steps) {
        freeSynthCache();
        if (g_synthOwned && *out == g_synthOwned)
            mem_free(out, 0);
        g_synthOwned = nullptr;
        return nullptr;
    }
    if (!pair || n <= 0)
        return *out;
    if (!*out) {
        mem_allocate(out, n);
        g_synthOwned = *out;
    }
    float* image = *out;
    // At phi = 0 the image is just the real part, so no cache is needed; dropping the old one here
    // makes a new sequence read the pair afresh.
    if (k == 0) {
        freeSynthCache();
        for (int64_t i = 0; i < n; ++i)
            image[i] = offset != 0.0f ? pair[i] + offset : pair[i];
        return image;
    }
    // Normally built at k = 1 and reused by the later steps, which therefore do not see changes
    // made to the pair in between.
    if (!g_synthCache || g_synthSource != pair || g_synthCount != n) {
        freeSynthCache();
        mem_allocate(&g_synthCache, 2 * n);
        for (int64_t i = 0; i < n; ++i) {
            g_synthCache[2 * i] = pair[i];
            g_synthCache[2 * i + 1] = pair[n + i];
        }
        g_synthSource = pair;
        g_synthCount = n;
    }
    const double phi = 2.0 * std::numbers::pi * h * k / steps;
    const float c = static_cast<float>(std::cos(phi)), s = static_cast<float>(std::sin(phi));
    for (int64_t i = 0; i < n; ++i) {
        const float v = g_synthCache[2 * i] * c - g_synthCache[2 * i + 1] * s;
        image[i] = offset != 0.0f ? v + offset : v;
    }
    // Only the cache goes at the last step; the image is still in use until the closing call.
    if (k == steps - 1)
        freeSynthCache();
    return image;
}

// Rebuilds n_offsets time steps and stores them one by one, reusing one buffer. Component a of b
// takes a run of m places: with m = 8, component 1 of 3 fills 8 to 15 of 24.
void store_dirf_images(
    const float* pair, const unsigned char* mask, inversion_params* p, int a, int b)
{
    if (!p || !pair)
        return;
    const int64_t n = volumeOf(p);
    const int m = p->n_offsets;
    float* image = nullptr;
    for (int i = 0; i < m; ++i) {
        synth_image(pair, &image, n, p->harmonic_number, i, m, 0.0f);
        if (p->dirf_mask && mask)
            apply_mask(image, mask, n);
        host_store_planes(image, p, 1, nullptr, p->dirf_out, a * m + i, b * m);
    }
    // Step m closes the sequence and frees the image buffer.
    synth_image(pair, &image, n, p->harmonic_number, m, m, 0.0f);
}

void store_interp_images(
    const float* pair, const unsigned char* mask, inversion_params* p, int a, int b)
{
    if (!p || !pair)
        return;
    const int64_t n = volumeOf(p);
    const int m = p->ninterp;
    const float offset = p->data_kind == 8 ? 128.0f : 0.0f;
    host_status_text("interpolating images");
    float* image = nullptr;
    for (int i = 0; i < m; ++i) {
        if (i > 0)
            host_status_text(".");
        synth_image(pair, &image, n, p->harmonic_number, i, m, offset);
        // Masking comes after the offset has been added, and touches only this image, which the
        // next step rewrites in full.
        if (p->interp_mask && mask)
            apply_mask(image, mask, n);
        host_store_real_ex(
            image, nullptr, p, 1, p->store_scale, nullptr, p->interp_out, 0, a * m + i, b * m);
    }
    synth_image(pair, &image, n, p->harmonic_number, m, m, offset);
    host_status_clear();
}

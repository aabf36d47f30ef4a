/*
 * Estimates local wave frequency and certainty from wave images, turns the frequency into
 * stiffness and stores the maps, for 2-D planes and for volumes. The offset steps estimate image
 * by image, filter and mask each result, add it to running sums and average at the end; the xyz
 * steps make one estimate from the components together. Both paths finish in the same store
 * sequence, which reuses the frequency buffer for stiffness and scales the certainty in place, so
 * its order matters. Volumes are estimated whole or slice by slice, as lfe_2d_slices selects.
 * Smoothing by certainty rests on box sums run along one axis at a time, so its cost does not grow
 * with the window.
 */
#include "mrelib/lfe_steps.h"

#include "mrelib/alloc.h"
#include "mrelib/host.h"
#include "mrelib/lfe.h"
#include "mrelib/lfe_bank.h"
#include "mrelib/progress.h"
#include "mrelib/stage_filters.h"
#include "mrelib/step_common.h"

#include <algorithm>
#include <cstring>

namespace {

// Zero-padded box sums of half width h along one axis (stride, n samples per line,
// `lines` lines whose starts are given by the walk below), in place over doubles.
void boxAxis(double* v, int64_t nx, int64_t ny, int64_t nz, int axis, int64_t h, double* line)
{
    // A half width of 0 is a window of one sample, whose sum is the sample itself.
    if (h <= 0)
        return;
    const int64_t n[3] = { nx, ny, nz };
    const int64_t stride[3] = { 1, nx, nx * ny };
    const int64_t len = n[axis];
    const int b = (axis + 1) % 3, c = (axis + 2) % 3;
    for (int64_t j = 0; j < n[c]; ++j)
        for (int64_t i = 0; i < n[b]; ++i) {
            double* base = v + i * stride[b] + j * stride[c];
            // line[k + 1] = sum of the first k + 1 samples.
            line[0] = 0.0;
            // The whole line is summed before any sample is overwritten; that is what makes
            // working in place possible.
            for (int64_t k = 0; k < len; ++k)
                line[k + 1] = line[k] + base[k * stride[axis]];
            for (int64_t k = 0; k < len; ++k) {
                // The window is cut at the ends of the line. With samples 1, 2, 3, 4 and h = 1,
                // line is 0, 1, 3, 6, 10: k = 0 gives 3 - 0 = 3, and k = 3 gives 10 - 3 = 7.
                const int64_t lo = std::max<int64_t>(0, k - h);
                const int64_t hi = std::min<int64_t>(len - 1, k + h);
                base[k * stride[axis]] = line[hi + 1] - line[lo];
            }
        }
}

void weighting(
    float* values, const float* certainty, const unsigned char* mask, inversion_params* p, bool d3)
{
    if (d3)
        lfe_certainty_weighting_3d(values, certainty, mask, p);
    else
        lfe_certainty_weighting_2d(values, certainty, mask, p);
}

// The stores that end every LFE step: the frequency estimate; the frequency turned into
// stiffness (weighted by certainty within the mask when lfe_cert is set); the certainty
// x 1000; the stiffness, with the SNR mask when it applies (snr may be null).
void storeResults(inversion_params* p, float* f, float* k, int64_t len, const unsigned char* mask,
    const unsigned char* snr, bool d3)
{
    // The frequency has to be stored first, because the conversion below overwrites the same
    // buffer with stiffness.
    qv::store_step_plane(f, p, p->lfe_out, 0, 6);
    qv::store_step_plane(f, p, p->lfe_est_out, 0, 1);
    wavenumber_to_stiffness(f, len, p->mech_freq);
    // The weighted mean is taken over stiffness, not over frequency, and the stored frequency
    // stays unweighted.
    if (p->lfe_cert)
        weighting(f, k, mask, p, d3);
    vector_scale(k, 1000.0f, len);
    qv::store_step_plane(k, p, p->lfe_out, 1, 6);
    qv::store_step_plane(k, p, p->lfe_cert_out, 0, 1);
    // The SNR mask touches the stiffness alone: frequency and certainty are already stored, and
    // samples it excludes have already contributed to the weighted mean of their neighbours.
    if (qv::snr_mask_applies(p, snr))
        apply_mask(f, snr, len);
    qv::store_step_plane(f, p, p->lfe_out, 2, 6);
    qv::store_step_plane(f, p, p->lfe_stiff_out, 0, 1);
}

// The end of the offset steps: the sums become averages; the stores.
void finishAverages(inversion_params* p, float* fsum, float* ksum, int64_t len, int count,
    const unsigned char* mask, const unsigned char* snr, bool d3)
{
    // Frequencies are averaged before the conversion, which gives a different result from
    // averaging stiffness. At a mechanical frequency of 60, estimates of 10 and 30 average to 20
    // and give 9, whereas their stiffnesses 36 and 4 would average to 20.
    if (!d3 || count > 1) {
        const float c = float(count);
        for (int64_t i = 0; i < len; ++i) {
            fsum[i] /= c;
            ksum[i] /= c;
        }
    }
    storeResults(p, fsum, ksum, len, mask, snr, d3);
}

// Steps c..f of the offset steps for image i.
void perImage(inversion_params* p, float* f, float* k, float* fsum, float* ksum, int64_t len,
    const unsigned char* mask, int i, int count, bool d3)
{
    if (p->postfilter_on) {
        qv::post_filter_step(p, f, mask, d3);
        qv::post_filter_step(p, k, mask, d3);
    }
    // Masking follows the filter, so whatever the filter wrote outside the mask does not reach the
    // sums.
    apply_mask(f, mask, len);
    apply_mask(k, mask, len);
    // The bar covers one nx by ny plane at the start of the buffer, so in a volume it lands in the
    // first slice only. It is written ahead of the sums and therefore enters the average too.
    if (p->test_bar)
        lfe_test_bar(f, p->nx, p->ny);
    // The first image is copied, so the sums need no clearing beforehand. The sums must be taken
    // before the code below turns f into stiffness and multiplies k by 1000, since storeResults
    // does both again on the averages.
    if (i == 0) {
        std::memcpy(fsum, f, sizeof(float) * size_t(len));
        std::memcpy(ksum, k, sizeof(float) * size_t(len));
    } else {
        vector_add(fsum, f, len);
        vector_add(ksum, k, len);
    }
    if (!p->lfe_indiv)
        return;
    wavenumber_to_stiffness(f, len, p->mech_freq);
    if (p->lfe_cert)
        weighting(f, k, mask, p, d3);
    qv::store_step_plane(f, p, p->lfe_aux_out, i, 2 * count);
    qv::store_step_plane(f, p, p->lfe_imu_out, i, count);
    vector_scale(k, 1000.0f, len);
    // Certainties follow all the stiffness planes: with count = 4, image 1 has its stiffness at
    // index 1 and its certainty at index 5 of 8.
    qv::store_step_plane(k, p, p->lfe_aux_out, count + i, 2 * count);
    qv::store_step_plane(k, p, p->lfe_icert_out, i, count);
}

void finishXyz(
    inversion_params* p, float* f, float* k, const unsigned char* resultMask, int64_t len, bool d3)
{
    if (p->postfilter_on) {
        host_status_text(".POST-FILTER");
        qv::post_filter_step(p, f, resultMask, d3);
        host_status_text(".");
        qv::post_filter_step(p, k, resultMask, d3);
    }
    // The mask comes after the optional filter and before the stores, so the stored frequency and
    // certainty are masked as well as the stiffness.
    apply_mask(f, resultMask, len);
    apply_mask(k, resultMask, len);
    storeResults(p, f, k, len, resultMask, nullptr, d3);
}

} // namespace

// Computes (f / v)^2 in place, the squared wave speed when f is in hertz and v in waves per metre:
// f = 60 and v = 20 give 9. The former values are lost, so callers store or sum them first.
void wavenumber_to_stiffness(float* buffer, int64_t n, float f)
{
    if (!buffer)
        return;
    for (int64_t i = 0; i < n; ++i) {
        const float v2 = buffer[i] * buffer[i];
        // Magnitudes below about 1e-10 become 0 instead of a huge or infinite quotient, which
        // keeps samples with zero frequency at 0.
        buffer[i] = double(v2) < 1e-20 ? 0.0f : f * f / v2;
    }
}

void lfe_test_bar(float* image, int nx, int ny)
{
    if (!image || nx <= 0)
        return;
    // The first ten rows, or fewer in a lower image, get steps 16 columns wide: columns 0 to 15
    // hold 1, columns 16 to 31 hold 2, and so on.
    for (int64_t y = 0; y < std::min(ny, 10); ++y)
        for (int i = 0; i < nx; ++i)
            image[y * nx + i] = float(i / 16 + 1);
}

void vector_add(float* a, const float* b, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        a[i] += b[i];
}

void vector_scale(float* a, float s, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        a[i] *= s;
}

// Each output is sum(c v) / sum(c) over the window around the sample. Mode 1 only zeroes the
// output outside the mask, so outside samples still influence their neighbours; mode 2 also leaves
// them out of both sums. In other modes, or without a mask, the mask plays no part. For v = 2 and
// 6 with weights 1 and 3 the mean is 20 / 4 = 5.
void certainty_weighted_mean(const float* source, const float* weights, const unsigned char* mask,
    float* out, int nx, int ny, int nz, int wx, int wy, int wz, int mask_mode)
{
    if (!source || !weights || !out || nx <= 0 || ny <= 0 || nz <= 0)
        return;
    const int64_t n = int64_t(nx) * ny * nz;
    const bool useMask = mask && (mask_mode == 1 || mask_mode == 2);
    // The window sums are separable box sums of c v and c (of the masked samples in
    // mode 2), in double.
    double* s = nullptr;
    double* w = nullptr;
    double* line = nullptr;
    mem_allocate(&s, n);
    mem_allocate(&w, n);
    // One line buffer serves all three axes, so it takes the longest, plus one entry for the
    // leading 0 of the running sum.
    mem_allocate(&line, int64_t(std::max({ nx, ny, nz })) + 1);
    for (int64_t i = 0; i < n; ++i) {
        // The test on mask comes first, so a null mask is never indexed.
        const bool counts = !(mask && mask_mode == 2) || mask[i] != 0;
        w[i] = counts ? double(weights[i]) : 0.0;
        s[i] = counts ? double(weights[i]) * source[i] : 0.0;
    }
    // Integer halving makes the real window 2h + 1 samples wide: sizes 4 and 5 both give h = 2 and
    // five samples, while 1 or less leaves the axis unsmoothed.
    const int h[3] = { std::max(wx, 0) / 2, std::max(wy, 0) / 2, std::max(wz, 0) / 2 };
    // Each pass works on the result of the one before, so after three passes every entry holds the
    // sum over the full box. Both arrays need the same half widths, or the quotient is no longer a
    // mean.
    for (int a = 0; a < 3; ++a) {
        boxAxis(s, nx, ny, nz, a, h[a], line);
        boxAxis(w, nx, ny, nz, a, h[a], line);
    }
    // Written as a negated comparison, the test also sends a NaN weight sum to 0, along with
    // windows that have no certainty at all.
    for (int64_t i = 0; i < n; ++i)
        out[i]
            = (useMask && mask[i] == 0) || !(w[i] > 0.0) ? 0.0f : static_cast<float>(s[i] / w[i]);
    mem_free(&line, 0);
    mem_free(&w, 0);
    mem_free(&s, 0);
}

// Replaces values by their weighted mean. The plane is passed as a volume with nz = 1 and a z
// window of 1, so the z pass does nothing.
void lfe_certainty_weighting_2d(
    float* values, const float* certainty, const unsigned char* mask, inversion_params* p)
{
    if (!values || !certainty || !qv::step_sizes_valid(p, false))
        return;
    const int64_t n = int64_t(p->nx) * p->ny;
    host_status_text(".weighting");
    float* copy = nullptr;
    mem_allocate(&copy, n);
    std::memcpy(copy, values, sizeof(float) * size_t(n));
    std::memset(values, 0, sizeof(float) * size_t(n));
    certainty_weighted_mean(copy, certainty, mask, values, p->nx, p->ny, 1, p->lfe_cert_win[0],
        p->lfe_cert_win[1], 1, p->lfe_cert_mask);
    mem_free(&copy, 0);
}

// Same scheme as the 2-D version, with the third window size applied across slices.
void lfe_certainty_weighting_3d(
    float* values, const float* certainty, const unsigned char* mask, inversion_params* p)
{
    if (!values || !certainty || !qv::step_sizes_valid(p, true))
        return;
    const int64_t n = int64_t(p->nx) * p->ny * p->nz;
    host_status_text(".weighting");
    float* copy = nullptr;
    mem_allocate(&copy, n);
    std::memcpy(copy, values, sizeof(float) * size_t(n));
    std::memset(values, 0, sizeof(float) * size_t(n));
    certainty_weighted_mean(copy, certainty, mask, values, p->nx, p->ny, p->nz, p->lfe_cert_win[0],
        p->lfe_cert_win[1], p->lfe_cert_win[2], p->lfe_cert_mask);
    mem_free(&copy, 0);
}

// Acts only when lfe_noft and lfe_complex are both set; complex input without lfe_noft passes and
// is read as real and imaginary pairs by the offset steps.
void lfe_refuse_complex_offsets(const inversion_params* p)
{
    if (!p || !p->lfe_noft || !p->lfe_complex)
        return;
    const char* reason = "\nlfe: \"complex\" needs the harmonic real/imaginary pair; it cannot be "
                         "used with LFE on the offset images (lfe_noft)\n";
    host_print_line(reason);
    host_abandon_run(reason);
}

void lfe_offsets_2d(inversion_params* p, const float* images, const unsigned char* mask,
    const unsigned char* snr_mask, int count)
{
    if (!images || count <= 0 || !qv::step_sizes_valid(p, false))
        return;
    lfe_refuse_complex_offsets(p);
    const int nx = p->nx, ny = p->ny;
    const int64_t len = int64_t(nx) * ny;
    float* f = nullptr;
    float* k = nullptr;
    float* work = nullptr;
    float* fsum = nullptr;
    float* ksum = nullptr;
    // Opened ahead of the allocations, which are not freed one by one here as they are in the xyz
    // steps; keep it before them.
    qv::LevelScope level;
    mem_allocate(&f, len);
    mem_allocate(&k, len);
    mem_allocate(&work, 2 * len);
    mem_allocate(&fsum, len);
    mem_allocate(&ksum, len);
    show_progress(0, 0, 0, p->component, p->n_components, p->step, p->n_steps);
    // With lfe_complex image i is a pair: its real image, then its imaginary image.
    const int pairs = p->lfe_complex ? 1 : 0;
    for (int i = 0; i < count; ++i) {
        // A pair takes up 2 * len floats, so image 3 starts at 6 * len with pairs and at 3 * len
        // without.
        const float* image = images + (pairs ? 2 : 1) * len * i;
        if (p->lfe_nd == 1 || p->lfe_nd == 2) {
            // The bank leaves its spectrum in work, so the image has to be loaded again on every
            // turn. Only len values are copied, which of a pair is the real image.
            std::memcpy(work, image, sizeof(float) * size_t(len));
            real_to_complex(work, len);
            if (p->lfe_nd == 1)
                lfe_bank_pure_1d(
                    work, f, k, nx, ny, p->fov[0], p->fov[1], p->lfe_nbands, p->lfe_base_freq);
            else
                lfe_bank_soft_1d(
                    work, f, k, nx, ny, p->fov[0], p->fov[1], p->lfe_nbands, p->lfe_base_freq);
        } else {
            lfe_2d(image, nullptr, nullptr, nx, ny, 1, pairs, 0, p->fov[0], p->fov[1],
                p->lfe_nbands, p->lfe_base_freq, p->lfe_complex, p->lfe_octave, nullptr, &f, &k, i,
                count);
        }
        perImage(p, f, k, fsum, ksum, len, mask, i, count, false);
    }
    finishAverages(p, fsum, ksum, len, count, mask, snr_mask, false);
}

void lfe_offsets_3d(inversion_params* p, const float* images, const unsigned char* mask,
    const unsigned char* snr_mask, int count)
{
    if (!images || count <= 0 || !qv::step_sizes_valid(p, true))
        return;
    lfe_refuse_complex_offsets(p);
    const int nx = p->nx, ny = p->ny, nz = p->nz;
    const int64_t slice = int64_t(nx) * ny;
    const int64_t len = slice * nz;
    float* f = nullptr;
    float* k = nullptr;
    float* fsum = nullptr;
    float* ksum = nullptr;
    float* pair = nullptr;
    qv::LevelScope level;
    mem_allocate(&f, len);
    mem_allocate(&k, len);
    mem_allocate(&fsum, len);
    mem_allocate(&ksum, len);
    show_progress(0, 0, 0, p->component, p->n_components, p->step, p->n_steps);
    // Pairs are read only in slice mode; the whole-volume estimate below steps through the images
    // by len.
    const bool pairs = p->lfe_2d_slices && p->lfe_complex;
    if (pairs)
        mem_allocate(&pair, 2 * slice);
    for (int i = 0; i < count; ++i) {
        if (!p->lfe_2d_slices) {
            lfe_3d(images + len * i, nullptr, nullptr, nx, ny, nz, 1, 0, 0, p->fov[0], p->fov[1],
                p->fov[2], p->lfe_nbands, p->lfe_base_freq, nullptr, &f, &k, i, count);
        } else if (pairs) {
            // Image i is a volume pair: slice z of the real and of the imaginary volume.
            const float* re = images + 2 * len * i;
            // The real and imaginary parts of a slice lie len floats apart in the input, but the
            // 2-D estimator takes them as adjacent planes, so they are gathered in pair first.
            // Results go straight to their place in the volume through fz and kz.
            for (int z = 0; z < nz; ++z) {
                std::memcpy(pair, re + slice * z, sizeof(float) * size_t(slice));
                std::memcpy(pair + slice, re + len + slice * z, sizeof(float) * size_t(slice));
                float* fz = f + slice * z;
                float* kz = k + slice * z;
                // Progress counts slices over all images: with nz = 20, slice 3 of image 2 is
                // position 43 of 20 * count. The ratio is fixed at 2 here, so lfe_octave does not
                // affect this call.
                lfe_2d(pair, nullptr, nullptr, nx, ny, 1, 1, 0, p->fov[0], p->fov[1], p->lfe_nbands,
                    p->lfe_base_freq, 1, 2.0f, nullptr, &fz, &kz, i * nz + z, nz * count);
            }
        } else {
            lfe_2d(images + len * i, nullptr, nullptr, nx, ny, nz, 0, 0, p->fov[0], p->fov[1],
                p->lfe_nbands, p->lfe_base_freq, 0, 2.0f, nullptr, &f, &k, i, count);
        }
        perImage(p, f, k, fsum, ksum, len, mask, i, count, true);
    }
    finishAverages(p, fsum, ksum, len, count, mask, snr_mask, true);
}

// Makes one joint estimate, so there is nothing to average. The component masks go to the
// estimator, while result_mask governs filtering, masking and weighting of the result.
void lfe_xyz_2d(inversion_params* p, const float* images, float* amp2,
    const unsigned char* result_mask, const unsigned char* component_masks)
{
    if (!images || !qv::step_sizes_valid(p, false))
        return;
    const int64_t len = int64_t(p->nx) * p->ny;
    float* f = nullptr;
    float* k = nullptr;
    mem_allocate(&f, len);
    mem_allocate(&k, len);
    host_status_text("lfe");
    lfe_2d(images, amp2, component_masks, p->nx, p->ny, 3, 1, 2, p->fov[0], p->fov[1],
        p->lfe_nbands, p->lfe_base_freq, p->lfe_complex, p->lfe_octave, progress_dot, &f, &k, 1, 0);
    finishXyz(p, f, k, result_mask, len, false);
    mem_free(&f, 0);
    mem_free(&k, 0);
    host_status_clear();
}

void lfe_xyz_3d(inversion_params* p, const float* images, float* amp2,
    const unsigned char* result_mask, const unsigned char* component_masks)
{
    if (!images || !qv::step_sizes_valid(p, true))
        return;
    const int nx = p->nx, ny = p->ny, nz = p->nz;
    const int64_t slice = int64_t(nx) * ny;
    const int64_t len = slice * nz;
    float* f = nullptr;
    float* k = nullptr;
    mem_allocate(&f, len);
    mem_allocate(&k, len);
    if (!p->lfe_2d_slices) {
        host_status_text("3d lfe xyz");
        lfe_3d(images, amp2, component_masks, nx, ny, nz, 3, 1, 2, p->fov[0], p->fov[1], p->fov[2],
            p->lfe_nbands, p->lfe_base_freq, progress_dot, &f, &k, 1, 0);
    } else {
        host_status_text("2d lfe xyz");
        // Each slice is estimated on its own into its part of f and k; filtering, masking and
        // weighting wait until the volume is complete, because finishXyz treats it as 3-D.
        qv::for_each_xyz_slice(images, amp2, component_masks, nx, ny, nz,
            [&](int z, const float* six, float* amp, const unsigned char* masks) {
                float* fz = f + slice * z;
                float* kz = k + slice * z;
                lfe_2d(six, amp, masks, nx, ny, 3, 1, 2, p->fov[0], p->fov[1], p->lfe_nbands,
                    p->lfe_base_freq, p->lfe_complex, p->lfe_octave, progress_dot, &fz, &kz, 1, 0);
            });
    }
    finishXyz(p, f, k, result_mask, len, true);
    mem_free(&f, 0);
    mem_free(&k, 0);
    host_status_clear();
}

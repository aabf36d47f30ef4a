/*
 * Runs the matched-filter inversion on the harmonic images of one record and stores whichever
 * outputs the record asks for. Both paths check the sizes, take working planes from a Results and
 * end in finish, which filters, masks and stores. With one image pair the estimator's planes go
 * there directly. With three pairs the moduli are first combined into a weighted average, and
 * stiffness and attenuation are computed again from it.
 */
#include "mrelib/alloc.h"
#include "mrelib/host.h"
#include "mrelib/matched_filter.h"
#include "mrelib/progress.h"
#include "mrelib/sequence.h"
#include "mrelib/stage_filters.h"
#include "mrelib/step_common.h"

#include <cstdint>

namespace {

// The result sequences count values in 32-bit ints.
bool sizesValid(const inversion_params* p, bool d3)
{
    // Half of INT32_MAX, because a complex result holds 2 * len values: 32768 x 32768 is 2^30
    // pixels, one more than the limit of 1073741823, and is refused. The int(len) casts further
    // down rely on this.
    return qv::step_sizes_valid(p, d3)
        && int64_t(p->nx) * p->ny * (d3 ? p->nz : 1) <= INT32_MAX / 2;
}

// Owns the result planes of one run. Copying is deleted because two destructors would free the
// same blocks.
struct Results {
    float* s = nullptr;
    float* a = nullptr;
    float* m = nullptr; // real block, then imaginary block
    int64_t len = 0;

    explicit Results(int64_t n)
        : len(n)
    {
        mem_allocate(&s, n);
        mem_allocate(&a, n);
        mem_allocate(&m, 2 * n);
    }
    Results(const Results&) = delete;
    Results& operator=(const Results&) = delete;
    ~Results()
    {
        mem_free(&m, 0);
        mem_free(&a, 0);
        mem_free(&s, 0);
    }
};

// Post-filter, masks and stores of every form.
void finish(
    inversion_params* p, Results& r, const unsigned char* mask, const unsigned char* snr, bool d3)
{
    // The order here is the order of the four planes in mf_aux_out.
    float* planes[4] = { r.s, r.a, r.m, r.m + r.len };
    if (p->postfilter_on)
        for (float* v : planes)
            qv::post_filter_step(p, v, mask, d3);
    // Masking follows the filter, so pixels outside the mask end at 0 whatever the filter wrote
    // there.
    for (float* v : planes)
        apply_mask(v, mask, r.len);
    // Only S is cut by the SNR mask; attenuation and modulus keep their values. It precedes the
    // stores, so mf_aux_out and mf_stiff_out agree.
    if (qv::snr_mask_applies(p, snr))
        apply_mask(r.s, snr, r.len);
    if (p->mf_aux_out)
        for (int i = 0; i < 4; ++i)
            host_store_planes(planes[i], p, 1, nullptr, p->mf_aux_out, i, 4);
    if (p->mf_stiff_out)
        host_store_planes(r.s, p, 1, nullptr, p->mf_stiff_out, 0, 1);
    if (p->mf_atten_out)
        host_store_planes(r.a, p, 1, nullptr, p->mf_atten_out, 0, 1);
    if (p->mf_cmu_out)
        host_store_complex(r.m, p, 1, p->mf_cmu_out);
}

void single(inversion_params* p, const float* images, const unsigned char* mask,
    const unsigned char* snr, const unsigned char* noise, bool d3)
{
    if (!images || !sizesValid(p, d3))
        return;
    // The 2-D form counts one slice whatever p->nz holds.
    const int nz = d3 ? p->nz : 1;
    const int64_t len = int64_t(p->nx) * p->ny * nz;
    Results r(len);
    show_progress(0, 0, 0, p->component, p->n_components, p->step, p->n_steps);
    if (!noise)
        noise = p->snr_weight_mask;
    if (d3)
        mf_estimate_slices(images, images + len, r.s, r.a, r.m, r.m + len, p->nx, p->ny, nz,
            p->fov[0], p->fov[1], p->mech_freq, p->mf_win, p->mf_regular, mask, noise);
    else
        mf_estimate(images, images + len, r.s, r.a, r.m, r.m + len, p->nx, p->ny, p->fov[0],
            p->fov[1], p->mech_freq, p->mf_win, p->mf_regular, mask, noise, 0, 1);
    finish(p, r, mask, snr, d3);
}

void components(inversion_params* p, const float* images, const unsigned char* mask, bool d3)
{
    if (!images || !sizesValid(p, d3))
        return;
    const int nz = d3 ? p->nz : 1;
    const int64_t len = int64_t(p->nx) * p->ny * nz;
    Results r(len);
    float* w = nullptr;
    mem_allocate(&w, len);
    int mu = 0, weights = 0;
    for (int c = 0; c < 3; ++c) {
        // Pairs lie one after another: with len = 100, component 1 has its real block at 200 and
        // its imaginary block at 300.
        const float* re = images + 2 * len * c;
        const float* im = re + len;
        show_progress(0, 0, 0, c, p->n_components, p->step, p->n_steps);
        if (d3)
            mf_estimate_slices(re, im, r.s, r.a, r.m, r.m + len, p->nx, p->ny, nz, p->fov[0],
                p->fov[1], p->mech_freq, p->mf_win, p->mf_regular, mask, nullptr);
        else
            mf_estimate(re, im, r.s, r.a, r.m, r.m + len, p->nx, p->ny, p->fov[0], p->fov[1],
                p->mech_freq, p->mf_win, p->mf_regular, mask, nullptr, 1, 0);
        // The weight is the squared wave magnitude, so at each pixel the components with more
        // motion count more.
        for (int64_t i = 0; i < len; ++i)
            w[i] = re[i] * re[i] + im[i] * im[i];
        // Must run inside the loop, since the next component overwrites r.m.
        ADD_weighted_sum_inv_cmu(&mu, r.m, r.m + len, w, int(len), c == 0);
        ADD_weighted_sum(&weights, w, nullptr, int(len), 0, c == 0);
    }
    float* re = r.m;
    float* im = r.m + len;
    CALC_weighted_avg_inv_cmu(&mu, weights, &re, &im, int(len), 1);
    free_sequence(&weights);
    free_sequence(&mu);
    mem_free(&w, 0);
    // Until here S and A hold the last component's own values; they are replaced so that they
    // match the averaged modulus.
    cmu_to_stiffness_atten(r.m, r.m + len, r.s, r.a, int(len), p->mech_freq);
    finish(p, r, mask, nullptr, d3);
}

} // namespace

void mf_inversion_2d(inversion_params* p, const float* images, const unsigned char* mask,
    const unsigned char* snr_mask, const unsigned char* noise_mask)
{
    single(p, images, mask, snr_mask, noise_mask, false);
}

void mf_inversion_3d(inversion_params* p, const float* images, const unsigned char* mask,
    const unsigned char* snr_mask, const unsigned char* noise_mask)
{
    single(p, images, mask, snr_mask, noise_mask, true);
}

void mf_inversion_2d_xyz(inversion_params* p, const float* images, const unsigned char* mask)
{
    components(p, images, mask, false);
}

void mf_inversion_3d_xyz(inversion_params* p, const float* images, const unsigned char* mask)
{
    components(p, images, mask, true);
}

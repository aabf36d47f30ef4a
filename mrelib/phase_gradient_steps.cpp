/*
 * Runs the phase-gradient inversion of one step, on a plane or a volume, from a single component's
 * phase or from XYZ pairs. The entry points share one order: check the input and sizes, allocate
 * estimate and direction buffers, run the estimator, post-filter if enabled, then let finish store
 * the results before the buffers are freed. The single-component versions mask both buffers and
 * pass on an SNR mask; the XYZ versions hand the component masks to the estimator and pass no SNR
 * mask.
 */
#include "mrelib/alloc.h"
#include "mrelib/host.h"
#include "mrelib/lfe_steps.h"
#include "mrelib/phase_gradient.h"
#include "mrelib/progress.h"
#include "mrelib/stage_filters.h"
#include "mrelib/step_common.h"

namespace {

// Adapts progress_dot to the callback signature the estimators expect; both pointers are ignored.
void dot(float*, float*)
{
    progress_dot();
}

// Stores the estimate, turns it into stiffness (with the SNR mask when it applies) and
// stores the stiffness and the direction.
void finish(inversion_params* p, float* e, const float* d, int64_t len, const unsigned char* snr)
{
    // The estimate must be stored before the conversion below, which overwrites e in place.
    qv::store_step_plane(e, p, p->lfe_out, 3, 6);
    qv::store_step_plane(e, p, p->pg_est_out, 0, 1);
    wavenumber_to_stiffness(e, len, p->mech_freq);
    // Masking only after the conversion leaves the estimate stored above without the SNR mask.
    if (qv::snr_mask_applies(p, snr))
        apply_mask(e, snr, len);
    qv::store_step_plane(e, p, p->lfe_out, 4, 6);
    qv::store_step_plane(e, p, p->pg_stiff_out, 0, 1);
    qv::store_step_plane(d, p, p->pg_dir_out, 0, 1);
}

} // namespace

void pg_inversion_2d(inversion_params* p, const float* phase, const unsigned char* mask,
    const unsigned char* snr_mask)
{
    if (!phase || !qv::step_sizes_valid(p, false))
        return;
    // Widening nx first makes the whole product 64-bit, so large sizes do not overflow int.
    const int64_t len = int64_t(p->nx) * p->ny;
    float* e = nullptr;
    float* d = nullptr;
    mem_allocate(&e, len);
    mem_allocate(&d, len);
    show_progress(0, 0, 0, p->component, p->n_components, p->step, p->n_steps);
    phgrad_2d(phase, nullptr, mask, p->nx, p->ny, 1, 0, 0, p->fov[0], p->fov[1], p->pg_win, nullptr,
        &e, &d, p->pg_dir_on, p->pg_dir_angle);
    if (p->postfilter_on)
        post_filter_2d(e, mask, p, &p->postfilter);
    apply_mask(e, mask, len);
    apply_mask(d, mask, len);
    // Comes after the masking, so the mask cannot alter what this call writes into e.
    if (p->test_bar)
        lfe_test_bar(e, p->nx, p->ny);
    finish(p, e, d, len, snr_mask);
    mem_free(&d, 0);
    mem_free(&e, 0);
}

void pg_inversion_2d_xyz(inversion_params* p, const float* pairs, float* amp2,
    const unsigned char* mask, const unsigned char* component_masks)
{
    if (!pairs || !qv::step_sizes_valid(p, false))
        return;
    const int64_t len = int64_t(p->nx) * p->ny;
    float* e = nullptr;
    float* d = nullptr;
    mem_allocate(&e, len);
    mem_allocate(&d, len);
    host_status_text("Phase Gradient XYZ");
    phgrad_2d(pairs, amp2, component_masks, p->nx, p->ny, 3, 1, 2, p->fov[0], p->fov[1], p->pg_win,
        dot, &e, &d, p->pg_dir_on, p->pg_dir_angle);
    if (p->postfilter_on) {
        host_status_text(".POST-FILTER");
        post_filter_2d(e, mask, p, &p->postfilter);
    }
    finish(p, e, d, len, nullptr);
    mem_free(&d, 0);
    mem_free(&e, 0);
    host_status_clear();
}

void pg_inversion_3d(inversion_params* p, const float* phase, const unsigned char* mask,
    const unsigned char* snr_mask)
{
    if (!phase || !qv::step_sizes_valid(p, true))
        return;
    // Here len covers the whole volume, so the filter, masks and conversion treat all slices in
    // one call.
    const int64_t len = int64_t(p->nx) * p->ny * p->nz;
    float* e = nullptr;
    float* d = nullptr;
    mem_allocate(&e, len);
    mem_allocate(&d, len);
    show_progress(0, 0, 0, p->component, p->n_components, p->step, p->n_steps);
    if (p->pg_2d)
        phgrad_2d(phase, nullptr, mask, p->nx, p->ny, p->nz, 0, 0, p->fov[0], p->fov[1], p->pg_win,
            nullptr, &e, &d, p->pg_dir_on, p->pg_dir_angle);
    else
        phgrad_3d(phase, nullptr, mask, p->nx, p->ny, p->nz, 1, 0, 0, p->fov[0], p->fov[1],
            p->fov[2], p->pg_win, nullptr, &e);
    if (p->postfilter_on)
        post_filter_3d(e, mask, p, &p->postfilter);
    apply_mask(e, mask, len);
    apply_mask(d, mask, len);
    // The 3-D estimator is not given d, so a direction is handed on only when the 2-D one ran.
    finish(p, e, p->pg_2d ? d : nullptr, len, snr_mask);
    mem_free(&d, 0);
    mem_free(&e, 0);
}

void pg_inversion_3d_xyz(inversion_params* p, const float* pairs, float* amp2,
    const unsigned char* mask, const unsigned char* component_masks)
{
    if (!pairs || !qv::step_sizes_valid(p, true))
        return;
    const int nx = p->nx, ny = p->ny, nz = p->nz;
    const int64_t slice = int64_t(nx) * ny;
    const int64_t len = slice * nz;
    float* e = nullptr;
    float* d = nullptr;
    mem_allocate(&e, len);
    mem_allocate(&d, len);
    if (p->pg_2d) {
        host_status_text("2D Phase Gradient XYZ");
        // Each slice is estimated on its own and written straight into its place in the volume
        // buffers: with nx = ny = 256, slice 2 starts at element 131072. The estimator takes the
        // address of a pointer, hence the local ez and dz.
        qv::for_each_xyz_slice(pairs, amp2, component_masks, nx, ny, nz,
            [&](int z, const float* six, float* amp, const unsigned char* masks) {
                float* ez = e + slice * z;
                float* dz = d + slice * z;
                phgrad_2d(six, amp, masks, nx, ny, 3, 1, 2, p->fov[0], p->fov[1], p->pg_win, dot,
                    &ez, &dz, p->pg_dir_on, p->pg_dir_angle);
            });
    } else {
        host_status_text("3D Phase Gradient XYZ");
        phgrad_3d(pairs, amp2, component_masks, nx, ny, nz, 3, 1, 2, p->fov[0], p->fov[1],
            p->fov[2], p->pg_win, dot, &e);
    }
    // Runs once on the complete volume, after the last slice is filled, because the filter is 3-D
    // even when the estimator was 2-D.
    if (p->postfilter_on) {
        host_status_text(".POST-FILTER");
        post_filter_3d(e, mask, p, &p->postfilter);
    }
    finish(p, e, p->pg_2d ? d : nullptr, len, nullptr);
    mem_free(&d, 0);
    mem_free(&e, 0);
    host_status_clear();
}

#pragma once
// What the pipeline steps share (the filter stages and the LFE, phase-gradient, matched-
// filter and direct-inversion steps): the size check of the record, the rule for the SNR
// mask, the post-filter, the store of one plane and the slice-by-slice run of a 2-D estimator over
// three-component volumes.

#include "mrelib/alloc.h"
#include "mrelib/host.h"
#include "mrelib/params.h"
#include "mrelib/progress.h"
#include "mrelib/stage_filters.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qv {

// A record whose sizes are positive (nz counts for volumes only).
inline bool step_sizes_valid(const inversion_params* p, bool d3)
{
    return p && p->nx > 0 && p->ny > 0 && (!d3 || p->nz > 0);
}

// The SNR mask is applied to a step's stiffness when there is one and snr_mask is set,
// and either the run makes no weighted sums or it has a single pass (component x step).
inline bool snr_mask_applies(const inversion_params* p, const unsigned char* snr)
{
    return snr && p->snr_mask && (p->wsum == 0 || run_context(5) == 1);
}

// The record's post-filter on one image (d3 false) or volume (d3 true).
inline void post_filter_step(inversion_params* p, float* image, const unsigned char* mask, bool d3)
{
    if (d3)
        post_filter_3d(image, mask, p, &p->postfilter);
    else
        post_filter_2d(image, mask, p, &p->postfilter);
}

// Stores plane a of b of the output target t at the record's store scale; nothing when
// either t or data is null.
inline void store_step_plane(const float* data, inversion_params* p, output_target* t, int a, int b)
{
    if (t && data)
        host_store_plane(data, p, p->store_scale, nullptr, t, a, b);
}

// Runs a 2-D estimator slice by slice over three-component volumes of nx x ny x nz: for
// every z, gathers slice z of the six images (6 volumes), of the three amplitude volumes
// amp2 and of the three component masks (each when not null) into slice buffers and calls
// fn(z, six, amp, masks), amp and masks null where their volumes are.
template <class Fn>
void for_each_xyz_slice(const float* images, const float* amp2,
    const unsigned char* component_masks, int nx, int ny, int nz, Fn&& fn)
{
    const int64_t slice = int64_t(nx) * ny;
    const int64_t len = slice * nz;
    float* six = nullptr;
    float* amp = nullptr;
    unsigned char* masks = nullptr;
    mem_allocate(&six, 6 * slice);
    if (amp2)
        mem_allocate(&amp, 3 * slice);
    if (component_masks)
        mem_allocate(&masks, 3 * slice);
    for (int z = 0; z < nz; ++z) {
        for (int j = 0; j < 6; ++j)
            std::memcpy(
                six + slice * j, images + len * j + slice * z, sizeof(float) * size_t(slice));
        for (int j = 0; j < 3; ++j) {
            if (amp)
                std::memcpy(
                    amp + slice * j, amp2 + len * j + slice * z, sizeof(float) * size_t(slice));
            if (masks)
                std::memcpy(
                    masks + slice * j, component_masks + len * j + slice * z, size_t(slice));
        }
        fn(z, six, amp, masks);
    }
    mem_free(&masks, 0);
    mem_free(&amp, 0);
    mem_free(&six, 0);
}

} // namespace qv

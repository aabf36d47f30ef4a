/*
 * Applies the filter described by a record to the data, in place, at three points of a run. The
 * stage functions pick 2-D or 3-D and hand over to shared workers: filterReal takes the real
 * images of the pre- and post-filter, midFilter the two halves of a harmonic. Both workers choose
 * between window filters, which are given the mask, and frequency filters, which are given a
 * filter built beforehand instead. The last function stands apart and reshapes its arguments for
 * phase_offset_filter_2d.
 */
#include "mrelib/stage_filters.h"

#include "mrelib/alloc.h"
#include "mrelib/freq_filters.h"
#include "mrelib/host.h"
#include "mrelib/pipeline_steps.h"
#include "mrelib/step_common.h"
#include "mrelib/window_filters.h"

#include <cstdint>

namespace {

bool windowType(const filter_params* f)
{
    return f->type == 0 || f->type == 1;
}

bool frequencyType(const filter_params* f)
{
    return f->type >= 2 && f->type <= 7;
}

// The pre- and post-filter: count real images (volumes), one "." each when dots is set.
void filterReal(float* data, const unsigned char* mask, inversion_params* p, const filter_params* f,
    int count, bool d3, bool dots)
{
    // In 2-D the record's nz is ignored, so the stride n is one image: nx = 4, ny = 3, nz = 5
    // gives 12 samples in 2-D and 60 in 3-D.
    const int nz = d3 ? p->nz : 1;
    const int64_t n = int64_t(p->nx) * p->ny * nz;
    if (windowType(f)) {
        for (int64_t i = 0; i < count; ++i) {
            if (dots)
                host_status_text(".");
            if (d3)
                window_filter_3d(data + i * n, mask, p->nx, p->ny, p->nz, 1, f);
            else
                window_filter_2d(data + i * n, mask, p->nx, p->ny, 1, f);
        }
    } else if (frequencyType(f)) {
        // The filter depends on the record and not on the image, so it is built once, used for all
        // count images and freed after the loop.
        float* h = d3 ? make_filter_3d("real", p, f) : make_filter_2d("real", p, f);
        for (int64_t i = 0; i < count; ++i) {
            if (dots)
                host_status_text(".");
            if (d3)
                apply_filter_real_3d(data + i * n, p->nx, p->ny, p->nz, 1, h);
            else
                apply_filter_real_2d(data + i * n, p->nx, p->ny, 1, h);
        }
        mem_free(&h, 0);
    }
}

void preFilter(
    float* data, const unsigned char* mask, inversion_params* p, const filter_params* f, bool d3)
{
    if (!data || !p || !f)
        return;
    host_status_text("PRE-FILTER");
    // Invalid sizes skip the filtering, but the status text is still written and then cleared.
    if (qv::step_sizes_valid(p, d3))
        filterReal(data, mask, p, f, p->n_offsets, d3, true);
    host_status_clear();
}

void midFilter(float* harmonic, const unsigned char* mask, inversion_params* p,
    const filter_params* f, bool d3)
{
    if (!harmonic || !p || !f)
        return;
    host_status_text("MID-FILTER");
    if (qv::step_sizes_valid(p, d3)) {
        const int nz = d3 ? p->nz : 1;
        const int64_t n = int64_t(p->nx) * p->ny * nz;
        if (windowType(f)) {
            for (int part = 0; part < 2; ++part) {
                host_status_text(".");
                if (d3)
                    window_filter_3d(harmonic + part * n, mask, p->nx, p->ny, p->nz, 1, f);
                else
                    window_filter_2d(harmonic + part * n, mask, p->nx, p->ny, 1, f);
            }
        } else if (frequencyType(f)) {
            // The harmonic goes in whole, because its two parts form one complex image here;
            // filtering them one by one, as the window branch does, would need the "real" filter
            // instead.
            float* h = d3 ? make_filter_3d("complex", p, f) : make_filter_2d("complex", p, f);
            if (d3) {
                apply_filter_split_3d(harmonic, p->nx, p->ny, p->nz, h);
            } else {
                host_status_text(".");
                apply_filter_split_2d(harmonic, p->nx, p->ny, h);
            }
            mem_free(&h, 0);
        }
    }
    host_status_clear();
}

} // namespace

void pre_filter_2d(
    float* images, const unsigned char* mask, inversion_params* p, const filter_params* f)
{
    preFilter(images, mask, p, f, false);
}

void pre_filter_3d(
    float* volumes, const unsigned char* mask, inversion_params* p, const filter_params* f)
{
    preFilter(volumes, mask, p, f, true);
}

void mid_filter_2d(
    float* harmonic, const unsigned char* mask, inversion_params* p, const filter_params* f)
{
    midFilter(harmonic, mask, p, f, false);
}

void mid_filter_3d(
    float* harmonic, const unsigned char* mask, inversion_params* p, const filter_params* f)
{
    midFilter(harmonic, mask, p, f, true);
}

// filterReal dereferences its pointers unchecked, so the tests for null and for sizes are made
// here. nz may be anything, as a single image is filtered.
void post_filter_2d(
    float* image, const unsigned char* mask, inversion_params* p, const filter_params* f)
{
    if (image && p && f && qv::step_sizes_valid(p, false))
        filterReal(image, mask, p, f, 1, false, false);
}

void post_filter_3d(
    float* volume, const unsigned char* mask, inversion_params* p, const filter_params* f)
{
    if (volume && p && f && qv::step_sizes_valid(p, true))
        filterReal(volume, mask, p, f, 1, true, false);
}

void phase_offset_filter_3d(float* data, int nx, int ny, int nz, int n_offsets, int harmonic)
{
    if (nx <= 0 || ny <= 0 || nz <= 0)
        return;
    // The product is formed in 64 bits so that the limit can be tested: 50000 x 50000 is 2.5e9,
    // above INT32_MAX, and leaves the data unchanged. A 256 x 256 x 20 volume is passed on as 20
    // rows of 65536 samples.
    const int64_t plane = int64_t(nx) * ny;
    // The block walk takes the plane size as an int.
    if (plane > INT32_MAX)
        return;
    phase_offset_filter_2d(data, static_cast<int>(plane), nz, n_offsets, harmonic);
}

/*
 * Runs direct inversion on one motion component or on three combined, for a single slice or a
 * volume, and hands the resulting images to the host. The four entry points only fix the volume
 * flag; oneAxis and threeAxes build a Results object that owns the images and reorders the
 * record's geometry, call a core, then post-filter if asked, mask and store. Masking follows
 * post-filtering so that it also covers what the filter wrote outside the mask. When a core
 * reports failure, nothing is stored.
 */
#include "mrelib/di_drivers.h"

#include "mrelib/aide_2d.h"
#include "mrelib/alloc.h"
#include "mrelib/direct_inversion_2d.h"
#include "mrelib/host.h"
#include "mrelib/inversion_3d.h"
#include "mrelib/progress.h"
#include "mrelib/sequence.h"
#include "mrelib/stage_filters.h"
#include "mrelib/step_common.h"

#include <initializer_list>

namespace {

// The result images of one driver call and the per-axis settings handed to the cores,
// slowest axis first: (y, x) in 2-D, (z, y, x) in 3-D.
struct Results {
    int64_t n = 0;
    float* stiffness = nullptr;
    float* attenuation = nullptr;
    float* modulus = nullptr; // real image, then imaginary image
    float* weight = nullptr;
    int sizes[3] = { 1, 1, 1 };
    float spacings[3] = { 1, 1, 1 };
    int median[3] = { 3, 3, 3 };

    Results(const inversion_params* p, bool volume, bool with_weight)
    {
        const int nz = volume ? p->nz : 1;
        n = int64_t(p->nx) * p->ny * nz;
        mem_allocate(&stiffness, n);
        mem_allocate(&attenuation, n);
        mem_allocate(&modulus, 2 * n);
        if (with_weight)
            mem_allocate(&weight, n);
        // Reverses the record's x, y, z order. With nx 256, ny 128 and nz 20, a volume gets sizes
        // 20, 128, 256, while a 2-D call starts at y and gets 128, 256.
        const int s[3] = { nz, p->ny, p->nx };
        const float fov[3] = { p->fov[2], p->fov[1], p->fov[0] };
        const int first = volume ? 0 : 1;
        for (int a = first; a < 3; ++a) {
            sizes[a - first] = s[a];
            spacings[a - first] = fov[a] / float(s[a]);
            // A window of 1 turns off the median step of the 2-D cores, so the post-filter, when
            // it is on, receives images without a median pass.
            median[a - first] = p->postfilter_on ? 1 : 3;
        }
    }
    // The destructor frees raw buffers, so a copy would free them a second time.
    Results(const Results&) = delete;
    Results& operator=(const Results&) = delete;
    ~Results()
    {
        mem_free(&weight, 0);
        mem_free(&modulus, 0);
        mem_free(&attenuation, 0);
        mem_free(&stiffness, 0);
    }
    // Both modulus images share one buffer of 2n floats; store relies on this when it passes
    // r.modulus alone as the complex image.
    float* modulusIm() const { return modulus + n; }
};

void maskAll(Results& r, const unsigned char* mask)
{
    for (float* image : { r.stiffness, r.attenuation, r.modulus, r.modulusIm() })
        apply_mask(image, mask, r.n);
}

// The store callbacks take nx * ny * nz floats per plane from the record; the 2-D drivers
// ignore nz, so their stores see a record of one slice and never read past the images.
void store(inversion_params* p, const Results& r, bool volume)
{
    inversion_params plane = *p;
    if (!volume)
        plane.nz = 1;
    inversion_params* q = volume ? p : &plane;
    // The four images are passed with indices 0 to 3 of 4, in this order. An output whose callback
    // is null is skipped.
    if (p->di_aux_out) {
        int k = 0;
        for (const float* image : { r.stiffness, r.attenuation, r.modulus, r.modulusIm() })
            host_store_plane(image, q, 1.0f, nullptr, p->di_aux_out, k++, 4);
    }
    if (p->di_stiff_out)
        host_store_plane(r.stiffness, q, 1.0f, nullptr, p->di_stiff_out, 0, 1);
    if (p->di_atten_out)
        host_store_plane(r.attenuation, q, 1.0f, nullptr, p->di_atten_out, 0, 1);
    if (p->di_cmu_out)
        host_store_complex(r.modulus, q, 1, p->di_cmu_out);
}

// direct_division2 on every slice of a volume with the (y, x) settings, slice s reported as
// progress index s of nz; the result is that of the last slice (the slices share every
// setting, so they succeed or fail alike).
int slices2d(inversion_params* p, const float* re, const float* im, Results& r,
    const unsigned char* mask, const unsigned char* weight_mask)
{
    const int nz = r.sizes[0];
    const int64_t plane = int64_t(r.sizes[1]) * r.sizes[2];
    int result = 0;
    for (int s = 0; s < nz; ++s) {
        const int64_t o = s * plane;
        // The + 1 steps past the z entry of each (z, y, x) array. The core corrects orders and
        // windows in place, so what slice 0 changes is already in force for slice 1.
        result = direct_division2(re + o, im + o, r.stiffness + o, r.attenuation + o, r.modulus + o,
            r.modulusIm() + o, r.sizes + 1, p->di_order + 1, p->di_win + 1, p->di_regular,
            r.spacings + 1, p->mech_freq, r.median + 1, p->di_sg_mode, p->di_type,
            mask ? mask + o : nullptr, weight_mask ? weight_mask + o : nullptr, s, nz);
    }
    return result;
}

void oneAxis(inversion_params* p, const float* wave, const unsigned char* mask,
    const unsigned char* snr_pattern_mask, const unsigned char* weight_mask, bool volume)
{
    Results r(p, volume, false);
    show_progress(0, 0, 0, p->component, p->n_components, p->step, p->n_steps);
    const float* re = wave;
    const float* im = wave + r.n;
    int result;
    if (!volume)
        result = direct_division2(re, im, r.stiffness, r.attenuation, r.modulus, r.modulusIm(),
            r.sizes, p->di_order, p->di_win, p->di_regular, r.spacings, p->mech_freq, r.median,
            p->di_sg_mode, p->di_type, mask, weight_mask, 0, 1);
    else if (!p->di_2d)
        result = direct_division3(re, im, r.stiffness, r.attenuation, r.modulus, r.modulusIm(),
            r.sizes, p->di_order, p->di_win, p->di_regular, r.spacings, p->mech_freq, r.median,
            p->di_sg_mode, p->di_type, mask, weight_mask);
    else
        result = slices2d(p, re, im, r, mask, weight_mask);
    if (result != 0)
        return;
    if (p->postfilter_on)
        for (float* image : { r.stiffness, r.attenuation, r.modulus, r.modulusIm() })
            qv::post_filter_step(p, image, mask, volume);
    maskAll(r, mask);
    // The SNR pattern mask is applied to the stiffness alone; the other three images keep their
    // values where it is 0.
    if (qv::snr_mask_applies(p, snr_pattern_mask))
        apply_mask(r.stiffness, snr_pattern_mask, r.n);
    store(p, r, volume);
}

// AIDE takes all six wave images in one call. Otherwise each component is inverted alone, its
// modulus is accumulated with the weight |u|^2, and stiffness and attenuation are derived from the
// averaged modulus at the end.
void threeAxes(inversion_params* p, const float* waves, const unsigned char* mask, bool volume)
{
    Results r(p, volume, true);
    const int64_t n = r.n;
    int result = 0;
    if (p->di_aide) {
        result = (volume ? aide_3d : aide_2d)(waves, waves + n, r.stiffness, r.attenuation,
            r.modulus, r.modulusIm(), r.sizes, p->di_order, p->di_win, p->di_regular, r.spacings,
            p->mech_freq, r.median, p->di_sg_mode);
    } else {
        int inverse = 0, weights = 0;
        for (int i = 0; i < 3; ++i) {
            show_progress(0, 0, 0, i, p->n_components, p->step, p->n_steps);
            // Component i starts 2i images into the buffer: for i = 2 the real image is at 4n and
            // the imaginary one at 5n.
            const float* re = waves + 2 * i * n;
            const float* im = re + n;
            if (!volume) {
                // Index 1 with count 0 silences the row progress of direct_inversion_2d, which
                // reports only for a positive count. Failures add up in result, which is tested
                // after all components have run.
                result += direct_division2(re, im, r.stiffness, r.attenuation, r.modulus,
                    r.modulusIm(), r.sizes, p->di_order, p->di_win, p->di_regular, r.spacings,
                    p->mech_freq, r.median, p->di_sg_mode, p->di_type, mask, nullptr, 1, 0);
            } else if (!p->di_2d) {
                result += direct_division3(re, im, r.stiffness, r.attenuation, r.modulus,
                    r.modulusIm(), r.sizes, p->di_order, p->di_win, p->di_regular, r.spacings,
                    p->mech_freq, r.median, p->di_sg_mode, p->di_type, mask, nullptr);
            } else {
                const int64_t plane = int64_t(r.sizes[1]) * r.sizes[2];
                for (int s = 0; s < r.sizes[0]; ++s) {
                    const int64_t o = s * plane;
                    show_progress(4, s, r.sizes[0] - 1, 0, 0, 0, 0);
                    result += direct_division2(re + o, im + o, r.stiffness + o, r.attenuation + o,
                        r.modulus + o, r.modulusIm() + o, r.sizes + 1, p->di_order + 1,
                        p->di_win + 1, p->di_regular, r.spacings + 1, p->mech_freq, r.median + 1,
                        p->di_sg_mode, p->di_type, mask ? mask + o : nullptr, nullptr, 1, 0);
                }
            }
            // A pixel with re = 3 and im = 4 gets weight 25. The sums must take this component's
            // images now, because the next pass overwrites them.
            for (int64_t k = 0; k < n; ++k)
                r.weight[k] = re[k] * re[k] + im[k] * im[k];
            ADD_weighted_sum_inv_cmu(&inverse, r.modulus, r.modulusIm(), r.weight, int(n), 0);
            ADD_weighted_sum(&weights, r.weight, nullptr, int(n), 0, 0);
        }
        float* re_out = r.modulus;
        float* im_out = r.modulusIm();
        CALC_weighted_avg_inv_cmu(&inverse, weights, &re_out, &im_out, int(n), 1);
        free_sequence(&weights);
        free_sequence(&inverse); // already freed by the calculation unless it failed
        // These replace the stiffness and attenuation left by the last component, so that they
        // agree with the averaged modulus.
        cmu_to_stiffness_atten(
            r.modulus, r.modulusIm(), r.stiffness, r.attenuation, int(n), p->mech_freq);
    }
    if (result == 0) {
        if (p->postfilter_on) {
            host_status_text(".POST-FILTER");
            int k = 0;
            for (float* image : { r.stiffness, r.attenuation, r.modulus, r.modulusIm() }) {
                qv::post_filter_step(p, image, mask, volume);
                if (k++ < 3)
                    host_status_text(".");
            }
        }
        maskAll(r, mask);
        store(p, r, volume);
    }
    // Runs after a failure too, so no status text stays behind.
    host_status_clear();
}

} // namespace

void direct_2d_1axis(inversion_params* p, const float* wave, const unsigned char* mask,
    const unsigned char* snr_pattern_mask, const unsigned char* weight_mask)
{
    oneAxis(p, wave, mask, snr_pattern_mask, weight_mask, false);
}

void direct_3d_1axis(inversion_params* p, const float* wave, const unsigned char* mask,
    const unsigned char* snr_pattern_mask, const unsigned char* weight_mask)
{
    // di_2d decides here between the 3-D core and the 2-D core run slice by slice.
    oneAxis(p, wave, mask, snr_pattern_mask, weight_mask, true);
}

void direct_2d_XYZ(inversion_params* p, const float* waves, const unsigned char* mask)
{
    threeAxes(p, waves, mask, false);
}

void direct_3d_XYZ(inversion_params* p, const float* waves, const unsigned char* mask)
{
    // di_2d matters here only when di_aide is off.
    threeAxes(p, waves, mask, true);
}

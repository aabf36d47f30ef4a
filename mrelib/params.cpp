/*
 * Prepares an inversion record for a new run and zeroes image values outside a mask. The reset
 * copies the record, sets it to its defaults and then puts back a fixed list of settings. Whatever
 * is not on that list, such as the image size, the field of view and the output pointers, has to
 * be filled in again after the call.
 */
#include "mrelib/params.h"

#include "mrelib/clones.h"

#include "mrelib/run_reset.h"

#include <cstring>

void ResetInversionParams(inversion_params* p)
{
    // A null record returns before the run state is touched.
    if (!p)
        return;
    // A run that ended in an error must not hand its sequence cells to this one.
    qv::reset_run_state();
    // The copy has to come before the wipe, as every restored value is read from it. A new setting
    // that should outlast a reset needs its own line below.
    const inversion_params old = *p;
    *p = inversion_params {};
    // The fields the tool's pages own survive the reset.
    p->data_kind = old.data_kind;
    p->menc = old.menc;
    p->gradient_type = old.gradient_type;
    p->gradient_pairs = old.gradient_pairs;
    p->gradient_amp = old.gradient_amp;
    p->lfe_nbands = old.lfe_nbands;
    p->lfe_nd = old.lfe_nd;
    p->lfe_base_freq = old.lfe_base_freq;
    p->lfe_octave = old.lfe_octave;
    p->lfe_noft = old.lfe_noft;
    p->lfe_complex = old.lfe_complex;
    p->lfe_2d_slices = old.lfe_2d_slices;
    p->lfe_cert = old.lfe_cert;
    // Arrays cannot be assigned, so they are copied whole; sizeof the member follows a change of
    // its length.
    std::memcpy(p->lfe_cert_win, old.lfe_cert_win, sizeof p->lfe_cert_win);
    p->lfe_cert_mask = old.lfe_cert_mask;
    p->lfe_indiv = old.lfe_indiv;
    std::memcpy(p->pg_win, old.pg_win, sizeof p->pg_win);
    p->pg_2d = old.pg_2d;
    p->pg_dir_out = old.pg_dir_out;
    p->pg_dir_on = old.pg_dir_on;
    p->pg_dir_angle = old.pg_dir_angle;
    p->di_2d = old.di_2d;
    std::memcpy(p->di_win, old.di_win, sizeof p->di_win);
    std::memcpy(p->di_order, old.di_order, sizeof p->di_order);
    p->di_sg_mode = old.di_sg_mode;
    p->di_regular = old.di_regular;
    p->di_type = old.di_type;
    std::memcpy(p->mf_win, old.mf_win, sizeof p->mf_win);
    p->mf_regular = old.mf_regular;
    p->dirf_angle = old.dirf_angle;
    std::memcpy(p->direction, old.direction, sizeof p->direction);
    p->dirf_all = old.dirf_all;
    p->dirf_mask = old.dirf_mask;
    std::memcpy(p->dirf_cut, old.dirf_cut, sizeof p->dirf_cut);
    p->dirf_order = old.dirf_order;
    std::memcpy(p->dirf_axes, old.dirf_axes, sizeof p->dirf_axes);
    p->dirf_ntheta = old.dirf_ntheta;
    p->zdir_reverse = old.zdir_reverse;
    std::memcpy(p->zdir_cut, old.zdir_cut, sizeof p->zdir_cut);
    p->zdir_order = old.zdir_order;
    p->snr_mask_pattern = old.snr_mask_pattern;
    p->snr_bg_sd = old.snr_bg_sd;
    p->snr_amp_scale = old.snr_amp_scale;
    p->snr_threshold = old.snr_threshold;
    std::memcpy(p->snr_win, old.snr_win, sizeof p->snr_win);
    std::memcpy(p->snr_bg_erode, old.snr_bg_erode, sizeof p->snr_bg_erode);
    std::memcpy(p->ldc_win, old.ldc_win, sizeof p->ldc_win);
    p->prefilter = old.prefilter;
    p->midfilter = old.midfilter;
    p->postfilter = old.postfilter;
}

namespace {

// Every value is written back (itself or 0), so the loop runs in vector lanes.
QV_MRE_CLONES void maskValues(float* values, const unsigned char* mask, int64_t n)
{
    // Any nonzero mask byte keeps the value. Choosing instead of multiplying also clears a NaN
    // outside the mask: values 2, NaN, 5 with mask 1, 0, 7 become 2, 0, 5.
    for (int64_t i = 0; i < n; ++i)
        values[i] = mask[i] == 0 ? 0.0f : values[i];
}

} // namespace

// Works in place; without a mask the values stay as they are, so callers need no check of their
// own.
void apply_mask(float* values, const unsigned char* mask, int64_t n)
{
    if (values && mask)
        maskValues(values, mask, n);
}

#pragma once
// The pipeline drivers: one call runs one pass of the wave inversion. It reads the wave
// (phase) images and the magnitude of one motion component or of all three through the
// host, builds the mask, cleans and filters the wave images, extracts the temporal
// harmonic and runs every estimator the record switches on (LFE, phase gradient, matched
// filter, direct inversion or AIDE, and the SNR step of the single-component drivers),
// storing every wanted output through the host's store callbacks.
//
// The wave-inversion tool calls one driver per pass of its run loop after setting the
// loop fields of the record: the 2-D drivers when nz is 1, the three-component drivers
// when xyz and di_aide are both set. Every buffer of a pass is registered in the
// allocation table and freed before the driver returns; an allocation failure ends the
// pass (and the run) through host_error_exit. A driver keeps nothing between calls except
// the progress state; snr_weight_mask is left null and n_offsets as it was found.
//
// Two inputs that the steps would otherwise read unwritten are handled here:
// - with harmonic_input the wave reader fills only images 1 and 2, so the wave buffer
//   (at least three images) is cleared before every read;
// - with lfe_noft (single component) the harmonic pair is never made, so the steps that
//   read the pair or its phase (mid-filter, interpolated images, harmonic outputs, SNR,
//   phase gradient, matched filter, direct inversion) are skipped, with a history line.
//   "complex" (lfe_complex) cannot be used on offset images: with lfe_on the pass is
//   refused before anything is read (a history line and qv::mre_run_error).
//
// The pixels whose wave samples are left out (bad_samples.h) read 0 in every output of the
// pass, whatever the mask settings (the smoothing of the amplitude mask never brings one
// back); in the three-component drivers a pixel left out of any component is out of every
// one, and a caller hands the pixels left out of a run's other passes (judge_run).

#include "mrelib/params.h"

#include <vector>

namespace qv {

// Judges every component of a run of single-component passes before the first pass, so that
// a refused run stores nothing and the last maps stay as they were: LFE "complex" on the
// offset images, and a component whose wave as its pass reads it (as wave_name names[k],
// the decision wave_decision[k]) has no spread, are refused (a history line and
// qv::mre_run_error). Returns the pixels left out of any component (nx * ny * nz bytes, 1:
// left out; empty for none): handed to every pass as inversion_params::left_out, each map of
// the run reads 0 at them. The three-component drivers judge their components so themselves.
std::vector<unsigned char> judge_run(inversion_params* p, const char* const* names, int count);

} // namespace qv

// One component (wave_name), nz = 1.
void mu_pipeline_2d(inversion_params* p);
// Three components (wave_name, wave_name_y, wave_name_z), nz = 1.
void mu_pipeline_2d_xyz(inversion_params* p);
// One component, nz > 1.
void mu_pipeline_3d(inversion_params* p);
// Three components, nz > 1.
void mu_pipeline_3d_xyz(inversion_params* p);

#pragma once
// The direct-inversion entry points of the pipeline drivers: one motion component, or the
// three components x, y, z combined (per-component direct inversion averaged over the
// inverse complex moduli weighted by each wave's squared magnitude, or AIDE). Settings come
// from the driver record; the results are post-filtered, masked and handed to the host
// through the store callbacks (outputs di_aux_out, di_stiff_out, di_atten_out, di_cmu_out).
// The cores' corrections of di_win and di_order stay in the record.
//
// Waves: real image then imaginary image (one component), or six images real x,
// imaginary x, real y, imaginary y, real z, imaginary z. Masks: bytes, 0 outside; the SNR
// pattern mask and the weight mask may be null.

#include "mrelib/params.h"

void direct_2d_1axis(inversion_params* p, const float* wave, const unsigned char* mask,
    const unsigned char* snr_pattern_mask, const unsigned char* weight_mask);
void direct_3d_1axis(inversion_params* p, const float* wave, const unsigned char* mask,
    const unsigned char* snr_pattern_mask, const unsigned char* weight_mask);
void direct_2d_XYZ(inversion_params* p, const float* waves, const unsigned char* mask);
void direct_3d_XYZ(inversion_params* p, const float* waves, const unsigned char* mask);

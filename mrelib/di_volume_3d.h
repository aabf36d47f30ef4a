#pragma once
// The filters of the 3-D direct inversion in one sweep over the volume: each wave smoothed
// by separable zero-padded taps (x, then y, then z) and the 3-point Laplacian of the result
// (x, then y, then z; an axis of window 1 is left out), plane by plane, so that a finished
// plane is handed on while its values are still in the cache.
//
// Every value is rounded as the separate filters of window_filters.h round it (each output
// sums its in-range taps in index order from zero; a Laplacian axis is scaled by 1/d^2
// unless that scale is 0 or 1), so results are the same bit for bit.

#include <cstdint>

namespace qv {

// Called with each plane z once u_re, u_im, L_re and L_im hold it, in increasing z.
using DiPlaneDone = void (*)(void* context, int z);

// sizes, window and spacings run (z, y, x); taps holds the x, y and z tap sets one after
// the other (window[2], window[1] and window[0] values). The waves are read before any
// output is written.
void di_smooth_laplace_3d(const float* wave_re, const float* wave_im, const float* taps,
    const int* window, const int* sizes, const float* spacings, float* u_re, float* u_im,
    float* L_re, float* L_im, DiPlaneDone done, void* context);

} // namespace qv

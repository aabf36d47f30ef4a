#pragma once
// Directional filtering of volumes: the spatial spectrum is weighted by cos^2 of the
// angle between the wave vector and a direction (0 on the far side), times a Butterworth
// band pass, either on the harmonic pair (one-sided in space) or on the offset volumes
// (in space and time). Both keep the waves travelling along the direction, its y
// component counting upwards (against the rows), as the 2-D filter's angle does. The
// Z-only filter keeps waves travelling along one sense of the z axis.
//
// Sizes are signed: an axis whose signed size is not above 1 is not transformed and the
// filter is constant along it. Filters are |nx| x |ny| x |nz| floats in FFT order (zero
// frequency at index 0 of every axis). Cut-offs are in cycles per field of view along x.

#include "mrelib/params.h"

// The 3-D direction filter of a driver pass (record fields direction, dirf_2d, dirf_axes,
// dirf_cut, dirf_order, dirf_ntheta). Mode 0: the n_offsets offset volumes at wave;
// mode 1: the harmonic pair at wave + N (real volume, then the imaginary one). With
// dirf_2d the 2-D filter (direction_filter, mode 1) runs instead in both modes.
void direction_filter_3d(float* wave, inversion_params* p, int mode);

// The harmonic pair (real volume, imaginary volume) in place: the harmonic U of
// u(t) = Re(U exp(i omega t)) holds a wave travelling along k as exp(-i k . r), so the
// spectrum is weighted by cos^2 of the angle to the reverse direction; ntheta below 1
// leaves the band pass alone.
void dirf_harmonic_3d(float* pair, int sx, int sy, int sz, float fov_x, float fov_y, float fov_z,
    float dx, float dy, float dz, float lower, float upper, int order, float ntheta);

// n offset volumes in place: positive temporal frequencies (where a wave travelling along
// k lies at -k) take the cos^2 weight of the reverse direction, negative ones that of the
// direction; the temporal mean and the Nyquist bin are removed.
void dirf_time_series_3d(float* data, int sx, int sy, int sz, int n, float fov_x, float fov_y,
    float fov_z, float dx, float dy, float dz, float lower, float upper, int order, float ntheta);

// Fills the registered block f (nx * ny * nz floats) with the cos^2 weight of direction
// (dx, dy, dz) and moves it into FFT order; returns the block that holds the filter
// afterwards (f itself, or a new registered block when an odd size made shift_3d replace
// it; the caller then holds the returned block and adopts it). A zero direction has no
// weight: the run is abandoned with a history message through host_error_exit.
float* cos2_filter_3d(float* f, int nx, int ny, int nz, float fov_x, float fov_y, float fov_z,
    float dx, float dy, float dz);

// Makes f constant along the axes whose signed size is not above 1 (the values at index 0
// of that axis).
void spread_filter(float* f, int sx, int sy, int sz);

// Circular shift by -floor(n/2) along each axis (element n/2 goes to index 0). Null for a
// size <= 0; v itself when every size is below 2 or no axis longer than 1 is odd (the
// halves are swapped in place); otherwise v (a registered block) is freed and a new
// registered block without an owner variable is returned.
float* shift_3d(float* v, int nx, int ny, int nz);

// The Z-only filter of a driver pass with its status text (zdir_reverse, zdir_cut,
// zdir_order).
void zdir_filter_step(float* wave, inversion_params* p);

// n offset volumes in place, column by column: at negative temporal frequencies only the
// zero and positive spatial frequencies along z pass, at positive temporal frequencies
// only the negative ones (exchanged when rev is not 0), times a band pass over z; the
// temporal mean and the Nyquist bin are removed.
void zdir_filter(
    float* data, int nx, int ny, int nz, int n, float rev, float lower, float upper, int order);

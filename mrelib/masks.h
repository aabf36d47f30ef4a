#pragma once
// Masks and local smoothing of the phase images: the magnitude threshold mask with its
// 9 x 9 majority smoothing, the cleaning step that keeps the largest connected regions of
// a mask and fills its enclosed voids, local DC removal and the "mean*2 filter", and the
// one-sided directional wedge of the frequency plane.
//
// A mask is one byte per voxel, 0 outside and 1 inside. Every buffer made here is a
// registered block (alloc.h); functions that return a new block hand it to the caller,
// who frees it with mem_free once it holds it in a variable.

#include "mrelib/params.h"

#include <cstdint>

// mask = 1 where magnitude >= (float)threshold, else 0 (NaN gives 0). With smooth set,
// every slice passes twice through smooth_mask_slice.
void threshold_mask(
    const float* magnitude, unsigned char* mask, int nx, int ny, int nz, int threshold, int smooth);

// 9 x 9 majority filter of one slice in place: a byte becomes 1 when more than 40 of the
// 81 samples of its window are set (non-zero), else 0. The four outer rows and columns are
// always cleared, so a slice narrower or shorter than 9 samples becomes all 0.
void smooth_mask_slice(unsigned char* mask, int nx, int ny);

// Keeps the nregions largest connected regions of the mask (nregions > 0) and then, with
// nvoids >= 0, fills the enclosed voids except the nvoids largest (0 fills every void).
// Regions connect through the four in-plane neighbours slice by slice when per_slice is
// set or nz = 1, else through the six face neighbours in 3-D. A void is a background
// region that touches no in-plane frame of a slice (3-D: the frames of slices 1..nz-2 when
// nz > 2, of every slice otherwise; the top and bottom faces never count). Leaves only 0
// and 1 behind; a step whose labelling runs out of labels leaves that slice (volume) as
// it was.
void limit_mask_regions(
    unsigned char* mask, int nx, int ny, int nz, int nregions, int nvoids, int per_slice);

// Labels the foreground (bytes equal to 1) of a padded byte volume X x Y x Z (the outer
// layer is never scanned) with labels 2..254, six face neighbours connecting; every
// connected component ends with the smallest label it was given. Returns 0, or 1 when more
// than 252 labels would be needed at once (the volume is then partly labelled).
int label_components(unsigned char* volume, int X, int Y, int Z);
// Renumbers the byte values 1..255 present in the n bytes 1, 2, ... by decreasing count
// (ties in increasing value); 0 stays 0. Returns the number of components.
int rank_components(unsigned char* labels, int64_t n);
// Labels 1..k become 1, every other value 0.
void keep_largest_labels(unsigned char* labels, int64_t n, int k);
// 1 where the mask is 0, else 0, in place.
void invert_mask(unsigned char* mask, int64_t n);

// Mean of the image samples inside the mask within the wx x wy window of every position,
// one plane; windows are truncated at the image edges (even widths 2k cover x-k+1..x+k, or
// 0..x+k-1 near the start). 0 where the window holds no masked sample, and everywhere for
// a window size below 1; sizes beyond the image act as the image size.
void masked_box_mean(
    const float* image, const unsigned char* mask, float* out, int nx, int ny, int wx, int wy);

// In place on the n_offsets volumes of one motion component: local DC removal subtracts
// the masked box mean (window ldc_win) inside the mask, leaving other samples as they are;
// the "mean*2 filter" replaces the samples by a masked 5 x 5 then 3 x 3 mean and clears
// the samples outside the mask. Outputs ldc_out, ldcr_out and pre_out.
void local_dc_removal(
    inversion_params* p, float* data, const unsigned char* mask, int component, int n_components);
void meanx2_filter(
    inversion_params* p, float* data, const unsigned char* mask, int component, int n_components);

// New nx x ny filter (frequency origin at index 0): cos^2(d (phi - angle)) inside the
// one-sided wedge of directions angle -+ 90/d degrees, 0 outside, 1 at the origin;
// d = order, at least 1.
float* dirfilter_wedge_2d(int nx, int ny, float fov_x, float fov_y, float angle, float order);
// The same filter written into a caller's nx x ny array; allocates nothing, so it may run on
// several threads at once.
void dirfilter_wedge_2d_into(
    float* out, int nx, int ny, float fov_x, float fov_y, float angle, float order);

#pragma once
// Local frequency estimation of a set of wave images: one result per image, or one result
// averaged over the set, straight or weighted by squared amplitude. The numerical work is
// done by the filter banks (lfe_bank.h).
//
// Image set: n images of len = nx*ny (nx*ny*nz) floats one after another; with pairs_flag
// each image is a pair: len floats of real part followed by len floats of imaginary part.
// amp2: n weight images of len floats. mask: n byte images of len bytes (0 outside), or
// null. Outputs: len*m floats each (m = 1 when averaging, n otherwise), passed by the
// address of the caller's pointer; a null pointer gets a new registered block at the
// current allocation level, which the caller frees.
//
// average_flag: 0 none, 1 straight average (the root-mean-square frequency and the mean
// certainty), 2 squared-amplitude weighted (sqrt(sum w F^2 / sum w) and sum w K / sum w).
// A pair without the complex flag is estimated as its two images, averaged straight;
// complex_flag (2-D only) makes each pair one complex image and is ignored for single
// images (pairs_flag 0), which have no imaginary half.
// With n = 1 an average becomes 1 when a mask is given and 0 otherwise.
// tick (optional) is called before each single image is estimated. The image with number
// k (from 1) reports band progress as index n*index_base + k - 1 of n*count; count 0
// turns band progress off.
//
// Returns the number of result images (1 or n), or 0 after an argument error (a history
// line, outputs untouched). A band setup without an estimate (fewer than 2 bands, a base
// frequency <= 0 or a ratio <= 1) writes a history line and gives 0 in both outputs.

#include <cstdint>

using lfe_tick_fn = void (*)();

int lfe_2d(const float* images, float* amp2_buf, const unsigned char* mask, int nx, int ny, int n,
    int pairs_flag, int average_flag, float fovx, float fovy, int nb, float f0, int complex_flag,
    float r, lfe_tick_fn tick, float** frequency, float** certainty, int index_base, int count);

// The same over volumes with the 3-D bank (band spacing 2); a pair is always estimated as
// its two volumes.
int lfe_3d(const float* images, float* amp2_buf, const unsigned char* mask, int nx, int ny, int nz,
    int n, int pairs_flag, int average_flag, float fovx, float fovy, float fovz, int nb, float f0,
    lfe_tick_fn tick, float** frequency, float** certainty, int index_base, int count);

#pragma once
// The FFT layer: every Fourier transform of the processing library goes through here.
//
// Complex data is interleaved (real, imaginary) float pairs; strides count complex
// elements. The forward transform uses exp(-2 pi i jk/n) and is unscaled; the backward
// transform is scaled by 1/n per axis, so a forward transform followed by a backward one
// returns the input. Plans (FFTW 3, single precision, planned by estimate) are cached by
// size, sign, strides and alignment and reused across calls and runs until the clean-up
// calls release them; the complex transforms find, make and run them under a lock of the
// cache, so that streamed backward transforms may run on several threads at once.
//
// Sizes of the multi-dimensional transforms are signed: an axis is transformed only when
// its given size is greater than 1; the magnitude of a size gives the extent in any case.

#include <cstdint>

// Allocation of the layer (64-byte aligned); a refused allocation calls host_error_exit,
// so it never returns null. Freed with qv::fft_free.
void* fft_malloc(int64_t bytes);
namespace qv {
void fft_free(void* block);
} // namespace qv

// Transforms the n complex values data[0], data[stride], ... in place; sign > 0 forward,
// sign <= 0 backward.
void cvfft(float* data, int64_t stride, int n, int sign);

// Transforms an interleaved complex volume, x fastest, along every axis whose signed size
// is greater than 1 (sign > 0 forward, else backward).
void BASE_cvfft_3d(float* data, int nx, int ny, int nz, int sign);
// The same; dir > 0 forward, dir <= 0 the inverse.
void GENERAL_cvfft_3d(float* data, int nx, int ny, int nz, int dir);
namespace qv {
// The two ends of a streamed backward transform (cvfft_3d_backward_streamed).
class BackwardStream {
public:
    virtual ~BackwardStream() = default;
    // Writes row y of plane z of the spectrum (nx complex values) into `row`.
    virtual void fill(int64_t y, int64_t z, float* row) = 0;
    // Receives the transformed, scaled values of `count` consecutive volume indexes
    // from `first` on (complex pairs).
    virtual void take(int64_t first, int64_t count, const float* values) = 0;
    // The same for values still to be multiplied by `scale` (each value once, as take's
    // values were), for a stream that folds the multiplication into its own pass over them;
    // the values may be overwritten. By default they are scaled in place and taken.
    virtual void take_scaled(int64_t first, int64_t count, float* values, float scale)
    {
        for (int64_t i = 0; i < 2 * count; ++i)
            values[i] *= scale;
        take(first, count, values);
    }
    // True: the indexes take() receives are those of the volume with x and y swapped, y
    // fastest: (z * nx + x) * ny + y. The transform then leaves out turning its lines along
    // y back into rows. A stream asks for it only where cvfft_3d_swapped_work offers it.
    virtual bool swapped() const { return false; }
};
} // namespace qv

namespace qv {
// The transposition blocks of one streamed backward transform at a time. Transforms that run
// side by side on several threads each take their own (and their own work volume); one made
// for a volume's sizes on the calling thread holds all that the transform needs, so that the
// transform allocates nothing. Transforms without one share the layer's own.
class FftScratch {
public:
    FftScratch(int nx, int ny, int nz);
    ~FftScratch();
    FftScratch(const FftScratch&) = delete;
    FftScratch& operator=(const FftScratch&) = delete;
    struct Block {
        float* data = nullptr;
        int64_t capacity = 0; // in complex values
    };
    Block& block() { return block_; }

private:
    Block block_;
};
} // namespace qv

// GENERAL_cvfft_3d backward of a spectrum handed over row by row by `stream.fill`, whose
// values go to `stream.take` (each volume index exactly once) instead of back into memory;
// `work` (nx*ny*nz complex values) is scratch. With axis 1 (2) every row y (plane z) above
// the middle (index > n/2) holds zeros only: fill is not called for those lines, which are
// left out of the transforms before their axis. Rows are filled and transformed while in
// the cache; the results are those of GENERAL_cvfft_3d on the whole spectrum. With a
// scratch of its own (and a work volume of its own) the transform may run beside others
// on other threads.
void cvfft_3d_backward_streamed(float* work, int nx, int ny, int nz, int axis,
    qv::BackwardStream& stream, qv::FftScratch* scratch = nullptr);
// GENERAL_cvfft_3d forward (dir 1) of a volume on the host's threads, as `tasks` tasks, each
// with scratch[t], made for the volume's sizes on the calling thread: planes along x and y,
// then runs of lines along z. Every line takes the plans and blocks it takes in
// GENERAL_cvfft_3d, so the values are the same; where FFTW plans the planes' rows otherwise
// than the volume's (or a plane holds an odd count of values), the whole transform runs here.
void cvfft_3d_forward_tasks(
    float* data, int nx, int ny, int nz, qv::FftScratch* const* scratch, int tasks);
// The complex values of the work volume of a streamed backward transform whose stream asks
// for the swapped order, or 0 where that order is not offered: it is for volumes whose lines
// along y go through transposed blocks and along z through panels (128 x 80 x 25, not
// 128 x 128 x 32). The work then holds the planes' lines along y (each line padded), which
// the z transform reads as they are, instead of a volume of rows.
int64_t cvfft_3d_swapped_work(int nx, int ny, int nz);
// Along y (z) only; all sizes positive.
void cvfft_3d_yonly_flip(float* data, int nx, int ny, int nz, int sign);
void cvfft_3d_zonly_flip(float* data, int nx, int ny, int nz, int sign);

// Real transform of n floats (n even) in place. Packed forward result: d[0] = bin 0,
// d[1] = bin n/2 (both real), d[2k], d[2k+1] = real and imaginary part of bin k for
// 0 < k < n/2. The backward transform of a packed spectrum returns the n input values.
// An odd n leaves the data unchanged and writes a history line.
void rvfft(float* data, int n, int sign);

// Real 3-D transform in place. The buffer holds ny*nz rows of nx + 2 floats.
// Forward (dir > 0): the input is ny*nz real rows of pitch nx at the start of the buffer;
// the output is ny*nz rows of nx/2 + 1 complex values (x fastest, then rows, then planes,
// contiguous), transformed along x, y and z. Backward (dir <= 0) takes that spectrum and
// returns the real rows at pitch nx. Any nx >= 1 (even or odd).
void rvfft_3d(float* data, int nx, int ny, int nz, int dir);

// Clean-up at the end of a run: cvfft_free_buffers destroys the cached complex plans and
// frees the work buffers; rvfft_free_table destroys the real plans; fft_reset has
// nothing further to release (FFTW's process-wide state is shared with other code).
void cvfft_free_buffers();
void rvfft_free_table();
void fft_reset();

// Split form (a real plane then an imaginary plane) <-> interleaved pairs, n values.
void interleave_complex(const float* re, const float* im, float* complex, int64_t n);
void deinterleave_complex(float* re, float* im, const float* complex, int64_t n);

// Moves element nx/2 of every row and ny/2 of every column to index 0 (circular shift by
// -floor(n/2) along each axis). Sizes <= 0 give null; otherwise the image is shifted in
// place and returned.
float* shift_2d(float* image, int nx, int ny);

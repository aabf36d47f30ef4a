#pragma once
// Batched in-place FFTs of the lines of a complex single-precision buffer on FFTW 3.
//
// A buffer along one axis is m blocks of n slabs, a slab being s consecutive complex values;
// line (o, i) holds the n points o*s*n + i + k*s. All counts and strides are 64-bit (FFTW's
// guru64 interface), plans are made with FFTW_ESTIMATE on the calling thread (planning never
// reads or writes the data), and the lines are split into fixed pieces that run on worker
// threads: each piece is computed by a plan chosen by its size and alignment only, so results
// do not depend on the number of threads.

#include <cstdint>
#include <vector>

struct fftwf_plan_s;

namespace qv::ft {

// The lines of one axis: n points, stride s (in complex values), m blocks.
struct LineSet {
    std::uint64_t n = 0;
    std::uint64_t s = 1;
    std::uint64_t m = 1;
};

// The lines of axis (0 x .. 5 v) of an array of six sizes.
LineSet LinesOfAxis(const std::uint64_t sizes[6], int axis);

// The plans of one transform of every line, made at construction (throws "ft plan failed" or
// "size too large"; the data are not touched), run by Run().
class LineTransform {
public:
    LineTransform(float* data, bool inverse, const LineSet& lines);
    LineTransform(const LineTransform&) = delete;
    LineTransform& operator=(const LineTransform&) = delete;
    ~LineTransform();
    void Run() const;

private:
    float* data_ = nullptr;
    std::uint64_t step_ = 0; // floats from one piece to the next
    std::vector<fftwf_plan_s*> pieces_; // the plan of each piece
    std::vector<fftwf_plan_s*> owned_; // each distinct plan once
};

// One in-place transform of every line of a geometry, planned once on the calling thread and
// then run on any buffer of that geometry (any alignment), from several threads at once.
// Throws "ft plan failed" or "size too large".
class SharedLinePlan {
public:
    SharedLinePlan(bool inverse, const LineSet& lines);
    SharedLinePlan(const SharedLinePlan&) = delete;
    SharedLinePlan& operator=(const SharedLinePlan&) = delete;
    ~SharedLinePlan();
    void Run(float* data) const;

private:
    fftwf_plan_s* plan_ = nullptr;
};

// Transforms every line in place: FFTW_FORWARD (negative exponent) when inverse is false,
// FFTW_BACKWARD otherwise; unnormalised. data holds interleaved (re, im) floats and may have
// any alignment. Throws "ft plan failed" (before any value is touched) when FFTW cannot plan,
// "size too large" when the buffer size leaves the 64-bit range.
void TransformLines(float* data, bool inverse, const LineSet& lines);

// Plans without running: true when FFTW accepts the transform of these lines. The data are
// never read or written (used to check huge geometries).
bool CanPlanLines(float* data, bool inverse, const LineSet& lines);

// Band-limited resampling of real lines: every line (n points, stride s, m blocks) of src
// becomes `to` points of dst (same stride s, same blocks), any lengths from 1. The spectrum
// keeps the frequencies below min(n, to) / 2 in magnitude; when min(n, to) is even, the
// component at +-min(n, to) / 2 is split over both signs growing and summed into the new
// Nyquist term shrinking. Scaled by 1 / n, so sample values are kept. The lines run in
// batches on the thread pool. Throws "ft plan failed" (an empty length, no plan) before dst
// is written, "memory error" when a worker gets no buffer (dst is then incomplete).
void ResampleRealLines(const float* src, float* dst, const LineSet& lines, std::uint64_t to);

// Multiplies both parts of count complex values by f.
void ScaleValues(float* data, std::uint64_t count, float f);

} // namespace qv::ft

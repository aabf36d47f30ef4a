#pragma once
// CFt: the FFT engine of the Fourier-transform tool. It transforms one axis of a "complex r4"
// array in place: plain transforms with optional scaling and chopping (FtX .. FtV), the same
// without the enabled test and scaling (MrFtX .. MrFtV) and the partial-Fourier (homodyne)
// reconstruction (HomodyneX .. HomodyneV). Each call takes the array and the CFtOptions of
// that axis. The inverse flag clear runs the transform with the negative exponent; neither
// direction scales.
//
// Everything that can fail (the type check, FFTW's plans, the buffers of the homodyne step)
// happens before the first value of the array changes, so a failed call leaves the array as
// it was. Plans are made on the calling thread; not re-entrant.

#include "arrayops/fourier/ft_options.h"
#include "arrayops/frame/axes.h"
#include "core/ost_data.h"

#include <cstdint>

struct fftwf_plan_s;

class CFt {
public:
    CFt() = default;
    CFt(const CFt&) = delete;
    CFt& operator=(const CFt&) = delete;
    ~CFt();

    void SetDims(std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t t,
        std::uint64_t u, std::uint64_t v);
    void SetDimsFrom(const COstData& array);
    std::uint64_t Dim(int axis) const { return m_dims[axis]; }

    // Multiplies both parts of every element by float(1 / sqrt(n)).
    static void ScaleByRootN(COstData& array, std::uint64_t n);
    // r rows of n points, one after another. Throws "ft plan failed".
    void FftRows(COstData& array, int inverse, std::uint64_t n, std::uint64_t r);
    // m blocks of s interleaved lines of n points at stride s (64-bit: any stride works).
    // Throws "ft plan failed".
    void FftAxis(COstData& array, int inverse, std::uint64_t s, std::uint64_t n, std::uint64_t m);

    // Plain per-axis transforms: nothing when the options are off; else scale, chop before,
    // transform, chop after. A failure writes "ft error\r\n" to the history, leaves the array
    // unchanged and answers 1; success answers 0.
#define QV_FT_DECLARE(S, s, axis) int Ft##S(COstData& array, const CFtOptions& options);
    QV_EACH_AXIS(QV_FT_DECLARE)
#undef QV_FT_DECLARE
    // Chop before, transform, chop after; no enabled test, no scaling; failures are thrown.
#define QV_MRFT_DECLARE(S, s, axis) void MrFt##S(COstData& array, const CFtOptions& options);
    QV_EACH_AXIS(QV_MRFT_DECLARE)
#undef QV_MRFT_DECLARE
    // Partial-Fourier reconstruction of every line along the axis (already zero-filled to
    // its length L by GetPadding). A failure writes "error caught: CFt::HomodyneX:" (the
    // axis's own letter), leaves the array unchanged and answers 1.
#define QV_HOMODYNE_DECLARE(S, s, axis) int Homodyne##S(COstData& array, const CFtOptions& options);
    QV_EACH_AXIS(QV_HOMODYNE_DECLARE)
#undef QV_HOMODYNE_DECLARE

    // The two homodyne transforms of length L in one direction: which 0 on the temporary
    // line, which 1 on a line of the array at stride s. Throws "homodyne allocation error"
    // (after logging it) when a buffer or plan cannot be had.
    void InitHomodyne(std::uint64_t L, std::uint64_t s, int inverse);
    void FreeHomodyne();
    bool HasHomodyne() const
    {
        return m_bufferPlan && m_linePlan;
    }
    // Runs transform `which` in place on buffer; any other selector throws "bad homodyne res".
    void HomodyneFft(float* buffer, int which);
    // One line: the low-resolution phase from the w centre samples, the weighted line
    // transformed, times the conjugate phase. Answers 0, or 1 after writing
    // "error caught: CFt::Homodyne:" (the line is then left as it was).
    int Homodyne(float* line, const float* weights, std::uint64_t L, std::uint64_t stride,
        const CFtOptions& options);

private:
    int ft(COstData& array, const CFtOptions& options, int axis);
    void mrft(COstData& array, const CFtOptions& options, int axis);
    int homodyne(COstData& array, const CFtOptions& options, int axis, const char* worker);

    std::uint64_t m_dims[6] = { 0, 0, 0, 0, 0, 0 };
    fftwf_plan_s* m_bufferPlan = nullptr;
    fftwf_plan_s* m_linePlan = nullptr;
    float* m_temporary = nullptr; // L complex values of the homodyne step
    std::uint64_t m_homodyneLength = 0;
};

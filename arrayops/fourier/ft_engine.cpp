/*
 * Transforms one axis of a complex single-precision array in place, either plainly or with a
 * homodyne step that removes a low-resolution phase from each line. The plain paths read the sizes
 * into m_dims, check the array, build a LineTransform and then scale, chop and run, so planning
 * errors come before any change. The homodyne path computes its weights, InitHomodyne sets up a
 * temporary line and two plans, Homodyne uses them line by line, and FreeHomodyne drops them.
 * Because these are members, one CFt cannot serve two calls at the same time.
 */
#include "arrayops/fourier/ft_engine.h"

#include "arrayops/fourier/fft_lines.h"
#include "arrayops/frame/chop_cat.h"
#include "arrayops/frame/worker_frame.h"

#include <fftw3.h>

#include <cmath>
#include <vector>

namespace {

constexpr const char* kNeedsComplexR4 = "ft needs a complex r4 array";

// The array's interleaved floats after the checks every transform makes first.
float* checkedData(const COstData& array)
{
    if (array.GetType() != qv::kTypeComplexR4)
        throw kNeedsComplexR4;
    // An empty array may have a null buffer, which is then returned as it is.
    if (!array.GetBuffer() && array.GetCount() > 0)
        throw "no data";
    return static_cast<float*>(array.GetBuffer());
}

// The in-place chops by axis index (x, y, z, t, u, v).
void chopAlong(COstData& array, int axis)
{
    static void (*const chop[6])(COstData&)
        = { ChopInPlaceX, ChopInPlaceY, ChopInPlaceZ, ChopInPlaceT, ChopInPlaceU, ChopInPlaceV };
    chop[axis](array);
}

qv::ft::LineSet linesOf(const std::uint64_t dims[6], int axis)
{
    return qv::ft::LinesOfAxis(dims, axis);
}

} // namespace

CFt::~CFt()
{
    FreeHomodyne();
}

void CFt::SetDims(std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t t,
    std::uint64_t u, std::uint64_t v)
{
    m_dims[0] = x;
    m_dims[1] = y;
    m_dims[2] = z;
    m_dims[3] = t;
    m_dims[4] = u;
    m_dims[5] = v;
}

void CFt::SetDimsFrom(const COstData& array)
{
    for (int k = 0; k < 6; ++k)
        m_dims[k] = array.GetRes(k);
}

void CFt::ScaleByRootN(COstData& array, std::uint64_t n)
{
    // For n = 256 the factor is 0.0625. As neither direction normalises, a forward and an inverse
    // transform that are both scaled this way combine to 1 / n and give back the input.
    const float f = float(1.0 / std::sqrt(double(n)));
    qv::ft::ScaleValues(checkedData(array), array.GetCount(), f);
}

// The caller must see to it that n * r points lie within the array, since the line set comes from
// the arguments and not from the array's sizes.
void CFt::FftRows(COstData& array, int inverse, std::uint64_t n, std::uint64_t r)
{
    qv::ft::LineSet lines;
    lines.n = n;
    lines.s = 1;
    lines.m = r;
    qv::ft::TransformLines(checkedData(array), inverse != 0, lines);
}

void CFt::FftAxis(COstData& array, int inverse, std::uint64_t s, std::uint64_t n, std::uint64_t m)
{
    qv::ft::LineSet lines;
    lines.n = n;
    lines.s = s;
    lines.m = m;
    qv::ft::TransformLines(checkedData(array), inverse != 0, lines);
}

// Nothing is caught here: a failed check or plan reaches the caller as an exception, unlike in ft.
void CFt::mrft(COstData& array, const CFtOptions& options, int axis)
{
    SetDimsFrom(array);
    float* data = checkedData(array);
    const qv::ft::LineSet lines = linesOf(m_dims, axis);
    const qv::ft::LineTransform transform(data, options.inverse != 0, lines); // plans first
    if (options.chopBefore)
        chopAlong(array, axis);
    transform.Run();
    if (options.chopAfter)
        chopAlong(array, axis);
}

int CFt::ft(COstData& array, const CFtOptions& options, int axis)
{
    // Switched off counts as success, and the array is not even checked.
    if (!options.IsEnabled())
        return 0;
    try {
        SetDimsFrom(array);
        float* data = checkedData(array);
        const qv::ft::LineSet lines = linesOf(m_dims, axis);
        // Made before scaling and chopping, so a plan that fails is caught while the values are
        // still unchanged.
        const qv::ft::LineTransform transform(data, options.inverse != 0, lines);
        if (options.scale)
            ScaleByRootN(array, lines.n);
        if (options.chopBefore)
            chopAlong(array, axis);
        transform.Run();
        if (options.chopAfter)
            chopAlong(array, axis);
        return 0;
    } catch (...) {
        qv::HistoryPrint("ft error\r\n", true);
    }
    return 1;
}

void CFt::InitHomodyne(std::uint64_t L, std::uint64_t s, int inverse)
{
    FreeHomodyne();
    try {
        std::uint64_t bytes = 0;
        if (!qv::MultiplyChecked(L, 2 * sizeof(float), &bytes) || L > std::uint64_t(PTRDIFF_MAX)
            || s > std::uint64_t(PTRDIFF_MAX))
            throw "size too large";
        // One byte stands in for a zero length, so that a null result can be read as a failed
        // allocation.
        m_temporary = static_cast<float*>(fftwf_malloc(bytes ? bytes : 1));
        if (!m_temporary)
            throw "out of memory";
        m_homodyneLength = L;
        const int sign = inverse ? FFTW_BACKWARD : FFTW_FORWARD;
        const unsigned flags = FFTW_ESTIMATE | FFTW_UNALIGNED;
        fftw_iodim64 dim;
        dim.n = std::ptrdiff_t(L);
        dim.is = dim.os = 1;
        auto* t = reinterpret_cast<fftwf_complex*>(m_temporary);
        m_bufferPlan = fftwf_plan_guru64_dft(1, &dim, 0, nullptr, t, t, sign, flags);
        // The line plan is made on the temporary too: planning with FFTW_ESTIMATE never
        // touches the data, and FFTW_UNALIGNED lets it run on any line of the array.
        dim.is = dim.os = std::ptrdiff_t(s);
        m_linePlan = fftwf_plan_guru64_dft(1, &dim, 0, nullptr, t, t, sign, flags);
        if (!m_bufferPlan || !m_linePlan)
            throw "ft plan failed";
    } catch (...) {
        // Releases whichever of the buffer and plans were made; the caller sees one message for
        // every cause.
        FreeHomodyne();
        qv::HistoryPrint("homodyne allocation error\r\n", true);
        throw "homodyne allocation error";
    }
}

// Clearing the pointers lets this run repeatedly: InitHomodyne calls it first, homodyne at its
// end, and the destructor once more.
void CFt::FreeHomodyne()
{
    if (m_bufferPlan)
        fftwf_destroy_plan(m_bufferPlan);
    if (m_linePlan)
        fftwf_destroy_plan(m_linePlan);
    if (m_temporary)
        fftwf_free(m_temporary);
    m_bufferPlan = nullptr;
    m_linePlan = nullptr;
    m_temporary = nullptr;
    m_homodyneLength = 0;
}

void CFt::HomodyneFft(float* buffer, int which)
{
    fftwf_plan plan;
    if (which == 0)
        plan = m_bufferPlan;
    else if (which == 1)
        plan = m_linePlan;
    else
        throw "bad homodyne res";
    if (!plan)
        return; // no transform held: nothing is computed
    auto* p = reinterpret_cast<fftwf_complex*>(buffer);
    fftwf_execute_dft(plan, p, p);
}

// Needs InitHomodyne called with the same L and with s equal to stride: the length is compared
// below, while the stride is fixed inside m_linePlan. The checks come before the first write to
// line.
int CFt::Homodyne(float* line, const float* weights, std::uint64_t L, std::uint64_t stride,
    const CFtOptions& options)
{
    try {
        const std::int64_t w = options.transitionWidth;
        if (!HasHomodyne() || L != m_homodyneLength)
            throw "homodyne transforms not made";
        if (w <= 0 || std::uint64_t(w) > L)
            throw "transition width longer than the line";
        float* t = m_temporary;
        // The symmetrically sampled band around the centre, zeros elsewhere.
        const std::uint64_t lead = (L - std::uint64_t(w)) >> 1;
        // For L = 320 and w = 192, lead is 64 and samples 64 to 255 are kept. HomodyneFilter
        // places its ramp with the same formula, so the two bands coincide.
        const std::uint64_t end = lead + std::uint64_t(w);
        for (std::uint64_t j = 0; j < L; ++j) {
            const bool inBand = j >= lead && j < end;
            t[2 * j] = inBand ? line[2 * j * stride] : 0.0f;
            t[2 * j + 1] = inBand ? line[2 * j * stride + 1] : 0.0f;
        }
        HomodyneFft(t, 0);
        for (std::uint64_t j = 0; j < L; ++j) {
            const float re = t[2 * j], im = t[2 * j + 1];
            const float mag = std::sqrt(re * re + im * im);
            // A point of value (0, 0) has no phase: it stays zero instead of becoming NaN, and the
            // product below then makes the output zero too.
            if (mag != 0.0f) {
                t[2 * j] = re / mag;
                t[2 * j + 1] = im / mag;
            }
        }
        // The weights go on only now, because the phase above must come from the unweighted
        // samples.
        for (std::uint64_t j = 0; j < L; ++j) {
            line[2 * j * stride] *= weights[j];
            line[2 * j * stride + 1] *= weights[j];
        }
        HomodyneFft(line, 1);
        for (std::uint64_t j = 0; j < L; ++j) {
            float* e = line + 2 * j * stride;
            const float re = e[0], im = e[1], pr = t[2 * j], pi = t[2 * j + 1];
            // Multiplies by the conjugate of the unit phase: (3, 4) with phase (0.6, 0.8) gives
            // (5, 0), so whatever shares the low-resolution phase ends up in the real part.
            e[0] = re * pr + im * pi;
            e[1] = im * pr - re * pi;
        }
        return 0;
    } catch (...) {
        qv::TraceCaught("CFt::Homodyne", 592);
    }
    return 1;
}

int CFt::homodyne(COstData& array, const CFtOptions& options, int axis, const char* worker)
{
    if (!options.IsEnabled())
        return 0;
    int status = 1;
    try {
        SetDimsFrom(array);
        float* data = checkedData(array);
        const qv::ft::LineSet lines = linesOf(m_dims, axis);
        const std::uint64_t L = lines.n;
        if (array.GetCount() == 0)
            return 0;
        const std::int64_t w = options.transitionWidth;
        if (w <= 0)
            throw "partial Fourier needs a k-space centre";
        if (std::uint64_t(w) > L)
            throw "transition width longer than the line";
        // Everything that can fail comes before the first change of the array.
        std::vector<float> weights(L);
        if (options.HomodyneFilter(weights.data(), L) != 0)
            throw "homodyne weights failed";
        InitHomodyne(L, lines.s, options.inverse);
        if (options.scale)
            ScaleByRootN(array, L);
        if (options.chopBefore)
            chopAlong(array, axis);
        status = 0;
        // Line (o, i) starts at float 2 * (o * s * L + i): s = 3, L = 10, o = 2 and i = 1 give
        // 122. Both loops end at the first line that fails.
        for (std::uint64_t o = 0; o < lines.m && status == 0; ++o)
            for (std::uint64_t i = 0; i < lines.s && status == 0; ++i)
                status = Homodyne(
                    data + 2 * (o * lines.s * L + i), weights.data(), L, lines.s, options);
    } catch (...) {
        qv::TraceCaught(worker, __LINE__);
        status = 1;
    }
    // Reached after success and after a caught failure alike, so the buffer and plans do not
    // outlive the call.
    FreeHomodyne();
    return status;
}

// Defines the three public entries of one axis. S is pasted into the method names and into the
// label that homodyne traces on failure; axis selects the size and stride.
#define QV_FT_DEFINE(S, s, axis)                                                                   \
    int CFt::Ft##S(COstData& array, const CFtOptions& options)                                     \
    {                                                                                              \
        return ft(array, options, axis);                                                           \
    }                                                                                              \
    void CFt::MrFt##S(COstData& array, const CFtOptions& options)                                  \
    {                                                                                              \
        mrft(array, options, axis);                                                                \
    }                                                                                              \
    int CFt::Homodyne##S(COstData& array, const CFtOptions& options)                               \
    {                                                                                              \
        return homodyne(array, options, axis, "CFt::Homodyne" #S);                                 \
    }
QV_EACH_AXIS(QV_FT_DEFINE)
#undef QV_FT_DEFINE

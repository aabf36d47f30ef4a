#include "tools/processing/model/res_model.h"

#include "arrayops/fourier/fft_lines.h"
#include "arrayops/fourier/interp.h"
#include "arrayops/frame/shift_ramp_pad.h"
#include "arrayops/frame/worker_frame.h"
#include "core/type_convert.h"

#include <cmath>
#include <memory>
#include <vector>

namespace qv::proc {

namespace {

std::uint64_t PowerAbove(std::uint64_t cur)
{
    if (cur == 0)
        return 0;
    std::uint64_t p = 1;
    while (p <= cur && p < (std::uint64_t(1) << 63))
        p <<= 1;
    return p > cur ? p : cur;
}

std::uint64_t PowerBelow(std::uint64_t cur)
{
    if (cur <= 1)
        return 1;
    std::uint64_t p = 1;
    while ((p << 1) < cur)
        p <<= 1;
    return p;
}

using AxisWorker = void (*)(COstData&, const COstData&);
const AxisWorker kReplicate[6] = { ReplicateX, ReplicateY, ReplicateZ, ReplicateT, ReplicateU,
    ReplicateV };
using InterpWorker = void (*)(COstData&, const COstData&, std::uint64_t);
const InterpWorker kInterp[6] = { InterpX, InterpY, InterpZ, InterpT, InterpU, InterpV };
using FtStep = int (CFt::*)(COstData&, const CFtOptions&);
const FtStep kFt[6] = { &CFt::FtX, &CFt::FtY, &CFt::FtZ, &CFt::FtT, &CFt::FtU, &CFt::FtV };

ResSizes SizesOf(const COstData& a, const ResSizes& sizes, int upTo)
{
    ResSizes s;
    for (int k = 0; k < 6; ++k)
        s[std::size_t(k)] = k <= upTo ? sizes[std::size_t(k)] : a.GetRes(k);
    return s;
}

void Shape(COstData& d, ElementType type, const ResSizes& s)
{
    d.SetTypeRes(type, s[0], s[1], s[2], s[3], s[4], s[5]);
}

// Multiplies every element with index j along the axis by exp(i sign pi j / n).
void HalfSampleShift(COstData& s, int axis, int sign)
{
    const std::uint64_t n = s.GetRes(axis);
    std::uint64_t inner = 1, outer = 1;
    for (int k = 0; k < axis; ++k)
        inner *= s.GetRes(k);
    for (int k = axis + 1; k < 6; ++k)
        outer *= s.GetRes(k);
    std::vector<float> c(n), si(n);
    for (std::uint64_t j = 0; j < n; ++j) {
        const double t = sign * M_PI * double(j) / double(n);
        c[j] = float(std::cos(t));
        si[j] = float(std::sin(t));
    }
    float* p = static_cast<float*>(s.GetBuffer());
    for (std::uint64_t o = 0; o < outer; ++o)
        for (std::uint64_t j = 0; j < n; ++j)
            for (std::uint64_t i = 0; i < inner; ++i, p += 2) {
                const float re = p[0], im = p[1];
                p[0] = re * c[j] - im * si[j];
                p[1] = re * si[j] + im * c[j];
            }
}

// Multiplies every element of a complex r4 array by (-1)^j, j its index along the axis. (The
// engine's in-place chop runs its sign on across lines of odd length.)
void Chop(COstData& s, int axis)
{
    const std::uint64_t n = s.GetRes(axis);
    std::uint64_t inner = 1, outer = 1;
    for (int k = 0; k < axis; ++k)
        inner *= s.GetRes(k);
    for (int k = axis + 1; k < 6; ++k)
        outer *= s.GetRes(k);
    float* p = static_cast<float*>(s.GetBuffer());
    for (std::uint64_t o = 0; o < outer; ++o)
        for (std::uint64_t j = 0; j < n; ++j, p += 2 * inner)
            if (j % 2 == 1)
                for (std::uint64_t i = 0; i < 2 * inner; ++i)
                    p[i] = -p[i];
}

void ScaleAll(COstData& s, float f)
{
    if (f == 1.0f)
        return;
    float* p = static_cast<float*>(s.GetBuffer());
    const std::uint64_t n = 2 * s.GetCount();
    for (std::uint64_t i = 0; i < n; ++i)
        p[i] *= f;
}

// Smooth Fourier resampling of a real array whose changed axes all have even lengths before
// and after: each changed axis in turn as real lines (real-input transforms, half the work of
// complex ones). Equal to the real part of the complex path but for components at the
// Nyquist frequency of two changed axes at once. False when the array does not qualify.
bool RealSmoothScale(COstData& array, const ResSizes& sizes)
{
    if (!IsValidType(array.GetType()) || TypeComponents[array.GetType()] != 1)
        return false;
    for (int k = 0; k < 6; ++k) {
        const std::uint64_t n = array.GetRes(k), m = sizes[std::size_t(k)];
        if (n != m && (n < 2 || m < 2 || n % 2 || m % 2 || n > INT32_MAX || m > INT32_MAX))
            return false;
    }
    auto current = std::make_unique<COstData>();
    Shape(*current, kTypeR4, SizesOf(array, sizes, -1));
    current->AllocateOrThrow();
    TypeConverter conv;
    conv.ConvertArray(*current, array);
    for (int k = 0; k < 6; ++k) {
        if (sizes[std::size_t(k)] == array.GetRes(k))
            continue;
        auto next = std::make_unique<COstData>();
        Shape(*next, kTypeR4, SizesOf(array, sizes, k));
        next->AllocateOrThrow();
        std::uint64_t dims[6];
        for (int a = 0; a < 6; ++a)
            dims[a] = current->GetRes(a);
        qv::ft::ResampleRealLines(static_cast<const float*>(current->GetBuffer()),
            static_cast<float*>(next->GetBuffer()), qv::ft::LinesOfAxis(dims, k),
            sizes[std::size_t(k)]);
        current = std::move(next);
    }
    COstData r;
    r.SetType(array.GetType());
    r.ToFloat();
    if (r.GetType() == kTypeR4) {
        array.NewUndo("resolution", current.get());
        return true;
    }
    Shape(r, r.GetType(), sizes);
    r.AllocateOrThrow();
    conv.ConvertArray(r, *current);
    array.NewUndo("resolution", &r);
    return true;
}

} // namespace

std::uint64_t StepResSize(int method, std::uint64_t old, std::uint64_t cur, bool up)
{
    if (method == kResFftChop || method == kResFftSmooth)
        return up ? PowerAbove(cur) : PowerBelow(cur);
    if (method == kResReplicate) {
        const std::uint64_t o = old == 0 ? 1 : old;
        if (up)
            return cur >= o ? o * (cur / o + 1) : 2 * cur;
        if (cur > o)
            return o * (cur / o - 1);
        return cur < 2 ? 1 : cur / 2;
    }
    // Linear: grids old + k (old - 1) on which the existing samples stay.
    const std::int64_t o = std::int64_t(old), c = std::int64_t(cur);
    if (up) {
        if (c < o)
            return std::uint64_t(2 * c);
        if (o <= 1)
            return std::uint64_t(c + 1);
        return std::uint64_t(o + (o - 1) * ((c - o) / (o - 1) + 1));
    }
    if (o <= 1)
        return std::uint64_t(std::max<std::int64_t>(c - 1, 1));
    if (c <= o)
        return std::uint64_t(c / 2);
    return std::uint64_t(o + (o - 1) * ((c - o) / (o - 1) - 1));
}

bool PixelReplicate(COstData& array, const ResSizes& sizes)
{
    std::unique_ptr<COstData> current;
    try {
        for (int k = 0; k < 6; ++k) {
            if (sizes[std::size_t(k)] == array.GetRes(k))
                continue;
            const COstData& from = current ? *current : array;
            auto next = std::make_unique<COstData>();
            Shape(*next, from.GetType(), SizesOf(from, sizes, k));
            kReplicate[k](*next, from);
            current = std::move(next);
        }
        if (current)
            array.NewUndo("resolution", current.get());
        return true;
    } catch (...) {
        TraceCaught("CFormRes::PixelReplicate", __LINE__);
        return false;
    }
}

bool LinearScale(COstData& array, const ResSizes& sizes)
{
    std::unique_ptr<COstData> current;
    try {
        for (int k = 0; k < 6; ++k) {
            if (sizes[std::size_t(k)] == array.GetRes(k))
                continue;
            const COstData& from = current ? *current : array;
            auto next = std::make_unique<COstData>();
            kInterp[k](*next, from, sizes[std::size_t(k)]);
            current = std::move(next);
        }
        if (current)
            array.NewUndo("resolution", current.get());
        return true;
    } catch (...) {
        TraceCaught("CFormRes::LinearScale", __LINE__);
        return false;
    }
}

bool FftScale(COstData& array, const ResSizes& sizes, bool smooth, CFt& engine)
{
    COstData s, d, r;
    try {
        bool changed[6];
        double count = 1;
        for (int k = 0; k < 6; ++k) {
            changed[k] = sizes[std::size_t(k)] != array.GetRes(k);
            if (changed[k])
                count *= double(array.GetRes(k));
            if (sizes[std::size_t(k)] == 0)
                throw "resolution must be > 0";
        }
        if (smooth && RealSmoothScale(array, sizes))
            return true;
        Shape(s, kTypeComplexR4, SizesOf(array, sizes, -1));
        Shape(d, kTypeComplexR4, sizes);
        s.AllocateOrThrow();
        d.AllocateOrThrow();
        TypeConverter conv;
        conv.ConvertArray(s, array);
        // Between an even and an odd length the two grids' centres differ by half a sample.
        // The engine's inverse runs with exp(+i), so the shift of a growing axis takes the
        // negative sign (and the other way round).
        for (int k = 5; k >= 0; --k) {
            const std::uint64_t n = array.GetRes(k), m = sizes[std::size_t(k)];
            if (changed[k] && (n % 2) != (m % 2))
                HalfSampleShift(s, k, m > n ? -1 : +1);
        }
        if (smooth)
            for (int k = 0; k < 6; ++k)
                if (changed[k])
                    Chop(s, k);
        ScaleAll(s, float(1.0 / count));
        CFtOptions o;
        for (int k = 0; k < 6; ++k) {
            if (!changed[k])
                continue;
            o.InitInverse();
            const FtStep step = kFt[k];
            if ((engine.*step)(s, o) != 0)
                throw "ft error";
        }
        CopyCentred(d, s);
        s.FreeData();
        for (int k = 0; k < 6; ++k) {
            if (!changed[k])
                continue;
            o.InitForward();
            const FtStep step = kFt[k];
            if ((engine.*step)(d, o) != 0)
                throw "ft error";
        }
        if (smooth)
            for (int k = 0; k < 6; ++k)
                if (changed[k])
                    Chop(d, k);
        r.SetType(array.GetType());
        r.ToFloat();
        Shape(r, r.GetType(), sizes);
        r.AllocateOrThrow();
        conv.ConvertArray(r, d);
        array.NewUndo("resolution", &r);
        return true;
    } catch (...) {
        TraceCaught("CFormRes::FftScale", __LINE__);
        return false;
    }
}

} // namespace qv::proc

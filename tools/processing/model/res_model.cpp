#include "tools/processing/model/res_model.h"

#include "arrayops/fourier/fft_lines.h"
#include "arrayops/fourier/interp.h"
#include "arrayops/frame/rotate_crop.h"
#include "arrayops/frame/worker_frame.h"
#include "core/type_convert.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace qv::proc {

namespace {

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

// One output bin of a spectrum resampled along an axis: the sum of at most two input bins,
// each with its weight.
struct BinSource {
    std::uint64_t from[2] = { 0, 0 };
    float weight[2] = { 0, 0 };
    int count = 0;
    void Add(std::uint64_t bin, float w)
    {
        from[count] = bin;
        weight[count] = w;
        ++count;
    }
};

// The bins of a spectrum of n points (frequency order 0, 1, .., -1) that make the spectrum of
// m points, each scaled by `scale`. The low band keeps the frequencies below min(n, m) / 2 in
// magnitude; when min(n, m) is even, the one at +-min(n, m) / 2 is split over both signs
// when growing and the two are summed into the new top bin when shrinking, so a real line
// stays real. Otherwise the spectrum is cut or zero filled around its middle index, as it
// lies.
std::vector<BinSource> BinMap(std::uint64_t n, std::uint64_t m, bool lowBand, float scale)
{
    std::vector<BinSource> map(m);
    const std::uint64_t len = std::min(n, m);
    if (!lowBand) {
        const std::uint64_t to = m > n ? (m - n) / 2 : 0, from = m > n ? 0 : (n - m) / 2;
        for (std::uint64_t k = 0; k < len; ++k)
            map[to + k].Add(from + k, scale);
        return map;
    }
    const std::uint64_t positive = len / 2 + 1; // 0 .. len / 2, the top one included
    for (std::uint64_t k = 0; k < positive && k < len; ++k)
        map[k].Add(k, scale);
    for (std::uint64_t k = 1; k + positive <= len; ++k)
        map[m - k].Add(n - k, scale);
    if (len % 2 == 0 && n != m) {
        const std::uint64_t top = len / 2;
        if (m < n) {
            map[top].Add(n - top, scale);
        } else {
            map[top].weight[0] = 0.5f * scale;
            map[m - top] = map[top];
        }
    }
    return map;
}

// to := from resampled along the axis by the bin map (to is shaped and allocated; both
// complex r4).
void MapAxis(COstData& to, const COstData& from, int axis, const std::vector<BinSource>& map)
{
    const std::uint64_t n = from.GetRes(axis), m = to.GetRes(axis);
    std::uint64_t inner = 1, outer = 1;
    for (int k = 0; k < axis; ++k)
        inner *= from.GetRes(k);
    for (int k = axis + 1; k < 6; ++k)
        outer *= from.GetRes(k);
    const float* src = static_cast<const float*>(from.GetBuffer());
    float* dst = static_cast<float*>(to.GetBuffer());
    for (std::uint64_t o = 0; o < outer; ++o) {
        const float* s = src + 2 * o * n * inner;
        float* d = dst + 2 * o * m * inner;
        for (std::uint64_t q = 0; q < m; ++q) {
            float* line = d + 2 * q * inner;
            std::fill(line, line + 2 * inner, 0.0f);
            const BinSource& b = map[q];
            for (int c = 0; c < b.count; ++c) {
                const float* in = s + 2 * b.from[c] * inner;
                const float w = b.weight[c];
                for (std::uint64_t i = 0; i < 2 * inner; ++i)
                    line[i] += w * in[i];
            }
        }
    }
}

// Smooth Fourier resampling of a real array: each changed axis in turn as real lines
// (real-input transforms, half the work of complex ones), with the same low band as the
// complex path. False when the array does not qualify.
bool RealSmoothScale(COstData& array, const ResSizes& sizes)
{
    if (!IsValidType(array.GetType()) || TypeComponents[array.GetType()] != 1)
        return false;
    for (int k = 0; k < 6; ++k) {
        const std::uint64_t n = array.GetRes(k), m = sizes[std::size_t(k)];
        if (n != m && (n > INT32_MAX || m > INT32_MAX))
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
    if (method == kResFftChop || method == kResFftSmooth) {
        if (!up)
            return PrevPow2(cur);
        // A size with no 64-bit power of two above it stays.
        const std::uint64_t next = ScalePow2(cur, 1);
        return next != 0 || cur == 0 ? next : cur;
    }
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
    try {
        for (int k = 0; k < 6; ++k)
            if (sizes[std::size_t(k)] == 0)
                throw "resolution must be > 0";
        if (smooth && RealSmoothScale(array, sizes))
            return true;
        auto current = std::make_unique<COstData>();
        Shape(*current, kTypeComplexR4, SizesOf(array, sizes, -1));
        current->AllocateOrThrow();
        TypeConverter conv;
        conv.ConvertArray(*current, array);
        // Axis by axis: to the spectrum, its bins onto the new length, and back. (The
        // smooth form keeps the low band; the other one cuts or fills the spectrum around its
        // middle index.)
        CFtOptions o;
        for (int k = 0; k < 6; ++k) {
            const std::uint64_t n = array.GetRes(k), m = sizes[std::size_t(k)];
            if (n == m)
                continue;
            const FtStep step = kFt[k];
            o.InitInverse();
            if ((engine.*step)(*current, o) != 0)
                throw "ft error";
            auto next = std::make_unique<COstData>();
            Shape(*next, kTypeComplexR4, SizesOf(array, sizes, k));
            next->AllocateOrThrow();
            MapAxis(*next, *current, k, BinMap(n, m, smooth, float(1.0 / double(n))));
            current = std::move(next);
            o.InitForward();
            if ((engine.*step)(*current, o) != 0)
                throw "ft error";
        }
        COstData r;
        r.SetType(array.GetType());
        r.ToFloat();
        Shape(r, r.GetType(), sizes);
        r.AllocateOrThrow();
        conv.ConvertArray(r, *current);
        array.NewUndo("resolution", &r);
        return true;
    } catch (...) {
        TraceCaught("CFormRes::FftScale", __LINE__);
        return false;
    }
}

} // namespace qv::proc

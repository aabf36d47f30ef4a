/*
 * Resamples an array along one axis, seen as outer blocks of n slabs, in two ways. Linear
 * interpolation works out a table of positions once, then carries pieces of the data through float
 * buffers: load, blend, store. Replication moves raw bytes instead, with two counters deciding
 * when the source and the destination advance. The public functions pick the axis and wrap the
 * work in a handler that traces an error and throws it on. Interpolation shapes its own
 * destination, while replication relies on the type and sizes the caller has set.
 */
#include "arrayops/fourier/interp.h"

#include "arrayops/frame/worker_frame.h"
#include "core/type_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Values converted per call: large enough that a call per piece costs nothing.
constexpr std::uint64_t kPieceValues = std::uint64_t(1) << 14;

std::uint64_t checkedProduct(std::uint64_t a, std::uint64_t b)
{
    // A wrapped product would give a work buffer smaller than the loops index, so an overflow is
    // thrown before the result is used.
    std::uint64_t r = 0;
    if (!qv::MultiplyChecked(a, b, &r))
        throw "size too large";
    return r;
}

// Interpolates along axis: positions once, then every line in float through typed runs.
void interpolate(COstData& d, const COstData& src, int axis, std::uint64_t m)
{
    // The destination is typed and resized before the source is read, so it must be a different
    // array from src.
    d.CopyTypeRes(src);
    d.ToFloat();
    qv::Sizes sizes = qv::SizesOf(src);
    sizes[axis] = m;
    qv::SetSizes(d, sizes);
    d.AllocateOrThrow();
    // This also covers m = 0, so m is at least 1 below. An empty source axis with a non-empty
    // result gets past here and is refused next.
    if (d.GetCount() == 0)
        return;
    const qv::AxisView v = qv::AxisViewOf(src, axis);
    if (v.n == 0)
        throw "cannot interpolate an empty axis";
    if (!src.GetBuffer())
        throw "no data";

    // Positions of the new samples: i0 and the weight f of element i0 + 1.
    const float g = m > 1 ? (float(v.n) - 1.0f) / (float(m) - 1.0f) : 0.0f;
    // With n = 5 and m = 9 the step g is 4/8 = 0.5, so k = 3 falls on position 1.5: lower 1, frac
    // 0.5. Positions depend on k alone, so one table serves every line.
    std::vector<std::uint64_t> lower(m);
    std::vector<float> frac(m);
    for (std::uint64_t k = 0; k < m; ++k) {
        // A single new sample takes the first old one; g avoids dividing by m - 1 = 0 in the same
        // case.
        const float p = m == 1 ? 0.0f : float(k) * g;
        float i0 = std::floor(p);
        if (!(i0 > 0.0f))
            i0 = 0.0f;
        std::uint64_t i = std::uint64_t(i0);
        if (i > v.n - 1) // a rounded position past the last sample (huge n)
            i = v.n - 1;
        lower[k] = i;
        frac[k] = p - i0;
    }

    // An element of several components is blended as that many separate real values, so the loops
    // below count values, not elements.
    const std::uint64_t comps = std::uint64_t(src.GetComponents());
    const std::int64_t sc = src.GetComponentSize(), dc = d.GetComponentSize();
    // The blend runs in 32-bit float whatever the two base types are; a type without a conversion
    // run is refused before the work buffers are allocated.
    const ConvertRun load = qv::ConvertRunFor(src.GetBaseType(), qv::kTypeR4);
    const ConvertRun store = qv::ConvertRunFor(qv::kTypeR4, d.GetBaseType());
    if (!load || !store)
        throw "invalid data type";
    const char* sb = static_cast<const char*>(src.GetBuffer());
    char* db = static_cast<char*>(d.GetBuffer());

    // A piece is `width` floats of every slab (the whole slab when it is short) of `blocks`
    // outer blocks at once.
    const std::uint64_t slab = checkedProduct(v.inner, comps); // values per slab
    const std::uint64_t width = std::min(slab, kPieceValues);
    const std::uint64_t longest = std::max(v.n, m);
    // Short slabs are batched: slab 2 with n = 64 and m = 128 gives 16384 / (2 x 128) = 64 blocks
    // per piece. Dividing by the longer of n and m keeps both buffers within kPieceValues floats
    // whenever several blocks share a piece. The slab is not zero here because an empty
    // destination has already returned.
    const std::uint64_t blocks = width < slab
        ? 1
        : std::max<std::uint64_t>(1, kPieceValues / checkedProduct(slab, longest));
    std::vector<float> in(checkedProduct(checkedProduct(blocks, v.n), width));
    std::vector<float> out(checkedProduct(checkedProduct(blocks, m), width));

    for (std::uint64_t o = 0; o < v.outer; o += blocks) {
        const std::uint64_t nb = std::min(blocks, v.outer - o);
        for (std::uint64_t c = 0; c < slab; c += width) {
            // The last piece of a long slab may be shorter. Both buffers are packed at w, not at
            // width, so slab k of a piece starts at k * w.
            const std::uint64_t w = std::min(width, slab - c);
            // Load: one call for whole blocks of short slabs, else one per slab piece.
            if (w == slab) {
                load(in.data(), sb + std::int64_t(o * v.n * slab) * sc, sizeof(float), sc,
                    nb * v.n * slab);
            } else {
                for (std::uint64_t k = 0; k < v.n; ++k)
                    load(in.data() + k * w, sb + std::int64_t(o * v.n * slab + k * slab + c) * sc,
                        sizeof(float), sc, w);
            }
            for (std::uint64_t b = 0; b < nb; ++b)
                for (std::uint64_t k = 0; k < m; ++k) {
                    const float f = frac[k], f1 = 1.0f - f;
                    // The next sample along the axis lies w floats further on, which is why bn is
                    // a + w.
                    const float* a = in.data() + (b * v.n + lower[k]) * w;
                    float* r = out.data() + (b * m + k) * w;
                    if (lower[k] + 1 < v.n) {
                        const float* bn = a + w;
                        for (std::uint64_t j = 0; j < w; ++j)
                            r[j] = a[j] * f1 + bn[j] * f;
                    } else {
                        // The last sample has no upper neighbour, so zero stands in for it and
                        // nothing beyond the loaded block is read.
                        for (std::uint64_t j = 0; j < w; ++j)
                            r[j] = a[j] * f1 + 0.0f * f;
                    }
                }
            if (w == slab) {
                store(db + std::int64_t(o * m * slab) * dc, out.data(), dc, sizeof(float),
                    nb * m * slab);
            } else {
                for (std::uint64_t k = 0; k < m; ++k)
                    store(db + std::int64_t(o * m * slab + k * slab + c) * dc, out.data() + k * w,
                        dc, sizeof(float), w);
            }
        }
    }
}

// The stepping rule of pixel replication along axis.
void replicate(COstData& d, const COstData& src, int axis, bool allocate)
{
    // Units are moved with memcpy and not converted, so both arrays must have the same type.
    if (d.GetType() != src.GetType())
        throw "invalid data type";
    using Check = void (COstData::*)(const COstData&) const;
    // The entries must stay in axis index order (x, y, z, t, u, v), since k both selects the check
    // and is compared with axis.
    static const Check check[6] = { &COstData::CheckResX, &COstData::CheckResY,
        &COstData::CheckResZ, &COstData::CheckResT, &COstData::CheckResU, &COstData::CheckResV };
    for (int k = 0; k < 6; ++k)
        if (k != axis)
            (d.*check[k])(src);
    if (allocate)
        d.AllocateOrThrow();
    if (d.GetCount() == 0)
        return;
    // Reached without a buffer when allocate is false and the caller has not supplied one.
    if (!d.GetBuffer())
        throw "no destination buffer";
    const qv::AxisView vs = qv::AxisViewOf(src, axis);
    const std::uint64_t ns = vs.n, nd = d.GetRes(axis);
    if (ns == 0)
        throw "cannot replicate an empty axis";
    if (!src.GetBuffer())
        throw "no data";
    const std::uint64_t unit = checkedProduct(vs.inner, std::uint64_t(src.GetElementSize()));
    const std::uint64_t N = std::max(ns, nd);
    const char* sb = static_cast<const char*>(src.GetBuffer());
    char* db = static_cast<char*>(d.GetBuffer());
    for (std::uint64_t o = 0; o < vs.outer; ++o) {
        const char* s = sb + o * ns * unit;
        char* t = db + o * nd * unit;
        std::uint64_t cs = ns, cd = nd;
        // Each counter gains its own size per step and moves its pointer on reaching N. Enlarging
        // 2 to 4 copies source units 0, 0, 1, 1. Shrinking 4 to 2 copies units 0 and 1 to the
        // first place and 2 and 3 to the second, so the later copy wins and units 1 and 3 remain.
        for (std::uint64_t step = 0; step < N; ++step) {
            std::memcpy(t, s, unit);
            if (cs >= N) {
                cs -= N;
                s += unit;
            }
            if (cd >= N) {
                cd -= N;
                t += unit;
            }
            cs += ns;
            cd += nd;
        }
    }
}

// The replicate workers' trace: a thrown text goes into the line before the number.
template <class F> void tracedWithText(const char* worker, F&& body)
{
    try {
        body();
    } catch (const char* text) {
        // The text is put into the trace line here because the bare throw below passes the same
        // pointer on unchanged; a null text is traced as empty.
        std::string line = "error caught: ";
        line += worker;
        line += ':';
        line += text ? text : "";
        line += ' ';
        qv::HistoryPrint(line.c_str(), false);
        qv::HistoryPrint(std::to_string(__LINE__).c_str(), true);
        throw;
    } catch (...) {
        // Other exceptions carry no plain text to add, so the trace gets the worker name and the
        // line of this handler, not of the throw.
        qv::TraceCaught(worker, __LINE__);
        throw;
    }
}

} // namespace

#define QV_INTERP_DEFINE(S, s, axis)                                                               \
    void Interp##S(COstData& destination, const COstData& source, std::uint64_t m)                 \
    {                                                                                              \
        qv::CatchThrowingTraced("Interp" #S, [&] { interpolate(destination, source, axis, m); });  \
    }
QV_EACH_AXIS(QV_INTERP_DEFINE)
#undef QV_INTERP_DEFINE

void ReplicateT(COstData& destination, const COstData& source)
{
    tracedWithText("ReplicateT", [&] { replicate(destination, source, qv::kAxisT, true); });
}

// With allocate false, type and sizes are still checked first, and an empty destination returns
// before its buffer is looked at.
void ReplicateU(COstData& destination, const COstData& source)
{
    tracedWithText("ReplicateU", [&] { replicate(destination, source, qv::kAxisU, false); });
}

void ReplicateV(COstData& destination, const COstData& source)
{
    tracedWithText("ReplicateV", [&] { replicate(destination, source, qv::kAxisV, true); });
}

void ReplicateX(COstData& destination, const COstData& source)
{
    tracedWithText("ReplicateX", [&] { replicate(destination, source, qv::kAxisX, true); });
}

void ReplicateY(COstData& destination, const COstData& source)
{
    tracedWithText("ReplicateY", [&] { replicate(destination, source, qv::kAxisY, true); });
}

void ReplicateZ(COstData& destination, const COstData& source)
{
    tracedWithText("ReplicateZ", [&] { replicate(destination, source, qv::kAxisZ, true); });
}

// Box maximum, median and minimum filters, plain and circular, and dilate and erode.

#include "arrayops/filters/box_filters.h"

#include "arrayops/frame/axes.h"
#include "arrayops/frame/element_runs.h"
#include "arrayops/frame/worker_frame.h"
#include "core/parallel.h"
#include "core/type_convert.h"
#include "core/value_convert.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

using qv::Sizes;

enum Statistic { kMax, kMedian, kMin };

// The elements as single-precision values: real and imaginary parts, and the key of the
// selector (the real parts themselves for selector 0).
struct Planes {
    std::vector<float> re, im, key;
    bool complex = false;
    bool anyNan = false;
    const float* Key() const { return key.empty() ? re.data() : key.data(); }
};

// The key of one element by the float cursors' selector rules.
template <int T> float keyOf(const char* e, int selector)
{
    using B = qv::BaseT<T>;
    const B re = qv::LoadAs<B>(e);
    switch (selector) {
    case 0:
        return qv::ConvertValue<float>(re);
    case 1:
        if constexpr (T > 9)
            return qv::ConvertValue<float>(qv::LoadAs<B>(e + sizeof(B)));
        else
            return 0.0f;
    case 2:
        if constexpr (T > 9) {
            const double r = double(re), i = double(qv::LoadAs<B>(e + sizeof(B)));
            return std::sqrt(float(r * r + i * i));
        } else if constexpr (qv::kIsFloat<B>) {
            return float(std::fabs(re));
        } else if constexpr (std::is_unsigned_v<B>) {
            return float(re);
        } else {
            using A = std::conditional_t<sizeof(B) == 8, std::int64_t, std::int32_t>;
            using U = std::make_unsigned_t<A>;
            const A a = static_cast<A>(re);
            return float(a < 0 ? static_cast<A>(U(0) - static_cast<U>(a)) : a);
        }
    default:
        if constexpr (T > 9)
            return std::atan2(float(qv::LoadAs<B>(e + sizeof(B))), float(re));
        else
            return 0.0f;
    }
}

Planes planesOf(const COstData& source, int selector)
{
    Planes p;
    const std::uint64_t n = source.GetCount();
    p.complex = source.IsComplex();
    std::vector<float> pairs(2 * n);
    qv::ConvertRunParallel(source.GetType(), qv::kTypeComplexR4, pairs.data(), source.GetBuffer(),
        8, source.GetElementSize(), n);
    p.re.resize(n);
    p.im.resize(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        p.re[i] = pairs[2 * i];
        p.im[i] = pairs[2 * i + 1];
    }
    if (selector != 0) {
        p.key.resize(n);
        const char* s = static_cast<const char*>(source.GetBuffer());
        const std::int64_t e = source.GetElementSize();
        qv::DispatchType<20>(source.GetType(), [&](auto t) {
            for (std::uint64_t i = 0; i < n; ++i)
                p.key[i] = keyOf<decltype(t)::value>(s + std::int64_t(i) * e, selector);
        });
    }
    const float* k = p.Key();
    for (std::uint64_t i = 0; i < n && !p.anyNan; ++i)
        p.anyNan = k[i] != k[i];
    return p;
}

// Source indices along one axis for output position o and box offset i, table[o * b + i]:
// o + i for the plain forms, (o - floor(box/2) + i) mod n for the circular ones, i < b (the
// box, or fewer taps of a circular box: b <= box).
std::vector<std::uint64_t> offsets(
    std::uint64_t out, std::uint64_t n, std::uint64_t box, std::uint64_t b, bool wrap)
{
    std::uint64_t entries = 0;
    if (!qv::MultiplyChecked(out, b, &entries))
        throw std::bad_alloc();
    std::vector<std::uint64_t> t(entries);
    const std::uint64_t h = box / 2;
    for (std::uint64_t o = 0; o < out; ++o) {
        std::uint64_t at = wrap ? (o % n + n - h % n) % n : o;
        for (std::uint64_t i = 0; i < b; ++i) {
            t[o * b + i] = at;
            if (++at == n && wrap)
                at = 0;
        }
    }
    return t;
}

// The winner among the candidates, by the rule of the header: the first number that is the
// largest (Max) or smallest key; without any number the first candidate.
template <bool Max>
inline std::uint64_t pick(const float* key, const std::uint64_t* in, std::uint64_t base,
    std::uint64_t step, const std::uint64_t* taps, std::uint64_t b)
{
    std::uint64_t winner = in[base + taps[0] * step];
    bool found = false;
    float best = 0.0f;
    for (std::uint64_t i = 0; i < b; ++i) {
        const std::uint64_t idx = in[base + taps[i] * step];
        const float k = key[idx];
        if (k == k && (!found || (Max ? k > best : k < best))) {
            winner = idx;
            best = k;
            found = true;
        }
    }
    return winner;
}

// Maximum or minimum by one pass per axis over winner indices: picking the first extreme
// along x, then among those along y, and so on, is the first extreme in the box's scan order
// (v outermost, x innermost), so the passes give the box result exactly.
template <bool Max>
std::vector<std::uint64_t> extremeIndices(
    const Planes& p, const Sizes& ns, const Sizes& boxes, const Sizes& out, bool wrap)
{
    std::vector<std::uint64_t> cur(p.re.size());
    for (std::uint64_t i = 0; i < cur.size(); ++i)
        cur[i] = i;
    Sizes shape = ns;
    const float* key = p.Key();
    for (int q = 0; q < 6; ++q) {
        if (boxes[q] == 1)
            continue; // an identity pass
        qv::AxisView v;
        for (int k = 0; k < q; ++k)
            v.inner *= shape[k];
        v.n = shape[q];
        for (int k = q + 1; k < 6; ++k)
            v.outer *= shape[k];
        // A circular box longer than the axis meets every element within its first n taps,
        // and a repeat never replaces the first extreme: n taps from the same start give the
        // same winner, without a table and a scan box/n times longer.
        const std::uint64_t b = wrap ? std::min(boxes[q], shape[q]) : boxes[q];
        const std::vector<std::uint64_t> taps = offsets(out[q], shape[q], boxes[q], b, wrap);
        std::vector<std::uint64_t> next(v.outer * out[q] * v.inner);
        const std::uint64_t nq = shape[q], oq = out[q];
        auto piece = [&](std::uint64_t begin, std::uint64_t end) {
            for (std::uint64_t r = begin; r < end; ++r) { // r = outer * oq + o
                const std::uint64_t outer = r / oq, o = r % oq;
                const std::uint64_t base = outer * nq * v.inner;
                for (std::uint64_t i = 0; i < v.inner; ++i)
                    next[r * v.inner + i]
                        = pick<Max>(key, cur.data(), base + i, v.inner, taps.data() + o * b, b);
            }
        };
        const std::uint64_t rows = v.outer * oq;
        const std::uint64_t grain = std::max<std::uint64_t>(1, (1u << 15) / (v.inner * b + 1));
        if (rows < 2 * grain)
            piece(0, rows);
        else
            qv::ParallelFor(rows, grain, piece);
        cur.swap(next);
        shape[q] = oq;
    }
    return cur;
}

// One output element's median: the record at N/2 of the box's records ordered by key
// (numbers first, not-a-number keys after them), found by selection.
struct Record {
    float key;
    std::uint64_t index;
};

template <class Gather>
void medianPieces(const Planes& p, const Sizes& out, std::uint64_t boxCount, Gather&& gather,
    std::vector<std::uint64_t>& winners, std::vector<float>& values)
{
    const std::uint64_t total = out[0] * out[1] * out[2] * out[3] * out[4] * out[5];
    const std::uint64_t mid = boxCount / 2;
    const bool fast = p.key.empty() && !p.complex; // real values ranked by themselves
    if (fast)
        values.resize(total);
    else
        winners.resize(total);
    auto piece = [&](std::uint64_t begin, std::uint64_t end) {
        std::vector<std::uint64_t> idx(boxCount);
        std::vector<float> v(fast ? boxCount : 0);
        std::vector<Record> rec(fast ? 0 : boxCount);
        const float* key = p.Key();
        for (std::uint64_t i = begin; i < end; ++i) {
            gather(i, idx.data());
            if (fast) {
                for (std::uint64_t j = 0; j < boxCount; ++j)
                    v[j] = p.re[idx[j]];
                if (p.anyNan)
                    std::nth_element(v.begin(), v.begin() + std::int64_t(mid), v.end(),
                        [](float a, float b) { return a < b || (a == a && b != b); });
                else
                    std::nth_element(v.begin(), v.begin() + std::int64_t(mid), v.end());
                values[i] = v[mid];
            } else {
                for (std::uint64_t j = 0; j < boxCount; ++j)
                    rec[j] = { key[idx[j]], idx[j] };
                std::nth_element(rec.begin(), rec.begin() + std::int64_t(mid), rec.end(),
                    [](const Record& a, const Record& b) {
                        return a.key < b.key || (a.key == a.key && b.key != b.key);
                    });
                winners[i] = rec[mid].index;
            }
        }
    };
    const std::uint64_t grain = std::max<std::uint64_t>(1, (1u << 14) / boxCount);
    if (total < 2 * grain)
        piece(0, total);
    else
        qv::ParallelFor(total, grain, piece);
}

// Writes (re, im) of each output into the destination's floating type.
template <class Value> void writeOut(COstData& destination, std::uint64_t total, Value&& value)
{
    const int parts = destination.GetComponents();
    auto store = [&](auto* out) {
        using B = std::remove_pointer_t<decltype(out)>;
        for (std::uint64_t i = 0; i < total; ++i) {
            float re, im;
            value(i, re, im);
            out[i * parts] = B(re);
            if (parts == 2)
                out[i * parts + 1] = B(im);
        }
    };
    if (destination.GetBaseType() == qv::kTypeR8)
        store(static_cast<double*>(destination.GetBuffer()));
    else
        store(static_cast<float*>(destination.GetBuffer()));
}

const char* const kOutputTexts[6]
    = { "x output resolution <0", "y output resolution <0", "z output resolution <0",
          "t output resolution <0", "u output resolution <0", "v output resolution <0" };

void boxFilter(COstData& destination, const COstData& source, const std::int32_t (&box)[6],
    std::int32_t selector, Statistic statistic, bool wrap)
{
    for (std::int32_t b : box)
        if (b < 1)
            throw "box size must be at least 1";
    if (selector < 0 || selector > 3)
        throw "invalid i,q,mag,phase; must be between 0 and 3";
    const Sizes ns = qv::SizesOf(source);
    Sizes bs, out;
    for (int q = 0; q < 6; ++q) {
        bs[q] = std::uint64_t(box[q]);
        out[q] = wrap ? ns[q] : (bs[q] <= ns[q] ? ns[q] - bs[q] + 1 : 0);
    }
    qv::SetSizes(destination, out);
    if (!wrap)
        for (int q = 0; q < 6; ++q)
            if (bs[q] > ns[q])
                throw kOutputTexts[q];
    std::uint64_t boxCount = 1;
    for (int q = 0; q < 6; ++q)
        if (!qv::MultiplyChecked(boxCount, bs[q], &boxCount))
            boxCount = ~std::uint64_t(0);
    if (statistic == kMedian && boxCount > qv::kMaxMedianBox)
        throw "median box too large";
    destination.CopyType(source);
    destination.ToFloat();
    destination.AllocateOrThrow();
    const std::uint64_t total = destination.GetCount();
    if (total == 0)
        return;
    try {
        const Planes p = planesOf(source, selector);
        if (statistic != kMedian) {
            const std::vector<std::uint64_t> w = statistic == kMax
                ? extremeIndices<true>(p, ns, bs, out, wrap)
                : extremeIndices<false>(p, ns, bs, out, wrap);
            writeOut(destination, total, [&](std::uint64_t i, float& re, float& im) {
                re = p.re[w[i]];
                im = p.im[w[i]];
            });
            return;
        }
        const Sizes st = qv::StridesOf(ns);
        std::vector<std::uint64_t> taps[6];
        for (int q = 0; q < 6; ++q) {
            taps[q] = offsets(out[q], ns[q], bs[q], bs[q], wrap);
            for (auto& t : taps[q])
                t *= st[q];
        }
        auto gather = [&](std::uint64_t i, std::uint64_t* idx) {
            std::uint64_t o[6];
            for (int q = 0; q < 6; ++q) {
                o[q] = i % out[q];
                i /= out[q];
            }
            const std::uint64_t* t[6];
            for (int q = 0; q < 6; ++q)
                t[q] = taps[q].data() + o[q] * bs[q];
            for (std::uint64_t v = 0; v < bs[5]; ++v)
                for (std::uint64_t u = 0; u < bs[4]; ++u)
                    for (std::uint64_t tt = 0; tt < bs[3]; ++tt)
                        for (std::uint64_t z = 0; z < bs[2]; ++z)
                            for (std::uint64_t y = 0; y < bs[1]; ++y) {
                                const std::uint64_t row
                                    = t[5][v] + t[4][u] + t[3][tt] + t[2][z] + t[1][y];
                                for (std::uint64_t x = 0; x < bs[0]; ++x)
                                    *idx++ = row + t[0][x];
                            }
        };
        std::vector<std::uint64_t> winners;
        std::vector<float> values;
        medianPieces(p, out, boxCount, gather, winners, values);
        if (!values.empty())
            writeOut(destination, total, [&](std::uint64_t i, float& re, float& im) {
                re = values[i];
                im = 0.0f;
            });
        else
            writeOut(destination, total, [&](std::uint64_t i, float& re, float& im) {
                re = p.re[winners[i]];
                im = p.im[winners[i]];
            });
    } catch (const std::bad_alloc&) {
        throw "out of memory";
    }
}

// The box sizes of a size vector: its first min(x size, 6) elements as 32-bit integers
// (qv::SizeArgument32: 2^31 or more is refused, not wrapped into a negative size).
void boxOfVector(const COstData& sizes, std::int32_t (&box)[6])
{
    for (auto& b : box)
        b = 1;
    if (!qv::IsValidType(sizes.GetType()) || !sizes.GetBuffer())
        throw "invalid data type";
    const std::uint64_t n = std::min<std::uint64_t>(sizes.GetRes(0), 6);
    for (std::uint64_t k = 0; k < n; ++k)
        box[k] = qv::SizeArgument32(sizes, k, qv::kBoxTooLarge);
}

} // namespace

#define QV_DEFINE_BOX_FILTER(Name, statistic, wrap)                                                \
    void Name(COstData& destination, const COstData& source, std::int32_t bx, std::int32_t by,     \
        std::int32_t bz, std::int32_t bt, std::int32_t bu, std::int32_t bv, std::int32_t selector) \
    {                                                                                              \
        const std::int32_t box[6] = { bx, by, bz, bt, bu, bv };                                    \
        boxFilter(destination, source, box, selector, statistic, wrap);                            \
    }
QV_DEFINE_BOX_FILTER(MaxFilter, kMax, false)
QV_DEFINE_BOX_FILTER(MedianFilter, kMedian, false)
QV_DEFINE_BOX_FILTER(MinFilter, kMin, false)
QV_DEFINE_BOX_FILTER(MaxFilterCircular, kMax, true)
QV_DEFINE_BOX_FILTER(MedianFilterCircular, kMedian, true)
QV_DEFINE_BOX_FILTER(MinFilterCircular, kMin, true)
#undef QV_DEFINE_BOX_FILTER

void Dilate(COstData& destination, const COstData& sizes, const COstData& data, bool circular)
{
    qv::CatchThrowingTraced("Dilate", [&] {
        std::int32_t box[6];
        boxOfVector(sizes, box);
        boxFilter(destination, data, box, 0, kMax, circular);
    });
}

void Erode(COstData& destination, const COstData& sizes, const COstData& data, bool circular)
{
    qv::CatchThrowingTraced("Erode", [&] {
        std::int32_t box[6];
        boxOfVector(sizes, box);
        boxFilter(destination, data, box, 0, kMin, circular);
    });
}

#include "arrayops/unwrap/unwrap1d.h"

#include "arrayops/frame/worker_frame.h"
#include "arrayops/unwrap/bad_samples.h"
#include "core/elementwise.h"

#include <cmath>
#include <cstring>

namespace {

// The source's real part at p as K (the destination's type, which is the source's own for a
// floating source).
template <class K> K realAt(const char* p, bool doubleSource)
{
    if (doubleSource) {
        double v;
        std::memcpy(&v, p, sizeof v);
        return K(v);
    }
    float v;
    std::memcpy(&v, p, sizeof v);
    return K(v);
}

// A floating line holding a sample that cannot be unwrapped (not finite, or 2^16 turns or
// more from zero: the rule of the plane unwrappers). Such a sample is copied as it is and
// takes no part: each run of good samples is unwrapped by the line kernels on its own and
// then moved by the whole turns that the kernels' rule gives between its first sample and
// the last good one before it, so that no other sample moves. Returns false (nothing
// written) for a line without such a sample.
template <class K>
bool unwrapAroundBad(char* dp, const char* sp, std::int64_t sd, std::int64_t ss, std::uint64_t n,
    bool doubleSource, UnaryLoop start, UnaryLoop step)
{
    const K pi = K(3.1415927410125732), twoPi = K(6.2831854820251465);
    auto in = [&](std::uint64_t i) { return realAt<K>(sp + std::int64_t(i) * ss, doubleSource); };
    auto good = [&](std::uint64_t i) {
        return qv::unwrap::CanUnwrap(float(double(in(i)) / double(twoPi)));
    };
    std::uint64_t j = 0;
    while (j < n && good(j))
        ++j;
    if (j == n)
        return false;
    auto out = [&](std::uint64_t i) { return dp + std::int64_t(i) * sd; };
    // The turns of a good sample's result.
    auto turns = [&](std::uint64_t i) {
        K v;
        std::memcpy(&v, out(i), sizeof v);
        return std::int64_t(std::nearbyint(double((v - in(i)) / twoPi)));
    };
    bool haveLast = false;
    std::int64_t kLast = 0;
    K vLast = 0;
    for (j = 0; j < n;) {
        char* d = dp + std::int64_t(j) * sd;
        char* src = const_cast<char*>(sp) + std::int64_t(j) * ss;
        if (!good(j)) {
            start(&d, &src, 1); // its converted value
            ++j;
            continue;
        }
        std::uint64_t e = j + 1;
        while (e < n && good(e))
            ++e;
        start(&d, &src, 1);
        if (e - j > 1)
            step(&d, &src, e - j - 1);
        std::int64_t k = 0;
        if (haveLast) {
            const K diff = in(j) - vLast;
            k = diff > pi ? kLast - 1 : (diff < -pi ? kLast + 1 : kLast);
        }
        if (k != 0)
            for (std::uint64_t i = j; i < e; ++i) {
                const K v = twoPi * K(turns(i) + k) + in(i);
                std::memcpy(out(i), &v, sizeof v);
            }
        kLast = turns(e - 1);
        vLast = in(e - 1);
        haveLast = true;
        j = e;
    }
    return true;
}

void unwrapLines(COstData& d, const COstData& src, int axis)
{
    d.CopyTypeRes(src);
    d.ToReal();
    d.ToFloat();
    d.AllocateOrThrow();
    const qv::AxisView v = qv::AxisViewOf(src, axis);
    if (d.GetCount() == 0)
        return; // no line
    if (!src.GetBuffer())
        throw "no data";
    const std::int64_t es = src.GetElementSize(), ed = d.GetElementSize();
    // Successive elements of a line lie one slab apart.
    const std::int64_t ss = std::int64_t(v.inner) * es, sd = std::int64_t(v.inner) * ed;
    const UnaryLoop start = SetupUnwrap1dStart(d, src, sd, ss);
    const UnaryLoop step = SetupUnwrap1d(d);
    if (!start || !step)
        throw kNoOperator;
    const char* sb = static_cast<const char*>(src.GetBuffer());
    char* db = static_cast<char*>(d.GetBuffer());
    // Only floating values can be samples that cannot be unwrapped.
    const ElementType base = src.GetBaseType();
    const bool floating = base == qv::kTypeR4 || base == qv::kTypeR8;
    const bool doubleSource = base == qv::kTypeR8;
    for (std::uint64_t o = 0; o < v.outer; ++o)
        for (std::uint64_t i = 0; i < v.inner; ++i) {
            const std::uint64_t first = o * v.n * v.inner + i;
            char* dp = db + std::int64_t(first) * ed;
            char* sp = const_cast<char*>(sb) + std::int64_t(first) * es;
            if (floating
                && (doubleSource
                        ? unwrapAroundBad<double>(dp, sp, sd, ss, v.n, true, start, step)
                        : unwrapAroundBad<float>(dp, sp, sd, ss, v.n, false, start, step)))
                continue;
            start(&dp, &sp, 1);
            step(&dp, &sp, v.n - 1);
        }
}

} // namespace

#define QV_UNWRAP1D_DEFINE(S, s, axis)                                                             \
    void Unwrap1d##S(COstData& destination, const COstData& source)                                \
    {                                                                                              \
        qv::CatchThrowingTraced("Unwrap1d" #S, [&] { unwrapLines(destination, source, axis); });   \
    }
QV_EACH_AXIS(QV_UNWRAP1D_DEFINE)
#undef QV_UNWRAP1D_DEFINE

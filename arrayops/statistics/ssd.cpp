// Sliding sums of squared differences along one axis on the element engine's SsdSum and
// SsdAccumulate.

#include "arrayops/statistics/ssd.h"

#include "arrayops/statistics/axis_reduce.h"
#include "core/elementwise.h"

#include <algorithm>

namespace {

using qv::Sizes;

// Throws "invalid data type" for an operand without type and "empty kernel" or "empty data"
// when an operand has no element.
void checkOperands(const COstData& data, const COstData& kernel)
{
    if (!qv::IsValidType(data.GetType()) || !qv::IsValidType(kernel.GetType()))
        throw "invalid data type";
    // Past these two checks every size is at least 1, so the modulo by n and by ks[q] in ssd
    // cannot divide by zero.
    if (kernel.GetCount() == 0)
        throw "empty kernel";
    if (data.GetCount() == 0)
        throw "empty data";
}

// Visits every result position in memory order with its six coordinates.
template <class F> void forEachPosition(const Sizes& r, F&& f)
{
    std::uint64_t c[6];
    for (c[5] = 0; c[5] < r[5]; ++c[5])
        for (c[4] = 0; c[4] < r[4]; ++c[4])
            for (c[3] = 0; c[3] < r[3]; ++c[3])
                for (c[2] = 0; c[2] < r[2]; ++c[2])
                    for (c[1] = 0; c[1] < r[1]; ++c[1])
                        for (c[0] = 0; c[0] < r[0]; ++c[0])
                            f(c);
}

// Walks the result element by element: off the axis the coordinates pick one data line and one
// kernel line, and along the axis k squared differences are summed.
void ssd(
    COstData& destination, const COstData& data, const COstData& kernel, int axis, bool circular)
{
    checkOperands(data, kernel);
    const Sizes ns = qv::SizesOf(data), ks = qv::SizesOf(kernel);
    const std::uint64_t n = ns[axis], k = ks[axis];
    // The sizes are unsigned, so n - k + 1 would wrap to a huge count for k > n + 1; k equal to n
    // leaves one position.
    if (!circular && k > n)
        throw "kernel larger than data";
    Sizes rs = ns;
    // For n = 10 and k = 3 this gives 8 positions, or 10 when circular; n = 3 and k = 5 give 5
    // circular ones.
    rs[axis] = circular ? std::max(n, k) : n - k + 1;
    destination.CopyTypeRes(data);
    qv::SetSizes(destination, rs);
    destination.SetType(data.GetResultType(kernel));
    destination.AllocateOrThrow();
    const Sizes nst = qv::StridesOf(ns), kst = qv::StridesOf(ks);
    const std::int64_t de = destination.GetElementSize(), ae = data.GetElementSize(),
                       be = kernel.GetElementSize();
    const std::int64_t as = ae * std::int64_t(nst[axis]), bs = be * std::int64_t(kst[axis]);
    SetupSsd(destination, data, kernel, as, bs);
    FillLoop zero = SetupZeroFill(destination, de);
    if (!zero)
        throw kNoOperator;
    const char* a = static_cast<const char*>(data.GetBuffer());
    const char* b = static_cast<const char*>(kernel.GetBuffer());
    char* d = static_cast<char*>(destination.GetBuffer());
    // An even kernel reaches one further back than ahead: k = 4 gives h = 2, so offsets -2 to +1.
    const std::uint64_t h = k / 2;
    forEachPosition(rs, [&](const std::uint64_t* c) {
        std::uint64_t ai = 0, bi = 0;
        for (int q = 0; q < 6; ++q) {
            if (q == axis)
                continue;
            ai += c[q] * nst[q];
            // A kernel of size 1 on axis q is reused for every coordinate; size 2 alternates 0, 1,
            // 0, 1.
            bi += (c[q] % ks[q]) * kst[q];
        }
        if (!circular) {
            SsdSum(
                d, a + std::int64_t(ai + c[axis] * nst[axis]) * ae, b + std::int64_t(bi) * be, k);
        } else {
            // The fill takes the pointer by address, so it gets a copy and d still marks this
            // element for the accumulation.
            char* out = d;
            zero(&out, 1);
            // (p + m - h) mod n, started in range and stepped without overflow.
            std::uint64_t at = (c[axis] % n + n - h % n) % n;
            // With n = 5, k = 3 and position 0, at starts at 4 and the loop reads 4, 0, 1; a
            // kernel longer than n reads some elements again.
            for (std::uint64_t m = 0; m < k; ++m) {
                SsdAccumulate(d, a + std::int64_t(ai + at * nst[axis]) * ae,
                    b + std::int64_t(bi + m * kst[axis]) * be);
                if (++at == n)
                    at = 0;
            }
        }
        // One step per visit is right only because forEachPosition runs axis 0 fastest.
        d += de;
    });
}

} // namespace

#define QV_DEFINE_SSD(Ax, ax, a)                                                                   \
    void Ssd##Ax(COstData& destination, const COstData& data, const COstData& kernel)              \
    {                                                                                              \
        ssd(destination, data, kernel, a, false);                                                  \
    }                                                                                              \
    void Cssd##Ax(COstData& destination, const COstData& data, const COstData& kernel)             \
    {                                                                                              \
        ssd(destination, data, kernel, a, true);                                                   \
    }
QV_EACH_AXIS(QV_DEFINE_SSD)
#undef QV_DEFINE_SSD

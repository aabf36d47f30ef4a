// Chop along one axis: the copying form negates the odd slabs of every outer block, the
// in-place form the even flat slabs of the whole buffer.

#include "arrayops/frame/chop_cat.h"
#include "arrayops/frame/worker_frame.h"
#include "core/elementwise.h"
#include "core/type_convert.h"

namespace {

void negateSlab(UnaryLoop negate, char* slab, std::uint64_t count)
{
    char* d = slab;
    char* s = slab;
    negate(&d, &s, count);
}

int chopAlong(int axis, const char* worker, COstData& d, const COstData& s)
{
    return qv::CatchStatusMemory(worker, [&] {
        ElementCopier::CopyArray(d, s);
        const std::int64_t es = d.GetElementSize();
        const UnaryLoop negate = SetupNegate(d, es, es);
        if (!negate)
            throw "invalid data type";
        const qv::AxisView v = qv::AxisViewOf(d, axis);
        const std::uint64_t slab = v.inner * std::uint64_t(es);
        char* buffer = static_cast<char*>(d.GetBuffer());
        for (std::uint64_t o = 0; o < v.outer; ++o)
            for (std::uint64_t k = 1; k < v.n; k += 2)
                negateSlab(negate, buffer + (o * v.n + k) * slab, v.inner);
        return 0;
    });
}

void chopInPlace(int axis, COstData& d)
{
    const std::int64_t es = d.GetElementSize();
    const UnaryLoop negate = SetupNegate(d, es, es);
    const qv::AxisView v = qv::AxisViewOf(d, axis);
    if (!negate || v.n < 2 || !d.GetBuffer())
        return;
    const std::uint64_t slab = v.inner * std::uint64_t(es);
    char* p = static_cast<char*>(d.GetBuffer());
    const std::uint64_t times = (v.n / 2) * v.outer;
    for (std::uint64_t r = 0; r < times; ++r, p += 2 * slab)
        negateSlab(negate, p, v.inner);
}

} // namespace

#define QV_DEFINE_CHOP(Ax, ax, AXIS)                                                               \
    int Chop##Ax(COstData& destination, const COstData& source)                                    \
    {                                                                                              \
        return chopAlong(AXIS, "Chop" #Ax, destination, source);                                   \
    }                                                                                              \
    void ChopInPlace##Ax(COstData& array)                                                          \
    {                                                                                              \
        chopInPlace(AXIS, array);                                                                  \
    }
QV_EACH_AXIS(QV_DEFINE_CHOP)
#undef QV_DEFINE_CHOP

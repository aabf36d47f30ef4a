// Chop along one axis: element k along the axis times (-1)^k, into a copy or in place.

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

// Negates the odd slabs of every outer block: element k along the axis times (-1)^k.
void negateOddSlabs(UnaryLoop negate, COstData& d, int axis)
{
    const qv::AxisView v = qv::AxisViewOf(d, axis);
    const std::uint64_t slab = v.inner * std::uint64_t(d.GetElementSize());
    char* buffer = static_cast<char*>(d.GetBuffer());
    for (std::uint64_t o = 0; o < v.outer; ++o)
        for (std::uint64_t k = 1; k < v.n; k += 2)
            negateSlab(negate, buffer + (o * v.n + k) * slab, v.inner);
}

int chopAlong(int axis, const char* worker, COstData& d, const COstData& s)
{
    return qv::CatchStatusMemory(worker, [&] {
        ElementCopier::CopyArray(d, s);
        const std::int64_t es = d.GetElementSize();
        const UnaryLoop negate = SetupNegate(d, es, es);
        if (!negate)
            throw "invalid data type";
        negateOddSlabs(negate, d, axis);
        return 0;
    });
}

// The same sign pattern as the copying form, so that a chop before a transform of even
// length moves its origin to the middle exactly (no sign flip of the whole line) and every
// line of an odd length is treated alike.
void chopInPlace(int axis, COstData& d)
{
    const std::int64_t es = d.GetElementSize();
    const UnaryLoop negate = SetupNegate(d, es, es);
    if (!negate || !d.GetBuffer())
        return;
    negateOddSlabs(negate, d, axis);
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

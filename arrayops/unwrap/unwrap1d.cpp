/*
 * Unwraps an array line by line along one axis, using the element loops of the core library.
 * unwrapLines types and allocates the destination, asks for one loop for the first element of a
 * line and another for the rest, then runs both on each line in turn. The macro at the end makes
 * one entry function per axis, which passes its axis number and runs the work inside
 * CatchThrowingTraced under its own name.
 */
#include "arrayops/unwrap/unwrap1d.h"

#include "arrayops/frame/worker_frame.h"
#include "core/elementwise.h"

namespace {

void unwrapLines(COstData& d, const COstData& src, int axis)
{
    d.CopyTypeRes(src);
    d.ToReal();
    d.ToFloat();
    d.AllocateOrThrow();
    const qv::AxisView v = qv::AxisViewOf(src, axis);
    // Tested before the buffer, so an empty source returns quietly, with d already typed and
    // sized.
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
    for (std::uint64_t o = 0; o < v.outer; ++o)
        for (std::uint64_t i = 0; i < v.inner; ++i) {
            // With n = 4 and inner = 3, o = 1 and i = 2 give first = 14, and the line holds
            // elements 14, 17, 20 and 23.
            const std::uint64_t first = o * v.n * v.inner + i;
            char* dp = db + std::int64_t(first) * ed;
            char* sp = const_cast<char*>(sb) + std::int64_t(first) * es;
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

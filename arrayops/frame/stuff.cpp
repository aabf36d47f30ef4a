// Stuffing the lines of one array into another along one axis.

#include "arrayops/frame/line_step_stuff.h"
#include "arrayops/frame/worker_frame.h"
#include "core/type_convert.h"

#include <cstring>

namespace {

// Copies d0 into the destination, then overwrites the n1 positions from start along one axis with
// the lines of d1, converted to d0's type. On the other axes d1 is repeated by modulo to cover d0.
// The type and range checks run before the destination is touched; the check for an empty
// broadcast axis runs after the copy, so its throw leaves the destination holding d0's data.
void stuffAlong(int axis, COstData& d, const COstData& d0, const COstData& d1, std::uint64_t start)
{
    if (!qv::IsValidType(d1.GetType()) || (d1.GetCount() && !d1.GetBuffer()))
        throw "invalid data type";
    // Testing start first keeps n0 - start from wrapping: n0 = 10, start = 8, n1 = 3 compares 3 >
    // 2 and throws.
    const std::uint64_t n0 = d0.GetRes(axis), n1 = d1.GetRes(axis);
    // The stuffed run must fit the line: start + n1 <= n0.
    if (start > n0 || n1 > n0 - start)
        throw "stuff range > resolution";
    d.CopyTypeRes(d0);
    d.AllocateOrThrow();
    if (d0.GetBytes())
        std::memcpy(d.GetBuffer(), d0.GetBuffer(), d0.GetBytes());
    const qv::AxisView v = qv::AxisViewOf(d0, axis);
    if (n1 == 0 || v.inner == 0 || v.outer == 0)
        return;
    const qv::Sizes s0 = qv::SizesOf(d0), s1 = qv::SizesOf(d1);
    // A zero size here would become a modulo by zero in the loop below.
    for (int k = 0; k < 6; ++k)
        if (k != axis && s1[k] == 0)
            throw "cannot broadcast an empty array";
    const qv::Sizes st1 = qv::StridesOf(s1);
    TypeConverter line;
    line.InitStrided(d.GetType(), std::int64_t(v.inner), d1.GetType(), std::int64_t(st1[axis]));
    const std::uint64_t de = std::uint64_t(d.GetElementSize());
    const std::uint64_t e1 = std::uint64_t(d1.GetElementSize());
    char* dst = static_cast<char*>(d.GetBuffer());
    const char* src = static_cast<const char*>(d1.GetBuffer());
    for (std::uint64_t o = 0; o < v.outer; ++o)
        for (std::uint64_t i = 0; i < v.inner; ++i) {
            std::uint64_t at = 0, r = i;
            for (int k = 0; k < axis; ++k) {
                // The first modulo gives the coordinate in d0, the second wraps it into d1: with
                // sizes 4 and 2, coordinate 3 reads d1 at 1.
                at += (r % s0[k] % s1[k]) * st1[k];
                r /= s0[k];
            }
            r = o;
            for (int k = axis + 1; k < 6; ++k) {
                at += (r % s0[k] % s1[k]) * st1[k];
                r /= s0[k];
            }
            // With v.n = 10, inner = 4, start = 2, o = 1 and i = 3, the line begins at element (10
            // + 2) x 4 + 3 = 51.
            line.Apply(dst + ((o * v.n + start) * v.inner + i) * de, src + at * e1, n1);
        }
}

} // namespace

#define QV_DEFINE_STUFF(Ax, ax, AXIS)                                                              \
    void Stuff1d##Ax(                                                                              \
        COstData& destination, const COstData& d0, const COstData& d1, std::uint64_t start)        \
    {                                                                                              \
        qv::CatchThrowingTraced(                                                                   \
            "Stuff1d" #Ax, [&] { stuffAlong(AXIS, destination, d0, d1, start); });                 \
    }
QV_EACH_AXIS(QV_DEFINE_STUFF)
#undef QV_DEFINE_STUFF

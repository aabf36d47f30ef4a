// Concatenation along one axis: every outer block of the sources in turn, converted into the
// first source's type.

#include "arrayops/frame/chop_cat.h"
#include "arrayops/frame/large_buffer.h"
#include "arrayops/frame/worker_frame.h"
#include "core/data_space.h"
#include "core/type_convert.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Indexed by axis number, so the order must stay x, y, z, t, u, v.
constexpr const char* kNotCompatible[6] = { "x resolutions not compatible",
    "y resolutions not compatible", "z resolutions not compatible", "t resolutions not compatible",
    "u resolutions not compatible", "v resolutions not compatible" };

// Joins the sources along the axis into the destination (shaped like sources[0]).
void join(int axis, COstData& d, const std::vector<const COstData*>& sources)
{
    // The destination is reshaped and allocated before the sources are read, so it must not be one
    // of them. A sum of sizes that overflows is reported like a failed allocation.
    std::uint64_t total = 0;
    for (const COstData* s : sources)
        if (__builtin_add_overflow(total, s->GetRes(axis), &total))
            throw "out of memory";
    d.CopyTypeRes(*sources[0]);
    qv::Sizes n = qv::SizesOf(d);
    n[axis] = total;
    qv::SetSizes(d, n);
    d.AllocateOrThrow();
    std::vector<TypeConverter> converters(sources.size());
    std::vector<std::uint64_t> runs(sources.size());
    for (std::size_t j = 0; j < sources.size(); ++j) {
        if (!qv::IsValidType(sources[j]->GetType()))
            throw "invalid data type";
        converters[j].Init(d.GetType(), sources[j]->GetType());
        const qv::AxisView v = qv::AxisViewOf(*sources[j], axis);
        // A run is what one source adds to each outer block. Joining 4 x 2 x 5 and 4 x 3 x 5 along
        // y gives runs of 8 and 12 elements, written in turn for 5 outer blocks of 20.
        runs[j] = v.n * v.inner;
    }
    const std::uint64_t outer = qv::AxisViewOf(d, axis).outer;
    const std::uint64_t es = std::uint64_t(d.GetElementSize());
    char* dst = static_cast<char*>(d.GetBuffer());
    for (std::uint64_t o = 0; o < outer; ++o)
        for (std::size_t j = 0; j < sources.size(); ++j) {
            // The offset is worked out afresh in the source's own element size, which may differ
            // from the destination's.
            const char* src = static_cast<const char*>(sources[j]->GetBuffer())
                + o * runs[j] * std::uint64_t(sources[j]->GetElementSize());
            // Equal types are copied as raw bytes and dst is moved by hand; ApplyAdvance moves dst
            // itself.
            if (sources[j]->GetType() == d.GetType()) {
                qv::ParallelCopy(dst, src, runs[j] * es);
                dst += runs[j] * es;
            } else {
                converters[j].ApplyAdvance(&dst, &src, runs[j]);
            }
        }
}

int catAlong(int axis, const char* failed, COstData& d, const COstData& a, const COstData& b)
{
    return qv::CatchPrinted(failed, [&] {
        // The joined axis is exempt, since its sizes are added up and may differ.
        for (int k = 0; k < 6; ++k)
            if (k != axis)
                qv::CheckResAxis(k, a, b);
        join(axis, d, { &a, &b });
        return 0;
    });
}

int catMultiple(
    int axis, const char* failed, COstData& d, const COstData& first, const COstData& last)
{
    return qv::CatchPrinted(failed, [&] {
        CDataSpace& space = qv::globalDataSpace();
        if (!space.IsDataValid(&first) || !space.IsDataValid(&last))
            throw "internal error, invalid data";
        const int i0 = space.GetIndex(first.GetName());
        const int i1 = space.GetIndex(last.GetName());
        // The range may run backwards: indices 7 to 4 give step -1 and m = 4, visiting 7, 6, 5, 4.
        // The array named first therefore still leads and sets the result type. Equal indices give
        // m = 1.
        const int step = i0 < i1 ? 1 : -1;
        int m = (i0 < i1 ? i1 - i0 : i0 - i1) + 1;
        std::vector<const COstData*> sources;
        for (int j = 0; j < m; ++j) {
            const COstData* s = space.GetData(i0 + step * j);
            if (!s)
                throw "internal error, invalid data";
            // A name without a type is one the running line has not given a value yet (the
            // target of "c = catm(...)" sorting inside the range): no member.
            if (qv::IsValidType(s->GetType()) || s == &first || s == &last)
                sources.push_back(s);
        }
        // Skipped entries make the list shorter than the index range, so m is recounted before it
        // bounds the loop below.
        m = int(sources.size());
        // Sizes are compared with the leading source before join allocates, and the text thrown
        // names the first axis that differs.
        for (int j = 1; j < m; ++j)
            for (int k = 0; k < 6; ++k)
                if (k != axis && sources[j]->GetRes(k) != sources[0]->GetRes(k))
                    throw kNotCompatible[k];
        join(axis, d, sources);
        return 0;
    });
}

} // namespace

#define QV_DEFINE_CAT(Ax, ax, AXIS)                                                                \
    int Cat##Ax(COstData& destination, const COstData& first, const COstData& second)              \
    {                                                                                              \
        return catAlong(AXIS, "Cat" #Ax " failed\r\n", destination, first, second);                \
    }                                                                                              \
    int CatMultiple##Ax(COstData& destination, const COstData& first, const COstData& last)        \
    {                                                                                              \
        return catMultiple(AXIS, "CatMultiple" #Ax " failed\r\n", destination, first, last);       \
    }
// One expansion defines both the two-array and the range form for the six axes, so a new axis
// entry would add both.
QV_EACH_AXIS(QV_DEFINE_CAT)
#undef QV_DEFINE_CAT

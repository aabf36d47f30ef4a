// Gather, scatter and select. Indices are computed per element; elements move raw in rows
// and are converted a row at a time.

#include "arrayops/frame/gather_scatter.h"
#include "arrayops/frame/axes.h"
#include "arrayops/frame/element_runs.h"
#include "arrayops/frame/worker_frame.h"
#include "core/cursors.h"
#include "core/type_convert.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

// Moves elements by index or by mask. Gather and Scatter start from a copy of init, load the index
// arrays into tables and let walkRows turn every walked position into an element offset. Gather
// walks the destination and reads the source at the offsets; Scatter walks the source and writes
// the destination at them. Select counts the set mask elements to size its result, then packs the
// chosen data in one forward pass. The public functions add the tracing and turn a failed
// allocation into text.
constexpr const char* kEmpty = "cannot index an empty array";

// An index array read once into 32-bit values, with its sizes for the broadcast.
struct IndexTable {
    // False means the axis is mapped by identity. The table is then empty, so at may be called
    // only when this is true.
    bool present = false;
    std::vector<std::int32_t> values;
    qv::Sizes n, stride;

    std::int32_t at(const std::uint64_t p[6]) const
    {
        std::uint64_t i = 0;
        // The modulo broadcasts the table: an axis of size 1 always contributes 0. For a table of
        // 4 x 1, position (6, 3) reads entry 6 % 4 = 2.
        for (int k = 0; k < 6; ++k)
            i += (p[k] % n[k]) * stride[k];
        return values[i];
    }
};

IndexTable readIndex(const COstData* a)
{
    IndexTable t;
    if (!a)
        return t;
    if (!qv::IsValidType(a->GetType()) || !a->GetBuffer())
        throw "invalid data type";
    t.present = true;
    t.n = qv::SizesOf(*a);
    // Each size becomes a divisor in at, so a zero on any axis has to be refused before the table
    // is used.
    for (int k = 0; k < 6; ++k)
        if (t.n[k] == 0)
            throw kEmpty;
    t.stride = qv::StridesOf(t.n);
    // An index no 32-bit integer holds (not finite, beyond that range, of either type) would
    // wrap to an unrelated element: such an index array is refused.
    qv::RequireIntegers<std::int32_t>(*a, a->GetCount(), false, "index > resolution");
    // The cursors' conversion (real part, truncation towards zero) as one typed run.
    t.values.resize(a->GetCount());
    TypeConverter c;
    c.Init(qv::kTypeI4, a->GetType());
    c.Apply(t.values.data(), a->GetBuffer(), t.values.size());
    return t;
}

// i modulo n, counted from the end for negative i.
inline std::uint64_t wrapIndex(std::int64_t i, std::uint64_t n)
{
    // The remainder takes the sign of i, so a negative one is moved up by n. With n = 5, index 7
    // gives 2, -1 gives 4 and -7 gives -2, then 3. n must not be 0.
    const std::int64_t r = i % std::int64_t(n);
    return std::uint64_t(r < 0 ? r + std::int64_t(n) : r);
}

// Run this on the array the offsets point into: wrapIndex divides by each of its sizes, and the
// row callbacks then access its buffer without further checks.
void requireIndexable(const COstData& a)
{
    if (!qv::IsValidType(a.GetType()) || (a.GetCount() && !a.GetBuffer()))
        throw "invalid data type";
    for (int k = 0; k < 6; ++k)
        if (a.GetRes(k) == 0)
            throw kEmpty;
}

// Walks the positions of `walked` row by row; for each element computes the element offset
// into `indexed` from the index tables, and calls row(rowStart, offsets).
template <class Row>
void walkRows(
    const COstData& walked, const COstData& indexed, const IndexTable (&tables)[6], Row row)
{
    const qv::Sizes w = qv::SizesOf(walked);
    const qv::Sizes n = qv::SizesOf(indexed), st = qv::StridesOf(n);
    // One buffer serves all rows, so the callback must use the offsets before it returns and must
    // not keep a reference to them.
    std::vector<std::uint64_t> offsets(w[0]);
    // Rows lie one after another in memory, so the start grows by w[0] for each y step, whatever
    // the outer loops do.
    std::uint64_t rowStart = 0;
    std::uint64_t p[6] = {};
    for (p[5] = 0; p[5] < w[5]; ++p[5])
        for (p[4] = 0; p[4] < w[4]; ++p[4])
            for (p[3] = 0; p[3] < w[3]; ++p[3])
                for (p[2] = 0; p[2] < w[2]; ++p[2])
                    for (p[1] = 0; p[1] < w[1]; ++p[1], rowStart += w[0]) {
                        for (p[0] = 0; p[0] < w[0]; ++p[0]) {
                            std::uint64_t off = 0;
                            for (int k = 0; k < 6; ++k) {
                                // Axes without a table pass through wrapIndex as well, so a walked
                                // array larger than the indexed one repeats it: x = 5 on an
                                // indexed size of 4 uses element 1.
                                const std::int64_t i = tables[k].present
                                    ? std::int64_t(tables[k].at(p))
                                    : std::int64_t(p[k]);
                                off += wrapIndex(i, n[k]) * st[k];
                            }
                            offsets[p[0]] = off;
                        }
                        row(rowStart, offsets);
                    }
}

void gather(COstData& d, const COstData& s, const COstData& init, const IndexArrays& ix)
{
    // init supplies the type and shape, and its values are then all overwritten because the walk
    // covers every position of d. An empty init ends the work before the source or the index
    // arrays are checked.
    ElementCopier::CopyArray(d, init);
    if (d.GetCount() == 0)
        return;
    requireIndexable(s);
    IndexTable tables[6];
    for (int k = 0; k < 6; ++k)
        tables[k] = readIndex(ix.axis[k]);
    TypeConverter convert;
    convert.Init(d.GetType(), s.GetType());
    const std::uint64_t se = std::uint64_t(s.GetElementSize()),
                        de = std::uint64_t(d.GetElementSize());
    // One row is collected in the source's type, so the scattered reads are plain byte copies and
    // the conversion runs once over a contiguous row.
    std::vector<char> raw(d.GetRes(0) * se);
    const char* src = static_cast<const char*>(s.GetBuffer());
    char* dst = static_cast<char*>(d.GetBuffer());
    walkRows(d, s, tables, [&](std::uint64_t start, const std::vector<std::uint64_t>& off) {
        for (std::size_t x = 0; x < off.size(); ++x)
            std::memcpy(raw.data() + x * se, src + off[x] * se, se);
        convert.Apply(dst + start * de, raw.data(), off.size());
    });
}

void scatter(COstData& d, const COstData& s, const COstData& init, const IndexArrays& ix)
{
    // Unlike in gather, the values of init matter here: positions that no index reaches keep them.
    // If several source elements land on the same position, the last one in memory order wins.
    ElementCopier::CopyArray(d, init);
    // An empty source with a valid type has nothing to store, so the copy of init is the result.
    if (s.GetCount() == 0 && qv::IsValidType(s.GetType()))
        return;
    requireIndexable(d);
    if (!qv::IsValidType(s.GetType()) || !s.GetBuffer())
        throw "invalid data type";
    IndexTable tables[6];
    for (int k = 0; k < 6; ++k)
        tables[k] = readIndex(ix.axis[k]);
    TypeConverter convert;
    convert.Init(d.GetType(), s.GetType());
    const std::uint64_t se = std::uint64_t(s.GetElementSize()),
                        de = std::uint64_t(d.GetElementSize());
    std::vector<char> row(s.GetRes(0) * de);
    const char* src = static_cast<const char*>(s.GetBuffer());
    char* dst = static_cast<char*>(d.GetBuffer());
    walkRows(s, d, tables, [&](std::uint64_t start, const std::vector<std::uint64_t>& off) {
        // The row is converted while it is still contiguous, because its elements go to unrelated
        // places afterwards.
        convert.Apply(row.data(), src + start * se, off.size());
        for (std::size_t x = 0; x < off.size(); ++x)
            std::memcpy(dst + off[x] * de, row.data() + x * de, de);
    });
}

void select(COstData& d, const COstData& m, const COstData& s)
{
    if (!qv::IsValidType(m.GetType()) || m.GetCount() == 0 || !m.GetBuffer())
        throw "invalid mask";
    // The mask is tested as 32-bit integers, so a magnitude of 0.7 truncates to 0 and does not
    // select.
    Int32Cursor c;
    c.Bind(&m);
    c.SetComponent(2);
    std::vector<unsigned char> set(m.GetCount());
    std::uint64_t count = 0;
    for (std::uint64_t i = 0; i < set.size(); ++i) {
        set[i] = c.GetAt(i) != 0;
        count += set[i];
    }
    // Only mask axes longer than 1 choose anything; along the others the same choice applies at
    // every data position.
    bool longAxis[6] = {};
    int first = -1;
    for (int k = 0; k < 6; ++k) {
        longAxis[k] = m.GetRes(k) > 1;
        if (longAxis[k]) {
            // The data's coordinates index the mask directly on this axis, so the two sizes must
            // agree.
            qv::CheckResAxis(k, s, m);
            if (first < 0)
                first = k;
        }
    }
    if (first < 0)
        throw "invalid mask";
    if (s.GetCount() && !s.GetBuffer())
        throw "invalid data type";
    d.CopyTypeRes(s);
    qv::Sizes n = qv::SizesOf(s);
    // The first long axis takes the number of hits and the other long axes collapse to 1. A 4 x 3
    // mask with 5 hits turns data of 4 x 3 x 2 into 5 x 1 x 2.
    for (int k = 0; k < 6; ++k)
        if (longAxis[k])
            n[k] = k == first ? count : 1;
    qv::SetSizes(d, n);
    d.AllocateOrThrow();
    const qv::Sizes sn = qv::SizesOf(s), ms = qv::StridesOf(qv::SizesOf(m));
    const std::uint64_t es = std::uint64_t(s.GetElementSize());
    const char* src = static_cast<const char*>(s.GetBuffer());
    char* dst = static_cast<char*>(d.GetBuffer());
    std::uint64_t p[6] = {};
    for (p[5] = 0; p[5] < sn[5]; ++p[5])
        for (p[4] = 0; p[4] < sn[4]; ++p[4])
            for (p[3] = 0; p[3] < sn[3]; ++p[3])
                for (p[2] = 0; p[2] < sn[2]; ++p[2])
                    for (p[1] = 0; p[1] < sn[1]; ++p[1])
                        for (p[0] = 0; p[0] < sn[0]; ++p[0], src += es) {
                            // Axes where the mask has size 1 are left out, since the data's
                            // coordinate there could lead past the end of set.
                            std::uint64_t mi = 0;
                            for (int k = 0; k < 6; ++k)
                                if (longAxis[k])
                                    mi += p[k] * ms[k];
                            // dst moves on only after a hit. Each mask element is met once per
                            // position on the mask's short axes, so the hits add up to exactly the
                            // allocated count.
                            if (set[mi]) {
                                std::memcpy(dst, src, es);
                                dst += es;
                            }
                        }
}

// Gives a failed allocation, such as one of the row buffers, the same text form as the other
// errors. It sits inside the tracing wrapper, so that wrapper sees the text; other exceptions pass
// through unchanged.
template <class F> void withMemoryText(F&& body)
{
    try {
        body();
    } catch (const std::bad_alloc&) {
        throw "out of memory";
    }
}

} // namespace

void Gather(
    COstData& destination, const COstData& input, const COstData& init, const IndexArrays& indices)
{
    qv::CatchThrowingTraced(
        "Gather", [&] { withMemoryText([&] { gather(destination, input, init, indices); }); });
}

void Scatter(
    COstData& destination, const COstData& input, const COstData& init, const IndexArrays& indices)
{
    qv::CatchThrowingTraced(
        "Scatter", [&] { withMemoryText([&] { scatter(destination, input, init, indices); }); });
}

void Select(COstData& destination, const COstData& mask, const COstData& data)
{
    qv::CatchThrowingTraced(
        "Select", 604, [&] { withMemoryText([&] { select(destination, mask, data); }); });
}

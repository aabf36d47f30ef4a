// Subscripts (a[2], a[][0:9], a[*][*][0:2:8]) and size suffixes (a.nx .. a.nv).
//
// The grammar leaves a subscripted name on the evaluation stack unevaluated; reading it pops
// the list here and pushes a copy of the selected elements. A subscript of axis k lies on the
// stack as its values (a data value each) followed by its kind:
//   0  [] or [*]   the whole axis
//   1  [e]         one element
//   2  [a:b]       a to b, either way
//   3  [a:i:b]     a to b in steps of i

#include "lang/eval.h"
#include "lang/tokens.h"

#include <cstring>
#include <type_traits>

int CEval::Array(COstData* array)
{
    if (m_skip)
        return 0;
    const Cell n = Pop() - VAL_INDEX;
    if (n < 0 || n > 6)
        return Fail("Array()", "too many dimensions");
    // A name never assigned has no sizes to check against: its copy fails below.
    const bool typed = qv::IsValidType(array->GetType());
    IndexRange ranges[6];
    std::uint64_t sizes[6];
    for (int a = 0; a < 6; ++a) {
        sizes[a] = typed ? array->GetRes(a) : UINT64_MAX;
        // An axis of size 0 taken whole selects nothing (ArrayXyzt counts it as 0).
        ranges[a] = {0, sizes[a] ? sizes[a] - 1 : 0, 1};
    }
    for (int a = static_cast<int>(n) - 1; a >= 0; --a)
        if (IndexXyzt(ranges[a], sizes[a]))
            return 1;
    return ArrayXyzt(array, ranges);
}

// Every bound is checked as "below size", so an axis of size 0 refuses every index.
int CEval::IndexXyzt(IndexRange& range, std::uint64_t size)
{
    const char* const name = "IndexXyzt()";
    const Cell kind = Pop();
    std::uint64_t a = 0, b = 0;
    std::int32_t i = 1;
    // Pops one subscript value and reads its first element (an index as unsigned 64-bit, an
    // increment as int32); 1 when there is none. A value that is itself subscripted and failed
    // keeps its own reason; a name never assigned has no element to read.
    auto pop = [&](auto* out) {
        COstData* value = PopData();
        if (!value)
            return FailPop(name);
        if (!value->GetBuffer() || value->GetCount() == 0)
            return Fail(name, "null input data set");
        // A floating value no index or increment can hold reads as one beyond every size.
        if constexpr (std::is_same_v<decltype(out), std::int32_t*>)
            value->CopyToInt32Saturated(out);
        else
            value->CopyToIndex(out);
        return 0;
    };
    switch (kind) {
    case 0:
        return 0;
    case 1:
        if (pop(&a))
            return 1;
        if (a >= size)
            return Fail(name, "index > resolution");
        range = {a, a, 1};
        return 0;
    case 2:
        if (pop(&b) || pop(&a))
            return 1;
        if (b >= size)
            return Fail(name, "end index > resolution");
        if (a >= size)
            return Fail(name, "start index > resolution");
        range = {a, b, a < b ? 1 : -1};
        return 0;
    case 3:
        if (pop(&b) || pop(&i) || pop(&a))
            return 1;
        if (b >= size)
            return Fail(name, "end index > resolution");
        if (i < 0 && static_cast<std::uint64_t>(-static_cast<std::int64_t>(i)) >= size)
            return Fail(name, "inc < -resolution");
        if (i > 0 && static_cast<std::uint64_t>(i) >= size)
            return Fail(name, "inc > resolution");
        if (a >= size)
            return Fail(name, "start index > resolution");
        // A step of 0 never ends, and a step down from below the end never reaches it.
        if (i == 0 || (i < 0 && a < b))
            return Fail(name, "invalid increment");
        range = {a, b, i};
        return 0;
    default:
        return Fail(name, "internal error, invalid index type");
    }
}

int CEval::ArrayXyzt(COstData* array, const IndexRange ranges[6])
{
    const char* const name = "ArrayXyzt()";
    if (!qv::IsValidType(array->GetType()))
        return Fail(name, "out of memory");
    std::uint64_t counts[6];
    std::uint64_t total = 1;
    for (int a = 0; a < 6; ++a) {
        const IndexRange& r = ranges[a];
        // Only a whole axis gets past the index checks on an axis of size 0.
        if (array->GetRes(a) == 0) {
            counts[a] = total = 0;
            continue;
        }
        const std::int64_t span
            = static_cast<std::int64_t>(r.end) - static_cast<std::int64_t>(r.start);
        const std::int64_t count = span / r.increment + 1;
        // A range running away from its end has no count that could be allocated.
        if (count <= 0 || !qv::MultiplyChecked(total, static_cast<std::uint64_t>(count), &total))
            return Fail(name, "out of memory");
        counts[a] = static_cast<std::uint64_t>(count);
    }
    COstData* result = m_temporaries->NewData(array->GetType(), counts[0], counts[1], counts[2],
        counts[3], counts[4], counts[5], "");
    if (!result || (total && !result->GetBuffer()))
        return Fail(name, "out of memory");
    if (total == 0)
        return PushData(result);

    const auto bytes = static_cast<std::size_t>(array->GetElementSize());
    char* out = static_cast<char*>(result->GetBuffer());
    std::uint64_t p[6];
    p[5] = ranges[5].start;
    for (std::uint64_t v = 0; v < counts[5]; ++v, p[5] += ranges[5].increment) {
        p[4] = ranges[4].start;
        for (std::uint64_t u = 0; u < counts[4]; ++u, p[4] += ranges[4].increment) {
            p[3] = ranges[3].start;
            for (std::uint64_t t = 0; t < counts[3]; ++t, p[3] += ranges[3].increment) {
                p[2] = ranges[2].start;
                for (std::uint64_t z = 0; z < counts[2]; ++z, p[2] += ranges[2].increment) {
                    p[1] = ranges[1].start;
                    for (std::uint64_t y = 0; y < counts[1]; ++y, p[1] += ranges[1].increment) {
                        const char* row = array->GetAddress(0, p[1], p[2], p[3], p[4], p[5]);
                        if (ranges[0].increment == 1) {
                            std::memcpy(out, row + ranges[0].start * bytes, counts[0] * bytes);
                            out += counts[0] * bytes;
                            continue;
                        }
                        std::uint64_t x = ranges[0].start;
                        for (std::uint64_t k = 0; k < counts[0]; ++k, x += ranges[0].increment) {
                            std::memcpy(out, row + x * bytes, bytes);
                            out += bytes;
                        }
                    }
                }
            }
        }
    }
    return PushData(result);
}

int CEval::DataInfo(COstData* array)
{
    if (m_skip)
        return 0;
    const char* const name = "DataInfo()";
    const Cell suffix = Pop();
    if (!IsLiveData(this, array))
        return Fail(name, "invalid data");
    COstData* result = m_temporaries->NewData(qv::kTypeN8, 1, 1, 1, 1, 1, 1, "");
    if (!result || !result->GetBuffer())
        return Fail(name, "out of memory");
    if (suffix < tok::DOTNX || suffix > tok::DOTNV)
        return Fail(name, "invalid .suffix");
    const std::uint64_t size = array->GetRes(static_cast<int>(suffix - tok::DOTNX));
    std::memcpy(result->GetBuffer(), &size, sizeof size);
    return PushData(result);
}

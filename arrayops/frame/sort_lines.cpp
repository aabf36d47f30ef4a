// Sorting the lines along y of an (nx, ny, nz) view, typed per element type.

#include "arrayops/frame/permute_sort.h"
#include "core/value_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

template <int T> struct Element {
    qv::BaseT<T> part[T > 9 ? 2 : 1];
};

// Ascending; for floating types every NaN after every number, so the order is strict weak.
template <class B> bool before(B a, B b)
{
    if constexpr (qv::kIsFloat<B>)
        return !std::isnan(a) && (std::isnan(b) || a < b);
    else
        return a < b;
}

template <int T> void sortTyped(COstData& d, const COstData& s)
{
    using E = Element<T>;
    static_assert(sizeof(E) == std::size_t(qv::kElemBytes<T>));
    const std::uint64_t nx = d.GetRes(0), ny = d.GetRes(1), nz = d.GetRes(2);
    std::vector<E> line(ny);
    const char* src = static_cast<const char*>(s.GetBuffer());
    char* dst = static_cast<char*>(d.GetBuffer());
    for (std::uint64_t z = 0; z < nz; ++z)
        for (std::uint64_t x = 0; x < nx; ++x) {
            const std::uint64_t base = (z * ny * nx + x) * sizeof(E);
            for (std::uint64_t y = 0; y < ny; ++y)
                std::memcpy(&line[y], src + base + y * nx * sizeof(E), sizeof(E));
            std::sort(line.begin(), line.end(),
                [](const E& a, const E& b) { return before(a.part[0], b.part[0]); });
            for (std::uint64_t y = 0; y < ny; ++y)
                std::memcpy(dst + base + y * nx * sizeof(E), &line[y], sizeof(E));
        }
}

} // namespace

void SortLines(COstData& d, const COstData& s)
{
    if (!qv::IsValidType(d.GetType()) || d.GetType() != s.GetType())
        throw "invalid data type";
    const std::uint64_t view = d.GetRes(0) * d.GetRes(1) * d.GetRes(2);
    if (view > d.GetCount() || view > s.GetCount() || d.GetRes(0) != s.GetRes(0)
        || d.GetRes(1) != s.GetRes(1) || (view && (!d.GetBuffer() || !s.GetBuffer())))
        throw "invalid data type";
    try {
        qv::DispatchType<20>(d.GetType(), [&](auto t) { sortTyped<decltype(t)::value>(d, s); });
    } catch (const std::bad_alloc&) {
        throw "out of memory";
    }
}

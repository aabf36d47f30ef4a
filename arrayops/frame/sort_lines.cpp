// Sorting the lines along y of an (nx, ny, nz) view, typed per element type.
//
// Short r4 lines sort in the vector registers where the processor has AVX-512; other real
// lines sort as unsigned keys that order like the values (a radix sort); every line whose
// equal values are not all the same bits (+0 beside -0, NaNs of different bits) and every
// complex line takes the comparison sort instead, so the order of such ties stays the one the
// comparison sort gives.

#include "arrayops/frame/permute_sort.h"
#include "arrayops/frame/sort_short.h"
#include "core/parallel.h"
#include "core/value_convert.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>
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

template <class B> using KeyOf = std::make_unsigned_t<std::conditional_t<std::is_same_v<B, float>,
    std::int32_t, std::conditional_t<std::is_same_v<B, double>, std::int64_t, B>>>;

// The key of a value (not NaN): unsigned keys order as the values do.
template <class B> inline KeyOf<B> keyOf(B v)
{
    using K = KeyOf<B>;
    constexpr K sign = K(1) << (sizeof(K) * 8 - 1);
    K k;
    std::memcpy(&k, &v, sizeof k);
    if constexpr (qv::kIsFloat<B>)
        return (k & sign) ? K(~k) : K(k | sign);
    else if constexpr (std::is_signed_v<B>)
        return K(k ^ sign);
    else
        return k;
}

template <class B> inline B valueOf(KeyOf<B> k)
{
    using K = KeyOf<B>;
    constexpr K sign = K(1) << (sizeof(K) * 8 - 1);
    if constexpr (qv::kIsFloat<B>)
        k = (k & sign) ? K(k & ~sign) : K(~k);
    else if constexpr (std::is_signed_v<B>)
        k = K(k ^ sign);
    B v;
    std::memcpy(&v, &k, sizeof v);
    return v;
}

// Digit counts of a radix sort: one table of 256 per byte of the key.
template <class K> struct DigitCounts {
    std::uint32_t count[sizeof(K)][256];
    void add(K k)
    {
        for (std::size_t p = 0; p < sizeof(K); ++p)
            ++count[p][(k >> (8 * p)) & 0xff];
    }
};

// Least significant digit first, 8 bits a pass; passes whose digit is the same for every key
// are left out. The sorted keys end in a or b; returns which.
template <class K> K* radixSort(K* a, K* b, std::uint32_t n, const DigitCounts<K>& counts)
{
    for (std::size_t p = 0; p < sizeof(K); ++p) {
        const int shift = int(8 * p);
        const std::uint32_t* count = counts.count[p];
        if (count[(a[0] >> shift) & 0xff] == n)
            continue;
        std::uint32_t start[256];
        std::uint32_t sum = 0;
        for (int d = 0; d < 256; ++d) {
            start[d] = sum;
            sum += count[d];
        }
        for (std::uint32_t i = 0; i < n; ++i)
            b[start[(a[i] >> shift) & 0xff]++] = a[i];
        std::swap(a, b);
    }
    return a;
}

bool hasShortSort()
{
#if defined(__x86_64__)
    static const bool has = __builtin_cpu_supports("avx512f");
    return has;
#else
    return false;
#endif
}

// Sorts a line of n values of element type T from in to out where the short-line sort takes it.
template <int T> bool shortSort(void* out, const void* in, std::uint64_t n)
{
    if constexpr (T == int(qv::kTypeR4)) {
        static_assert(sizeof(Element<T>) == sizeof(float));
        return n <= qv::kShortSortMax && hasShortSort()
            && qv::SortShortR4(static_cast<float*>(out), static_cast<const float*>(in),
                std::uint32_t(n));
    } else {
        (void)out;
        (void)in;
        (void)n;
        return false;
    }
}

// One thread's buffers: a line of elements and two of keys.
template <int T> struct LineWork {
    using E = Element<T>;
    using B = qv::BaseT<T>;
    std::vector<E> line;
    std::vector<KeyOf<B>> keys, spare;
    explicit LineWork(std::uint64_t n) : line(n)
    {
        if constexpr (T <= 9) {
            keys.resize(n);
            spare.resize(n);
        }
    }

    // Sorts line; the radix path where the result cannot differ from the comparison sort.
    void sort()
    {
        const std::uint64_t n = line.size();
        if (shortSort<T>(line.data(), line.data(), n))
            return;
        if constexpr (T <= 9) {
            if (radix(n))
                return;
        }
        std::sort(line.begin(), line.end(),
            [](const E& a, const E& b) { return before(a.part[0], b.part[0]); });
    }

    bool radix(std::uint64_t n)
    {
        using K = KeyOf<B>;
        if (n > 0xffffffffu) // the digit counts are 32-bit
            return false;
        DigitCounts<K> counts {};
        std::uint32_t m = 0, nans = 0;
        K nanBits = 0;
        bool plusZero = false, minusZero = false;
        for (std::uint64_t i = 0; i < n; ++i) {
            const B v = line[i].part[0];
            if constexpr (qv::kIsFloat<B>) {
                if (v != v) {
                    K bits;
                    std::memcpy(&bits, &v, sizeof bits);
                    if (nans++ && bits != nanBits)
                        return false;
                    nanBits = bits;
                    continue;
                }
                if (v == B(0))
                    (std::signbit(v) ? minusZero : plusZero) = true;
            }
            const K k = keyOf(v);
            counts.add(k);
            keys[m++] = k;
        }
        if (plusZero && minusZero)
            return false;
        const K* sorted = m ? radixSort(keys.data(), spare.data(), m, counts) : keys.data();
        for (std::uint32_t i = 0; i < m; ++i)
            line[i].part[0] = valueOf<B>(sorted[i]);
        for (std::uint64_t i = m; i < n; ++i)
            std::memcpy(&line[i].part[0], &nanBits, sizeof(B));
        return true;
    }
};

template <int T> void sortTyped(COstData& d, const COstData& s)
{
    using E = Element<T>;
    static_assert(sizeof(E) == std::size_t(qv::kElemBytes<T>));
    const std::uint64_t nx = d.GetRes(0), ny = d.GetRes(1), nz = d.GetRes(2);
    if (ny == 0)
        return;
    const char* src = static_cast<const char*>(s.GetBuffer());
    char* dst = static_cast<char*>(d.GetBuffer());
    std::atomic<bool> outOfMemory{false};
    auto piece = [&](std::uint64_t begin, std::uint64_t end) {
        try {
            LineWork<T> work(ny);
            for (std::uint64_t l = begin; l < end; ++l) {
                const std::uint64_t z = l / nx, x = l % nx;
                const std::uint64_t base = (z * ny * nx + x) * sizeof(E);
                if (nx == 1 && shortSort<T>(dst + base, src + base, ny))
                    continue;
                if (nx == 1) {
                    std::memcpy(work.line.data(), src + base, ny * sizeof(E));
                } else {
                    for (std::uint64_t y = 0; y < ny; ++y)
                        std::memcpy(&work.line[y], src + base + y * nx * sizeof(E), sizeof(E));
                }
                work.sort();
                if (nx == 1) {
                    std::memcpy(dst + base, work.line.data(), ny * sizeof(E));
                } else {
                    for (std::uint64_t y = 0; y < ny; ++y)
                        std::memcpy(dst + base + y * nx * sizeof(E), &work.line[y], sizeof(E));
                }
            }
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    };
    const std::uint64_t lines = nx * nz;
    qv::ParallelFor(lines, std::max<std::uint64_t>(1, (std::uint64_t(1) << 16) / ny), piece);
    if (outOfMemory)
        throw std::bad_alloc();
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

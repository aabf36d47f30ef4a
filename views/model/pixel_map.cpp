/*
 * Turns rows of typed array elements into 8-bit palette indices. MapPlane walks a plane row by
 * row: GatherComponent converts a row to floats, then MapRow maps it under one window and level,
 * or MapValueToIndex maps each pixel when a companion array supplies its own. MapValueToIndex is
 * the reference formula, choosing between log, exp, cyclic and plain linear scales. MapRow repeats
 * its linear case in a vectorised form that must give the same bytes, so a change to one has to be
 * made in the other.
 */
#include "views/model/pixel_map.h"

#include "core/cursors.h"
#include "core/ost_data.h"
#include "core/value_convert.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv::views {

namespace {

// The window spans the palette `cycles` times. With 2 cycles the positions run from 0 to 511, so v
// = level gives t = 256 and wraps to index 0, while the top of the window gives 511 and index 255.
std::uint8_t mapLinearCycles(float v, float window, float level, int cycles)
{
    const float u = (v - level) / window + 0.5f;
    const float t = u * (256.0f * static_cast<float>(cycles));
    // NaN must leave here: it would pass through the clamp, and converting it to an integer is
    // undefined.
    if (std::isnan(t))
        return 255;
    // Clamping comes before the modulo, so values outside the window stay at index 0 or 255
    // instead of cycling on.
    const double top = 256.0 * cycles - 1.0;
    const double k = std::clamp(std::trunc(static_cast<double>(t) + 0.5), 0.0, top);
    return static_cast<std::uint8_t>(static_cast<std::int64_t>(k) % 256);
}

// v = level gives t = 128 and index 128; half a window below gives 0, and half a window above
// gives 256, cut to 255. A zero window divides to an infinity or NaN, which the two comparisons
// turn into 0 or 255.
std::uint8_t mapLinear(float v, float window, float level)
{
    const float u = (v - level) / window + 0.5f;
    float t = u * 256.0f;
    t = t < 255.0f ? t : 255.0f; // NaN too
    t = t < 0.0f ? 0.0f : t;
    // The half is added in double precision: in float, the value just below 0.5 plus 0.5 would
    // round up to 1 and give index 1 instead of 0.
    return static_cast<std::uint8_t>(static_cast<int>(static_cast<double>(t) + 0.5));
}

// Moves the window onto 1..n and takes the logarithm to base n. With n = 16, window 15 and level
// 8.5, v = 4 gives b = 4, half of the log range, so index 127. Needs n > 1, since log(1) = 0 is
// the divisor; MapValueToIndex checks that.
std::uint8_t mapLog(float v, float window, float level, float n)
{
    float b = (v - level) * (n - 1.0f) / window + (n * 0.5f + 0.5f);
    if (std::isnan(b))
        b = n;
    b = std::clamp(b, 1.0f, n);
    // The factor stays just under 256 so that b = n ends at 255; a full 256 would be masked to 0.
    const double i = std::log(static_cast<double>(b)) * 255.999 / std::log(static_cast<double>(n));
    return static_cast<std::uint8_t>(static_cast<std::int64_t>(i) & 0xff);
}

// Moves the window onto 0..n and takes (e^b - 1) / (e^n - 1), so low values are compressed. With n
// = 2, v = level gives b = 1, a fraction of about 0.269 and index 68.
std::uint8_t mapExp(float v, float window, float level, float n)
{
    float b = (v - level) * n / window + n * 0.5f;
    if (std::isnan(b))
        b = n;
    b = std::clamp(b, 0.0f, n);
    const double i = (std::exp(static_cast<double>(b)) - 1.0) * 255.999
        / (std::exp(static_cast<double>(n)) - 1.0);
    return static_cast<std::uint8_t>(static_cast<std::int64_t>(i) & 0xff);
}

// Sel is the component number of GatherComponent. Types above 9 are complex, stored as real and
// imaginary B side by side, so their step is two B. Both parameters are compile-time constants,
// which keeps type and component tests out of the loops.
template <int T, int Sel> void gatherTyped(const void* src, std::uint64_t n, float* out)
{
    using B = BaseT<T>;
    const char* p = static_cast<const char*>(src);
    constexpr std::size_t step = sizeof(B) * (T > 9 ? 2 : 1);
    if constexpr (Sel == 0) {
        for (std::uint64_t i = 0; i < n; ++i)
            out[i] = ConvertValue<float>(LoadAs<B>(p + i * step));
    } else if constexpr (Sel == 1) {
        for (std::uint64_t i = 0; i < n; ++i) {
            if constexpr (T > 9)
                out[i] = ConvertValue<float>(LoadAs<B>(p + i * step + sizeof(B)));
            else
                out[i] = 0.0f;
        }
    } else if constexpr (Sel == 2) {
        for (std::uint64_t i = 0; i < n; ++i) {
            const B re = LoadAs<B>(p + i * step);
            if constexpr (T > 9) {
                const B im = LoadAs<B>(p + i * step + sizeof(B));
                const double r = static_cast<double>(re), m = static_cast<double>(im);
                // The squares are summed in double but narrowed to float before the root; changing
                // that order can change the last bit of the result.
                out[i] = std::sqrt(static_cast<float>(r * r + m * m));
            } else if constexpr (kIsFloat<B>) {
                out[i] = static_cast<float>(std::fabs(re));
            } else if constexpr (std::is_unsigned_v<B>) {
                out[i] = ConvertValue<float>(re);
            } else {
                using A = std::conditional_t<sizeof(B) == 8, std::int64_t, std::int32_t>;
                using U = std::make_unsigned_t<A>;
                // Small integers are widened first, so an 8-bit -128 becomes 128. The negation is
                // done unsigned because negating the smallest signed value is undefined.
                const A a = static_cast<A>(re);
                const A m = a < 0 ? static_cast<A>(U(0) - static_cast<U>(a)) : a;
                out[i] = ConvertValue<float>(m);
            }
        }
    } else {
        for (std::uint64_t i = 0; i < n; ++i) {
            if constexpr (T > 9) {
                const B re = LoadAs<B>(p + i * step);
                const B im = LoadAs<B>(p + i * step + sizeof(B));
                out[i] = std::atan2(static_cast<float>(im), static_cast<float>(re));
            } else {
                // Real types have phase 0, for negative values as well.
                out[i] = 0.0f;
            }
        }
    }
}

} // namespace

// Log and exp take precedence over cycles, so wlcycles has no effect while one of them is active.
// Inversion comes last and therefore also turns the 255 of a NaN into 0.
std::uint8_t MapValueToIndex(float v, float window, float level, const WindowLevel& wl)
{
    std::uint8_t index;
    if (wl.wscale == 1 && wl.nonlin > 1.0f)
        index = mapLog(v, window, level, wl.nonlin);
    else if (wl.wscale == 2 && wl.nonlin > 1.0f)
        index = mapExp(v, window, level, wl.nonlin);
    else if (wl.wlcycles > 1)
        index = mapLinearCycles(v, window, level, wl.wlcycles);
    else
        index = mapLinear(v, window, level); // other scales, and N <= 1: linear
    return wl.inv ? static_cast<std::uint8_t>(255 - index) : index;
}

// An unknown type fills the row with zeros, so the caller never maps stale floats. Component
// numbers outside 1..3 read the value itself.
void GatherComponent(const void* src, ElementType type, int component, std::uint64_t n, float* out)
{
    if (type < 0 || type >= kTypeCount) {
        std::fill(out, out + n, 0.0f);
        return;
    }
    DispatchType<kTypeCount>(type, [&](auto t) {
        constexpr int T = decltype(t)::value;
        switch (component) {
        case 1:
            gatherTyped<T, 1>(src, n, out);
            break;
        case 2:
            gatherTyped<T, 2>(src, n, out);
            break;
        case 3:
            gatherTyped<T, 3>(src, n, out);
            break;
        default:
            gatherTyped<T, 0>(src, n, out);
            break;
        }
    });
}

void MapRow(const float* v, std::uint64_t n, float window, float level, const WindowLevel& wl,
    std::uint8_t* out)
{
    // Must stay the exact negation of the first three branches in MapValueToIndex, or a row and a
    // single pixel would get different indices.
    const bool linear = !(wl.wscale == 1 && wl.nonlin > 1.0f) && !(wl.wscale == 2 && wl.nonlin > 1.0f)
        && wl.wlcycles <= 1;
    if (!linear) {
        for (std::uint64_t i = 0; i < n; ++i)
            out[i] = MapValueToIndex(v[i], window, level, wl);
        return;
    }
    // The branch-free linear loop (the common case): the compiler vectorises it.
    // trunc(t + 0.5) for t in [0, 255] as the whole part plus one when the (exact) fraction
    // is at least a half: all in single precision and integers, and equal to the sum taken
    // in double precision. min(t, 255) keeps 255 for a NaN, as the formula does.
    const int flip = wl.inv ? 255 : 0;
    std::uint64_t i = 0;
#if defined(__SSE2__)
    const __m128 vl = _mm_set1_ps(level), vw = _mm_set1_ps(window), half = _mm_set1_ps(0.5f);
    const __m128 scale = _mm_set1_ps(256.0f), top = _mm_set1_ps(255.0f), zero = _mm_setzero_ps();
    const __m128i one = _mm_set1_epi32(1);
    const __m128i vflip = _mm_set1_epi8(static_cast<char>(flip));
    auto four = [&](const float* p) {
        const __m128 u = _mm_add_ps(_mm_div_ps(_mm_sub_ps(_mm_loadu_ps(p), vl), vw), half);
        // minps(a, b) answers b unless a < b: a NaN becomes 255.
        const __m128 t = _mm_max_ps(_mm_min_ps(_mm_mul_ps(u, scale), top), zero);
        // t is not negative, so truncation gives its whole part: 127.5 splits into 127 and 0.5 and
        // becomes 128. At the cap of 255 the fraction is 0, so the sum cannot reach 256.
        const __m128i whole = _mm_cvttps_epi32(t);
        const __m128 frac = _mm_sub_ps(t, _mm_cvtepi32_ps(whole));
        const __m128i up = _mm_and_si128(_mm_castps_si128(_mm_cmpge_ps(frac, half)), one);
        return _mm_add_epi32(whole, up);
    };
    for (; i + 16 <= n; i += 16) {
        // The saturating packs only narrow here, as the values already lie in 0..255, and they
        // keep the pixel order. XOR with 255 equals 255 minus the byte.
        const __m128i a = _mm_packs_epi32(four(v + i), four(v + i + 4));
        const __m128i b = _mm_packs_epi32(four(v + i + 8), four(v + i + 12));
        const __m128i bytes = _mm_xor_si128(_mm_packus_epi16(a, b), vflip);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
    }
#endif
    // Handles the last n % 16 values, or the whole row without SSE2.
    for (; i < n; ++i) {
        const float u = (v[i] - level) / window + 0.5f;
        float t = u * 256.0f;
        t = t < 255.0f ? t : 255.0f;
        t = t < 0.0f ? 0.0f : t;
        const int whole = static_cast<int>(t);
        const int up = (t - static_cast<float>(whole)) >= 0.5f ? 1 : 0;
        out[i] = static_cast<std::uint8_t>((whole + up) ^ flip);
    }
}

namespace {
bool usable(const COstData* a)
{
    return a && a->GetBuffer() && a->GetType() >= 0 && a->GetCount();
}
} // namespace

// Keeps references to both arguments, so they must outlive this object. Each companion is judged
// separately: one may vary per pixel while the other value stays that of wl.
CompanionLevels::CompanionLevels(const MapCompanions& companions, const WindowLevel& wl)
    : c_(companions)
    , wl_(wl)
    , useWindow_(usable(companions.window))
    , useLevel_(usable(companions.level))
{
    if (useWindow_) {
        window_.Bind(c_.window);
        window_.SetComponent(0);
        window_.SeekIndex(0);
    }
    if (useLevel_) {
        level_.Bind(c_.level);
        level_.SetComponent(0);
        level_.SeekIndex(0);
    }
}

float CompanionLevels::Window(std::uint64_t x, std::uint64_t y, std::uint64_t z)
{
    return useWindow_ ? window_.GetAt(c_.window->GetIndexClamped(x, y, z)) : wl_.window;
}

float CompanionLevels::Level(std::uint64_t x, std::uint64_t y, std::uint64_t z)
{
    return useLevel_ ? level_.GetAt(c_.level->GetIndexClamped(x, y, z)) : wl_.level;
}

// Source rows are packed without gaps, while output rows are `stride` bytes apart. With nx = 5,
// two-byte elements and stride 8, row 2 is read from byte 20 and written at byte 16. Empty planes
// and unknown types leave out untouched.
void MapPlane(const void* plane, ElementType type, int component, std::uint64_t nx,
    std::uint64_t ny, const WindowLevel& wl, std::uint8_t* out, std::size_t stride,
    const MapCompanions& c)
{
    if (!plane || nx == 0 || ny == 0 || type < 0 || type >= kTypeCount)
        return;
    const std::size_t elementBytes = static_cast<std::size_t>(TypeElementSize[type]);
    std::vector<float> row(nx);
    CompanionLevels levels(c, wl);
    for (std::uint64_t y = 0; y < ny; ++y) {
        const char* src = static_cast<const char*>(plane) + y * nx * elementBytes;
        std::uint8_t* dst = out + y * stride;
        if (!levels.PerPixel() && type == kTypeR4 && component == 0) {
            // Floats as they stand: no copy into the row buffer.
            MapRow(reinterpret_cast<const float*>(src), nx, wl.window, wl.level, wl, dst);
            continue;
        }
        GatherComponent(src, type, component, nx, row.data());
        if (!levels.PerPixel()) {
            MapRow(row.data(), nx, wl.window, wl.level, wl, dst);
            continue;
        }
        // One usable companion is enough to send the whole plane down this slower path.
        for (std::uint64_t x = 0; x < nx; ++x)
            dst[x] = MapValueToIndex(row[x], levels.Window(x, y, c.z), levels.Level(x, y, c.z), wl);
    }
}

} // namespace qv::views

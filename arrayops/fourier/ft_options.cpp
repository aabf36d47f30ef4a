/*
 * Derives from the k-space centre which side of a line was left unsampled, the width of the
 * transition band, the transform length with its padding, and the homodyne weights.
 * SetPartialFourier stores the centre, SetLength recomputes side and width for a new n, and
 * GetPadding builds on GetFtLength, which updates the width but not the side. HomodyneFilter reads
 * the stored width and side, so these must be set first.
 */
#include "arrayops/fourier/ft_options.h"

#include "arrayops/frame/worker_frame.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The derived width for a valid centre c of n points.
std::int64_t widthFor(std::int64_t c, std::uint64_t n, std::int32_t* side)
{
    if (c < 0 || std::uint64_t(c) > n)
        throw kBadKspaceCentre;
    // For n = 256, c = 160 gives side 1 and c = 96 gives side 0, both with width 192.
    if (std::uint64_t(c) > (n >> 1)) {
        *side = 1;
        return 2 * (std::int64_t(n) - c);
    }
    *side = 0;
    return 2 * c;
}

} // namespace

void CFtOptions::Clear()
{
    const std::int32_t keep = minimumLength;
    *this = CFtOptions();
    minimumLength = keep;
}

void CFtOptions::InitForward()
{
    Clear();
    enabled = 1;
}

void CFtOptions::InitInverse()
{
    Clear();
    enabled = 1;
    inverse = 1;
}

void CFtOptions::SetPartialFourier(std::int64_t c, std::int32_t type, std::uint64_t n)
{
    // Checked before anything is stored, so a bad centre leaves the options as they were.
    if (c < 0 || std::uint64_t(c) > n)
        throw kBadKspaceCentre;
    kspaceCentre = c;
    filterType = type;
    if (c == 0) {
        unsampledSide = 0;
        transitionWidth = 0;
        return;
    }
    SetLength(n);
}

void CFtOptions::SetLength(std::uint64_t n)
{
    if (kspaceCentre == 0)
        return;
    std::int32_t side = 0;
    const std::int64_t w = widthFor(kspaceCentre, n, &side);
    unsampledSide = side;
    transitionWidth = w;
}

std::uint64_t CFtOptions::GetFtLength(std::uint64_t n)
{
    if (!enabled)
        return n;
    std::uint64_t L = n;
    if (kspaceCentre != 0) {
        std::int32_t side = 0; // the stored side is left as it is
        transitionWidth = widthFor(kspaceCentre, n, &side);
        // 2n - width = 2 max(c, n - c)
        const std::uint64_t c = std::uint64_t(kspaceCentre);
        // For n = 256, c = 160 and c = 96 both give half = 160 and L = 320.
        const std::uint64_t half = c > n - c ? c : n - c;
        if (half > (UINT64_MAX >> 1))
            throw "length too large";
        L = 2 * half;
    }
    if (zeroFill && minimumLength > 0 && std::uint64_t(minimumLength) > L)
        L = std::uint64_t(minimumLength);
    return L;
}

void CFtOptions::GetPadding(std::uint64_t n, std::uint64_t* before, std::uint64_t* after)
{
    const std::uint64_t L = GetFtLength(n);
    // Puts the centre at L / 2: for n = 256 and L = 320, c = 160 pads 0 before and 64 after, c =
    // 96 pads 64 and 0.
    if (enabled && kspaceCentre != 0) {
        *before = L / 2 - std::uint64_t(kspaceCentre);
        *after = L - n - *before; // L/2 + c - n, one more for an odd L
        return;
    }
    *before = (L - n) >> 1;
    *after = L - n - *before;
}

int CFtOptions::HomodyneFilter(float* weights, std::uint64_t L) const
{
    try {
        const std::int64_t w = transitionWidth;
        if (w < 0 || std::uint64_t(w) > L)
            throw "transition width longer than the line";
        const float v = unsampledSide == 1 ? 2.0f : 0.0f;
        const float opposite = unsampledSide == 1 ? 0.0f : 2.0f;
        const std::uint64_t lead = (L - std::uint64_t(w)) >> 1;
        std::uint64_t j = 0;
        for (; j < lead; ++j)
            weights[j] = v;
        for (std::int64_t i = 0; i < w; ++i, ++j) {
            // Side 0 runs the curve backwards, so it rises along the line.
            const std::int64_t c = unsampledSide == 1 ? i : w - 1 - i;
            const float e = float(double(c) * kPi / double(w));
            float r;
            // Types 1 to 4 give 2 at c = 0 and fall towards 0, type 3 towards 0.16. Type 1 with w
            // = 4 gives 2, 1.5, 1 and 0.5 for c = 0 to 3.
            switch (filterType) {
            case 1:
                r = 2.0f - float(c) * 2.0f / float(w);
                break;
            case 2:
                r = float(0.16 * double(std::cos(2.0f * e)) + (double(std::cos(e)) + 0.84));
                break;
            case 3:
                r = float(double(std::cos(e)) * 0.92 + 1.08);
                break;
            case 4:
                r = float(double(std::cos(e)) + 1.0);
                break;
            default:
                r = v;
                break;
            }
            weights[j] = r;
        }
        // The rest, also the odd one left when L - w is odd.
        for (; j < L; ++j)
            weights[j] = opposite;
        return 0;
    } catch (...) {
        qv::TraceCaught("CFtOptions::HomodyneFilter", __LINE__);
    }
    return 1;
}

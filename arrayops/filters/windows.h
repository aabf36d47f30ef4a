#pragma once
// Window weights and edge tapers, in place on an array the caller has made and allocated.
//
// A weight is separable: the product, in single precision, of one factor per axis, each
// computed from that axis's own length (an axis of length 1 gives 1). The window workers
// multiply every element by the weight of its position (symmetric windows over the whole axis,
// both end samples included); the edge workers overwrite every element with (weight, 0) of a
// roll-off placed around a cut-off position (side 0 right-sided: 1 below the cut-off; side 1
// left-sided: 1 above it; any other side symmetric). None allocates or throws.
//
// The window kind is numbered differently by the filter tool's window choice and by the
// Fourier-transform options' filter type; the two tables below are the only place where these
// numbers turn into a kind, so neither numbering is mixed up with the other.

#include "core/ost_data.h"

#include <cstdint>

void WindowBartlett(COstData& array);
void WindowBlackman(COstData& array);
void WindowHamming(COstData& array);
void WindowHanning(COstData& array);

void EdgeBartlett(COstData& array, std::int32_t side, float cutoff, float width);
void EdgeBlackman(COstData& array, std::int32_t side, float cutoff, float width);
void EdgeHamming(COstData& array, std::int32_t side, float cutoff, float width);
void EdgeHanning(COstData& array, std::int32_t side, float cutoff, float width);
void EdgeGaussian(COstData& array, std::int32_t side, float cutoff, float width);
void EdgeFermi(COstData& array, std::int32_t side, float cutoff, float width, float transition);

namespace qv {

// The four symmetric windows, and none.
enum class WindowKind { None, Bartlett, Blackman, Hamming, Hanning };

// ORDER: the filter tool's window choice: 0 "bartlett", 1 "blackman", 2 "hanning",
// 3 "hamming", 4 "no-window".
inline constexpr WindowKind kFilterToolWindows[] = { WindowKind::Bartlett, WindowKind::Blackman,
    WindowKind::Hanning, WindowKind::Hamming, WindowKind::None };

// ORDER: the Fourier-transform options' filter type: 1 bartlett, 2 blackman, 3 hamming,
// 4 hanning (0: no ramp shape).
inline constexpr WindowKind kFtOptionsWindows[] = { WindowKind::None, WindowKind::Bartlett,
    WindowKind::Blackman, WindowKind::Hamming, WindowKind::Hanning };

// The kind of a number of either numbering; None for a number outside the table.
inline WindowKind WindowKindFromFilterTool(std::int32_t index)
{
    return index >= 0 && index < 5 ? kFilterToolWindows[index] : WindowKind::None;
}
inline WindowKind WindowKindFromFtOptions(std::int32_t type)
{
    return type >= 0 && type < 5 ? kFtOptionsWindows[type] : WindowKind::None;
}

// The number of a kind in either numbering (the inverse of the tables above).
inline std::int32_t FilterToolIndexOf(WindowKind kind)
{
    for (std::int32_t i = 0; i < 5; ++i)
        if (kFilterToolWindows[i] == kind)
            return i;
    return 4;
}
inline std::int32_t FtOptionsTypeOf(WindowKind kind)
{
    for (std::int32_t i = 0; i < 5; ++i)
        if (kFtOptionsWindows[i] == kind)
            return i;
    return 0;
}

// Runs the window worker of the kind on the array; None leaves it unchanged.
void ApplyWindow(COstData& array, WindowKind kind);

} // namespace qv

#pragma once
// CFtOptions: how one axis of an array is Fourier transformed: on or off, direction, chop
// before and after, scaling by 1/sqrt(n), zero-filling to a minimum length and the
// partial-Fourier (homodyne) settings with their weight ramp. A plain record, copied by value.

#include <cstdint>

// The text thrown for a k-space centre outside 1 .. n.
inline constexpr const char* kBadKspaceCentre = "k-space centre must lie within the line";

class CFtOptions {
public:
    // Fields in declaration order.
    std::int32_t chopBefore = 0; // chop the axis before the transform
    std::int32_t enabled = 0; // the axis is transformed
    std::int32_t inverse = 0; // the inverse direction
    std::int32_t chopAfter = 0; // chop the axis after the transform
    bool zeroFill = false; // zero-fill to at least minimumLength
    std::int32_t minimumLength = 0; // the "zip to" length
    std::int32_t scale = 0; // multiply by 1/sqrt(n) before the transform
    std::int32_t unsampledSide = 0; // 1: the unsampled part lies after the sampled part
    // 1 bartlett, 2 blackman, 3 hamming, 4 hanning: read it through WindowKindFromFtOptions
    // (arrayops/filters/windows.h), never as a filter-tool window index.
    std::int32_t filterType = 0;
    std::int64_t transitionWidth = 0; // 2 x min(c, n - c)
    std::int64_t kspaceCentre = 0; // c; 0 = fully sampled

    // Every field zero except the minimum length.
    void Clear();
    // enabled, forward (or inverse), every other field but the minimum length zero.
    void InitForward();
    void InitInverse();
    void Disable() { enabled = 0; }
    bool IsEnabled() const { return enabled != 0; }
    bool IsPartialFourier() const { return kspaceCentre != 0; }

    // Stores the centre c and the filter type, then derives side and width for n sampled
    // points. Throws kBadKspaceCentre unless c is 0 or 1 <= c <= n.
    void SetPartialFourier(std::int64_t c, std::int32_t type, std::uint64_t n);
    // Derives side and width from the centre for n sampled points (nothing without a
    // centre). Throws kBadKspaceCentre for a centre outside 1 .. n.
    void SetLength(std::uint64_t n);
    // The transform length L for n sampled points; stores the transition width as a side
    // effect. Throws kBadKspaceCentre for a centre outside 1 .. n; "length too large" when L
    // leaves the 64-bit range.
    std::uint64_t GetFtLength(std::uint64_t n);
    // Zeros to place before and after the n points so that they fill L = GetFtLength(n), the
    // centre landing on index L/2. before + n + after == L always.
    void GetPadding(std::uint64_t n, std::uint64_t* before, std::uint64_t* after);
    // Fills all L weights of a partial-Fourier line. Answers 0; on a failure (a transition
    // width outside 0 .. L) it writes the history trace, writes no weight and answers 1.
    int HomodyneFilter(float* weights, std::uint64_t L) const;
};

#pragma once
// The phase-unwrap tool's plain part: its settings and preferences block, the phase-range
// presets, and the runs that unwrap a phase array plane by plane (or volume by volume with
// the 3-D graph cut) into an r4 result: mask from a ROI and a magnitude threshold, phase
// normalised to cycles with a quality map, one of the unwrappers, the phase restored to its
// units.

#include "core/ost_data.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

class OptionReader;

namespace qv::proc {

struct UnwrapSettings {
    float phaseMin = -3.14159265f;
    float phaseMax = 3.14159265f;
    int threshold = 30;
    int applyMask = 0;
    int smooth = 0;
    int method = 1; // 0 quality guided, 1 minimum discontinuity, 2 graph cut
    int outside = 0; // 0 zero outside mask, 1 blend
    int allPlanes = 1;
    int do3d = 0;
    int magnitudeChannel = 0;
    int phaseChannel = 0;
};

// ORDER: the range combo; index 5 "other" keeps the typed values. False for "other" or an
// index outside the table.
bool UnwrapRangePreset(int index, float& minimum, float& maximum);
inline constexpr int kUnwrapRangeCount = 6;
const char* UnwrapRangeText(int index);

void PrintfUnwrapOptions(std::FILE* file, const UnwrapSettings& s);
void ScanfUnwrapOption(OptionReader& reader, UnwrapSettings& s);

// The per-plane steps (n = nx * ny pixels, or nx * ny * nz for a volume).
// mask (nx * ny * nz bytes, a plane or a volume): with a ROI a pixel needs its ROI byte and
// the threshold test; without one the test alone, or every pixel when the test does not
// count. With smooth, a mask made from a ROI or from the test is smoothed twice (each plane
// by the 9 x 9 majority).
void BuildUnwrapMask(std::uint8_t* mask, const float* magnitude, const std::uint8_t* roi,
    std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, bool testCounts, float threshold,
    bool smooth);
// normalised = (phase - minimum) / (maximum - minimum); quality = the magnitude scaled to
// 0 .. 1 over the mask pixels (1 there when it is uniform), 0 outside the mask.
void NormalisePhase(const float* phase, const float* magnitude, const std::uint8_t* mask,
    std::uint64_t n, float minimum, float maximum, float* normalised, float* quality);
void RestorePhase(const float* phase, const float* unwrapped, const std::uint8_t* mask,
    const std::uint8_t* roi, std::uint64_t n, float minimum, float maximum, int outside,
    float* out);

// What a run reads: the phase array, an optional magnitude array (used only with the
// phase's x and y sizes), an optional ROI mask (nx * ny bytes, plane runs only) and the
// plane the view shows (z, t, u, v).
struct UnwrapInput {
    const COstData* phase = nullptr;
    const COstData* magnitude = nullptr;
    const std::uint8_t* roi = nullptr;
    std::array<std::uint64_t, 4> shown { 0, 0, 0, 0 };
};

// The run: result becomes the r4 result (output sizes when intoOutput, else the input's).
// step(text) reports the status before each plane or volume (and the 3-D cut's progress),
// cancelled() is asked after each. Answers an empty text, or the failure ("memory error",
// "user interupt", an unwrapper's text, "unknown error", "invalid phase range", "NAME has no
// elements: nothing to unwrap" for a phase array without elements); result then
// holds no elements. When a plane's unwrapper stopped at its bound before it settled (the
// minimum-discontinuity passes, the graph-cut guard), *unfinished gets the first such line
// and the run keeps its result.
std::string RunUnwrap(const UnwrapInput& in, const UnwrapSettings& s, bool intoOutput,
    COstData& result, const std::function<void(const std::string&)>& step,
    const std::function<bool()>& cancelled, std::string* unfinished = nullptr);

} // namespace qv::proc

#pragma once
// The wave-direction tool's plain part: its options and preferences keys, the analysed
// angles, the analysis of a phase input into the angle stack, the magnitude mask, the glyph
// scales, the glyph polyline of one pixel and the grid of glyph positions.

#include "core/ost_data.h"

#include <cstdint>
#include <string>
#include <vector>

class OptionReader;

namespace qv::proc {

struct WaveDirOptions {
    std::uint32_t lineColour = 0;        // 0x00BBGGRR
    std::uint32_t axisColour = 0;
    std::uint32_t backColour = 0xffffff;
    std::uint32_t fillColour = 0;
    int maskOn = 0;
    float threshold = 30.0f;
    int smoothMask = 0;
    float ntheta = 6.0f;
    int fullCircle = 1;
    int angles = 36;
    float startAngle = 0.0f;
    float endAngle = 360.0f;
    float cutLow = 0.25f;
    float cutHigh = 20.0f;
    int order = 4;
    float fovX = 0.2f, fovY = 0.2f;
    int gridX = 16, gridY = 16;
    int globalScale = 0;
    int showAxis = 0;
};

// The keys in reading order: "wavedir_circle=" ... "wavedir_fill="; counts and grids below 1
// read as 1. Nothing is written.
void ScanfWaveDirOption(OptionReader& reader, WaveDirOptions& o);
// Steps, order and grid sizes below 1 become 1.
void ClampWaveDirCounts(WaveDirOptions& o);
// The status text for a field of view the analysis and the filter cannot take (0, negative or
// not a finite number: "set: fov x > 0", "set: fov y > 0"); empty when both are good.
std::string WaveDirFovProblem(const WaveDirOptions& o);

// The analysed angles in degrees: n over the full circle from 0 (360 / n apart), or from the
// start to the end angle, both included (one angle: the start).
std::vector<float> WaveDirAngles(const WaveDirOptions& o);

// The analysis of the input into an r4 array nx x ny x n (plane k: angle k). dataType 0 time
// series (z is time, reduced by the phase channel), 1 temporal harmonic (a complex plane U
// of u(t) = Re(U exp(i omega t)), as the program's harmonics are). Plane k holds the waves
// travelling towards angle k, counted counter-clockwise with y up (image rows run down).
// False with the status text when there is no result. A sample of the input that is not
// finite or lies far from what its neighbours predict is left out (its pixel holds 0 at every
// angle); the status text then says how many, of which array and why ("1 sample left out of
// wave: not finite"), else it is empty.
bool ComputeWaveDirections(const COstData& input, int dataType, int phaseChannel,
    const WaveDirOptions& o, COstData& result, std::string& status);

// The mask of the magnitude's first nx x ny values through the channel: 1 above the
// threshold (NaN: 0), smoothed when asked. False with the status text when the magnitude is
// missing or of other x and y sizes.
bool BuildWaveMask(const COstData* magnitude, std::uint64_t nx, std::uint64_t ny, int channel,
    const WaveDirOptions& o, std::vector<std::uint8_t>& mask, std::string& status);

// The largest of the pixel's n samples (planes nx x ny apart).
float PixelScale(const COstData& result, std::uint64_t x, std::uint64_t y);
// The largest sample of the result, or of every angle at the mask's set pixels (mask null:
// all); false when no sample was considered.
bool GlobalScale(const COstData& result, const std::uint8_t* mask, float& scale);

struct GlyphPoint {
    int x, y;
};
// The glyph polyline of pixel (x, y) in the cell (left, top, w, h) with scale s: P0 .. Pn-1,
// the centre when not full circle, and P0 again. Empty for a scale of 0 (or not finite).
std::vector<GlyphPoint> GlyphPolyline(const COstData& result, std::uint64_t x, std::uint64_t y,
    const WaveDirOptions& o, float s, double left, double top, double w, double h);

// Pixels that carry a glyph: x = gx/2, gx/2 + gx, ... < nx on rows y = gy/2, ... < ny.
std::vector<GlyphPoint> GlyphGrid(std::uint64_t nx, std::uint64_t ny, int gridX, int gridY);

// Nearest integer, halves away from zero.
int RoundAway(double v);

} // namespace qv::proc

#pragma once
// The filter tool's arithmetic without widgets: kernel and box sizes from the typed
// parameters, the up-down stepping, the parameter reset of a method change, the response
// plot's kernel lengths and points, and the convolution and nonlinear steps that filter one
// array in place with one undo step.

#include "core/ost_data.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::proc {

// ORDER: the method combo: 0 "apodizing window", 1 "nonlinear filter", 2 "fir filter",
// 3 "other convolutions".
enum FilterMethod : std::int32_t { kApodize = 0, kNonlinear = 1, kFir = 2, kConvolution = 3 };

// The rounding of the typed values: nearest integer, halves away from zero.
std::int64_t RoundHalfAway(float value);

// Taps of the FIR kernel along an axis of n samples: 2 (round(points) / 2) + 1, at most n,
// at least 1.
std::uint64_t FirKernelSize(float points, std::uint64_t n);
// Taps of a mean or Gaussian kernel: round(points), at most n, at least 1.
std::uint64_t ConvKernelSize(float points, std::uint64_t n);
// Box of the nonlinear filter: points truncated; the whole axis when not below n; 1 for 0.
std::uint64_t BoxSize(float points, std::uint64_t n);
// The cut-off limited to [0, 1].
float ClampCutoff(float cutoff);

// One step of the up-down control on row 1: the FIR filter steps the half length (odd
// counts, at least 1); the other methods step the value by 1 with no lower bound.
float StepPoints(std::int32_t method, float points, bool up);

// The form's values of the six axes x, y, z, t, u, v.
struct FilterParams {
    std::int32_t method = kFir;
    std::int32_t type = 3; // window, edge or kernel shape
    std::int32_t option = 1; // side, pass (0 hi, 1 lo) or sort key
    std::array<int, 6> apply { 1, 1, 0, 0, 0, 0 };
    std::array<float, 6> row1 { 1, 1, 1, 1, 1, 1 };
    std::array<float, 6> row2 { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };
    std::array<float, 6> row3 { 1, 1, 1, 1, 1, 1 };
    int fixResolution = 1;
};

// The parameter reset of a method change for an array of the given sizes (a null sizes
// pointer: no array): the apodizing window centres every axis, the others make fractional
// row-1 values 1 (and the FIR filter sets every cut-off to 0.5).
void ResetForMethod(FilterParams& params, std::int32_t method, const std::uint64_t* sizes);

// Kernel lengths of the response plot along an axis of n samples.
std::uint64_t FirResponseLength(float points, std::uint64_t n);
std::uint64_t ConvResponseLength(float points, std::uint64_t n);

// The plotted values of a kernel's transfer function over n samples: |H[k]| for
// k = 0 .. n/2 - 1, or 20 log10 |H[k]| raised to -100 when db is set.
std::vector<float> TransferPoints(const std::vector<float>& kernel, std::uint64_t n, bool db);

// The response kernel (real parts) along the view axis of n samples; empty for the
// nonlinear filter and the apodizing window.
std::vector<float> ResponseKernel(const FilterParams& params, int axis, std::uint64_t n);
// The apodizing profile along the view axis of n samples (centre limited to 0 .. n - 1).
std::vector<float> ApodizeProfile(const FilterParams& params, int axis, std::uint64_t n);

// Pixels of a plotted curve: point k at x = left + k (right - left) / intervals and the value
// mapped linearly from [lo, hi] onto [bottom, top], both rounded to the nearest pixel.
struct PlotPixel {
    int x;
    int y;
};
std::vector<PlotPixel> CurvePixels(const std::vector<float>& values, std::uint64_t intervals,
    int left, int right, int top, int bottom, float lo, float hi);

// The axes of the response plot. Text sizes come from the caller's font: width(text) and
// the line height. A tick label is centred on its tick, or ends there when rightAligned.
struct AxisTick {
    int pos;
    std::string label;
    bool rightAligned = false;
};
struct ResponseAxes {
    int left = 0, right = 0; // the horizontal axis' ends
    int top = 0, bottom = 0; // the vertical axis' ends (bottom is the baseline)
    int tickLength = 4;
    float lo = 0, hi = 1, step = 0.2f; // the vertical range and its label step
    std::vector<AxisTick> xTicks;
    std::vector<AxisTick> yTicks; // apodizing profile only ("0", ".5", "1")
    // Where the curve's points go: point k at left + k (right - left) / intervals, values from
    // [curveLo, curveHi] onto [curveBottom, curveTop].
    std::uint64_t intervals = 1;
    int curveTop = 0, curveBottom = 0;
    float curveLo = 0, curveHi = 1;
};
using TextWidth = int (*)(const std::string& text, const void* font);
// The apodizing profile of n samples in an area of width x height pixels at (ax, ay).
ResponseAxes ApodizeAxes(std::uint64_t n, int ax, int ay, int width, int height,
    TextWidth textWidth, const void* font, int lineHeight);
// The transfer magnitude of n samples (dB or linear, values the points to plot) in the area
// from (ax, ay) to (ax + width, ay + height).
ResponseAxes TransferAxes(std::uint64_t n, bool db, const std::vector<float>& values, int ax,
    int ay, int width, int height, TextWidth textWidth, const void* font, int lineHeight,
    int boldKmaxWidth);

// Builds the FIR (r4) or mean/Gaussian (complex r4) kernel for the array's sizes; the FIR
// filter's cut-offs are clamped in params. Throws "ran out of memory" when it cannot be made.
void BuildKernel(COstData& kernel, FilterParams& params, const COstData& array);

// Convolves the array with the kernel (circular with fixResolution, else the valid part) and
// hands the result to the array with the undo step "filter". On failure the array is left as
// it was, status gets the failure's text and false is returned.
bool ConvolveArray(COstData& array, const COstData& kernel, int fixResolution, std::string& status);

// The nonlinear filter of the whole array with the undo step "filter"; as ConvolveArray on
// failure ("filter failed" when the failure carries no text).
bool NonlinearArray(COstData& array, const FilterParams& params, std::string& status);

// The apodizing window of the whole array: coefficients G (r4, the product of the profiles of
// the applied axes) multiplied into the array (undo step "multiply"); coef takes G. On
// failure the array is left as it was and status says why.
bool ApodizeArray(COstData& array, const FilterParams& params, COstData& coef, std::string& status);

// The shown-plane forms: only the x-y plane with the given index (0 .. planes - 1) is
// filtered. The array becomes a copy in the worker's type (the type the whole-array step
// gives) with that plane replaced, under the undo step "filter"; failures as above.
bool ConvolvePlane(
    COstData& array, const COstData& kernel, std::uint64_t plane, std::string& status);
bool NonlinearPlane(
    COstData& array, const FilterParams& params, std::uint64_t plane, std::string& status);
bool ApodizePlane(COstData& array, const FilterParams& params, std::uint64_t plane, COstData& coef,
    std::string& status);

} // namespace qv::proc

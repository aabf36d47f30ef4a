#pragma once
// Histograms of a view's array: the bin layout from "hist_nbins" and "hist_range" (or one bin
// per data unit), the counting of values into bins, and the worker that makes the bin and
// count arrays of a view ("<name>_hNN.x" and ".y"). Plain code; the Qt views show the result.

#include <cstdint>
#include <string>

class CMdiView;
class COstData;

namespace qv::views {

// The most bins a histogram may have (what "hist_nbins" may hold, and the integer-bin count).
inline constexpr std::int64_t kMaxHistogramBins = 1 << 20;

struct HistogramBins {
    bool integer = false; // one bin per data unit, bin positions are integers
    std::int64_t n = 0;
    double lo = 0;
    double width = 1;
};

// The bin layout. hasBins/bins: "hist_nbins" element 0; hasRange/rangeLo/rangeHi: "hist_range"
// (used only with hasBins); dataMin/dataMax: the finite data range (dataMin > dataMax when no
// finite value was seen). False with no layout: a bin count outside 1..kMaxHistogramBins, a
// range whose upper end is not above its lower end, no finite data, too many integer bins.
bool PlanHistogram(bool hasBins, double bins, bool hasRange, double rangeLo, double rangeHi,
    double dataMin, double dataMax, HistogramBins& out);

// The bin of v: floor((v - lo) / width); -1 for a value that is not finite.
std::int64_t BinOf(const HistogramBins& bins, float v);

// Counts values into counts[0..n-1]. With a mask only values whose mask byte is non-zero
// count and bins outside the range are clamped into the end bins; without one, values outside
// the range are dropped. Values that are not finite never count.
void CountValues(const HistogramBins& bins, const float* values, std::uint64_t count,
    const std::uint8_t* mask, std::int32_t* counts);

// The position of bin i (lo + i * width; an integer bin's integer).
double BinPosition(const HistogramBins& bins, std::int64_t i);

struct HistogramResult {
    std::string error; // "", "histogram failed" or "memory failed"
    std::string base; // "<name>_hNN"
    COstData* bins = nullptr; // in the global data space
    COstData* counts = nullptr; // n x 1 x columns
};

// The histogram of the view's first array: step walks the scroll axis over planes planes
// (otherwise the current plane is read planes times), counts of plane i go to column
// i mod columns. counter is the view's histogram counter (taken and increased). Only pixels
// of the kind's ROI count in 1-D, 2-D and RGB views.
HistogramResult CalcHistogram(CMdiView& view, bool step, std::uint64_t planes,
    std::uint64_t columns, int& counter);

// The bin commands: n > 0 sets "hist_nbins" to n (undoable); n == 0 frees it ("integer bins").
// False when the buffer could not be had.
bool SetHistogramBins(int n);
// The check mark of bin command n (0: integer bins).
bool HistogramBinsChecked(int n);

} // namespace qv::views

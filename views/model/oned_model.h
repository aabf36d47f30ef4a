#pragma once
// The plain part of the 1-D plot views: the kind's shared state and options, the margins and
// the data-to-pixel mapping of the plot, the axis refits, the zoom, the x-ROI edges, the
// read-out texts, the statistics lines and the "concatenate" lists.

#include "core/option_reader.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class CLook;
struct CLookAxis;
class COstData;

namespace qv::views {

// The "//1d options" block and the state shared by every 1-D view (the mouse mode is the
// views' shared one of the 1-D kind: 0 pointer, 2 x ROI, 9 zoom, 13 pan).
struct OneDState {
    std::uint32_t bgColor = 0;
    std::uint32_t roiColor = 0;
    int defineKind = 0; // 2, 9 or 13 while a new ROI, zoom rectangle or pan is being made
    int lockAxis = 0;
    std::uint64_t sharedCursor = 0;

    void PrintfOptions(std::FILE* file) const;
    // One keyed option ("lock_axis="); false for a key of another block.
    bool ScanfOptions(OptionReader& reader);
};
OneDState& oneD();

// A pixel from a float: nearest integer with halves away from zero; infinite or NaN values
// and values beyond the drawable range are held to a finite bound.
int PixelRound(float v);
int PixelTrunc(float v);

// The margins the shown axes need (before the plot scale is applied to the texts' fonts:
// measure answers the width and height of a text in an axis's font).
struct Margins {
    int left = 0, right = 0, top = 0, bottom = 0;
};
using TextMeasure = std::function<void(const std::string& text, const CLookAxis& axis, int& w, int& h)>;
Margins SizeBorder(const CLook& look, float scale, const TextMeasure& measure);
// The larger absolute end of an axis's range (the labels' magnitude).
float AxisMagnitude(const CLookAxis& axis);

// The mapping between data and plot pixels of one paint.
struct PlotMap {
    int W = 0, H = 0; // plot bitmap
    int L = 0, T = 0, AW = 0, AH = 0; // plot area
    float xmin = 0, xmax = 0, xspan = 0, ymin = 0, ymax = 0, yspan = 0;
    float B = 0; // band height
    float omax = 0; // largest overlay of the lines in use

    // From the look's user ranges, the margins and the bands.
    void Set(const CLook& look, int width, int height, const Margins& m, float overlayMax);
    // Plot-area pixels.
    int X(float v) const; // element index
    int XAxisValue(float a, const CLookAxis& axis) const;
    int YRow(float v, float overlay) const; // band of a row
    int Y(float v) const; // bottom band (axes and grid)
    int YAxisValue(float a, const CLookAxis& axis) const;
    int YTop(float v) const; // top band
    // Pointer (client pixels) to element index within 0 .. nx - 1, and to a value of the top
    // band.
    std::uint64_t IndexAt(int mx, std::uint64_t nx) const;
    float ValueAt(int my) const;
};
// Most ticks one axis draws: more than any plot has pixels along an axis, so a walk with a
// tiny step over a huge range ends here instead of running for millions of steps.
inline constexpr std::int64_t kMaxAxisTicks = 20000;

// Calls pixelOf(v) for the tick values v = first + i * step, i = 0, 1, ..., while v <= hi +
// 0.1 slack, at most kMaxAxisTicks times; stops after a value that maps onto the pixel of the
// one before. Each value is computed from its index (no sum of rounded steps), and a value
// within a millionth of a step of zero is zero itself, so the tick at zero prints as 0.
template <class F> void ForSteps(float first, float hi, float step, float slack, F&& pixelOf)
{
    if (!(step > 0.0f) || !std::isfinite(step) || !std::isfinite(first) || !std::isfinite(hi))
        return;
    const double f = first, s = step;
    const double span = (double(hi) + 0.1 * double(slack) - f) / s;
    if (!(span >= 0.0))
        return;
    const std::int64_t count = span >= double(kMaxAxisTicks) ? kMaxAxisTicks : std::int64_t(span) + 1;
    int previous = INT_MIN;
    for (std::int64_t i = 0; i < count; ++i) {
        double v = f + double(i) * s;
        if (std::fabs(v) < 1e-6 * s)
            v = 0.0;
        const int pixel = pixelOf(float(v));
        if (pixel == previous)
            break;
        previous = pixel;
    }
}

// The largest overlay of the line records rows 0 .. ny - 1 use (ny 0: of every record).
float OverlayMax(const CLook& look, std::uint64_t ny);
// The grid colour: each channel of the axis colour and the background halved and added, each
// channel in its own place.
std::uint32_t GridColor(std::uint32_t axis, std::uint32_t background);

// Data range widened like the look's range: equal ends apart by 1, a relative range below
// 1e-6 to whole numbers 1 beyond; from a size of 2^24 on (where 1 is lost in single
// precision) a range narrower than 2e-6 of its size becomes its middle +- 0.999e-3 of the power
// of ten below its size (2e7: 19990010 .. 20009990, an axis of 19990000 .. 20010000).
// Never a range of zero width for finite ends; ends not finite or reversed stay as they are.
void WidenRange(float& maximum, float& minimum);
// The shown axes of one direction fitted to the data range lo..hi; the user range of that
// direction covers data and axes.
void UpdateAxis(CLook& look, bool xAxes, float lo, float hi);
// After a size change or new values: the legend and the crossings follow the user ranges.
void PlaceLegendAndCrossings(CLook& look, float dataYmin, float dataYmax, bool xToo);
// The axes after the axis tool: user ranges from the axes' ranges and crossings; a direction
// whose axes give no range takes the data range (x: 0 .. nxm1 for a 1-D look).
void DrawNewAxis(CLook& look, float nxm1, float dataYmin, float dataYmax);
void DrawNewAxis(CLook& look, const float dataX[2], const float dataY[2]);

// The zoom rectangle applied to every axis and the user ranges; false (nothing changed) for a
// rectangle of no width or no height (from a height of 2^24 on, where pixel rows may come out
// as one value, a rectangle of no height widens as WidenRange widens a constant).
bool ApplyZoom(CLook& look, float x0, float y0, float x1, float y1);
inline const char* kZoomTooSmall = "zoomed to less than 1 x point";
// One pan step of dx, dy pixels: the rectangle (x0, y0, x1, y1) shifts by a hundredth of its
// span per pixel, the content following the pointer.
void PanZoom(float zoom[4], int dx, int dy);

// The plot size a frame's client size leaves: width - 4 and height - strip - 4, each at least 1.
void PlotSizeOfClient(int clientWidth, int clientHeight, int strip, int& width, int& height);

// The ROI edge a press at index i grabs: -1 both, 0 the first, 1 the second.
int GrabEdge(float a, float b, float i);
// Moves the grabbed edge (or both) by dx elements; the edges stay within 0 .. nx - 1 and a
// move of both keeps the ROI's width.
void DragRoi(std::int64_t& a, std::int64_t& b, int edge, std::int64_t dx, std::uint64_t nx);

// Read-out texts.
const char* ComponentName(int iqmp); // "i", "q", "mag", "phase"
// Values under the cursor: comps and values per row (values already formatted).
std::string ReadoutPoint(const std::string& xv, std::uint64_t ny, const std::string& position,
    const std::vector<int>& comps, const std::vector<std::string>& values);
// The x ROI a..b: units is the look's units index, spacing the array's x spacing; w answers
// the width (for the pipe).
std::string ReadoutRoi(std::int64_t a, std::int64_t b, int units, float spacing,
    const std::string& position, float* width = nullptr);
std::string ReadoutZoom(const std::string& x0, const std::string& y0, const std::string& x1,
    const std::string& y1);

// One "concatenate" item: the command id and the array's name.
struct ConcatItem {
    int id;
    std::string name;
};
struct ConcatLists {
    std::vector<ConcatItem> right, left, top, bottom, front, back;
};
// Arrays matching v for each side, in the space's order (v itself included). The id ranges
// hold 1498 arrays each; arrays past that are not listed.
ConcatLists ConcatenateLists(const std::vector<COstData*>& arrays, const COstData& v);
// The side of a command id: 0 front, 1 bottom, 2 top, 3 back, 4 right, 5 left; -1 none.
int ConcatSide(int id);
const char* ConcatLabel(int side); // the undo label ("cat front", ...)
// Joins s to v on a side into out (the first operand first along the axis); false on failure.
bool Concatenate(int side, const COstData& v, const COstData& s, COstData& out);

} // namespace qv::views

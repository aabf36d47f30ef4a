#pragma once
// Profiles and through-plane curves of the 2-D view: the profile line's sample count and
// check, band-averaged bilinear sampling along it, square-averaged sampling through the
// planes, and the plot and append operations that put the curves into complex arrays shown
// as 1-D plots.

#include "core/kept_ref.h"

#include <cstdint>
#include <string>

class COstData;
class CMdiView;
class FloatCursor;
class ViewCursor;
struct WindowItem;

namespace qv::views {

// The two ends of "ost_profile" (as floats); false when it does not hold exactly 2 points.
bool ProfileEnds(float& x0, float& y0, float& x1, float& y1);
// round(length) + 1 samples; 0 without a valid profile.
std::uint64_t ProfileLength();
// True when the band of the given width along the profile lies inside nx x ny.
bool ProfileInside(float x0, float y0, float x1, float y1, int width, std::uint64_t nx,
    std::uint64_t ny);

// The bilinear complex value at (sx, sy) of the plane the cursor stands at (nx x ny);
// neighbours outside the plane weigh nothing.
void SampleBilinear(const FloatCursor& plane, std::uint64_t nx, std::uint64_t ny, float sx,
    float sy, double& re, double& im);
// n band-averaged samples from (x0, y0) to (x1, y1) into out (n complex pairs). One sample
// (coinciding ends) lies at the first end.
void SampleProfile(const FloatCursor& plane, std::uint64_t nx, std::uint64_t ny, float x0,
    float y0, float x1, float y1, int width, std::uint64_t n, float* out);
// The width x width square around (x, y) averaged in each of m planes along the cursor's
// scroll axis into out (m complex pairs); sample points are kept inside the plane.
void SampleThruPlane(ViewCursor& cursor, std::uint64_t m, std::uint64_t nx, std::uint64_t ny,
    std::uint64_t x, std::uint64_t y, int width, float* out);

// What the plot and append operations report back to the view.
struct PlotOutcome {
    bool done = false;
    std::string status; // for the status control and pane 0 ("" clears them)
    std::string warning; // a message box text
    COstData* plot = nullptr;
    WindowItem* window = nullptr; // the 1-D window that opened
};

// The profile's check against the view's array: "invalid profile" in status when it fails.
bool CheckProfile(const CMdiView& view, std::string& status);

// Plot operations of one 2-D view; `counter` is the view's plot counter.
PlotOutcome PlotProfile(CMdiView& view, int& counter);
PlotOutcome PlotProfileThruZ(CMdiView& view, int& counter);
PlotOutcome PlotThruZ(CMdiView& view, int& counter, std::uint64_t cursorX, std::uint64_t cursorY);
// Appending one more curve to a plot array (or to the last plot window's array).
PlotOutcome AppendProfile(CMdiView& view, COstData& plot);
PlotOutcome AppendThruZ(CMdiView& view, COstData& plot, std::uint64_t cursorX, std::uint64_t cursorY);
PlotOutcome AppendLastProfile(CMdiView& view);
PlotOutcome AppendLastThruZ(CMdiView& view, std::uint64_t cursorX, std::uint64_t cursorY);

// The window entry of the last plot (shared by the 2-D views); null once that window has gone.
qv::WindowRef& LastPlotEntry();

} // namespace qv::views

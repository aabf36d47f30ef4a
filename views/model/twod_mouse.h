#pragma once
// The plain part of the 2-D view's mouse: window position to image pixel and back, the
// nearest handle a press grabs, and the ROI arrays' definition and editing steps (press, drag,
// release) on the shared ROI arrays of the global data space.

#include <cstdint>
#include <vector>

class COstData;

namespace qv::views {

// Where the image sits in the window: the plane's zoom (percent) and pan, and the image's
// origin in the client area.
struct PixelMapping {
    float zoomX = 100.0f;
    float zoomY = 100.0f;
    int panX = 0;
    int panY = 0;
    int originX = 0;
    int originY = 0;
};
struct ImagePixel {
    std::int64_t x = 0;
    std::int64_t y = 0;
};
// Client point to image pixel (the pixel whose centre is nearest, toward zero at the margin).
ImagePixel WindowToPixel(const PixelMapping& m, int px, int py);
// An image pixel back to its client position (the arrow keys place the pointer there).
void PixelToWindow(const PixelMapping& m, std::uint64_t ix, std::uint64_t iy, int& wx, int& wy);
// True when the pixel lies in an nx x ny plane (negative pixels lie outside).
bool PixelInside(const ImagePixel& p, std::uint64_t nx, std::uint64_t ny);

// What a drag moves: -1 the whole ROI, 0 or 1 an end (corner coordinate), 0..2 an angle's
// point, -2 nothing.
struct Grab {
    int x = -2;
    int y = -2;
};
// The handle of a two-value ROI (x or y) nearest to v; the centre wins ties.
int GrabValue(float v0, float v1, std::int64_t v);
// The handles of a rectangle or ellipse (corners (x0, y0), (x1, y1)) nearest to p; later
// tests (centre, then the four corners) win ties.
Grab GrabCorners(double x0, double y0, double x1, double y1, ImagePixel p);
// Profile ends P0, P1: midpoint, P0, P1.
Grab GrabProfile(double x0, double y0, double x1, double y1, ImagePixel p);
// Angle points P0, P1, P2 (xs, ys hold three each): either midpoint, then the points.
Grab GrabAngle(const double* xs, const double* ys, ImagePixel p);

// The editing state of one view (the define kind and mode are the shared ones).
struct MouseEdit {
    Grab grab;
    ImagePixel anchor;
    bool buttonDown = false;
};

// The shared ROI array of a mode (2-6, 10, 11, 12) when it exists with a buffer.
COstData* RoiArrayOf(int mode);

// A press while a definition is in progress, on the array of `mode`. Answers true when the
// view should redraw; sets `angleDone` when the third angle click ended the definition.
bool DefinePress(int mode, ImagePixel p, MouseEdit& edit, bool& angleDone);
// A press while editing: grabs the nearest handle of the mode's ROI and sets the anchor.
void EditPress(int mode, ImagePixel p, MouseEdit& edit);
// A drag step of a definition in progress (the define kind's array); true when it changed.
// Points are added only up to the array's capacity.
bool DefineMove(int defineKind, ImagePixel p);
// A drag step while editing (ROI modes), inside an nx x ny image: moves the grabbed handle by
// the pointer's movement since the anchor, keeping the ROI inside the image. True when the
// view should redraw (the anchor then moves to p).
bool EditMove(int mode, ImagePixel p, MouseEdit& edit, std::uint64_t nx, std::uint64_t ny);
// The rubber-band point of an angle being defined follows the pointer.
bool AngleFollow(ImagePixel p);
// Ctrl+arrow: moves the mode's ROI one step (all points or none, inside nx x ny).
bool NudgeRoi(int mode, int dx, int dy, std::uint64_t nx, std::uint64_t ny);

// Points of a complex ROI array (up to `want`, never past its buffer).
void ReadRoiPoints(const COstData& a, std::uint64_t want, std::vector<double>& xs,
    std::vector<double>& ys);
// Values of a real ROI array ("roi_x", "roi_y").
std::vector<double> ReadRoiValues(const COstData& a, std::uint64_t want);
// The number of elements held (the count axis of the ROI's starter).
std::uint64_t RoiCount(int mode, const COstData& a);

} // namespace qv::views

namespace qv::views {
// A frame's corner drag keeps the image's aspect: the image width w (at least 1) and the
// height that nx x ny at zoom zx, zy shows at that width (half away from zero, at least 1).
void CornerImageSize(std::uint64_t nx, std::uint64_t ny, float zx, float zy, int w, int& width,
    int& height);

// A 2-D frame being sized by one edge or corner: the rectangle it takes and the fit mode the
// next drawing applies (1 x edges, 2 y edges, 3 corners). Edges keep a minimum size; corners
// keep the image's aspect at the new width.
enum SizingEdge { kSizeLeft = 1, kSizeTop = 2, kSizeRight = 4, kSizeBottom = 8 };
struct FrameSizing {
    int left = 0, top = 0, right = 0, bottom = 0; // the proposed rectangle
    int edges = 0; // SizingEdge bits: one edge, or two for a corner
    int minWidth = 0, minHeight = 0; // the narrowest and lowest frame
    int borderW = 0, borderH = 0; // the frame around the view
    int strip = 0; // the status strip under the image
    std::uint64_t nx = 0, ny = 0;
    float zx = 100, zy = 100;
};
// Adjusts the rectangle in place; answers the fit mode (0 when edges name no edge).
int SizeFrameRect(FrameSizing& s);

// An RGB frame being sized: one pass per plane (red, green, blue, each with its own zoom over
// the composite's nx x ny), each on the rectangle the previous pass left. The left, top and
// bottom edges and the corners go as a 2-D frame's; the right edge leaves the rectangle as it
// is. Answers the fit mode: 1 along x, 2 along y, 3 otherwise; 0 without planes.
struct PlaneZoom {
    float zx = 100, zy = 100;
};
int SizeRgbFrameRect(FrameSizing& s, const std::vector<PlaneZoom>& planes);
} // namespace qv::views

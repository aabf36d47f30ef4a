#pragma once
// The plain part of the 2-D image views: the kind's options and shared state, the mouse-mode
// checks, the ROI starters, the overlay shapes and the frame and zoom arithmetic.

#include "core/option_reader.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class COstData;

namespace qv::views {

// The "//2d options" block and the state shared by every 2-D view.
struct TwoDState {
    int defineKind = 0; // mode of the ROI being defined, 0 none
    int lockBits = 0; // 0x01 x, 0x02 y, 0x04 rect, 0x08 ellipse, 0x10 drawn, 0x40 profile, 0x80 angle
    std::uint32_t roiColor = 0;
    int lockWindowLevel = 0;
    int stackWindowLevel = 1;
    int profileWidth = 1; // 1 to 10
    int fullTitle = 1;
    std::uint64_t sharedCursor[2] = { 0, 0 };
    float wavePoint[2] = { 0.0f, 0.0f }; // the wave-direction tool's chosen point (mode 15)

    void PrintfOptions(std::FILE* file) const;
    // One keyed option; values outside their range are refused (the field keeps its value).
    int ScanfOptions(OptionReader& reader);
};
TwoDState& twoD();

// The 2-D mouse mode: without check modes 1-8 and 10-15 as they are, others 0; with check the
// ROI modes (2-8, 10-12) only while their ROI is valid.
int GetOverlay2d(bool check);
void SetOverlayMode2d(int mode); // the shared mode (every 2-D view hears of it)
int RoiDefined2dView();
// The toolbar button a mode checks.
int OverlayButton(int mode);

// What a ROI definition of a mode starts from: array name, element type, capacity (x, y),
// count axis, undo label and prompt. False for a mode without a ROI array.
struct RoiStarter {
    const char* name;
    int type;
    std::uint64_t nx, ny;
    int countAxis;
    const char* label;
    const char* prompt;
};
bool RoiStarterOf(int mode, RoiStarter& starter);
// The array step of a ROI definition: the starter's array (found or made) takes a fresh
// zeroed buffer of the starter's type and capacity (its old content becomes the undo under
// label) with the count axis 0, and the capacity is remembered. Answers the starter's prompt,
// " alloc failed" when no buffer could be had, "" when the array could not be found or made.
std::string StartRoiArray(const RoiStarter& starter, const char* label);
// Starts a new definition: define kind and mode, a fresh buffer (the old content becomes the
// array's undo) with the count axis 0. Answers the status prompt (" alloc failed" when no
// buffer could be had, "" when the array could not be found or made).
std::string BeginRoi(int mode);
// Elements the view may read of a ROI array: the capacity of the buffer a starter made, else
// the element count.
std::uint64_t RoiReadable(const COstData& array);
// Records the capacity of a buffer a ROI starter handed to a ROI array.
void RememberRoiCapacity(const COstData& array, std::uint64_t elements);

// One shape of the overlay in window pixels (before the pan offset).
struct OverlayShape {
    enum Kind { Line, Rect, Ellipse, Polyline, Pixels };
    Kind kind = Line;
    bool closed = false;
    std::vector<int> xy; // x0, y0, x1, y1, ...
};
// The overlays of the mode and the lock bits over an array of nx x ny at scales sx, sy.
std::vector<OverlayShape> OverlayShapes(std::uint64_t nx, std::uint64_t ny, float sx, float sy);
// The same for a given mode, lock bits and define kind (the RGB views draw their own mode's).
std::vector<OverlayShape> OverlayShapesOf(int mode, int lockBits, int defineKind, std::uint64_t nx,
    std::uint64_t ny, float sx, float sy);
// The composite mask's pixels (mode 7 after an add): nothing when there is no composite.
OverlayShape CompositeShape(std::uint64_t nx, std::uint64_t ny, float sx, float sy);

// Zoom refit to an image area (fit modes 1 x, 2 y, 3 both, 4 keep aspect).
void FitZoom(int fitMode, int areaW, int areaH, std::uint64_t nx, std::uint64_t ny, float& zx, float& zy);
// Displayed size of n pixels at a zoom in percent (64 bits).
std::int64_t DisplayedSize(std::uint64_t n, float zoom);
// The zoom raised, where needed, so that n pixels show as at least one screen pixel.
float AtLeastOnePixel(std::uint64_t n, float zoom);
// A window coordinate kept within half the int range (sums of two stay ints).
int ClampInt(std::int64_t v);
// The client size a frame asks for, shrinking the zoom when the frame does not fit (never
// below one screen pixel along either axis).
struct FrameFit {
    std::int64_t clientW = 0;
    std::int64_t clientH = 0;
    float zx = 100.0f;
    float zy = 100.0f;
};
FrameFit FitFrame(std::uint64_t nx, std::uint64_t ny, float zx, float zy, int strip, int minWidth,
    int mdiW, int mdiH, int borderW, int borderH);

} // namespace qv::views

#pragma once
// The plain part of the RGB composite views: the kind's shared state and options, the mouse
// mode checks, the channel composition (one array's plane through its own window, level and
// scaling into one byte of every 24-bit pixel), the read-out texts and the zoom steps.

#include "core/element_type.h"
#include "core/option_reader.h"
#include "views/model/look.h"
#include "views/model/pixel_map.h"
#include "views/model/twod_model.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv::views {

// The state every RGB view shares (the mouse mode itself lives with the other kinds' modes,
// CMdiView::MouseMode).
struct RgbState {
    int defineKind = 0; // mode of the ROI being defined, 0 none
    std::uint32_t roiColor = 0;
    int lockWindowLevel = 0; // "rgb_lock_window/level="
    int stackWindowLevel = 1; // "rgb_stack_window/level="
    std::uint64_t sharedCursor[2] = { 0, 0 };
    int lastReadout = -1; // the kind of the last read-out shown

    // One keyed option; values other than 0 and 1 are refused (the field keeps its value).
    int ScanfOptions(OptionReader& reader);
};
RgbState& rgbState();

int RgbMode();
void SetRgbMode(int mode);
// The effective mode: without check 1-8, 11 and 13 as they are, anything else 0; with check
// the ROI modes only while their ROI is complete (so the composite mode 7 reads 0).
int GetOverlayRgb(bool check);
// The toolbar button of a mode (the pointer's for modes without one).
int RgbModeButton(int mode);

// One channel's byte of a value (linear truncates; a NaN gives 255); false for a scaling
// that writes nothing.
bool MapRgbValue(float v, float window, float level, const WindowLevel& wl, std::uint8_t& out);

// Writes one channel of a 24-bit picture of `height` rows (top-down, rows `stride` bytes
// apart) from an nx x ny plane of the type: data row j goes to picture row height - ny + j
// (a shorter array fills the bottom rows), column i to pixel i, byte `byteOffset` (0..2) of
// the pixel. Per-pixel window and level arrays (their first plane, clamped into their sizes)
// replace W and L. An inverted channel then has every byte of the nx x ny area flipped, also
// when the scaling wrote nothing. Sizes beyond the picture are clipped.
void ComposeChannel(const void* plane, ElementType type, int component, std::uint64_t nx,
    std::uint64_t ny, const WindowLevel& wl, std::uint8_t* bits, std::size_t stride,
    std::uint64_t width, std::uint64_t height, int byteOffset,
    const MapCompanions& companions = {});

// Read-out of the pixel under the cursor: " [x][y]P = [r][g][b] = rgb[r][g][b]".
std::string RgbPixelText(std::uint64_t x, std::uint64_t y, const std::string& position,
    const float values[3], const int bytes[3]);
// Read-out of the ROI of kind k (2, 3, 4, 5, 6, 11) from the shared ROI arrays; "" for other
// kinds and for missing or incomplete ROIs. units: the look's units code (non-zero drops the
// one pixel an extent counts in pixels).
std::string RgbRoiText(int kind, const std::string& position, int units, bool radians);

// Starts a new ROI definition of a mode (2-6, 11) in the RGB views: define kind and mode, a
// fresh buffer for the ROI array (its old content becomes the undo, label "roi") with the
// count 0. Answers the status prompt: " alloc failed" when no buffer could be had, "" when
// the array could not be found or made or the mode has no ROI.
std::string BeginRoiRgb(int mode);

// The client size an RGB frame asks for around the zoomed nx x ny picture and the strip,
// never narrower than minWidth; when the frame (with its borders) would not fit the MDI area,
// both zooms shrink by one factor so that it does, but never below one screen pixel along
// either axis.
FrameFit FitFrameRgb(std::uint64_t nx, std::uint64_t ny, float zx, float zy, int strip, int minWidth,
    int mdiW, int mdiH, int borderW, int borderH);

// Zoom steps of the three planes: zoom in doubles zoom and pan; zoom out halves them (the zoom
// at least 1, the pan toward zero).
void ZoomInPlane(CLookPlane& plane);
void ZoomOutPlane(CLookPlane& plane);

} // namespace qv::views

#pragma once
// The plain part of the 2-D view's commands: zoom steps and fits, the tables of the reselect,
// lock, profile-width, channel and units commands, select all, concatenation and duplicate.

#include <cstdint>
#include <string>

class COstData;

namespace qv::views {

// Zoom out halves, never below 1 percent; zoom in doubles.
float ZoomOutStep(float zoom);
float ZoomInStep(float zoom);
// The zoom that shows n pixels in an area of the given size.
float FitZoomTo(int area, std::uint64_t n);

// Reselect commands qv::CmdReselectFirst..qv::CmdReselectLast: the mode and status message; 0 for
// another id.
int ReselectMode(int id, const char** message);
// ROI and mark definition commands (x, y, rectangle, ellipse, draw, profile, angle): the
// mouse mode they start (2-6, 10, 11); 0 for another id.
int DefineModeOf(int id);
// Lock commands qv::CmdLockFirst..qv::CmdLockLast: the lock bit; 0 for another id.
int LockBitOf(int id);
// Profile-width commands qv::CmdLineWidthFirst..qv::CmdLineWidthLast: the width; 0 for another id.
int ProfileWidthOf(int id);
// Channel commands: the component; -1 for another id.
int ComponentOf(int id);
// Units commands qv::CmdUnitsFirst..qv::CmdUnitsLast: the units code; -1 for another id.
int UnitsOf(int id);
// Zoom preset commands: the zoom; 0 for another id.
float ZoomPresetOf(int id);

// "roi_rect" over the whole nx x ny image (undo label "roi"); false when nothing changed.
bool SelectAllRoi(std::uint64_t nx, std::uint64_t ny);

// Concatenation of the view's array A with the array named `other`: which 0 right, 1 left,
// 2 top, 3 bottom, 4 front, 5 back (as the submenus). A takes the result with its undo label.
// Answers the status message, "" when there is no such array, "alloc failed" when the join
// failed (A unchanged). zShift: the planes put in front of A (the view's z moves by them).
std::string Concatenate(COstData& a, const std::string& other, int which, std::uint64_t& zShift);

// A copy of the array under the same name made unique by the global data space; null when
// it could not be made.
COstData* DuplicateArray(const COstData& a);

} // namespace qv::views

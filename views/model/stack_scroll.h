#pragma once
// Stack stepping and the position texts of a data view, on the plain view record (core's
// CMdiView: kind, data slots, scroll axis, z t u v position). The Qt views run the timer and
// show the texts; the arithmetic is here.

#include <cstdint>
#include <string>

class CMdiView;

namespace qv::views {

// Size of the view's data on axis 2 z .. 5 v: 1-D, 2-D and edit views the first array's,
// x-y and RGB views the largest over their arrays (a missing array counts 0).
std::uint64_t ViewSize(const CMdiView& view, int axis);

// One step along the scroll axis with wrap; "all" runs z fastest like an odometer.
void StepForward(CMdiView& view);
void StepBackward(CMdiView& view);
// Each of z, t, u, v modulo the view's size on that axis.
void WrapPosition(CMdiView& view);
// The position on the scroll axis becomes 0 (all: nothing).
void ResetScrollPosition(CMdiView& view);

// "[z][t]..." of the position, as long as the sizes above 1 ask; with units the z and t
// coordinates are scaled by the first array's spacings.
std::string PositionText(const CMdiView& view, bool units);
// The position text with the scroll axis's coordinate n.
std::string StepPositionText(const CMdiView& view, std::uint64_t n);
// The status-bar word of a scroll axis (2 z .. 6 all) for core's axis numbering.
int StatusScrollMode(int scrollAxis);

// The view axes under an orientation mode: dims and element strides of view x, y, z, t, u, v
// in the first array.
struct AxisMapping {
    int mode = 0;
    std::int64_t dims[6] = { 0, 0, 0, 0, 0, 0 };
    std::int64_t strides[6] = { 1, 0, 0, 0, 0, 0 };
};
// The mapping for a mode (0, 1, 2, 5, 6, 9); false for any other mode (mapping unchanged).
bool ComputeAxisMapping(int mode, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
    std::uint64_t nt, std::uint64_t nu, std::uint64_t nv, AxisMapping& mapping);
// The orientation commands and their modes (0 for an id that is none of them; -1 false).
int OrientationMode(int commandId);

} // namespace qv::views

// The 2-D view's command states.

#include "views/model/twod_states.h"

#include "arrayops/roi/roi_model.h"
#include "core/data_space.h"
#include "core/ost_data.h"
#include "resources/command_ids.h"
#include "views/model/twod_commands.h"
#include "views/model/twod_model.h"
#include "views/model/twod_mouse.h"

namespace qv::views {

namespace {

// The ROI of a mode holds enough for its commands: angle 3 points, drawn ROI 2 or more,
// ellipse, profile, rectangle and x 2, y two rows, line segments 4 or more.
bool complete(int mode)
{
    const COstData* a = RoiArrayOf(mode);
    if (!a)
        return false;
    const std::uint64_t n = RoiCount(mode, *a);
    switch (mode) {
    case 11:
        return n == 3;
    case 6:
        return n >= 2;
    case 12:
        return n >= 4;
    default:
        return n == 2;
    }
}

// Edit commands 25095-25102 and reselect 25110-25118 (composite apart): the ROI's mode.
int roiModeOf(int id)
{
    static const int kEdit[] = { 11, 6, 5, 12, 10, 4, 2, 3 };
    if (id >= 25095 && id <= 25102)
        return kEdit[id - 25095];
    if (id >= 25110 && id <= 25118 && id != 25111)
        return ReselectMode(id, nullptr);
    return 0;
}

int lockModeOf(int id)
{
    static const int kModes[] = { 11, 6, 5, 10, 4, 2, 3 };
    return id >= 25216 && id <= 25222 ? kModes[id - 25216] : 0;
}

} // namespace

bool CommandState2d(int id, const StateInputs2d& in, State2d& out)
{
    out = State2d {};
    if ((id >= 25125 && id <= 25127) || id == 25129 || id == 25130 || id == 25111) {
        out.enabled = qv::roiModel().HasRoiMask();
        return true;
    }
    if (id == 25128) {
        out.enabled = qv::roiModel().HasComposite();
        return true;
    }
    if (const int mode = roiModeOf(id)) {
        out.enabled = complete(mode);
        return true;
    }
    if (const int mode = lockModeOf(id)) {
        out.enabled = complete(mode);
        out.checkable = true;
        out.checked = RoiArrayOf(mode) && (twoD().lockBits & LockBitOf(id)) != 0;
        return true;
    }
    if (const int c = ComponentOf(id); c >= 0) {
        out.checkable = true;
        out.checked = in.component == c;
        return true;
    }
    if (id == 25133 || id == 25134) {
        out.checkable = true;
        out.checked = in.radians == (id == 25134 ? 1 : 0);
        return true;
    }
    if (const int u = UnitsOf(id); u >= 0) {
        out.checkable = true;
        out.checked = in.units == u;
        return true;
    }
    if (id == CmdZeroInside || id == CmdZeroOutside || id == CmdZeroInsideAll2d
        || id == CmdZeroOutsideAll2d || id == CmdZeroInsideKeyView || id == CmdZeroOutsideKeyView
        || id == CmdDeleteKey || id == CmdZeroOutsideKey || id == CmdMenuZeroInsideSlice2d
        || id == CmdMenuZeroOutsideSlice2d) {
        out.enabled = RoiDefined2dView() != 0;
        return true;
    }
    if (id == 57637 || id == 25202) {
        const COstData* copy = qv::globalDataSpace().FindData("binary_copy");
        if (!copy)
            return false;
        out.enabled = copy->GetBuffer() != nullptr;
        return true;
    }
    if (id == 25076) {
        out.enabled = in.hasUndo;
        return true;
    }
    return false;
}

} // namespace qv::views

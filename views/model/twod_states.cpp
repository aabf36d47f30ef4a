// The 2-D view's command states.

#include "views/model/twod_states.h"

#include "arrayops/roi/roi_model.h"
#include "core/data_space.h"
#include "core/ost_data.h"
#include "resources/command_ids.h"
#include "views/model/twod_commands.h"
#include "views/model/twod_model.h"
#include "views/model/twod_mouse.h"

#include <iterator>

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

// Edit commands CmdEditRoiFirst..CmdEditRoiLast and reselect CmdReselectFirst..CmdReselectLast
// (composite apart): the ROI's mode.
int roiModeOf(int id)
{
    static const int kEdit[] = { 11, 6, 5, 12, 10, 4, 2, 3 };
    static_assert(std::size(kEdit) == CmdEditRoiLast - CmdEditRoiFirst + 1);
    if (id >= CmdEditRoiFirst && id <= CmdEditRoiLast)
        return kEdit[id - CmdEditRoiFirst];
    if (id >= CmdReselectFirst && id <= CmdReselectLast && id != CmdReselectComposite)
        return ReselectMode(id, nullptr);
    return 0;
}

int lockModeOf(int id)
{
    static const int kModes[] = { 11, 6, 5, 10, 4, 2, 3 };
    static_assert(std::size(kModes) == CmdLockLast - CmdLockFirst + 1);
    return id >= CmdLockFirst && id <= CmdLockLast ? kModes[id - CmdLockFirst] : 0;
}

} // namespace

bool CommandState2d(int id, const StateInputs2d& in, State2d& out)
{
    out = State2d {};
    if ((id >= CmdAddDraw && id <= CmdAddRect) || id == CmdAddX || id == CmdAddY
        || id == CmdReselectComposite) {
        out.enabled = qv::roiModel().HasRoiMask();
        return true;
    }
    if (id == CmdUndoAdd) {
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
    if (id == CmdAnglesDegrees || id == CmdAnglesRadians) {
        out.checkable = true;
        out.checked = in.radians == (id == CmdAnglesRadians ? 1 : 0);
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
    if (id == CmdEditPaste || id == CmdPasteBinary) {
        const COstData* copy = qv::globalDataSpace().FindData("binary_copy");
        if (!copy)
            return false;
        out.enabled = copy->GetBuffer() != nullptr;
        return true;
    }
    if (id == CmdEditUndo) {
        out.enabled = in.hasUndo;
        return true;
    }
    return false;
}

} // namespace qv::views

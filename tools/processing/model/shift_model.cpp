#include "tools/processing/model/shift_model.h"

#include "arrayops/frame/shift_ramp_pad.h"

namespace qv::proc {

bool ShiftOne(COstData& array, int axis, std::int32_t amount, std::string& failure)
{
    using Worker = void (*)(COstData&, const COstData&, const COstData&);
    static const Worker kShift[4] = { ShiftX, ShiftY, ShiftZ, ShiftT };
    if (axis < 0 || axis > 3) {
        failure = "shift failed";
        return false;
    }
    COstData pixels;
    pixels.SetTypeResBuffer(kTypeI4, 1, 1, 1, 1, 1, 1, &amount);
    COstData result;
    try {
        kShift[axis](result, array, pixels);
        array.NewUndo("shift", &result);
        return true;
    } catch (const char* text) {
        failure = text ? text : "shift failed";
    } catch (...) {
        failure = "shift failed";
    }
    return false;
}

} // namespace qv::proc

/*
 * Rolls an array circularly by passing the axis's worker a 32-bit amount held in a one-element
 * array, then records the outcome as a single undo step. Whatever the worker or NewUndo throws
 * ends as false with a text.
 */
#include "tools/processing/model/shift_model.h"

#include "arrayops/frame/shift_ramp_pad.h"

#include <cstdint>

namespace qv::proc {

bool ShiftOne(COstData& array, int axis, std::int64_t amount, std::string& failure)
{
    using Worker = void (*)(COstData&, const COstData&, const COstData&);
    static const Worker kShift[4] = { ShiftX, ShiftY, ShiftZ, ShiftT };
    if (axis < 0 || axis > 3) {
        failure = "shift failed";
        return false;
    }
    // The worker reads a 32-bit amount: reduce it modulo the size (the sign kept).
    const std::uint64_t n = array.GetRes(axis);
    // The remainder keeps the sign, so with n = 10 an amount of -23 becomes -3. A size of 0 skips
    // the division, which would otherwise be by zero.
    const std::int64_t r = n == 0 || n > std::uint64_t(INT64_MAX) ? amount : amount % std::int64_t(n);
    if (r > INT32_MAX || r < -INT32_MAX) {
        failure = "shift failed";
        return false;
    }
    std::int32_t reduced = std::int32_t(r);
    COstData pixels;
    pixels.SetTypeResBuffer(kTypeI4, 1, 1, 1, 1, 1, 1, &reduced);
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

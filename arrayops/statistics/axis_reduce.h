#pragma once
// Shared pieces of the workers that reduce or walk an array along one axis: the checks of the
// axis and the shaping of a reduced destination.

#include "arrayops/frame/axes.h"
#include "core/ost_data.h"
#include "core/value_convert.h"

#include <cstdint>

namespace qv {

// Thrown when the reduced axis holds no element (there is nothing to reduce).
inline constexpr const char* kEmptyAxis = "no elements along the axis";

// The source's view along axis; throws "invalid data type" for an array without type and
// kEmptyAxis when the axis has length 0.
inline AxisView CheckedAxisView(const COstData& source, int axis)
{
    if (!IsValidType(source.GetType()))
        throw "invalid data type";
    const AxisView v = AxisViewOf(source, axis);
    if (v.n == 0)
        throw kEmptyAxis;
    return v;
}

// destination := source's type and sizes with the axis set to 1.
inline void ShapeReduced(COstData& destination, const COstData& source, int axis)
{
    destination.CopyTypeRes(source);
    Sizes s = SizesOf(source);
    s[axis] = 1;
    SetSizes(destination, s);
}

// Calls f(std::integral_constant<int, b>) for the base type b (0..9) of type.
template <class F> inline decltype(auto) DispatchBase(ElementType type, F&& f)
{
    return DispatchType<10>(type % 10, static_cast<F&&>(f));
}

} // namespace qv

#pragma once
// The spin tool's arithmetic without widgets: a rotating maximum-intensity projection. For
// each step the volume is turned about x, y or z by a growing angle (honouring the voxel
// spacings), projected along the turned plane's second axis by the maximum of bilinear
// samples, and stacked along z of an r4 result.

#include "core/ost_data.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qv::proc {

struct SpinParams {
    int axis = 1;            // 0 x, 1 y, 2 z
    int totalDegrees = 360;
    int steps = 10;
    int clockwise = 1;
};

// The turned plane (a, b) and the kept axis k of an axis choice.
struct SpinAxes {
    int a, b, k;
};
SpinAxes SpinPlane(int axis);

// M(theta): a point (p, q) of the turned frame to the input point (ps, qs), in index units,
// with the plane's sizes na, nb and spacings sa, sb.
struct SpinMap {
    double ca, cb, cs, sn, ratioBA, ratioAB;
    SpinMap(double theta, std::uint64_t na, std::uint64_t nb, double sa, double sb);
    void Apply(double p, double q, double& ps, double& qs) const
    {
        const double u = p - ca, v = q - cb;
        ps = u * cs - v * sn * ratioBA + ca;
        qs = u * sn * ratioAB + v * cs + cb;
    }
};

struct SpinBox {
    std::int64_t aMin = 0, aMax = 0, bMin = 0, bMax = 0;
};

// The step angle in radians: total / steps degrees, negated when clockwise.
double SpinStepAngle(const SpinParams& params);

// The box of the mapped plane corners over every step (floors of the minima, ceilings of the
// maxima). False when a coordinate leaves the 62-bit range.
bool SpinExtent(const SpinParams& params, std::uint64_t na, std::uint64_t nb, double sa, double sb,
    SpinBox& box);

// The whole spin of the input's first volume into result, an array the caller hands on (typed
// r4 with the axis table's sizes and steps planes, and allocated here). beforeStep(s) runs before step s, cancelled() after it (true ends the spin with
// "spin cancelled"). Answers an empty text on success, else the status text: refusals
// ("spacing must be > 0", "steps must be > 0", "spin box too large") and failures ("memory
// error", "spin cancelled"); result then holds no elements.
std::string SpinVolume(const COstData& input, const SpinParams& params, COstData& result,
    const std::function<void(int)>& beforeStep, const std::function<bool()>& cancelled);

} // namespace qv::proc

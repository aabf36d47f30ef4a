#include "arrayops/statistics/roi_statistics.h"

#include "arrayops/frame/worker_frame.h"
#include "arrayops/roi/roi_model.h"
#include "core/cursors.h"
#include "core/mdi_view.h"
#include "core/ost_data.h"

#include <cmath>
#include <limits>

namespace {

constexpr float kStartMinimum = 3.4028235e38f;
constexpr const char* kMeanSdWarning = "NAN/INF found in data... mean/sd of valid data is reported";
constexpr const char* kMinMaxWarning = "NAN/INF found in data... min/max of valid data is reported";

bool finite(float v)
{
    return std::isfinite(double(v));
}

// An array with an axis of 0 has no element to visit (and no buffer to read).
bool hasElements(const COstData* a)
{
    return a && a->GetBuffer() && a->GetCount() != 0;
}

// The rows [first, last) of the plane at the cursor; f(value) for every pixel inside.
template <class F>
void walkRows(ViewCursor& c, const qv::PlaneMask& m, std::uint64_t first, std::uint64_t last, F&& f)
{
    if (!hasElements(c.Array()))
        return;
    const std::uint64_t nx = m.nx;
    for (std::uint64_t y = first; y < last; ++y) {
        c.SetIqmpFromView(int(y));
        const std::uint8_t* row = m.data() + y * nx;
        for (std::uint64_t x = 0; x < nx; ++x)
            if (row[x])
                f(c.GetAt(y * nx + x));
    }
}

// Every plane along the view's scroll axis (the current plane when the view scrolls along
// none). A plane index past the array wraps, so no read leaves the buffer.
template <class F> void walkPlanes(ViewCursor& c, const qv::PlaneMask& m, F&& f)
{
    if (!hasElements(c.Array()))
        return; // not one step over the planes of an array without elements
    const std::uint64_t steps = c.AxisLength();
    if (steps == 0) {
        walkRows(c, m, 0, m.ny, f);
        return;
    }
    const COstData* a = c.Array();
    const std::uint64_t planes = a->GetPlaneCount();
    if (planes == 0)
        return;
    for (std::uint64_t s = 0; s < steps; ++s) {
        c.Seek(0, 0, c.View()->StackIndex(a, s) % planes, 0, 0, 0);
        walkRows(c, m, 0, m.ny, f);
    }
}

// The mask, checked against the cursor's plane (a mask built for the array always fits).
qv::PlaneMask maskFor(ViewCursor& c)
{
    qv::PlaneMask m = qv::roiModel().GetMaskForCursor(c);
    if (m && (m.nx != c.SizeX() || m.ny != c.SizeY()))
        return {};
    return m;
}

// Mean and sd over what walk visits (walk(f) calls f for every pixel inside).
template <class Walk> std::int64_t meanSd(Walk&& walk, float& mean, float& sd)
{
    std::int64_t n = 0;
    float sum = 0.0f;
    bool warn = false;
    walk([&](float v) {
        if (finite(v)) {
            ++n;
            sum += v;
        } else {
            warn = true;
        }
    });
    const float m = n ? sum / float(n) : std::numeric_limits<float>::quiet_NaN();
    float squares = 0.0f;
    walk([&](float v) {
        if (finite(v))
            squares += (v - m) * (v - m);
    });
    double s = 0.0;
    if (n == 1)
        s = std::numeric_limits<double>::quiet_NaN();
    else if (n > 1)
        s = std::sqrt(double(squares) / double(n - 1));
    if (warn)
        qv::HistoryPrint(kMeanSdWarning, false);
    mean = m;
    sd = float(s);
    return n;
}

template <class Walk> std::int64_t minMax(Walk&& walk, float& minimum, float& maximum)
{
    std::int64_t n = 0;
    bool warn = false;
    minimum = kStartMinimum;
    maximum = -kStartMinimum;
    walk([&](float v) {
        ++n;
        if (finite(v)) {
            maximum = v > maximum ? v : maximum;
            minimum = v < minimum ? v : minimum;
        } else {
            warn = true;
        }
    });
    if (warn)
        qv::HistoryPrint(kMinMaxWarning, false);
    return n;
}

} // namespace

std::int64_t MeanSdX(ViewCursor& c, std::uint64_t line, float& mean, float& sd)
{
    try {
        const qv::PlaneMask m = maskFor(c);
        if (!m || line >= m.ny)
            return 0;
        return meanSd([&](auto&& f) { walkRows(c, m, line, line + 1, f); }, mean, sd);
    } catch (...) {
        qv::TraceCaught("MeanSdX", __LINE__);
        return 0;
    }
}

std::int64_t MeanSdXy(ViewCursor& c, float& mean, float& sd)
{
    try {
        const qv::PlaneMask m = maskFor(c);
        if (!m)
            return 0;
        return meanSd([&](auto&& f) { walkRows(c, m, 0, m.ny, f); }, mean, sd);
    } catch (...) {
        qv::TraceCaught("MeanSdXy", __LINE__);
        return 0;
    }
}

std::int64_t MeanSdXyz(ViewCursor& c, float& mean, float& sd)
{
    try {
        const qv::PlaneMask m = maskFor(c);
        if (!m)
            return 0;
        return meanSd([&](auto&& f) { walkPlanes(c, m, f); }, mean, sd);
    } catch (...) {
        qv::TraceCaught("MeanSdXyz", __LINE__);
        return 0;
    }
}

std::int64_t MinMaxX(ViewCursor& c, std::uint64_t line, float& minimum, float& maximum)
{
    try {
        const qv::PlaneMask m = maskFor(c);
        if (!m || line >= m.ny)
            return 0;
        return minMax([&](auto&& f) { walkRows(c, m, line, line + 1, f); }, minimum, maximum);
    } catch (...) {
        qv::TraceCaught("MinMaxX", __LINE__);
        return 0;
    }
}

std::int64_t MinMaxXy(ViewCursor& c, float& minimum, float& maximum)
{
    try {
        const qv::PlaneMask m = maskFor(c);
        if (!m)
            return 0;
        return minMax([&](auto&& f) { walkRows(c, m, 0, m.ny, f); }, minimum, maximum);
    } catch (...) {
        qv::TraceCaught("MinMaxXy", __LINE__);
        return 0;
    }
}

std::int64_t MinMaxXyz(ViewCursor& c, float& minimum, float& maximum)
{
    try {
        minimum = kStartMinimum;
        maximum = -kStartMinimum;
        qv::PlaneMask m = maskFor(c);
        if (!m) {
            // No mask (an x-y plot): every element of every plane.
            m.nx = c.SizeX();
            m.ny = c.SizeY();
            std::uint64_t bytes = 0;
            if (!c.Array() || !qv::MultiplyChecked(m.nx, m.ny, &bytes))
                return 0;
            m.bytes.assign(bytes, 1);
            m.valid = true;
        }
        return minMax([&](auto&& f) { walkPlanes(c, m, f); }, minimum, maximum);
    } catch (...) {
        qv::TraceCaught("MinMaxXyz", __LINE__);
        return 0;
    }
}

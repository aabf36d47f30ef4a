// Lines along one axis and the unit step.

#include "arrayops/frame/line_step_stuff.h"
#include "arrayops/frame/worker_frame.h"

#include <cstring>

namespace {

void lineAlong(int axis, COstData& d, float slope, float intercept, std::uint64_t points)
{
    qv::Sizes n;
    for (int k = 0; k < 6; ++k)
        n[k] = 1;
    n[axis] = points;
    d.SetTypeRes(qv::kTypeR4, n[0], n[1], n[2], n[3], n[4], n[5]);
    d.AllocateOrThrow();
    float* p = static_cast<float*>(d.GetBuffer());
    for (std::uint64_t i = 0; i < points; ++i) {
        // Each value is computed from i instead of adding slope repeatedly, so rounding errors do
        // not pile up along the line. Indices above 2^24 are rounded by the conversion to float.
        const float scaled = float(i) * slope;
        p[i] = scaled + intercept;
    }
}

} // namespace

#define QV_DEFINE_LINE(Ax, ax, AXIS)                                                               \
    void Line##Ax(COstData& destination, float slope, float intercept, std::uint64_t points)       \
    {                                                                                              \
        qv::CatchThrowingFailureLine(                                                              \
            "Line" #Ax, [&] { lineAlong(AXIS, destination, slope, intercept, points); });          \
    }
QV_EACH_AXIS(QV_DEFINE_LINE)
#undef QV_DEFINE_LINE

void StepX(COstData& destination, std::uint64_t position, std::uint64_t n)
{
    qv::CatchThrowingTraced("StepX", [&] {
        // Checked before the destination is touched, so a refused call leaves its type and sizes
        // as they were.
        if (n == 0)
            throw "resolution must be at positive";
        destination.SetTypeRes(qv::kTypeN1, n, 1, 1, 1, 1, 1);
        destination.AllocateOrThrow();
        unsigned char* p = static_cast<unsigned char*>(destination.GetBuffer());
        // The clamp keeps n - zeros from wrapping. For n = 5, position 2 gives 0 0 1 1 1; position
        // 9 gives five zeros and a second memset of length 0.
        const std::uint64_t zeros = position < n ? position : n;
        std::memset(p, 0, zeros);
        std::memset(p + zeros, 1, n - zeros);
    });
}

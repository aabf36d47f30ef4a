// Arrays made from scalars: the one-axis generators delta, step, line and ramp, and the
// windowed sinc kernels bart, black, hann and hamm over the selected axes.

#include "lang/builtins.h"

#include "arrayops/filters/kernels.h"
#include "arrayops/filters/windows.h"
#include "arrayops/frame/element_runs.h"
#include "arrayops/frame/line_step_stuff.h"
#include "arrayops/frame/shift_ramp_pad.h"
#include "core/data_space.h"
#include "core/ost_data.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using namespace qv::lang;

// An n1 line of n along axis: 0 or 1 per element as value(i) says.
template <class F> void fillN1(COstData& r, int axis, std::uint64_t n, F&& value)
{
    // Sizes other than the chosen one are 1, so element i along the axis is also element i in
    // memory. The loop below can therefore index the buffer directly, whichever axis was asked
    // for.
    qv::Sizes s;
    for (int k = 0; k < kAxisCount; ++k)
        s[k] = 1;
    s[axis] = n;
    r.SetTypeRes(qv::kTypeN1, s[0], s[1], s[2], s[3], s[4], s[5]);
    r.AllocateOrThrow();
    auto* p = static_cast<unsigned char*>(r.GetBuffer());
    // The callback is asked once per index, in rising order, and its answer is stored as exactly 0
    // or 1.
    for (std::uint64_t i = 0; i < n; ++i)
        p[i] = value(i) ? 1 : 0;
}

// delta step: arguments [n, pos].
template <int A> int deltaStep(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    const std::string display = StepText("delta", A);
    SetFunction(display.c_str());
    return MessageStyle([&] {
        const std::uint64_t n = qv::FirstAsUInt64(*arguments[0]);
        const auto pos = qv::FirstInteger<std::uint64_t>(*arguments[1]);
        COstData& r = *NewResult(result, temporaries);
        // n = 5 and pos = 2 give 0 0 1 0 0. A position at or beyond n matches no index and leaves
        // the line all zero; it is not refused.
        fillN1(r, A, n, [&](std::uint64_t i) { return i == pos; });
        return 0;
    });
}

// step step: arguments [n, pos]; failures on the history.
template <int A> int stepStep(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    const std::string display = StepText("step", A);
    SetFunction(display.c_str());
    return StepHistoryStyle(display.c_str(), [&] {
        const std::uint64_t n = qv::FirstAsUInt64(*arguments[0]);
        const auto pos = qv::FirstInteger<std::uint64_t>(*arguments[1]);
        COstData& r = *NewResult(result, temporaries);
        // Only x has a worker of its own, which takes the position before the length. The other
        // axes are built here by fillN1.
        if (A == 0) {
            StepX(r, pos, n);
        } else {
            // Thrown inside StepHistoryStyle, which turns the text into the step's failure.
            if (n == 0)
                throw "resolution must be at positive";
            // The sample at pos already belongs to the upper part: n = 5 and pos = 2 give 0 0 1 1
            // 1. Position 0 gives all ones, and a position at or beyond n gives all zeros.
            fillN1(r, A, n, [&](std::uint64_t i) { return i >= pos; });
        }
        return 0;
    });
}

using LineWorker = void (*)(COstData&, float, float, std::uint64_t);
constexpr LineWorker kLine[kAxisCount] = { LineX, LineY, LineZ, LineT, LineU, LineV };
// Ramp workers share the signature of the line workers, which lets lineStep serve both and differ
// only in the table it reads.
constexpr LineWorker kRamp[kAxisCount] = { RampX, RampY, RampZ, RampT, RampU, RampV };

// line and ramp steps: arguments [n, b, m or a].
template <int A, bool Ramp> int lineStep(
    COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    const std::string display = StepText(Ramp ? "ramp" : "line", A);
    SetFunction(display.c_str());
    return MessageStyle([&] {
        const std::uint64_t n = qv::FirstAsUInt64(*arguments[0]);
        const float b = FirstFloat(*arguments[1]);
        const float first = FirstFloat(*arguments[2]);
        // The worker wants the third argument first, then b, then the length, so the values are
        // not passed in the order they were read.
        COstData& r = *NewResult(result, temporaries);
        (Ramp ? kRamp : kLine)[A](r, first, b, n);
        return 0;
    });
}

// lineStep fills two tables; the trailing false or true is its Ramp parameter and selects the
// workers and the display text.
QV_STEP_TABLE(kDeltaSteps, deltaStep)
QV_STEP_TABLE(kStepSteps, stepStep)
QV_STEP_TABLE(kLineSteps, lineStep, false)
QV_STEP_TABLE(kRampSteps, lineStep, true)

using WindowWorker = void (*)(COstData&);

// Kernel generators: arguments [lo, n, cut, direction]. where is null for bart, which only
// throws for a bad cut-off.
int kernel(const char* display, WindowWorker window, const char* where, int below, int above,
    COstData** result, CDataSpace* temporaries, COstData** arguments)
{
    // The four generators differ only in their window, names and history numbers. The direction is
    // read here rather than through a dispatcher because the selected axes together shape one
    // array, instead of being handled in separate steps.
    SetFunction(display);
    return MessageStyle([&] {
        const COstData* direction = arguments[3];
        bool selected[kAxisCount];
        for (int axis = 0; axis < kAxisCount; ++axis)
            selected[axis] = IsAxis(direction, axis) != 0;
        const float cut = FirstFloat(*arguments[2]);
        const std::uint64_t n = qv::FirstAsUInt64(*arguments[1]);
        const std::int32_t lo = FirstInt32(*arguments[0]);
        // Both limits are allowed. Written as a negated range test so that a NaN, which fails any
        // comparison, is refused too; it is then logged under the number for above, since cut < 0
        // is false for it. The test comes before NewResult, so a bad cut-off makes no result.
        if (!(cut >= 0.0f && cut <= 1.0f)) {
            if (where) {
                HistoryCheck(where, cut < 0.0f ? below : above);
                SetText(eval_err_message, "cutoff must be between 0 and 1");
                return 1;
            }
            throw "cutoff must be between 0 and 1";
        }
        COstData& r = *NewResult(result, temporaries);
        std::uint64_t s[kAxisCount];
        // A selected axis gets length n and the others 1: x and y with n = 64 give a 64 x 64
        // kernel. With no axis selected the result is a single element.
        for (int axis = 0; axis < kAxisCount; ++axis)
            s[axis] = selected[axis] ? n : 1;
        r.SetTypeRes(qv::kTypeR4, s[0], s[1], s[2], s[3], s[4], s[5]);
        r.AllocateOrThrow();
        if (lo != 0)
            SincLowPass(r, cut, cut, cut, cut, cut, cut);
        else
            SincHighPass(r, cut, cut, cut, cut, cut, cut);
        // The window works on the finished sinc in r, so it has to come after the pass filter has
        // written the kernel. Any non-zero lo chooses the low pass, zero the high pass, and one
        // cut-off is used for all six axes.
        window(r);
        return 0;
    });
}

} // namespace

// A generator has no input array to pass from axis to axis, so it is dispatched to one axis
// instead of being chained like the cutting functions.
int EvalDelta(COstData** r, CDataSpace* t, COstData** a, int n)
{
    return DispatchOneAxis("delta", kDeltaSteps, r, t, a, n, { "eval_delta", 4637 });
}

int EvalStep(COstData** r, CDataSpace* t, COstData** a, int n)
{
    return DispatchOneAxis("step()", kStepSteps, r, t, a, n, { "eval_step", 9875 });
}

int EvalLine(COstData** r, CDataSpace* t, COstData** a, int n)
{
    return DispatchOneAxis("line", kLineSteps, r, t, a, n, { "eval_line", 6455 });
}

int EvalRamp(COstData** r, CDataSpace* t, COstData** a, int n)
{
    return DispatchOneAxis("ramp()", kRampSteps, r, t, a, n, { "EvalRamp", 9008 });
}

int EvalBart(COstData** r, CDataSpace* t, COstData** a, int)
{
    // With a null place name the two zeros are never read: a bad cut-off is thrown before they
    // would be needed.
    return kernel("bart()", WindowBartlett, nullptr, 0, 0, r, t, a);
}

int EvalBlack(COstData** r, CDataSpace* t, COstData** a, int)
{
    // 5821 is logged for a cut-off below 0, 5822 for one above 1.
    return kernel("black()", WindowBlackman, "eval_black", 5821, 5822, r, t, a);
}

int EvalHann(COstData** r, CDataSpace* t, COstData** a, int)
{
    return kernel("hann()", WindowHanning, "eval_hann", 5868, 5869, r, t, a);
}

int EvalHamm(COstData** r, CDataSpace* t, COstData** a, int)
{
    return kernel("hamm()", WindowHamming, "eval_hamm", 5950, 5951, r, t, a);
}

// Named forms skip the direction lookup and call the step directly, with the argument list the
// step documents.
#define QV_GENERATOR_ROWS(Ax, AXIS)                                                                \
    int EvalDelta##Ax(COstData** r, CDataSpace* t, COstData** a, int n)                            \
    {                                                                                              \
        return deltaStep<AXIS>(r, t, a, n);                                                        \
    }                                                                                              \
    int EvalStep##Ax(COstData** r, CDataSpace* t, COstData** a, int n)                             \
    {                                                                                              \
        return stepStep<AXIS>(r, t, a, n);                                                         \
    }                                                                                              \
    int EvalLine##Ax(COstData** r, CDataSpace* t, COstData** a, int n)                             \
    {                                                                                              \
        return lineStep<AXIS, false>(r, t, a, n);                                                  \
    }                                                                                              \
    int EvalRamp##Ax(COstData** r, CDataSpace* t, COstData** a, int n)                             \
    {                                                                                              \
        return lineStep<AXIS, true>(r, t, a, n);                                                   \
    }
// All six axes get named forms here, and the number has to agree with the axis order of kLine and
// kRamp.
QV_GENERATOR_ROWS(X, 0)
QV_GENERATOR_ROWS(Y, 1)
QV_GENERATOR_ROWS(Z, 2)
QV_GENERATOR_ROWS(T, 3)
QV_GENERATOR_ROWS(U, 4)
QV_GENERATOR_ROWS(V, 5)
#undef QV_GENERATOR_ROWS

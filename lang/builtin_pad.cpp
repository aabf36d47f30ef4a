// Padding, shifting, flipping, tiling and stuffing along the axes: the extent or the order of
// the elements changes, their values do not.

#include "lang/builtins.h"

#include "arrayops/frame/axes.h"
#include "arrayops/frame/broadcast.h"
#include "arrayops/frame/element_runs.h"
#include "arrayops/frame/flip_fill_strip.h"
#include "arrayops/frame/line_step_stuff.h"
#include "arrayops/frame/shift_ramp_pad.h"
#include "core/data_space.h"
#include "core/ost_data.h"

#include <string>

namespace {

using namespace qv::lang;

using PadWorker = void (*)(COstData&, const COstData&, std::uint64_t, std::uint64_t);
// The worker tables here are indexed by the template argument A of the steps, or by padInto's
// axis, so their entries must stay in the order x, y, z, t, u, v.
constexpr PadWorker kPad[kAxisCount] = { PadX, PadY, PadZ, PadT, PadU, PadV };
using ShiftWorker = void (*)(COstData&, const COstData&, const COstData&);
constexpr ShiftWorker kShift[kAxisCount] = { ShiftX, ShiftY, ShiftZ, ShiftT, ShiftU, ShiftV };
using FlipWorker = int (*)(COstData&, const COstData&);
// Unlike the other workers here, these return an int, which flipStep passes on as its own status.
constexpr FlipWorker kFlip[kAxisCount] = { FlipX, FlipY, FlipZ, FlipT, FlipU, FlipV };
using StuffWorker = void (*)(COstData&, const COstData&, const COstData&, std::uint64_t);
constexpr StuffWorker kStuff[kAxisCount]
    = { Stuff1dX, Stuff1dY, Stuff1dZ, Stuff1dT, Stuff1dU, Stuff1dV };

// "eval_<name><axis letter>".
std::string where(const char* name, int axis)
{
    return std::string("eval_") + name + kAxisLetters[axis];
}

// d0 padded along axis with before and after zeros into a new result.
void padInto(int axis, COstData** result, CDataSpace* temporaries, const COstData& d0,
    std::uint64_t before, std::uint64_t after)
{
    // The worker is given a record that already has its type, sizes and memory, so shaping and
    // allocation have to come before the kPad call.
    COstData& r = *NewResult(result, temporaries);
    qv::Sizes s = qv::SizesOf(d0);
    // Only the padded axis grows. A size of 5 with before 1 and after 2 becomes 8. Callers derive
    // both counts from n - s, so the sum comes back to the n that was asked for.
    s[axis] += before + after;
    r.SetType(d0.GetType());
    qv::SetSizes(r, s);
    r.AllocateOrThrow();
    kPad[axis](r, d0, before, after);
}

// pad step: arguments [n, d0]; zeros at the high end.
template <int A> int padStep(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction(StepText("pad", A).c_str());
    return MessageStyle([&] {
        const COstData& d0 = *arguments[1];
        const std::uint64_t n = qv::FirstAsUInt64(*arguments[0]);
        const std::uint64_t s = d0.GetRes(A);
        // The sizes are unsigned, so this test must come before n - s, which would otherwise wrap
        // to a huge count. An n equal to the present size is accepted and adds no zeros; n = 8
        // over a size of 5 adds 3.
        if (n < s)
            throw "resolution must be positive";
        padInto(A, result, temporaries, d0, 0, n - s);
        return 0;
    });
}

// padsim step: arguments [n, d0]; the data in the middle, the odd zero at the high end.
template <int A>
int padsimStep(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction(StepText("padsim", A).c_str());
    // Numbers passed to HistoryCheck when the size is refused, one for each axis.
    static constexpr int kNumbers[kAxisCount] = { 8132, 8165, 8199, 8233, 8267, 8301 };
    return MessageStyle([&] {
        const COstData& d0 = *arguments[1];
        const std::uint64_t n = qv::FirstAsUInt64(*arguments[0]);
        const std::uint64_t s = d0.GetRes(A);
        // The same condition as in padStep, but reported through HistoryCheck and a status of 1
        // instead of a throw. It returns before padInto, so no result record is requested.
        if (n < s) {
            HistoryCheck(where("padsim", A).c_str(), kNumbers[A]);
            SetText(eval_err_message, "resolution must be positive");
            return 1;
        }
        // The division rounds down, and the remainder goes to the high end. Going from 5 to 8
        // gives 1 zero before and 2 after; going from 5 to 9 gives 2 and 2.
        const std::uint64_t before = (n - s) / 2;
        padInto(A, result, temporaries, d0, before, n - s - before);
        return 0;
    });
}

// shift step: arguments [i, d0]; each line turns by its own amount.
template <int A>
int shiftStep(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction(StepText("shift", A).c_str());
    // For each axis, the first number goes with a thrown text and the second with any other
    // exception.
    static constexpr int kNumbers[kAxisCount][2] = { { 9436, 9438 }, { 9455, 9457 },
        { 9474, 9476 }, { 9493, 9495 }, { 9512, 9514 }, { 9531, 9533 } };
    const std::string at = where("shift", A);
    // This step catches for itself because the two kinds of failure record different numbers.
    // NewResult is inside the try, so an exception from it is reported in the same way as one from
    // the worker. Both handlers fall through to the final return 1.
    try {
        COstData& r = *NewResult(result, temporaries);
        // The shift argument reaches the worker as a whole array, not as one number read from its
        // first element; that is what lets the lines differ in their amounts.
        kShift[A](r, *arguments[1], *arguments[0]);
        return 0;
    } catch (const char* text) {
        HistoryCheck(at.c_str(), kNumbers[A][0]);
        SetText(eval_err_message, text);
    } catch (...) {
        HistoryCheck(at.c_str(), kNumbers[A][1]);
        // When UntextedReason returns null, eval_err_message keeps whatever it held before, and
        // the step still returns 1.
        if (const char* reason = UntextedReason(nullptr))
            SetText(eval_err_message, reason);
    }
    return 1;
}

// flip step: arguments [d0]; the worker reports its own failures.
template <int A> int flipStep(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction(StepText("flip", A).c_str());
    return Unguarded([&] {
        COstData& r = *NewResult(result, temporaries);
        // The worker's int is the value of the lambda, so a failure status must not be replaced by
        // a fixed 0 here.
        return kFlip[A](r, *arguments[0]);
    });
}

// tile step: arguments [n, data]; repeats or truncates the data to n along the axis.
template <int A> int tileStep(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    const std::string display = StepText("tile", A);
    SetFunction(display.c_str());
    static constexpr int kNumbers[kAxisCount] = { 10524, 10554, 10584, 10614, 10644, 10674 };
    return StepHistoryStyle(display.c_str(), [&] {
        const COstData& d0 = *arguments[1];
        const std::int32_t n = SizeArgument32(*arguments[0]);
        // SizeArgument32 gives a signed value, so zero and negative sizes are both caught here,
        // before the cast to unsigned below.
        if (n <= 0) {
            HistoryCheck(where("tile", A).c_str(), kNumbers[A]);
            SetText(eval_err_message, "resolution must be positive");
            return 1;
        }
        COstData& r = *NewResult(result, temporaries);
        qv::Sizes s = qv::SizesOf(d0);
        // Only this axis takes the new size: with n = 7 the result has 7 elements along it whether
        // d0 has 3 or 10. Tile gets no count, so the sizes set on r are how it learns the extent
        // to fill.
        s[A] = std::uint64_t(n);
        r.SetType(d0.GetType());
        qv::SetSizes(r, s);
        r.AllocateOrThrow();
        Tile(r, d0);
        return 0;
    });
}

// stuff1d step: arguments [index, d1, d0]. d1 must fit d0: index + its size along the axis
// at most d0's, and d0's sizes on the other axes.
template <int A>
int stuffStep(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    const std::string display = StepText("stuff1d", A);
    SetFunction(display.c_str());
    return StepHistoryStyle(display.c_str(), [&] {
        const COstData& d0 = *arguments[2];
        const COstData& d1 = *arguments[1];
        const std::uint64_t index = qv::FirstAsUInt64(*arguments[0]);
        const std::uint64_t n0 = d0.GetRes(A), n1 = d1.GetRes(A);
        // Written without index + n1, which could wrap for a huge index. The subtraction is
        // reached only when index is at most n0, so it cannot wrap either. With n0 = 10 and index
        // = 8, a d1 of size 2 fits and one of size 3 is refused. An index equal to n0 passes only
        // for an empty d1.
        if (index > n0 || n1 > n0 - index) {
            SetText(eval_err_message, "stuff range > resolution");
            return 1;
        }
        // Axis A is left out because the range test has already covered it. The first differing
        // axis ends the step, so the message names that one even if later axes differ too.
        for (int k = 0; k < kAxisCount; ++k)
            if (k != A && d0.GetRes(k) != d1.GetRes(k)) {
                const std::string message
                    = std::string(1, kAxisLetters[k]) + " resolutions not equal";
                SetText(eval_err_message, message.c_str());
                return 1;
            }
        // The result record is requested only after both checks, so a refused call takes none from
        // temporaries.
        COstData& r = *NewResult(result, temporaries);
        kStuff[A](r, d0, d1, index);
        return 0;
    });
}

// These tables connect the step templates to the handlers below: the dispatchers work with an axis
// chosen at run time, while each step has its axis fixed at compile time. A new step needs both a
// table here and a handler that passes it on.
QV_STEP_TABLE(kPadSteps, padStep)
QV_STEP_TABLE(kPadsimSteps, padsimStep)
QV_STEP_TABLE(kShiftSteps, shiftStep)
QV_STEP_TABLE(kFlipSteps, flipStep)
QV_STEP_TABLE(kTileSteps, tileStep)
QV_STEP_TABLE(kStuffSteps, stuffStep)

} // namespace

// This handler sets no function name; padStep sets one that includes its axis. The other chained
// handlers below work the same way.
int EvalPad(COstData** result, CDataSpace* temporaries, COstData** arguments, int count)
{
    return DispatchChained(kPadSteps, result, temporaries, arguments, count);
}

int EvalPadsim(COstData** result, CDataSpace* temporaries, COstData** arguments, int count)
{
    return DispatchChained(kPadsimSteps, result, temporaries, arguments, count);
}

int EvalShift(COstData** result, CDataSpace* temporaries, COstData** arguments, int count)
{
    return DispatchChained(kShiftSteps, result, temporaries, arguments, count);
}

int EvalFlip(COstData** result, CDataSpace* temporaries, COstData** arguments, int count)
{
    return DispatchChained(kFlipSteps, result, temporaries, arguments, count);
}

int EvalTile(COstData** result, CDataSpace* temporaries, COstData** arguments, int count)
{
    return DispatchChained(kTileSteps, result, temporaries, arguments, count);
}

// One axis, the first selected in the order x .. v.
int EvalStuff1d(COstData** result, CDataSpace* temporaries, COstData** arguments, int count)
{
    // Unlike the chained handlers, this one passes a display name and a check pair along with the
    // table.
    return DispatchOneAxis("stuff1d()", kStuffSteps, result, temporaries, arguments, count,
        { "EvalStuff1d", 10270 });
}

// Handlers for a fixed axis. They call the step directly, without a dispatcher, so their arguments
// must already be in the step's own layout: [n, d0] for pad and padsim, [i, d0] for shift, [d0]
// for flip and [index, d1, d0] for stuff1d.
#define QV_PAD_ROWS(Ax, AXIS)                                                                      \
    int EvalPad##Ax(COstData** r, CDataSpace* t, COstData** a, int n)                              \
    {                                                                                              \
        return padStep<AXIS>(r, t, a, n);                                                          \
    }                                                                                              \
    int EvalPadsim##Ax(COstData** r, CDataSpace* t, COstData** a, int n)                           \
    {                                                                                              \
        return padsimStep<AXIS>(r, t, a, n);                                                       \
    }                                                                                              \
    int EvalShift##Ax(COstData** r, CDataSpace* t, COstData** a, int n)                            \
    {                                                                                              \
        return shiftStep<AXIS>(r, t, a, n);                                                        \
    }                                                                                              \
    int EvalFlip##Ax(COstData** r, CDataSpace* t, COstData** a, int n)                             \
    {                                                                                              \
        return flipStep<AXIS>(r, t, a, n);                                                         \
    }                                                                                              \
    int EvalStuff1d##Ax(COstData** r, CDataSpace* t, COstData** a, int n)                          \
    {                                                                                              \
        return stuffStep<AXIS>(r, t, a, n);                                                        \
    }
// The number must belong to the letter: it selects the worker, the display text and the check
// numbers, while the letter only forms the handler's name.
QV_PAD_ROWS(X, 0)
QV_PAD_ROWS(Y, 1)
QV_PAD_ROWS(Z, 2)
QV_PAD_ROWS(T, 3)
QV_PAD_ROWS(U, 4)
QV_PAD_ROWS(V, 5)
#undef QV_PAD_ROWS

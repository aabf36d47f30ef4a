#pragma once
// What the built-in families share: the direction argument and its axis tests, the three ways
// a handler reports a failure, the result array of a handler, and the dispatch of a built-in
// with a direction argument to its per-axis steps.
//
// Handlers keep the contract of functions.h: arguments last-first, 0 success, 1 failure with
// the display text in eval_err_function and the reason in eval_err_message (or the history).

#include "arrayops/frame/element_runs.h"
#include "arrayops/frame/worker_frame.h"
#include "lang/functions.h"

#include <string>
#include <utility>

class COstData;
class CDataSpace;

// The axis tests of a direction argument. A text (an "n1" array, read up to its first NUL or
// the end of the array) selects an axis by its letter, by a or by its digit '1'..'6'; any
// other array selects by its first element as a 32-bit integer: 0 (every axis) or the code
// 1..6. r and s are letters only.
int IsAxisX(const COstData* direction);
int IsAxisY(const COstData* direction);
int IsAxisZ(const COstData* direction);
int IsAxisT(const COstData* direction);
int IsAxisU(const COstData* direction);
int IsAxisV(const COstData* direction);
int IsRadial(const COstData* direction);
int IsSpherical(const COstData* direction);

namespace qv::lang {

inline constexpr int kAxisCount = 6;
inline constexpr const char* kAxisLetters = "xyztuv";

// The axis test of axis 0..5 (x..v).
int IsAxis(const COstData* direction, int axis);

// The characters of a text argument up to its first NUL or the end of its array; false (and
// nothing read) when the array is no text (not "n1", or without a buffer).
bool ReadText(const COstData* argument, std::string& out);

// Copies text into the error text (out of line, so the optimiser does not reason about the
// length of every literal).
void SetText(std::string& target, const char* text);
void SetFunction(const char* display);
// "name('x')" for the per-axis step of axis 0..5.
std::string StepText(const char* name, int axis);

// Sizes that a built-in takes as signed 32-bit numbers (qv::SizeArgument32, shared with the
// workers).
using qv::kBoxTooLarge;
using qv::kSizeTooLarge;
using qv::SizeArgument32;

// The first element of a scalar argument as a 32-bit integer or a float (the real part of a
// complex one; a floating value beyond the 32-bit range saturates, NaN reading as INT32_MIN);
// throws "invalid value" for an array without elements.
std::int32_t FirstInt32(const COstData& argument);
float FirstFloat(const COstData& argument);

// An empty array of the temporaries space, stored in the result slot before any work;
// throws "out of memory" when none can be made.
COstData* NewResult(COstData** result, CDataSpace* temporaries);

// Called inside catch (...): the reason of a failure that threw no text, "out of memory" for a
// failed allocation (std::bad_alloc), otherwise the given text.
const char* UntextedReason(const char* otherwise);

// Message style: a thrown text becomes the message, a failed allocation "out of memory",
// anything else "unknown error"; 1.
template <class F> int MessageStyle(F&& body)
{
    try {
        return body();
    } catch (const char* text) {
        SetText(eval_err_message, text);
    } catch (...) {
        SetText(eval_err_message, UntextedReason("unknown error"));
    }
    return 1;
}

// Message style for a step that gives no value: 0 once it returns.
template <class F> int MessageStyleStep(F&& body)
{
    return MessageStyle([&] {
        body();
        return 0;
    });
}

// The report of the history styles: a thrown text (thrown non-null) is appended to the
// history on a line of its own, any other failure the line "<display> failed"; the same reason
// becomes the message, so the status line shows it too. A failed allocation reports as the
// thrown text "out of memory". Answers 1.
int HistoryFailure(const char* thrown, const char* display);

// History style of the per-axis steps: a failure of the body is reported by HistoryFailure
// with the step's display text; 1.
template <class F> int StepHistoryStyle(const char* display, F&& body)
{
    try {
        return body();
    } catch (const char* text) {
        return HistoryFailure(text ? text : "", display);
    } catch (...) {
        return HistoryFailure(UntextedReason(nullptr), display);
    }
}

// History style: as StepHistoryStyle, the failure line naming "<failureName>()".
template <class F> int HistoryStyle(const char* failureName, F&& body)
{
    return StepHistoryStyle((std::string(failureName) + "()").c_str(), std::forward<F>(body));
}

// Unguarded: what the body throws leaves the handler; a worker that reports for itself
// answers its own 0 or 1.
template <class F> int Unguarded(F&& body)
{
    return body();
}

// "error caught: <where>:" and the check number on the history, as a handler that finds a
// bad argument itself writes it.
void HistoryCheck(const char* where, int number);

// What a one-axis built-in writes when its direction selects no axis: the check line of
// where and number on the history (none when where is null), then the message.
struct NoAxisReport {
    const char* where = nullptr;
    int number = 0;
    const char* message = "invalid direction";
};

// The first axis (x, y, z, t, u, v) the direction selects; none: writes the report and
// answers -1.
int FirstSelectedAxis(const COstData* direction, const NoAxisReport& none);

// The table of a built-in's per-axis steps step<0, ...> .. step<5, ...> (x .. v), the
// template arguments after the axis given after the step's name.
#define QV_STEP_TABLE(name, step, ...)                                                             \
    constexpr EvalHandler name[kAxisCount] = { step<0 __VA_OPT__(, ) __VA_ARGS__>,                 \
        step<1 __VA_OPT__(, ) __VA_ARGS__>, step<2 __VA_OPT__(, ) __VA_ARGS__>,                    \
        step<3 __VA_OPT__(, ) __VA_ARGS__>, step<4 __VA_OPT__(, ) __VA_ARGS__>,                    \
        step<5 __VA_OPT__(, ) __VA_ARGS__> };

// One-axis dispatch: copies display into eval_err_function and runs the step of the first
// selected axis with the built-in's arguments less the direction (the direction is the first
// argument, so the last element of the reversed list). No axis: the report, by default
// "invalid direction" alone.
int DispatchOneAxis(const char* display, const EvalHandler steps[kAxisCount], COstData** result,
    CDataSpace* temporaries, COstData** arguments, int count, const NoAxisReport& none = {});

// Chained dispatch: runs the step of every selected axis in turn, the data argument (the
// first after the direction) replaced by the previous step's result. The first failing step
// ends it with its failure; no axis selected gives the data argument itself.
int DispatchChained(const EvalHandler steps[kAxisCount], COstData** result, CDataSpace* temporaries,
    COstData** arguments, int count);

} // namespace qv::lang

// The handlers of the families (one file each).
#define QV_HANDLER(name)                                                                           \
    int name(COstData** result, CDataSpace* temporaries, COstData** arguments, int count);

// Element-wise math and value tests (builtin_math.cpp).
#define QV_MATH_HANDLERS(X)                                                                        \
    X(EvalFinite)                                                                                  \
    X(EvalFabs) X(EvalExp) X(EvalPow) X(EvalLog10) X(EvalLog2) X(EvalLog) X(EvalSqrt) X(EvalCos)   \
        X(EvalSin) X(EvalTan) X(EvalAcos) X(EvalAsin) X(EvalAtan) X(EvalAtan2) X(EvalCosh)         \
            X(EvalSinh) X(EvalTanh) X(EvalJ0) X(EvalJ1) X(EvalY0) X(EvalY1)
// Complex parts, conversions and clamps (builtin_complex.cpp).
#define QV_COMPLEX_HANDLERS(X)                                                                     \
    X(EvalIqDiv)                                                                                   \
    X(EvalIqMul) X(EvalCast) X(EvalI) X(EvalQ) X(EvalMag) X(EvalMag2) X(EvalPhase) X(EvalIq)       \
        X(EvalMp) X(EvalCExp) X(EvalConj) X(EvalClip) X(EvalThresh) X(EvalFillInf) X(EvalSwapB)
// Concatenation (builtin_cat.cpp).
#define QV_CAT_HANDLERS(X)                                                                         \
    X(EvalCat)                                                                                     \
    X(EvalCatX) X(EvalCatY) X(EvalCatZ) X(EvalCatT) X(EvalCatM) X(EvalCatMX) X(EvalCatMY)          \
        X(EvalCatMZ) X(EvalCatMT) X(EvalCatMD) X(EvalCatMDX) X(EvalCatMDY) X(EvalCatMDZ)           \
            X(EvalCatMDT)
// Projections, extremes and sums (builtin_reduce.cpp).
#define QV_REDUCE_HANDLERS(X)                                                                      \
    X(EvalMax)                                                                                     \
    X(EvalMin) X(EvalMean) X(EvalSd) X(EvalMaxNdx) X(EvalMinNdx) X(EvalMip) X(EvalMipX)            \
        X(EvalMipY) X(EvalMipZ) X(EvalMipT) X(EvalProj) X(EvalProjX) X(EvalProjY) X(EvalProjZ)     \
            X(EvalProjT) X(EvalSumSqr) X(EvalSumSqrX) X(EvalSumSqrY) X(EvalSumSqrZ) X(EvalSumSqrT) \
                X(EvalIntegrate) X(EvalIntegrateX) X(EvalIntegrateY) X(EvalIntegrateZ)             \
                    X(EvalIntegrateT)

// Cutting, chopping, filling and stripping (builtin_cut.cpp).
#define QV_CUT_HANDLERS(X)                                                                         \
    X(EvalChop)                                                                                    \
    X(EvalChopX) X(EvalChopY) X(EvalChopZ) X(EvalChopT) X(EvalCut) X(EvalCutX) X(EvalCutY)         \
        X(EvalCutZ) X(EvalCutT) X(EvalFill) X(EvalFillX) X(EvalFillY) X(EvalFillZ) X(EvalFillT)    \
            X(EvalFillR) X(EvalFillS) X(EvalStrip) X(EvalStripX) X(EvalStripY) X(EvalStripZ)       \
                X(EvalStripT) X(EvalStripR) X(EvalStripS)

// Padding, shifting, flipping, tiling and stuffing (builtin_pad.cpp).
#define QV_PAD_HANDLERS(X) \
    X(EvalTile) X(EvalPad) X(EvalPadX) X(EvalPadY) X(EvalPadZ) X(EvalPadT) \
    X(EvalPadU) X(EvalPadV) X(EvalPadsim) X(EvalPadsimX) X(EvalPadsimY) X(EvalPadsimZ) \
    X(EvalPadsimT) X(EvalPadsimU) X(EvalPadsimV) X(EvalShift) X(EvalShiftX) X(EvalShiftY) \
    X(EvalShiftZ) X(EvalShiftT) X(EvalShiftU) X(EvalShiftV) X(EvalFlip) X(EvalFlipX) \
    X(EvalFlipY) X(EvalFlipZ) X(EvalFlipT) X(EvalFlipU) X(EvalFlipV) X(EvalStuff1d) \
    X(EvalStuff1dX) X(EvalStuff1dY) X(EvalStuff1dZ) X(EvalStuff1dT) X(EvalStuff1dU) X(EvalStuff1dV)

// Reshaping and reordering (builtin_reshape.cpp).
#define QV_RESHAPE_HANDLERS(X)                                                                     \
    X(EvalReshape)                                                                                 \
    X(EvalShape) X(EvalSqueeze) X(EvalPermute) X(EvalTrans) X(EvalRotXy) X(EvalRotMxy)             \
        X(EvalGather) X(EvalScatter) X(EvalEFlip) X(EvalESort)

// Order filters and morphology (builtin_order.cpp).
#define QV_ORDER_HANDLERS(X) X(EvalMedian) X(EvalSort) X(EvalCMedian) X(EvalDilate) X(EvalErode)

// Interpolation and phase unwrapping (builtin_interp.cpp).
#define QV_INTERP_HANDLERS(X) X(EvalInterp) X(EvalWrap1d)

QV_MATH_HANDLERS(QV_HANDLER)
QV_CUT_HANDLERS(QV_HANDLER)
QV_PAD_HANDLERS(QV_HANDLER)
QV_RESHAPE_HANDLERS(QV_HANDLER)
QV_ORDER_HANDLERS(QV_HANDLER)
QV_INTERP_HANDLERS(QV_HANDLER)
QV_COMPLEX_HANDLERS(QV_HANDLER)
QV_CAT_HANDLERS(QV_HANDLER)
QV_REDUCE_HANDLERS(QV_HANDLER)

// Fourier transforms (builtin_fourier.cpp).
#define QV_FOURIER_HANDLERS(X)                                                                     \
    X(EvalFt)                                                                                      \
    X(EvalFtX) X(EvalFtY) X(EvalFtZ) X(EvalFtT) X(EvalMrFt) X(EvalMrFtX) X(EvalMrFtY)             \
        X(EvalMrFtZ) X(EvalMrFtT) X(EvalPnft) X(EvalPnftX) X(EvalPnftY) X(EvalPnftZ) X(EvalPnftT)
QV_FOURIER_HANDLERS(QV_HANDLER)

// Convolution, correlation and sums of squared differences (builtin_convolution.cpp).
#define QV_CONVOLUTION_HANDLERS(X)                                                                 \
    X(EvalCConv)                                                                                   \
    X(EvalCCorr) X(EvalConv) X(EvalCorr) X(EvalCCorr1d) X(EvalCCorr1dX) X(EvalCCorr1dY)            \
        X(EvalCCorr1dZ) X(EvalCCorr1dT) X(EvalCorr1d) X(EvalCorr1dX) X(EvalCorr1dY)                \
            X(EvalCorr1dZ) X(EvalCorr1dT) X(EvalCssd) X(EvalCssdX) X(EvalCssdY) X(EvalCssdZ)       \
                X(EvalCssdT) X(EvalSsd) X(EvalSsdX) X(EvalSsdY) X(EvalSsdZ) X(EvalSsdT)
QV_CONVOLUTION_HANDLERS(QV_HANDLER)

// Generators and window kernels (builtin_generators.cpp).
#define QV_GENERATOR_HANDLERS(X)                                                                   \
    X(EvalDelta)                                                                                   \
    X(EvalStep) X(EvalLine) X(EvalRamp) X(EvalBart) X(EvalBlack) X(EvalHann) X(EvalHamm)           \
        X(EvalDeltaX) X(EvalDeltaY) X(EvalDeltaZ) X(EvalDeltaT) X(EvalDeltaU) X(EvalDeltaV)        \
            X(EvalStepX) X(EvalStepY) X(EvalStepZ) X(EvalStepT) X(EvalStepU) X(EvalStepV)          \
                X(EvalLineX) X(EvalLineY) X(EvalLineZ) X(EvalLineT) X(EvalLineU) X(EvalLineV)      \
                    X(EvalRampX) X(EvalRampY) X(EvalRampZ) X(EvalRampT) X(EvalRampU) X(EvalRampV)
QV_GENERATOR_HANDLERS(QV_HANDLER)

// Vector and matrix operations (builtin_vector.cpp).
#define QV_VECTOR_HANDLERS(X)                                                                      \
    X(EvalDot)                                                                                     \
    X(EvalDotX) X(EvalDotY) X(EvalDotZ) X(EvalDotT) X(EvalCross) X(EvalCrossX) X(EvalCrossY)       \
        X(EvalCrossZ) X(EvalCrossT) X(EvalDiag) X(EvalMinv) X(EvalEye)
QV_VECTOR_HANDLERS(QV_HANDLER)

// Data management, printing and random data (builtin_data.cpp).
#define QV_DATA_HANDLERS(X)                                                                        \
    X(EvalMalloc)                                                                                  \
    X(EvalFree) X(EvalPrintf) X(EvalSelect) X(EvalGetRgb) X(EvalRand) X(EvalSRand) X(EvalNoise)
QV_DATA_HANDLERS(QV_HANDLER)

// ROI-based operations (builtin_roi.cpp).
#define QV_ROI_HANDLERS(X)                                                                         \
    X(EvalCrop1d)                                                                                  \
    X(EvalCrop2d) X(EvalFill1d) X(EvalFill2d) X(EvalStrip1d) X(EvalStrip2d) X(EvalPoints2d)        \
        X(EvalSet1dRoi) X(EvalSet2dRoi)
QV_ROI_HANDLERS(QV_HANDLER)

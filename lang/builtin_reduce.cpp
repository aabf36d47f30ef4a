// Projections, extremes and sums along the axes of a direction argument: max and min fold
// every selected axis in turn; mip, maxndx, minndx, proj, sumsqr and integrate chain their
// per-axis steps; mean and sd use the first selected axis only.

#include "lang/builtins.h"

#include "arrayops/frame/axes.h"
#include "arrayops/statistics/extremes.h"
#include "arrayops/statistics/mean_sd_median.h"
#include "arrayops/statistics/projection.h"
#include "core/data_space.h"
#include "core/ost_data.h"

namespace {

using namespace qv::lang;

using FoldWorker = int (*)(COstData& destination, const COstData& source);
using StepWorker = void (*)(COstData& destination, const COstData& source);

// The fold workers return a status that fold and firstAxis look at, with nonzero meaning failure.
// All the worker tables are indexed by axis number, in the order x, y, z, t, u, v.
constexpr FoldWorker kMax[kAxisCount] = { MaxX, MaxY, MaxZ, MaxT, MaxU, MaxV };
constexpr FoldWorker kMin[kAxisCount] = { MinX, MinY, MinZ, MinT, MinU, MinV };
constexpr FoldWorker kMean[kAxisCount] = { MeanX, MeanY, MeanZ, MeanT, MeanU, MeanV };
constexpr FoldWorker kSd[kAxisCount] = { SdX, SdY, SdZ, SdT, SdU, SdV };
// Workers from here on return nothing, so their steps report success whenever the call comes back;
// a failure has to leave them as an exception.
constexpr StepWorker kMip[kAxisCount] = { MipX, MipY, MipZ, MipT, MipU, MipV };
constexpr StepWorker kMaxIndex[kAxisCount]
    = { MaxIndexX, MaxIndexY, MaxIndexZ, MaxIndexT, MaxIndexU, MaxIndexV };
constexpr StepWorker kMinIndex[kAxisCount]
    = { MinIndexX, MinIndexY, MinIndexZ, MinIndexT, MinIndexU, MinIndexV };
constexpr StepWorker kProject[kAxisCount]
    = { ProjectX, ProjectY, ProjectZ, ProjectT, ProjectU, ProjectV };
constexpr StepWorker kIntegrate[kAxisCount]
    = { IntegrateX, IntegrateY, IntegrateZ, IntegrateT, IntegrateU, IntegrateV };
constexpr StepWorker kSumSqr[kAxisCount] = { SumSqrX, SumSqrY, SumSqrZ, SumSqrT, SumSqrU, SumSqrV };
// Recorded only when sumSqrStep gets no result record; other failures in that step go through
// HistoryStyle.
constexpr int kSumSqrCheck[kAxisCount] = { 10283, 10311, 10339, 10367, 10395, 10423 };

// max and min: every selected axis folded in turn, each into a fresh temporary.
int fold(const char* display, const FoldWorker workers[kAxisCount], COstData** result,
    CDataSpace* temporaries, COstData** arguments)
{
    SetFunction(display);
    return MessageStyle([&] {
        const COstData* direction = arguments[1];
        // The result starts out as the argument itself. With no axis selected, the caller gets the
        // input record back, not a copy, so the result of max or min may not be assumed to be a
        // fresh temporary.
        COstData* current = arguments[0];
        *result = current;
        for (int axis = 0; axis < kAxisCount; ++axis) {
            if (!IsAxis(direction, axis))
                continue;
            // NewResult also stores the new record in *result, so after the last selected axis
            // *result already names the final array. With x and z selected, the x worker reads the
            // argument and the z worker reads the x worker's output.
            COstData* next = NewResult(result, temporaries);
            // Any nonzero status becomes 1 and ends the loop, leaving the remaining axes undone.
            // By then *result names the record of the failed axis, so its content counts only when
            // the return value is 0.
            if (workers[axis](*next, *current))
                return 1;
            current = next;
        }
        return 0;
    });
}

// The per-axis step of mip, maxndx, minndx, proj and integrate (message style).
int step(const char* name, int axis, StepWorker worker, COstData** result, CDataSpace* temporaries,
    COstData** arguments)
{
    SetFunction(StepText(name, axis).c_str());
    return MessageStyle([&] {
        COstData& r = *NewResult(result, temporaries);
        // The new record is handed over without type, sizes or memory being set here, so the
        // worker has to shape and allocate it. sumSqrStep differs: its worker receives a finished
        // record.
        worker(r, *arguments[0]);
        return 0;
    });
}

// The per-axis step of sumsqr (history style): the result is shaped here.
int sumSqrStep(int axis, COstData** result, CDataSpace* temporaries, COstData** arguments)
{
    // Kept in a local, as is the text after it, so that the character pointers stay valid until
    // the step returns.
    const std::string display = StepText("sumsqr", axis);
    SetFunction(display.c_str());
    const std::string where = std::string("eval_sumsqr") + kAxisLetters[axis];
    // Taken from NewData directly, not through NewResult, so that a null record can be reported
    // with this step's own number and text. The pointer is stored in *result before the test,
    // which leaves *result null on that path.
    COstData* r = temporaries->NewData();
    *result = r;
    if (!r) {
        HistoryCheck(where.c_str(), kSumSqrCheck[axis]);
        SetText(eval_err_message, "out of memory");
        return 1;
    }
    return HistoryStyle(where.c_str(), [&] {
        const COstData& source = *arguments[0];
        // The order matters: type and sizes come from the source, ToFloat then changes the type,
        // the summed axis shrinks to 1, and only then is memory allocated, since its amount
        // depends on both. A 128 by 64 source summed along axis 1 gives a 128 by 1 result.
        r->CopyTypeRes(source);
        r->ToFloat();
        qv::Sizes n = qv::SizesOf(*r);
        n[axis] = 1;
        qv::SetSizes(*r, n);
        r->AllocateOrThrow();
        // The source is passed in its original type; only the result went through ToFloat.
        kSumSqr[axis](*r, source);
        return 0;
    });
}

// mean and sd: the first selected axis only.
int firstAxis(const char* display, const char* where, int check,
    const FoldWorker workers[kAxisCount], COstData** result, CDataSpace* temporaries,
    COstData** arguments)
{
    SetFunction(display);
    // The axis is settled before any record is requested. A negative value means that none was
    // found; the step then returns 1 without touching *result, and the name and number passed
    // along are there for reporting that case. If both y and t are selected, only y is reduced.
    const int axis = FirstSelectedAxis(arguments[1], { where, check });
    if (axis < 0)
        return 1;
    return MessageStyle([&] {
        COstData& r = *NewResult(result, temporaries);
        // The worker's status is handed back unchanged, whereas fold turns any nonzero status into
        // 1.
        return workers[axis](r, *arguments[0]);
    });
}

// Makes six plain functions for one axis. They are needed because the step tables hold EvalHandler
// pointers, while step and sumSqrStep take additional parameters such as the axis and the worker.
// AXIS picks both the worker and the axis in the display text, so the two cannot disagree within
// one function.
#define QV_REDUCE_STEPS(Ax, ax, AXIS)                                                              \
    int mip##Ax(COstData** r, CDataSpace* t, COstData** a, int)                                    \
    {                                                                                              \
        return step("mip", AXIS, kMip[AXIS], r, t, a);                                             \
    }                                                                                              \
    int maxndx##Ax(COstData** r, CDataSpace* t, COstData** a, int)                                 \
    {                                                                                              \
        return step("maxndx", AXIS, kMaxIndex[AXIS], r, t, a);                                     \
    }                                                                                              \
    int minndx##Ax(COstData** r, CDataSpace* t, COstData** a, int)                                 \
    {                                                                                              \
        return step("minndx", AXIS, kMinIndex[AXIS], r, t, a);                                     \
    }                                                                                              \
    int proj##Ax(COstData** r, CDataSpace* t, COstData** a, int)                                   \
    {                                                                                              \
        return step("proj", AXIS, kProject[AXIS], r, t, a);                                        \
    }                                                                                              \
    int integrate##Ax(COstData** r, CDataSpace* t, COstData** a, int)                              \
    {                                                                                              \
        return step("integrate", AXIS, kIntegrate[AXIS], r, t, a);                                 \
    }                                                                                              \
    int sumsqr##Ax(COstData** r, CDataSpace* t, COstData** a, int)                                 \
    {                                                                                              \
        return sumSqrStep(AXIS, r, t, a);                                                          \
    }
// Has to stay ahead of the step tables below, which take the addresses of the functions it
// creates, and of the per-axis handlers at the end, which call them by name.
QV_EACH_AXIS(QV_REDUCE_STEPS)
#undef QV_REDUCE_STEPS

#define QV_SIX(name)                                                                               \
    {                                                                                              \
        name##X, name##Y, name##Z, name##T, name##U, name##V                                       \
    }
constexpr EvalHandler kMipSteps[kAxisCount] = QV_SIX(mip);
// The name given to QV_SIX must be the exact prefix of the generated functions: maxndx expands to
// maxndxX, maxndxY and so on up to maxndxV.
constexpr EvalHandler kMaxNdxSteps[kAxisCount] = QV_SIX(maxndx);
constexpr EvalHandler kMinNdxSteps[kAxisCount] = QV_SIX(minndx);
constexpr EvalHandler kProjSteps[kAxisCount] = QV_SIX(proj);
constexpr EvalHandler kIntegrateSteps[kAxisCount] = QV_SIX(integrate);
// These entries lead to sumSqrStep, which shapes its own result; the entries of the other step
// tables lead to step.
constexpr EvalHandler kSumSqrSteps[kAxisCount] = QV_SIX(sumsqr);
#undef QV_SIX

} // namespace

// fold walks through the axes itself, so no step table is involved and the argument count is not
// needed. It expects the data in element 0 and the direction in element 1.
int EvalMax(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    return fold("max()", kMax, result, temporaries, arguments);
}

int EvalMin(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    return fold("min()", kMin, result, temporaries, arguments);
}

// The text eval_mean and its number are used only if no axis is selected; a failure in the worker
// goes through MessageStyle instead.
int EvalMean(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    return firstAxis("mean()", "eval_mean", 6517, kMean, result, temporaries, arguments);
}

// Takes the same path as EvalMean, with its own worker table and check pair.
int EvalSd(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    return firstAxis("sd()", "eval_sd", 9421, kSd, result, temporaries, arguments);
}

// The generated handlers do no checking of their own and set no function name. Each step sets the
// name with its axis included, so a failure is reported for the axis that was being worked on.
#define QV_CHAINED(Handler, steps)                                                                 \
    int Handler(COstData** result, CDataSpace* temporaries, COstData** arguments, int count)       \
    {                                                                                              \
        return DispatchChained(steps, result, temporaries, arguments, count);                      \
    }
// Each handler must be paired with the table of its own operation: all the tables have the same
// type, so a mix-up would still compile.
QV_CHAINED(EvalMip, kMipSteps)
QV_CHAINED(EvalMaxNdx, kMaxNdxSteps)
QV_CHAINED(EvalMinNdx, kMinNdxSteps)
QV_CHAINED(EvalProj, kProjSteps)
QV_CHAINED(EvalSumSqr, kSumSqrSteps)
QV_CHAINED(EvalIntegrate, kIntegrateSteps)
#undef QV_CHAINED

#define QV_REDUCE_ROWS(Ax)                                                                         \
    int EvalMip##Ax(COstData** r, CDataSpace* t, COstData** a, int n)                              \
    {                                                                                              \
        return mip##Ax(r, t, a, n);                                                                \
    }                                                                                              \
    int EvalProj##Ax(COstData** r, CDataSpace* t, COstData** a, int n)                             \
    {                                                                                              \
        return proj##Ax(r, t, a, n);                                                               \
    }                                                                                              \
    int EvalSumSqr##Ax(COstData** r, CDataSpace* t, COstData** a, int n)                           \
    {                                                                                              \
        return sumsqr##Ax(r, t, a, n);                                                             \
    }                                                                                              \
    int EvalIntegrate##Ax(COstData** r, CDataSpace* t, COstData** a, int n)                        \
    {                                                                                              \
        return integrate##Ax(r, t, a, n);                                                          \
    }
QV_REDUCE_ROWS(X)
QV_REDUCE_ROWS(Y)
QV_REDUCE_ROWS(Z)
QV_REDUCE_ROWS(T)
#undef QV_REDUCE_ROWS

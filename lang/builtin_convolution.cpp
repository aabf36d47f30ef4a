// Convolution, correlation and sliding sums of squared differences of a data array with a
// kernel: over all axes at once (cconv, ccorr, conv, corr) or along chosen axes (ccorr1d,
// corr1d, cssd, ssd). The circular forms wrap around the ends of the data; the others keep
// only the positions where the kernel lies inside the data.

#include "lang/builtins.h"

#include "arrayops/filters/convolution.h"
#include "arrayops/statistics/ssd.h"
#include "core/data_space.h"
#include "core/ost_data.h"

#include <string>

namespace {

using namespace qv::lang;

using PairWorker = void (*)(COstData&, const COstData&, const COstData&);
// The four worker tables are indexed by axis number, x = 0 to v = 5, and share one signature, so a
// misplaced entry would compile and silently work along another axis.
constexpr PairWorker kCCorr1d[kAxisCount]
    = { CCorr1dX, CCorr1dY, CCorr1dZ, CCorr1dT, CCorr1dU, CCorr1dV };
constexpr PairWorker kCorr1d[kAxisCount]
    = { Corr1dX, Corr1dY, Corr1dZ, Corr1dT, Corr1dU, Corr1dV };
// The circular workers, chosen when the step's Circular flag is true; kSsd holds their
// counterparts for false.
constexpr PairWorker kCssd[kAxisCount] = { CssdX, CssdY, CssdZ, CssdT, CssdU, CssdV };
constexpr PairWorker kSsd[kAxisCount] = { SsdX, SsdY, SsdZ, SsdT, SsdU, SsdV };

// The step texts of cssd and ssd as users know them (the display text, then the failure line).
constexpr const char* kCssdDisplay[kAxisCount]
    = { "cssd('x')", "csse('y')", "csse('z')", "csse('t')", "sse('u')", "ssd('v')" };
constexpr const char* kCssdFailure[kAxisCount]
    = { "cssd('x')", "csse('y')", "csse('z')", "csse('t')", "csse('u')", "csse('v')" };
// Serves ssd as both display text and failure line, where cssd keeps a table for each.
constexpr const char* kSsdText[kAxisCount]
    = { "sse('x')", "sse('y')", "sse('z')", "sse('t')", "sse('u')", "sse('v')" };

// Whole-array forms: arguments [d1, d0].
int wholeArray(const char* display, PairWorker worker, COstData** result, CDataSpace* temporaries,
    COstData** arguments)
{
    // The worker returns nothing, so it can signal failure only by throwing; reaching the end
    // means success and gives 0. It also has to set the type and size of the result, which is
    // handed over new.
    SetFunction(display);
    return MessageStyle([&] {
        COstData& r = *NewResult(result, temporaries);
        // For conv(d, k) the data d is arguments[1] and the kernel k is arguments[0], so the
        // worker sees them in the order they were written.
        worker(r, *arguments[1], *arguments[0]);
        return 0;
    });
}

// ccorr1d and corr1d steps: arguments [d1, d0], message style.
template <int A, bool Circular> int corrStep(
    COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    // Kept in a named string so that the pointer passed on the next line refers to text that lives
    // until the step returns.
    const std::string display = StepText(Circular ? "ccorr1d" : "corr1d", A);
    SetFunction(display.c_str());
    return MessageStyle([&] {
        // The flag picks the table and A the entry: corrStep<2, true> runs CCorr1dZ and
        // corrStep<2, false> runs Corr1dZ.
        COstData& r = *NewResult(result, temporaries);
        (Circular ? kCCorr1d : kCorr1d)[A](r, *arguments[1], *arguments[0]);
        return 0;
    });
}

// cssd and ssd steps: arguments [d1, d0], failures on the history.
template <int A, bool Circular> int ssdStep(
    COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    // Two texts are chosen per step: this one names the function at the start, and the one given
    // to StepHistoryStyle is used when the body fails.
    SetFunction(Circular ? kCssdDisplay[A] : kSsdText[A]);
    return StepHistoryStyle(Circular ? kCssdFailure[A] : kSsdText[A], [&] {
        // As in corrStep, the new result has no type or size yet, and the worker chosen by flag
        // and axis must supply them.
        COstData& r = *NewResult(result, temporaries);
        (Circular ? kCssd : kSsd)[A](r, *arguments[1], *arguments[0]);
        return 0;
    });
}

// The step tables are built from a template whose one parameter is the axis. This wrapper and the
// three after it fix the Circular flag so that the two-parameter steps fit that form.
template <int A> int ccorr1dStep(COstData** r, CDataSpace* t, COstData** a, int n)
{
    return corrStep<A, true>(r, t, a, n);
}
template <int A> int corr1dStep(COstData** r, CDataSpace* t, COstData** a, int n)
{
    return corrStep<A, false>(r, t, a, n);
}
template <int A> int cssdStep(COstData** r, CDataSpace* t, COstData** a, int n)
{
    return ssdStep<A, true>(r, t, a, n);
}
// Named apart from ssdStep, which is the shared two-parameter template that also serves cssd.
template <int A> int plainSsdStep(COstData** r, CDataSpace* t, COstData** a, int n)
{
    return ssdStep<A, false>(r, t, a, n);
}

// Each table lists one wrapper for the axes in number order, and the dispatchers below pick steps
// from it. The axis is a template argument, so every entry is a separate function.
QV_STEP_TABLE(kCCorr1dSteps, ccorr1dStep)
QV_STEP_TABLE(kCorr1dSteps, corr1dStep)
QV_STEP_TABLE(kCssdSteps, cssdStep)
QV_STEP_TABLE(kSsdSteps, plainSsdStep)

} // namespace

// The whole-array forms have no axis argument, so they need neither a table nor the count, and the
// two arrays sit at indices 0 and 1.
int EvalCConv(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    return wholeArray("cconv()", CConv, result, temporaries, arguments);
}

int EvalCCorr(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    return wholeArray("ccorr()", CCorr, result, temporaries, arguments);
}

int EvalConv(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    return wholeArray("conv()", Conv, result, temporaries, arguments);
}

int EvalCorr(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    return wholeArray("corr()", Corr, result, temporaries, arguments);
}

// Failures inside a step are dealt with by the step's own MessageStyle; nothing here covers what
// the dispatcher itself might throw.
int EvalCCorr1d(COstData** result, CDataSpace* temporaries, COstData** arguments, int count)
{
    return DispatchChained(kCCorr1dSteps, result, temporaries, arguments, count);
}

// The one chain with a handler of its own around it.
int EvalCorr1d(COstData** result, CDataSpace* temporaries, COstData** arguments, int count)
{
    // Each corr1d step already has its own handler, so this outer one adds cover for exceptions
    // raised between steps or while the axes are being read. The dispatcher's status passes
    // through as the return value.
    return MessageStyle(
        [&] { return DispatchChained(kCorr1dSteps, result, temporaries, arguments, count); });
}

// The steps report failures to the history, unlike those of ccorr1d and corr1d, so the two
// families should not share a table.
int EvalCssd(COstData** result, CDataSpace* temporaries, COstData** arguments, int count)
{
    return DispatchChained(kCssdSteps, result, temporaries, arguments, count);
}

int EvalSsd(COstData** result, CDataSpace* temporaries, COstData** arguments, int count)
{
    return DispatchChained(kSsdSteps, result, temporaries, arguments, count);
}

// Makes the single-axis entries visible to other sources, as the step templates are local to this
// one. They call a step directly, without DispatchChained, so the arguments must be just the
// kernel at index 0 and the data at index 1. AXIS becomes a template argument and has to be a
// constant.
#define QV_CONVOLUTION_ROWS(Ax, AXIS)                                                              \
    int EvalCCorr1d##Ax(COstData** r, CDataSpace* t, COstData** a, int n)                          \
    {                                                                                              \
        return ccorr1dStep<AXIS>(r, t, a, n);                                                      \
    }                                                                                              \
    int EvalCorr1d##Ax(COstData** r, CDataSpace* t, COstData** a, int n)                           \
    {                                                                                              \
        return corr1dStep<AXIS>(r, t, a, n);                                                       \
    }                                                                                              \
    int EvalCssd##Ax(COstData** r, CDataSpace* t, COstData** a, int n)                             \
    {                                                                                              \
        return cssdStep<AXIS>(r, t, a, n);                                                         \
    }                                                                                              \
    int EvalSsd##Ax(COstData** r, CDataSpace* t, COstData** a, int n)                              \
    {                                                                                              \
        return plainSsdStep<AXIS>(r, t, a, n);                                                     \
    }
// The number must agree with the letter, because the letter only forms the function name and the
// number selects the worker: (Z, 2) makes EvalSsdZ run SsdZ. Rows exist for x to t; u and v are
// reached through the step tables.
QV_CONVOLUTION_ROWS(X, 0)
QV_CONVOLUTION_ROWS(Y, 1)
QV_CONVOLUTION_ROWS(Z, 2)
QV_CONVOLUTION_ROWS(T, 3)
#undef QV_CONVOLUTION_ROWS

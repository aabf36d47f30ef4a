// Concatenation: cat joins two arrays along one axis; catm joins the range of global arrays
// between two names; catmd does so and then frees the range.

#include "lang/builtins.h"

#include "arrayops/frame/axes.h"
#include "arrayops/frame/chop_cat.h"
#include "core/data_space.h"
#include "core/ost_data.h"
#include "core/window_space.h"

namespace {

using namespace qv::lang;

using CatWorker = int (*)(COstData& destination, const COstData& a, const COstData& b);
// Indexed by axis number, so the order x, y, z, t, u, v has to match the numbers handed to the
// steps: kCat[2] is CatZ. A reordered row would join along the wrong axis without any compile
// error, as the workers share one signature.
constexpr CatWorker kCat[kAxisCount] = { CatX, CatY, CatZ, CatT, CatU, CatV };
// Same axis order as kCat. These workers get the two end arrays of the range where kCat's get the
// two arrays to join.
constexpr CatWorker kCatMultiple[kAxisCount]
    = { CatMultipleX, CatMultipleY, CatMultipleZ, CatMultipleT, CatMultipleU, CatMultipleV };

// cat step: arguments [d1, d0].
int catStep(int axis, COstData** result, CDataSpace* temporaries, COstData** arguments)
{
    // The name is written before the body runs, so a failure inside it is reported under this
    // step's own text, built from the word and the axis.
    SetFunction(StepText("cat", axis).c_str());
    return MessageStyle([&] {
        const COstData& d0 = *arguments[1];
        const COstData& d1 = *arguments[0];
        // The joined axis is the one on which the two sizes may differ, so it is left out of the
        // check. With axis 1, the sizes on x, z, t, u and v are compared and y is free. The call's
        // result is not used, so a mismatch can stop the step only by throwing, and that happens
        // before a result is made.
        for (int k = 0; k < kAxisCount; ++k)
            if (k != axis)
                qv::CheckResAxis(k, d0, d1);
        COstData& r = *NewResult(result, temporaries);
        return kCat[axis](r, d0, d1);
    });
}

// catm and catmd steps: arguments [dn, d0], both arrays of the global data space.
int catMultipleStep(
    int axis, bool free, COstData** result, CDataSpace* temporaries, COstData** arguments)
{
    // One body serves both functions; the flag picks the name here and later decides whether the
    // range is released.
    SetFunction(StepText(free ? "catmd" : "catm", axis).c_str());
    return MessageStyle([&] {
        COstData* d0 = arguments[1];
        COstData* dn = arguments[0];
        CDataSpace& global = qv::globalDataSpace();
        // Only catm along x takes this branch, which leaves a history entry for the end that
        // fails. The other eleven combinations, catmd along x among them, go through FindSlot.
        if (axis == 0 && !free) {
            if (!global.IsDataValid(d0)) {
                HistoryCheck("eval_catmx", 2570);
                throw "internal error, invalid data";
            }
            if (!global.IsDataValid(dn)) {
                HistoryCheck("eval_catmx", 2571);
                throw "internal error, invalid data";
            }
        } else {
            // The returned values are dropped: the calls matter here only for what they do when an
            // array has no slot, not for where the slot is.
            global.FindSlot(d0);
            global.FindSlot(dn);
        }
        // The array a running tool's name stands for stays (see free).
        if (free && IsRangeInUse(d0, dn))
            throw "can not free data in use";
        // Made after the validity and in-use tests, so a refused call creates no result.
        COstData& r = *NewResult(result, temporaries);
        const int status = kCatMultiple[axis](r, *d0, *dn);
        // The range is released last, because the worker reads those arrays while it fills the
        // result. A non-zero status or an exception skips this, and the source arrays stay in the
        // data space.
        if (status == 0 && free)
            FreeDataRange(d0, dn);
        return status;
    });
}

// Stamps out the three steps of one axis with the signature EvalHandler asks for. The axis becomes
// a constant inside each function, and the unnamed count is ignored because a step works on a
// fixed pair of arguments.
#define QV_CAT_STEPS(Ax, ax, AXIS)                                                                 \
    int cat##Ax(COstData** result, CDataSpace* temporaries, COstData** arguments, int)             \
    {                                                                                              \
        return catStep(AXIS, result, temporaries, arguments);                                      \
    }                                                                                              \
    int catm##Ax(COstData** result, CDataSpace* temporaries, COstData** arguments, int)            \
    {                                                                                              \
        return catMultipleStep(AXIS, false, result, temporaries, arguments);                       \
    }                                                                                              \
    int catmd##Ax(COstData** result, CDataSpace* temporaries, COstData** arguments, int)           \
    {                                                                                              \
        return catMultipleStep(AXIS, true, result, temporaries, arguments);                        \
    }
QV_EACH_AXIS(QV_CAT_STEPS)
#undef QV_CAT_STEPS

constexpr EvalHandler kCatSteps[kAxisCount] = { catX, catY, catZ, catT, catU, catV };
constexpr EvalHandler kCatMSteps[kAxisCount] = { catmX, catmY, catmZ, catmT, catmU, catmV };
constexpr EvalHandler kCatMDSteps[kAxisCount] = { catmdX, catmdY, catmdZ, catmdT, catmdU, catmdV };

} // namespace

// The steps do not look at count; it is passed on for DispatchOneAxis, which also gets the table
// to pick the step from.
int EvalCat(COstData** result, CDataSpace* temporaries, COstData** arguments, int count)
{
    return DispatchOneAxis("cat()", kCatSteps, result, temporaries, arguments, count);
}

int EvalCatM(COstData** result, CDataSpace* temporaries, COstData** arguments, int count)
{
    return DispatchOneAxis("catm()", kCatMSteps, result, temporaries, arguments, count);
}

// Differs from catm in the table alone: its steps pass true for the free flag, so a successful
// call also removes the source range.
int EvalCatMD(COstData** result, CDataSpace* temporaries, COstData** arguments, int count)
{
    return DispatchOneAxis("catmd()", kCatMDSteps, result, temporaries, arguments, count);
}

// Gives the steps names that can be called from other sources, since catX and its siblings are
// local to this one. These entries skip DispatchOneAxis: the pasted letter has already fixed the
// axis, so the argument array must hold the two arrays at indices 0 and 1.
#define QV_CAT_ROWS(Ax, ax, AXIS)                                                                  \
    int EvalCat##Ax(COstData** r, CDataSpace* t, COstData** a, int n)                              \
    {                                                                                              \
        return cat##Ax(r, t, a, n);                                                                \
    }                                                                                              \
    int EvalCatM##Ax(COstData** r, CDataSpace* t, COstData** a, int n)                             \
    {                                                                                              \
        return catm##Ax(r, t, a, n);                                                               \
    }                                                                                              \
    int EvalCatMD##Ax(COstData** r, CDataSpace* t, COstData** a, int n)                            \
    {                                                                                              \
        return catmd##Ax(r, t, a, n);                                                              \
    }
QV_CAT_ROWS(X, x, 0)
QV_CAT_ROWS(Y, y, 1)
QV_CAT_ROWS(Z, z, 2)
QV_CAT_ROWS(T, t, 3)
#undef QV_CAT_ROWS

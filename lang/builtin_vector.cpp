// One axis as a vector (dot, cross) or an axis pair as a matrix (diag, minv, eye).

#include "lang/builtins.h"

#include "arrayops/filters/cross_dot.h"
#include "arrayops/frame/element_runs.h"
#include "arrayops/frame/transpose_diag.h"
#include "arrayops/matrix/matrix_inverse.h"
#include "core/data_space.h"
#include "core/ost_data.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using namespace qv::lang;

using PairWorker = void (*)(COstData&, const COstData&, const COstData&);
// Both tables are indexed by axis 0..5 in the order x .. v, and their workers share one signature,
// so a step can pick its worker from either by axis alone.
constexpr PairWorker kDot[kAxisCount] = { DotX, DotY, DotZ, DotT, DotU, DotV };
constexpr PairWorker kCross[kAxisCount] = { CrossX, CrossY, CrossZ, CrossT, CrossU, CrossV };

// dot and cross steps: arguments [c, b].
template <int A, bool Cross> int vectorStep(
    COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    const std::string display = StepText(Cross ? "cross" : "dot", A);
    SetFunction(display.c_str());
    return MessageStyle([&] {
        // Arguments arrive last-first, so the worker gets arguments[1], the first operand as
        // written, before arguments[0]. Swapping them would turn the sign of a cross product.
        COstData& r = *NewResult(result, temporaries);
        (Cross ? kCross : kDot)[A](r, *arguments[1], *arguments[0]);
        return 0;
    });
}

// Leaves the axis as the one open template argument, for the step table and for the named handlers
// at the end of the file.
template <int A> int dotStep(COstData** r, CDataSpace* t, COstData** a, int n)
{
    return vectorStep<A, false>(r, t, a, n);
}
template <int A> int crossStep(COstData** r, CDataSpace* t, COstData** a, int n)
{
    return vectorStep<A, true>(r, t, a, n);
}

QV_STEP_TABLE(kDotSteps, dotStep)
QV_STEP_TABLE(kCrossSteps, crossStep)

// The workers of an axis pair a < b.
struct PairWorkers {
    int a;
    int b;
    const char* letters;
    // Answers its own 0 or 1, which EvalDiag passes on; inverse answers nothing, so EvalMinv takes
    // its return as success.
    int (*diag)(COstData&, const COstData&);
    void (*inverse)(COstData&, const COstData&);
};

// Pr is pasted into the worker names and pr becomes the display letters: Pr = Xy with pr = xy
// gives DiagXy, MatrixInverseXy and "xy".
#define QV_PAIR_ENTRY(Pr, pr, A, B) { A, B, #pr, Diag##Pr, MatrixInverse##Pr },
constexpr PairWorkers kPairs[] = { QV_EACH_PAIR(QV_PAIR_ENTRY) };
#undef QV_PAIR_ENTRY

// The pair of the first two selected axes; null when fewer than two are selected.
const PairWorkers* choosePair(const COstData* direction)
{
    // The scan runs upward from x, so first is always below axis, as the table's a < b needs. The
    // order of letters in a text does not matter: "zx" gives first = 0, then axis = 2, the pair
    // x-z. An integer code 1..6 selects one axis and so ends in null.
    int first = -1;
    for (int axis = 0; axis < kAxisCount; ++axis) {
        if (!IsAxis(direction, axis))
            continue;
        if (first < 0) {
            first = axis;
            continue;
        }
        for (const PairWorkers& p : kPairs)
            if (p.a == first && p.b == axis)
                return &p;
    }
    return nullptr;
}

} // namespace

int EvalDot(COstData** result, CDataSpace* temporaries, COstData** arguments, int count)
{
    return DispatchOneAxis(
        "dot()", kDotSteps, result, temporaries, arguments, count, { "eval_dot", 4806 });
}

int EvalCross(COstData** result, CDataSpace* temporaries, COstData** arguments, int count)
{
    // With where left null, a direction without an axis gives only this message and no history
    // line, unlike dot.
    return DispatchOneAxis("cross", kCrossSteps, result, temporaries, arguments, count,
        { .message = "direction invalid" });
}

// Arguments [d0, direction].
int EvalDiag(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("trace()");
    return MessageStyle([&] {
        COstData& r = *NewResult(result, temporaries);
        const PairWorkers* pair = choosePair(arguments[1]);
        if (!pair) {
            HistoryCheck("eval_diag", 10747);
            SetText(eval_err_message, "invalid direction");
            return 1;
        }
        return pair->diag(r, *arguments[0]);
    });
}

// Arguments [d0, direction].
int EvalMinv(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("minv()");
    // Checked before NewResult, so a bad direction leaves the result slot untouched.
    const PairWorkers* pair = choosePair(arguments[1]);
    if (!pair) {
        SetText(eval_err_message, "invalid direction");
        return 1;
    }
    // Once the pair is known the display text names it, for example minv('xy'), so a failure of
    // the inversion shows which axes were used.
    const std::string display = std::string("minv('") + pair->letters + "')";
    SetFunction(display.c_str());
    return MessageStyle([&] {
        COstData& r = *NewResult(result, temporaries);
        pair->inverse(r, *arguments[0]);
        return 0;
    });
}

// Arguments [n, direction]. Fewer than two selected axes would put the diagonal past the
// array: refused.
int EvalEye(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("eye()");
    return MessageStyle([&] {
        const COstData* direction = arguments[1];
        const std::uint64_t n = qv::FirstAsUInt64(*arguments[0]);
        std::uint64_t s[kAxisCount];
        int selected = 0;
        for (int axis = 0; axis < kAxisCount; ++axis) {
            const bool on = IsAxis(direction, axis) != 0;
            selected += on ? 1 : 0;
            // Selected axes get size n and the others 1, so the direction alone shapes the matrix:
            // n = 3 with "xz" gives 3 x 1 x 3.
            s[axis] = on ? n : 1;
        }
        if (selected < 2)
            throw "invalid direction";
        COstData& r = *NewResult(result, temporaries);
        r.SetTypeRes(qv::kTypeR4, s[0], s[1], s[2], s[3], s[4], s[5]);
        r.AllocateOrThrow();
        auto* p = static_cast<float*>(r.GetBuffer());
        // The loop below writes only the diagonal, so every other element needs its zero from
        // here.
        std::memset(p, 0, r.GetCount() * sizeof(float));
        // A step of n + 1 moves one along both of the first two selected axes, since unselected
        // axes of size 1 add no stride. For n = 3 the ones land at 0, 4 and 8. With a third axis
        // selected, only its first plane gets a diagonal.
        for (std::uint64_t i = 0; i < n; ++i)
            p[i * (n + 1)] = 1.0f;
        return 0;
    });
}

// The named handlers take [c, b] without a direction and call the step directly, so no axis test
// runs.
#define QV_VECTOR_ROWS(Ax, AXIS)                                                                   \
    int EvalDot##Ax(COstData** r, CDataSpace* t, COstData** a, int n)                              \
    {                                                                                              \
        return dotStep<AXIS>(r, t, a, n);                                                          \
    }                                                                                              \
    int EvalCross##Ax(COstData** r, CDataSpace* t, COstData** a, int n)                            \
    {                                                                                              \
        return crossStep<AXIS>(r, t, a, n);                                                        \
    }
// Rows exist for x to t only; u and v are reached through the direction argument of EvalDot and
// EvalCross, whose tables hold all six axes.
QV_VECTOR_ROWS(X, 0)
QV_VECTOR_ROWS(Y, 1)
QV_VECTOR_ROWS(Z, 2)
QV_VECTOR_ROWS(T, 3)
#undef QV_VECTOR_ROWS

// Cutting, chopping, filling and stripping: cut keeps the slab between two indexes, chop
// negates the odd indexes, fill overwrites a range (or a radius band) with one value and
// strip keeps the range and overwrites the rest.

#include "lang/builtins.h"

#include "arrayops/frame/axes.h"
#include "arrayops/frame/chop_cat.h"
#include "arrayops/frame/element_runs.h"
#include "arrayops/frame/flip_fill_strip.h"
#include "core/data_space.h"
#include "core/ost_data.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace qv::lang;

using ChopWorker = int (*)(COstData& destination, const COstData& source);
// Entry A has to be the worker for axis A, in the order x, y, z, t, u, v: the step templates below
// index these tables with their axis number, so a swapped entry would silently work along the
// wrong axis.
constexpr ChopWorker kChop[kAxisCount] = { ChopX, ChopY, ChopZ, ChopT, ChopU, ChopV };
using FillWorker = void (*)(COstData&, const COstData&, const COstData&, std::uint64_t,
    std::uint64_t);
// A fill worker returns no status, so fillStep supplies the 0 itself; chop and strip workers
// return an int that becomes the status of the step.
constexpr FillWorker kFill[kAxisCount] = { FillX, FillY, FillZ, FillT, FillU, FillV };
using StripWorker = int (*)(
    COstData&, const COstData&, const COstData&, const COstData&, const COstData&);
// Read in two ways: stripStep picks its entry at compile time, EvalStrip with the axis it finds in
// the direction at run time.
constexpr StripWorker kStrip[kAxisCount] = { StripX, StripY, StripZ, StripT, StripU, StripV };

// chop step: arguments [d0]. The worker reports its own failures.
template <int A> int chopStep(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction(StepText("chop", A).c_str());
    return Unguarded([&] {
        COstData& r = *NewResult(result, temporaries);
        return kChop[A](r, *arguments[0]);
    });
}

// cut step: arguments [j, i, d0].
template <int A> int cutStep(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction(StepText("cut", A).c_str());
    // One row per axis and two numbers per row: the first is logged when the smaller index is out
    // of range, the second when only the larger one is.
    static constexpr int kNumbers[kAxisCount][2]
        = { { 4109, 4110 }, { 4162, 4163 }, { 4215, 4216 }, { 4268, 4269 }, { 4319, 4320 },
              { 4370, 4371 } };
    return MessageStyle([&] {
        const COstData& d0 = *arguments[2];
        const std::uint64_t i = qv::FirstAsUInt64(*arguments[1]);
        const std::uint64_t j = qv::FirstAsUInt64(*arguments[0]);
        // The indexes may come in either order. With i = 7 and j = 3, lo is 3 and hi is 7.
        const std::uint64_t lo = i < j ? i : j, hi = i < j ? j : i;
        const std::uint64_t n = d0.GetRes(A);
        const std::string where = std::string("eval_cut") + kAxisLetters[A];
        const std::string message = std::string(1, kAxisLetters[A]) + " index > resolution";
        // Tested before NewResult, so a refused cut makes no result. Both indexes are zero-based
        // and must be below n; an axis of length 0 therefore refuses any pair. As lo <= hi,
        // testing lo first tells "both outside" from "only hi outside".
        if (lo >= n || hi >= n) {
            HistoryCheck(where.c_str(), kNumbers[A][lo >= n ? 0 : 1]);
            SetText(eval_err_message, message.c_str());
            return 1;
        }
        COstData& r = *NewResult(result, temporaries);
        qv::Sizes s = qv::SizesOf(d0);
        // Both ends are kept, hence the + 1: 3 and 7 give 5 samples, and equal indexes give a slab
        // of one. The other sizes stay as in d0.
        s[A] = hi - lo + 1;
        r.SetType(d0.GetType());
        qv::SetSizes(r, s);
        r.AllocateOrThrow();
        const qv::AxisView v = qv::AxisViewOf(d0, A);
        const std::uint64_t es = std::uint64_t(d0.GetElementSize());
        // Bytes in one step along the axis: the elements of the faster axes times the element
        // size. Cutting along y in an array 4 wide with 4-byte elements gives 16.
        const std::uint64_t slab = v.inner * es;
        const char* src = static_cast<const char*>(d0.GetBuffer());
        char* dst = static_cast<char*>(r.GetBuffer());
        // The kept range is contiguous within one pass over the axis, so one memcpy per outer
        // position is enough. For y with n = 10, lo = 3, s[A] = 5 and slab = 16, pass o = 1 reads
        // 80 bytes from offset (10 + 3) * 16 = 208 and writes them at 1 * 5 * 16 = 80. The source
        // advances by the old length n, the destination by the new length s[A].
        for (std::uint64_t o = 0; o < v.outer; ++o)
            std::memcpy(dst + o * s[A] * slab, src + (o * n + lo) * slab, s[A] * slab);
        return 0;
    });
}

// fill step along an axis: arguments [fill, j, i, d0].
template <int A> int fillStep(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction(StepText("fill", A).c_str());
    return MessageStyle([&] {
        const std::uint64_t i = qv::FirstAsUInt64(*arguments[2]);
        const std::uint64_t j = qv::FirstAsUInt64(*arguments[1]);
        COstData& r = *NewResult(result, temporaries);
        // The worker takes the source before the fill value, the reverse of their places in
        // arguments, and the smaller index before the larger, so the caller may give the two ends
        // in either order.
        kFill[A](r, *arguments[3], *arguments[0], i < j ? i : j, i < j ? j : i);
        return 0;
    });
}

// The radial fill: the band i <= radius <= j (not reordered, compared in single precision)
// of every x-y plane (volume: x-y-z) takes the value.
int fillRadial(bool volume, COstData** result, CDataSpace* temporaries, COstData** arguments)
{
    SetFunction(volume ? "fills()" : "fillr()");
    return MessageStyle([&] {
        const COstData& d0 = *arguments[3];
        // Since the bounds are not swapped, i > j describes an empty band and the result is a
        // plain copy of d0.
        const float lo = float(qv::FirstInteger<std::uint64_t>(*arguments[2]));
        const float hi = float(qv::FirstInteger<std::uint64_t>(*arguments[1]));
        COstData& r = *NewResult(result, temporaries);
        r.CopyTypeRes(d0);
        r.AllocateOrThrow();
        // The value is converted to the result's element type once, ahead of the loop, so that its
        // bytes can be copied over an element as they are.
        const qv::ElementBytes e = qv::FirstElementAs(r.GetType(), *arguments[0]);
        const std::uint64_t nx = d0.GetRes(0), ny = d0.GetRes(1);
        const std::uint64_t nz = volume ? d0.GetRes(2) : 1;
        // The pattern repeats after one plane or one volume. Higher axes only add repeats: a 5 x 5
        // x 3 array has period 25 and count 75, so the planar band is applied to three planes.
        const std::uint64_t period = nx * ny * nz, count = d0.GetCount();
        // An empty array returns here with its result already made; going on would divide by zero
        // in k % period.
        if (period == 0 || count == 0)
            return 0;
        // The centre is the midpoint between the first and last index: 2 for a length of 5, 1.5
        // for a length of 4, where no sample has radius 0.
        const double cx = (double(nx) - 1) / 2, cy = (double(ny) - 1) / 2;
        const double cz = (double(nz) - 1) / 2;
        const std::uint64_t es = std::uint64_t(d0.GetElementSize());
        const char* src = static_cast<const char*>(d0.GetBuffer());
        char* dst = static_cast<char*>(r.GetBuffer());
        // x runs fastest, then y, then z. In a 5 x 5 plane k = 2 is x = 2, y = 0, which lies at
        // (0, -2) from the centre and has radius 2, so a band of 1 to 2 fills it. The corner k = 0
        // has radius 2.83 and is copied, as is the centre with radius 0.
        for (std::uint64_t k = 0; k < count; ++k) {
            const std::uint64_t p = k % period;
            const double x = double(p % nx) - cx, y = double(p / nx % ny) - cy;
            float radius;
            if (volume) {
                const double z = double(p / (nx * ny)) - cz;
                // Rounding differs by branch: here the squares are rounded to float before they
                // are added, while the planar branch rounds only the finished root. Elements on
                // the very edge of the band can depend on this, so the two formulas are not
                // interchangeable.
                radius = std::sqrt(float(x * x) + float(y * y) + float(z * z));
            } else {
                radius = float(std::sqrt(y * y + x * x));
            }
            const bool inBand = lo <= radius && radius <= hi;
            // Writes each element exactly once, from the fill value or from the same position in
            // d0; the source is never modified.
            std::memcpy(dst + k * es, inBand ? e.bytes : src + k * es, es);
        }
        return 0;
    });
}

int fillR(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    return fillRadial(false, result, temporaries, arguments);
}

int fillS(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    return fillRadial(true, result, temporaries, arguments);
}

// strip step: arguments [fill, j, i, d0]; history style, display texts "strip('x')" ..
// "strip('t')", "strip('r')", "strip('s')".
int stripWith(const std::string& display, StripWorker worker, COstData** result,
    CDataSpace* temporaries, COstData** arguments)
{
    SetFunction(display.c_str());
    return StepHistoryStyle(display.c_str(), [&] {
        COstData& r = *NewResult(result, temporaries);
        // The arguments are handed over back to front: the worker expects d0, i, j, fill, while
        // the list holds fill, j, i, d0. The worker's own status is passed on.
        return worker(r, *arguments[3], *arguments[2], *arguments[1], *arguments[0]);
    });
}

template <int A> int stripStep(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    return stripWith(StepText("strip", A), kStrip[A], result, temporaries, arguments);
}

// Handlers for DispatchChained, again indexed by axis. Strip has no such table because it works on
// a single direction and does not chain.
constexpr EvalHandler kChopSteps[kAxisCount] = { chopStep<0>, chopStep<1>, chopStep<2>,
    chopStep<3>, chopStep<4>, chopStep<5> };
constexpr EvalHandler kCutSteps[kAxisCount]
    = { cutStep<0>, cutStep<1>, cutStep<2>, cutStep<3>, cutStep<4>, cutStep<5> };
constexpr EvalHandler kFillSteps[kAxisCount]
    = { fillStep<0>, fillStep<1>, fillStep<2>, fillStep<3>, fillStep<4>, fillStep<5> };

} // namespace

// Chaining makes the signs multiply. With x and y selected, an element at odd x and even y is
// negated once, while one at odd x and odd y is negated twice and keeps its sign.
int EvalChop(COstData** result, CDataSpace* temporaries, COstData** arguments, int count)
{
    return DispatchChained(kChopSteps, result, temporaries, arguments, count);
}

// The same pair of indexes serves each selected axis. Indexes 3 and 7 on x and y turn a 10 x 10
// array into 5 x 5, and an axis too short for them makes the cut fail.
int EvalCut(COstData** result, CDataSpace* temporaries, COstData** arguments, int count)
{
    return DispatchChained(kCutSteps, result, temporaries, arguments, count);
}

// The axes in turn, then the radius in the plane and in the volume, each on the previous
// result.
int EvalFill(COstData** result, CDataSpace* temporaries, COstData** arguments, int count)
{
    const COstData* direction = arguments[count - 1];
    const int status = DispatchChained(kFillSteps, result, temporaries, arguments, count);
    if (status)
        return status;
    // The radial steps take no direction, so the last argument is dropped. That leaves d0 as the
    // last entry, the slot the loop replaces.
    std::vector<COstData*> copy(arguments, arguments + count - 1);
    const EvalHandler radial[2] = { fillR, fillS };
    const int selected[2] = { IsRadial(direction), IsSpherical(direction) };
    for (int k = 0; k < 2; ++k) {
        if (!selected[k])
            continue;
        // The previous result takes the place of d0, so the radial fill adds to what the axis
        // fills wrote. With both kinds selected, the spherical pass reads the output of the planar
        // one.
        copy.back() = *result;
        COstData* out = nullptr;
        const int s = radial[k](&out, temporaries, copy.data(), count - 1);
        *result = out;
        if (s)
            return s;
    }
    return 0;
}

// One axis only, tested in the order r, s, x .. v; the worker is called directly.
int EvalStrip(COstData** result, CDataSpace* temporaries, COstData** arguments, int count)
{
    SetFunction("strip()");
    // Operands are addressed from the end of the list, with direction last and d0 just before it;
    // this order mirrors the one in stripWith, shifted by the extra direction argument.
    const COstData* direction = arguments[count - 1];
    COstData& r = *NewResult(result, temporaries);
    const COstData& d0 = *arguments[count - 2];
    const COstData& i = *arguments[count - 3];
    const COstData& j = *arguments[count - 4];
    const COstData& fill = *arguments[count - 5];
    // The first match wins: a direction that names both r and x is stripped by radius only, and
    // the x part is not applied.
    if (IsRadial(direction))
        return StripR(r, d0, i, j, fill);
    if (IsSpherical(direction))
        return StripS(r, d0, i, j, fill);
    const int axis = FirstSelectedAxis(direction, { "eval_strip", 10096 });
    // A negative axis means the direction selected none, and the call fails with 1 before kStrip
    // is indexed.
    return axis < 0 ? 1 : kStrip[axis](r, d0, i, j, fill);
}

int EvalFillR(COstData** r, CDataSpace* t, COstData** a, int n)
{
    return fillR(r, t, a, n);
}
int EvalFillS(COstData** r, CDataSpace* t, COstData** a, int n)
{
    return fillS(r, t, a, n);
}
int EvalStripR(COstData** r, CDataSpace* t, COstData** a, int)
{
    return stripWith("strip('r')", StripR, r, t, a);
}
int EvalStripS(COstData** r, CDataSpace* t, COstData** a, int)
{
    return stripWith("strip('s')", StripS, r, t, a);
}

// Entry points with the axis fixed in the name. They take the step's own argument list, without a
// direction, and reach the same templates as the general functions, so a change to a step affects
// both forms.
#define QV_CUT_ROWS(Ax, AXIS)                                                                      \
    int EvalChop##Ax(COstData** r, CDataSpace* t, COstData** a, int n)                             \
    {                                                                                              \
        return chopStep<AXIS>(r, t, a, n);                                                         \
    }                                                                                              \
    int EvalCut##Ax(COstData** r, CDataSpace* t, COstData** a, int n)                              \
    {                                                                                              \
        return cutStep<AXIS>(r, t, a, n);                                                          \
    }                                                                                              \
    int EvalFill##Ax(COstData** r, CDataSpace* t, COstData** a, int n)                             \
    {                                                                                              \
        return fillStep<AXIS>(r, t, a, n);                                                         \
    }                                                                                              \
    int EvalStrip##Ax(COstData** r, CDataSpace* t, COstData** a, int n)                            \
    {                                                                                              \
        return stripStep<AXIS>(r, t, a, n);                                                        \
    }
// The number must be the axis's position in the tables above. Only x to t get named forms here; u
// and v are reached through the functions that take a direction.
QV_CUT_ROWS(X, 0)
QV_CUT_ROWS(Y, 1)
QV_CUT_ROWS(Z, 2)
QV_CUT_ROWS(T, 3)
#undef QV_CUT_ROWS

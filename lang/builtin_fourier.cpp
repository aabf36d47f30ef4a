// Fourier transforms along the axes: ft (each axis padded to a power of two, centred), mrft
// (the array's own length) and pnft (partially sampled k-space lines, homodyne
// reconstruction). Every result is complex r4; neither direction scales.

#include "lang/builtins.h"

#include "arrayops/fourier/ft_engine.h"
#include "arrayops/fourier/ft_options.h"
#include "arrayops/frame/axes.h"
#include "arrayops/frame/rotate_crop.h"
#include "arrayops/frame/shift_ramp_pad.h"
#include "core/data_space.h"
#include "core/ost_data.h"

#include <cstdint>
#include <string>

namespace {

using namespace qv::lang;

// The process-wide transform engine.
CFt& theFt()
{
    static CFt ft;
    return ft;
}

using FtMember = int (CFt::*)(COstData&, const CFtOptions&);
using MrFtMember = void (CFt::*)(COstData&, const CFtOptions&);
constexpr FtMember kFt[kAxisCount]
    = { &CFt::FtX, &CFt::FtY, &CFt::FtZ, &CFt::FtT, &CFt::FtU, &CFt::FtV };
constexpr MrFtMember kMrFt[kAxisCount]
    = { &CFt::MrFtX, &CFt::MrFtY, &CFt::MrFtZ, &CFt::MrFtT, &CFt::MrFtU, &CFt::MrFtV };
constexpr FtMember kHomodyne[kAxisCount] = { &CFt::HomodyneX, &CFt::HomodyneY, &CFt::HomodyneZ,
    &CFt::HomodyneT, &CFt::HomodyneU, &CFt::HomodyneV };
using PadWorker = void (*)(COstData&, const COstData&, std::uint64_t, std::uint64_t);
constexpr PadWorker kPadAlong[kAxisCount] = { PadX, PadY, PadZ, PadT, PadU, PadV };

// The options of one step, cleared when the step ends, also on failure.
struct StepOptions {
    CFtOptions options;
    ~StepOptions() { options.Clear(); }
};

// A fresh complex r4 result with d0's sizes, length along axis.
COstData& complexResult(COstData** result, CDataSpace* temporaries, const COstData& d0, int axis,
    std::uint64_t length)
{
    COstData& r = *NewResult(result, temporaries);
    qv::Sizes s = qv::SizesOf(d0);
    s[axis] = length;
    r.SetType(qv::kTypeComplexR4);
    qv::SetSizes(r, s);
    r.AllocateOrThrow();
    return r;
}

// ft and mrft steps: arguments [chopa, inv, chopb, d0].
template <int A, bool Pow2> int transformStep(
    COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    const std::string display = (!Pow2 && A == 3) ? std::string("mrftt()")
                                                  : StepText(Pow2 ? "ft" : "mrft", A);
    SetFunction(display.c_str());
    return MessageStyle([&] {
        StepOptions step;
        CFtOptions& o = step.options;
        const COstData& d0 = *arguments[3];
        if (FirstInt32(*arguments[1]) != 0)
            o.InitInverse();
        else
            o.InitForward();
        o.chopBefore = FirstInt32(*arguments[2]) != 0 ? 1 : 0;
        o.chopAfter = FirstInt32(*arguments[0]) != 0 ? 1 : 0;
        const std::uint64_t n = d0.GetRes(A);
        std::uint64_t length = n;
        if (Pow2) {
            length = NextPow2(n);
            if (length == 0)
                throw "size too large";
        }
        COstData& r = complexResult(result, temporaries, d0, A, length);
        CopyCentred(r, d0);
        // The engine chops before and after its transform.
        if (Pow2) {
            // The engine writes its own history line; the step fails instead of handing on
            // an untransformed array.
            if ((theFt().*kFt[A])(r, o) != 0)
                throw "ft error";
        } else {
            (theFt().*kMrFt[A])(r, o);
        }
        return 0;
    });
}

// pnft step: arguments [options, filter, center, d0].
template <int A> int pnftStep(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    const std::string display = StepText("pnft", A);
    SetFunction(display.c_str());
    return MessageStyle([&] {
        StepOptions step;
        CFtOptions& o = step.options;
        const COstData& d0 = *arguments[3];
        const std::int32_t c = FirstInt32(*arguments[2]);
        // The filter and the option bits are codes: one no 32-bit integer holds is refused
        // (the centre is refused below when it is not inside the line).
        const auto f = qv::FirstInteger<std::int32_t>(*arguments[1]);
        const auto bits = qv::FirstInteger<std::int32_t>(*arguments[0]);
        const std::uint64_t n = d0.GetRes(A);
        // A centre outside the line would give negative zero counts; one on its last sample
        // leaves no band on both sides of it to estimate the phase from.
        if (c <= 0 || static_cast<std::uint64_t>(c) >= n)
            throw "invalid center";
        if (bits & 2)
            o.InitInverse();
        else
            o.InitForward();
        o.chopBefore = (bits & 1) ? 1 : 0;
        o.kspaceCentre = c;
        o.SetPartialFourier(c, f, n);
        const std::uint64_t length = o.GetFtLength(n);
        const std::uint64_t half = length / 2;
        const std::uint64_t uc = static_cast<std::uint64_t>(c);
        // The data as complex r4 first, then the zeros around them.
        COstData cd;
        cd.SetType(qv::kTypeComplexR4);
        qv::SetSizes(cd, qv::SizesOf(d0));
        cd.AllocateOrThrow();
        CopyCentred(cd, d0);
        COstData& r = complexResult(result, temporaries, d0, A, length);
        kPadAlong[A](r, cd, half - uc, half + uc - n);
        // The engine logs its failure in the history; the step fails instead of handing on a
        // partial result.
        if ((theFt().*kHomodyne[A])(r, o) != 0)
            throw "homodyne reconstruction failed";
        return 0;
    });
}

QV_STEP_TABLE(kFtSteps, transformStep, true)
QV_STEP_TABLE(kMrFtSteps, transformStep, false)
QV_STEP_TABLE(kPnftSteps, pnftStep)

} // namespace

int EvalFt(COstData** result, CDataSpace* temporaries, COstData** arguments, int count)
{
    return DispatchChained(kFtSteps, result, temporaries, arguments, count);
}

int EvalMrFt(COstData** result, CDataSpace* temporaries, COstData** arguments, int count)
{
    return DispatchChained(kMrFtSteps, result, temporaries, arguments, count);
}

int EvalPnft(COstData** result, CDataSpace* temporaries, COstData** arguments, int count)
{
    return DispatchChained(kPnftSteps, result, temporaries, arguments, count);
}

#define QV_FOURIER_ROWS(Ax, AXIS)                                                                  \
    int EvalFt##Ax(COstData** r, CDataSpace* t, COstData** a, int n)                               \
    {                                                                                              \
        return transformStep<AXIS, true>(r, t, a, n);                                              \
    }                                                                                              \
    int EvalMrFt##Ax(COstData** r, CDataSpace* t, COstData** a, int n)                             \
    {                                                                                              \
        return transformStep<AXIS, false>(r, t, a, n);                                             \
    }                                                                                              \
    int EvalPnft##Ax(COstData** r, CDataSpace* t, COstData** a, int n)                             \
    {                                                                                              \
        return pnftStep<AXIS>(r, t, a, n);                                                         \
    }
QV_FOURIER_ROWS(X, 0)
QV_FOURIER_ROWS(Y, 1)
QV_FOURIER_ROWS(Z, 2)
QV_FOURIER_ROWS(T, 3)
#undef QV_FOURIER_ROWS

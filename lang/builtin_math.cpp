// Element-wise math built-ins and the finiteness test: one loop of the element engine over
// every element, the function applied to each part of a complex element.
//
// y0 and y1 of 0 and of negative values give the library's -inf and NaN (no hook turns a
// failing function's value into 0); the element engine counts them as math errors.

#include "lang/builtins.h"

#include "arrayops/frame/broadcast.h"
#include "core/data_space.h"
#include "core/elementwise.h"
#include "core/ost_data.h"
#include "core/type_convert.h"

#include <cstdint>

namespace {

using namespace qv::lang;

using UnarySetup
    = UnaryLoop (*)(const COstData& d, const COstData& a, std::int64_t ds, std::int64_t as);

// Runs an engine loop over n elements in one call (the loops step by their own strides): the
// element engine splits a math loop over the threads itself and counts its math errors once
// per call, whatever the split.
void runUnary(UnaryLoop loop, char* d, char* a, std::int64_t, std::int64_t, std::uint64_t n)
{
    loop(&d, &a, n);
}

void runBinary(BinaryLoop loop, char* d, char* a, char* b, std::int64_t, std::int64_t,
    std::int64_t, std::uint64_t n)
{
    loop(&d, &a, &b, n);
}

// One-argument function: the result has the argument's type and sizes.
int unaryMath(const char* display, UnarySetup setup, COstData** result, CDataSpace* temporaries,
    COstData** arguments)
{
    SetFunction(display);
    return MessageStyle([&] {
        const COstData& a = *arguments[0];
        COstData& r = *NewResult(result, temporaries);
        r.CopyTypeRes(a);
        r.AllocateOrThrow();
        UnaryLoop loop = setup(r, a, r.GetElementSize(), a.GetElementSize());
        if (!loop)
            throw kNoOperator;
        runUnary(loop, static_cast<char*>(r.GetBuffer()), static_cast<char*>(a.GetBuffer()),
            r.GetElementSize(), a.GetElementSize(), r.GetCount());
        return 0;
    });
}

// A private copy of source in type (freed with the record).
void convertInto(COstData& copy, const COstData& source, ElementType type)
{
    copy.CopyTypeRes(source);
    copy.SetType(type);
    copy.AllocateOrThrow();
    TypeConverter converter;
    converter.ConvertArray(copy, source);
}

constexpr const char* kIncompatible[6] = { "incompatible x res", "incompatible y res",
    "incompatible z res", "incompatible t res", "incompatible u res", "incompatible v res" };

} // namespace

#define QV_UNARY_MATH_HANDLER(Handler, display, Setup)                                             \
    int Handler(COstData** result, CDataSpace* temporaries, COstData** arguments, int)             \
    {                                                                                              \
        return unaryMath(display, Setup, result, temporaries, arguments);                          \
    }
QV_UNARY_MATH_HANDLER(EvalFabs, "abs()", SetupFabs)
QV_UNARY_MATH_HANDLER(EvalExp, "exp()", SetupExp)
QV_UNARY_MATH_HANDLER(EvalLog10, "log10()", SetupLog10)
QV_UNARY_MATH_HANDLER(EvalLog2, "log2()", SetupLog2)
QV_UNARY_MATH_HANDLER(EvalLog, "log()", SetupLog)
QV_UNARY_MATH_HANDLER(EvalSqrt, "sqrt()", SetupSqrt)
QV_UNARY_MATH_HANDLER(EvalCos, "cos()", SetupCos)
QV_UNARY_MATH_HANDLER(EvalSin, "sin()", SetupSin)
QV_UNARY_MATH_HANDLER(EvalTan, "tan()", SetupTan)
QV_UNARY_MATH_HANDLER(EvalAcos, "acos()", SetupAcos)
QV_UNARY_MATH_HANDLER(EvalAsin, "asin()", SetupAsin)
QV_UNARY_MATH_HANDLER(EvalAtan, "atan()", SetupAtan)
QV_UNARY_MATH_HANDLER(EvalCosh, "cosh()", SetupCosh)
QV_UNARY_MATH_HANDLER(EvalSinh, "sinh()", SetupSinh)
QV_UNARY_MATH_HANDLER(EvalTanh, "tanh()", SetupTanh)
QV_UNARY_MATH_HANDLER(EvalJ0, "j0()", SetupJ0)
QV_UNARY_MATH_HANDLER(EvalJ1, "j1()", SetupJ1)
QV_UNARY_MATH_HANDLER(EvalY0, "y0()", SetupY0)
QV_UNARY_MATH_HANDLER(EvalY1, "y1()", SetupY1)
#undef QV_UNARY_MATH_HANDLER

int EvalFinite(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("finte()");
    return MessageStyle([&] {
        const COstData& a = *arguments[0];
        COstData& r = *NewResult(result, temporaries);
        r.CopyTypeRes(a);
        r.SetType(qv::kTypeN1);
        r.AllocateOrThrow();
        TestRoutine finite = SetupFinite(a);
        if (!finite)
            throw kNoOperator;
        auto* out = static_cast<std::uint8_t*>(r.GetBuffer());
        const char* in = static_cast<const char*>(a.GetBuffer());
        const std::uint64_t n = r.GetCount();
        const std::int64_t step = a.GetElementSize();
        for (std::uint64_t k = 0; k < n; ++k, in += step)
            out[k] = finite(in) ? 1 : 0;
        return 0;
    });
}

// atan2(qdata, idata): arguments last-first, so idata is element 0.
int EvalAtan2(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("atan2()");
    return MessageStyle([&] {
        const COstData& q = *arguments[1];
        const COstData& i = *arguments[0];
        for (int axis = 0; axis < 6; ++axis)
            if (q.GetRes(axis) != i.GetRes(axis))
                throw kIncompatible[axis];
        COstData& r = *NewResult(result, temporaries);
        r.CopyTypeRes(q);
        r.ToReal();
        r.AllocateOrThrow();
        if (!q.IsComplex() && r.GetType() != qv::kTypeR4 && r.GetType() != qv::kTypeR8) {
            // Integer q data: both arguments in q's type, the angle in single precision, cut
            // toward zero into the result.
            COstData iq, qf, jf, angle;
            convertInto(iq, i, r.GetType());
            convertInto(qf, q, qv::kTypeR4);
            convertInto(jf, iq, qv::kTypeR4);
            angle.CopyTypeRes(qf);
            angle.AllocateOrThrow();
            BinaryLoop loop = SetupAtan2(angle, qf, jf, 4, 4, 4);
            if (!loop)
                throw kNoOperator;
            runBinary(loop, static_cast<char*>(angle.GetBuffer()),
                static_cast<char*>(qf.GetBuffer()), static_cast<char*>(jf.GetBuffer()), 4, 4, 4,
                angle.GetCount());
            TypeConverter back;
            back.ConvertArray(r, angle);
            return 0;
        }
        BinaryLoop loop
            = SetupAtan2(r, q, i, r.GetElementSize(), q.GetElementSize(), i.GetElementSize());
        if (!loop)
            throw kNoOperator;
        runBinary(loop, static_cast<char*>(r.GetBuffer()), static_cast<char*>(q.GetBuffer()),
            static_cast<char*>(i.GetBuffer()), r.GetElementSize(), q.GetElementSize(),
            i.GetElementSize(), r.GetCount());
        return 0;
    });
}

// pow(data, exp): the result type of the two, the larger size on each axis, both operands
// tiled to it.
int EvalPow(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("pow()");
    return MessageStyle([&] {
        const COstData& data = *arguments[1];
        const COstData& exponent = *arguments[0];
        COstData& r = *NewResult(result, temporaries);
        r.SetResultTypeRes(data, exponent);
        r.AllocateOrThrow();
        BroadcastOperand a, b;
        Broadcast(a, data, r);
        Broadcast(b, exponent, r);
        BinaryLoop loop = SetupPow(r, a.Array(), b.Array(), r.GetElementSize(),
            data.GetElementSize(), exponent.GetElementSize());
        if (!loop)
            throw kNoOperator;
        runBinary(loop, static_cast<char*>(r.GetBuffer()),
            static_cast<char*>(a.Array().GetBuffer()), static_cast<char*>(b.Array().GetBuffer()),
            r.GetElementSize(), data.GetElementSize(), exponent.GetElementSize(), r.GetCount());
        BroadcastFree(a);
        BroadcastFree(b);
        return 0;
    });
}

// Complex parts, complex builders, channel products, value clamps, byte order and type
// conversion built-ins.

#include "lang/builtins.h"

#include "arrayops/frame/broadcast.h"
#include "arrayops/frame/complex_print.h"
#include "core/byte_swap.h"
#include "core/data_space.h"
#include "core/elementwise.h"
#include "core/functors.h"
#include "core/ost_data.h"
#include "core/type_convert.h"
#include "lang/operators.h"

#include <cstring>

namespace {

using namespace qv::lang;

// The kind constant alone separates the five callers. The new result is handed over without a type
// or size, so ExtractArray has to set both from the source and the kind.
int extract(
    const char* display, int kind, COstData** result, CDataSpace* temporaries, COstData** arguments)
{
    SetFunction(display);
    return MessageStyle([&] {
        COstData& r = *NewResult(result, temporaries);
        ComponentExtractor::ExtractArray(r, *arguments[0], kind);
        return 0;
    });
}

using Builder = void (*)(COstData& destination, const COstData& a, const COstData& b);

// iq and mp: the first argument is the last element.
int build(const char* display, Builder builder, COstData** result, CDataSpace* temporaries,
    COstData** arguments)
{
    // Arguments arrive last first, so for iq(a, b) the builder gets arguments[1], which is a,
    // before arguments[0], which is b. Swapping them would exchange the two parts.
    SetFunction(display);
    return MessageStyle([&] {
        COstData& r = *NewResult(result, temporaries);
        builder(r, *arguments[1], *arguments[0]);
        return 0;
    });
}

// iqmul and iqdiv: the result type of the two, the larger size on each axis.
int channelOp(const char* display, bool divide, COstData** result, CDataSpace* temporaries,
    COstData** arguments)
{
    SetFunction(display);
    return MessageStyle([&] {
        // The order matters for iqdiv: in iqdiv(a, b) the dividend a is arguments[1] and the
        // divisor b is arguments[0].
        const COstData& a = *arguments[1];
        const COstData& b = *arguments[0];
        COstData& r = *NewResult(result, temporaries);
        // Type and sizes must be set before the allocation, which takes its byte count from them.
        // A 4 by 1 array with a 1 by 3 array gives a 4 by 3 result.
        r.SetResultTypeRes(a, b);
        r.AllocateOrThrow();
        // Both operands are brought to the sizes of r first, so that the functor can walk three
        // arrays of one shape.
        BroadcastOperand ba, bb;
        Broadcast(ba, a, r);
        Broadcast(bb, b, r);
        IqOpFunctor f;
        if (divide)
            f.IqDivideArrays(r, ba.Array(), bb.Array());
        else
            f.IqMultiplyArrays(r, ba.Array(), bb.Array());
        // Released only after the functor has run, as it reads the arrays these two objects hand
        // out.
        BroadcastFree(ba);
        BroadcastFree(bb);
        return 0;
    });
}

// The result like d0, filled by a clamp loop.
void clampInto(COstData& r, const COstData& d0, UnaryLoop loop)
{
    // A null loop means the setup found none for the element type. Throwing here, before the
    // buffers are touched, gives the callers one place for that test.
    if (!loop)
        throw kNoOperator;
    // The loop takes the addresses of the pointers, so it works on these local copies and the
    // arrays' own buffer pointers stay as they are.
    char* pd = static_cast<char*>(r.GetBuffer());
    char* ps = static_cast<char*>(d0.GetBuffer());
    // The count is that of r, so d0 must hold at least as many elements; the callers ensure this
    // by copying the sizes of d0 to r.
    loop(&pd, &ps, r.GetCount());
}

// Returns an allocated array with the type and sizes of d0 but none of its values; the caller has
// to write every element.
COstData& likeInput(COstData** result, CDataSpace* temporaries, const COstData& d0)
{
    COstData& r = *NewResult(result, temporaries);
    r.CopyTypeRes(d0);
    r.AllocateOrThrow();
    return r;
}

} // namespace

int EvalI(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    return extract("i()", kComponentReal, result, temporaries, arguments);
}

int EvalQ(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    return extract("q()", kComponentImag, result, temporaries, arguments);
}

int EvalMag(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    return extract("mag()", kComponentMagnitude, result, temporaries, arguments);
}

// The squared magnitude is a kind of its own in the extractor, not mag followed by a
// multiplication.
int EvalMag2(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    return extract("mag2()", kComponentSquaredMagnitude, result, temporaries, arguments);
}

int EvalPhase(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    return extract("phase()", kComponentPhase, result, temporaries, arguments);
}

int EvalIq(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    return build("iq()", MakeIq, result, temporaries, arguments);
}

int EvalMp(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    return build("mp()", PolarToIq, result, temporaries, arguments);
}

int EvalCExp(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("cexp()");
    return MessageStyle([&] {
        COstData& r = *NewResult(result, temporaries);
        CExp(r, *arguments[0]);
        return 0;
    });
}

int EvalConj(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("conj()");
    return MessageStyle([&] {
        const COstData& a = *arguments[0];
        COstData& r = *NewResult(result, temporaries);
        r.CopyTypeRes(a);
        // Conjugation negates the imaginary part, and an unsigned type could not hold the result:
        // 1+3i becomes 1-3i. The change comes before the allocation because it can affect the
        // element type the buffer is sized for.
        r.ToSigned();
        r.AllocateOrThrow();
        // Source and destination may differ in type after ToSigned, so the setup gets both arrays
        // and a separate step for each. clampInto then serves as a plain driver for the loop and
        // rejects a null one.
        UnaryLoop loop = SetupConj(r, a, r.GetElementSize(), a.GetElementSize());
        clampInto(r, a, loop);
        return 0;
    });
}

int EvalIqMul(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    return channelOp("iqmul()", false, result, temporaries, arguments);
}

int EvalIqDiv(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    return channelOp("iqdiv()", true, result, temporaries, arguments);
}

// clip(d0, min, max)
int EvalClip(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("clip()");
    return MessageStyle([&] {
        // For clip(d, 2, 8) the data is arguments[2], the minimum 2 is arguments[1] and the
        // maximum 8 is arguments[0].
        const COstData& d0 = *arguments[2];
        COstData& r = likeInput(result, temporaries, d0);
        // The setup is given r, which has the type of d0, so the loop reads and writes one element
        // type and needs no conversion of the data.
        clampInto(r, d0, SetupClip(r, r.GetElementSize(), *arguments[1], *arguments[0]));
        return 0;
    });
}

// thresh(d0, min, max, fill): reports to the history.
int EvalThresh(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("thresh()");
    return HistoryStyle("thresh", [&] {
        // The last-first order puts the data at index 3, then min at 2, max at 1 and fill at 0;
        // the setup below receives them as min, max, fill.
        const COstData& d0 = *arguments[3];
        COstData& r = likeInput(result, temporaries, d0);
        clampInto(
            r, d0, SetupThresh(r, r.GetElementSize(), *arguments[2], *arguments[1], *arguments[0]));
        return 0;
    });
}

// fillinf(d0, fill)
int EvalFillInf(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("fillinf()");
    return MessageStyle([&] {
        const COstData& d0 = *arguments[1];
        const COstData& fill = *arguments[0];
        COstData& r = likeInput(result, temporaries, d0);
        // The test is chosen by the type of the data, while the fill may be of another type and is
        // converted below.
        TestRoutine finite = SetupFinite(d0);
        if (!finite || !qv::IsValidType(fill.GetType()))
            throw kNoOperator;
        TypeConverter converter;
        converter.Init(r.GetType(), fill.GetType());
        // Must be large enough for one element of the result type, since the loop copies es bytes
        // out of it.
        alignas(16) char value[16] = {};
        // Done once, ahead of the loop: a single value from the start of the fill's buffer
        // replaces every element that fails the test.
        converter.Convert(value, fill.GetBuffer());
        const std::uint64_t n = r.GetCount();
        const std::size_t es = static_cast<std::size_t>(r.GetElementSize());
        char* out = static_cast<char*>(r.GetBuffer());
        const char* in = static_cast<const char*>(d0.GetBuffer());
        // One step size serves both pointers because r copied the type of d0. With 8-byte
        // elements, k = 2 reads and writes at byte 16. An empty array runs no pass.
        for (std::uint64_t k = 0; k < n; ++k, out += es, in += es)
            std::memcpy(out, finite(in) ? in : value, es);
        return 0;
    });
}

// swapb(d0): reports to the history.
int EvalSwapB(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("swapb()");
    return HistoryStyle("swapb", [&] {
        // The swapped bytes go to a new array, which SwapCopy has to give its type and size.
        COstData& r = *NewResult(result, temporaries);
        ByteSwapper swapper;
        swapper.SwapCopy(r, *arguments[0]);
        return 0;
    });
}

// cast(type, data): the type text is read up to its first NUL; any other array names no type.
int EvalCast(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("cast()");
    std::string text;
    // An argument that is not text and a text that names no type both end as an invalid type, so
    // one test below covers the two cases.
    const ElementType type
        = ReadText(arguments[1], text) ? ParseTypeName(text.c_str()) : qv::kTypeNone;
    if (!qv::IsValidType(type)) {
        // There is no handler around this body, so the message is written and 1 returned by hand
        // instead of throwing. No result has been made at this point.
        SetText(eval_err_message, "invalid data type");
        return 1;
    }
    return CastToType(result, temporaries, type, arguments[0]);
}

// CExp, MakeIq and PolarToIq: typed blocks of converted operands.

#include "arrayops/frame/broadcast.h"
#include "arrayops/frame/complex_print.h"
#include "core/functors.h"
#include "core/type_convert.h"

#include <cmath>
#include <vector>

namespace {

// Builds complex arrays from one or two operands. CExp hands its whole source to a single functor,
// while MakeIq and PolarToIq share build, which shapes the destination from both operands,
// broadcasts them to that shape and picks the double or float version of combine. There both
// operands are converted block by block into the destination's complex type, so one loop serves
// every mix of operand types. Failures found here leave as thrown text.
constexpr std::uint64_t kBlock = 1024;

void shapeComplex(COstData& d)
{
    // The caller has to set type and sizes first, since these calls adjust the type already in d.
    // Allocation comes last because the element size depends on the final type.
    d.ToFloat();
    d.ToComplex();
    if (!d.Allocate())
        throw "out of memory";
}

// polar false: (re(a), re(b)); true: re(a) x (cos re(b), sin re(b)).
template <class B> void combine(COstData& d, const COstData& a, const COstData& b, bool polar)
{
    TypeConverter ca, cb;
    ca.Init(d.GetType(), a.GetType());
    cb.Init(d.GetType(), b.GetType());
    // A converted element is a complex pair, so each scratch block holds 2 x 1024 = 2048 values of
    // B.
    std::vector<B> ta(2 * kBlock), tb(2 * kBlock);
    B* out = static_cast<B*>(d.GetBuffer());
    const char* pa = static_cast<const char*>(a.GetBuffer());
    const char* pb = static_cast<const char*>(b.GetBuffer());
    const std::uint64_t count = d.GetCount();
    for (std::uint64_t i = 0; i < count; i += kBlock) {
        // The last block may be short: 2500 elements run as 1024, 1024 and 452.
        const std::uint64_t m = count - i < kBlock ? count - i : kBlock;
        // Each operand keeps its own type until here, so its byte offset uses its own element
        // size.
        ca.Apply(ta.data(), pa + i * std::uint64_t(a.GetElementSize()), m);
        cb.Apply(tb.data(), pb + i * std::uint64_t(b.GetElementSize()), m);
        B* o = out + 2 * i;
        if (polar)
            for (std::uint64_t k = 0; k < m; ++k) {
                const B mv = ta[2 * k], pv = tb[2 * k];
                o[2 * k] = mv * std::cos(pv);
                o[2 * k + 1] = mv * std::sin(pv);
            }
        else
            for (std::uint64_t k = 0; k < m; ++k) {
                o[2 * k] = ta[2 * k];
                o[2 * k + 1] = tb[2 * k];
            }
    }
}

void build(COstData& d, const COstData& a, const COstData& b, bool polar)
{
    if (!qv::IsValidType(a.GetType()) || !qv::IsValidType(b.GetType()))
        throw "invalid data type";
    d.SetResultTypeRes(a, b);
    shapeComplex(d);
    // The operands are broadcast only once d has its final sizes, as d is the target shape.
    // combine can then walk all three arrays with one index.
    BroadcastOperand ba, bb;
    Broadcast(ba, a, d);
    Broadcast(bb, b, d);
    if (d.GetType() == qv::kTypeComplexR8)
        combine<double>(d, ba.Array(), bb.Array(), polar);
    else
        combine<float>(d, ba.Array(), bb.Array(), polar);
    BroadcastFree(ba);
    BroadcastFree(bb);
}

} // namespace

void CExp(COstData& d, const COstData& s)
{
    if (!qv::IsValidType(s.GetType()))
        throw "invalid data type";
    d.CopyTypeRes(s);
    shapeComplex(d);
    UnaryFunctor f;
    f.InitCexp(d, s);
    f.Apply(d.GetBuffer(), s.GetBuffer(), s.GetCount());
}

void MakeIq(COstData& destination, const COstData& inPhase, const COstData& quadrature)
{
    build(destination, inPhase, quadrature, false);
}

void PolarToIq(COstData& destination, const COstData& magnitude, const COstData& phase)
{
    build(destination, magnitude, phase, true);
}

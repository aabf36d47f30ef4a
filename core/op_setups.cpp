// Setups of the operators & | ^ % << >>, the comparisons, && || ! ~, unary minus and ?:.

#include "core/arith_kernels.h"
#include "core/cpu_clones.h"
#include "core/elementwise_engine.h"

#include <cstring>
#include <type_traits>

using namespace qv;
using namespace qv::ew;

namespace {

// Binds one operation F to the form binaryLoop expects. Both operands arrive as K and the result
// leaves as Out, so f never sees mixed types; a conversion has to happen before it.
template <class K, class Out_, class F, Missing MA, Missing MB> struct SameOp {
    using KA = K;
    using KB = K;
    using Out = Out_;
    static constexpr Missing kMissingA = MA, kMissingB = MB;
    static constexpr bool kImagZeroForRealA = false;
    static Out f(K a, K b) { return F::template apply<K>(a, b); }
};

// apply is a template, so an expression is compiled just for the K it is used with; that lets FAnd
// exist although & has no meaning for floating types. The auto return type follows the expression:
// K for the casts, a byte of 0 or 1 for the tests.
#define QV_BINARY_FN(name, expr)                                                                   \
    struct name {                                                                                  \
        template <class K> static auto apply(K a, K b) { return expr; }                            \
    };
// Operands narrower than int are promoted to int by the operator, hence the cast back to K.
QV_BINARY_FN(FAnd, static_cast<K>(a& b))
QV_BINARY_FN(FOr, static_cast<K>(a | b))
QV_BINARY_FN(FXor, static_cast<K>(a ^ b))
QV_BINARY_FN(FMod, ModC(a, b))
QV_BINARY_FN(FGt, std::uint8_t(a > b))
QV_BINARY_FN(FGe, std::uint8_t(a >= b))
QV_BINARY_FN(FLt, std::uint8_t(a < b))
QV_BINARY_FN(FLe, std::uint8_t(a <= b))
QV_BINARY_FN(FEq, std::uint8_t(a == b))
QV_BINARY_FN(FNe, std::uint8_t(a != b))
QV_BINARY_FN(FLand, std::uint8_t(a != K(0) && b != K(0)))
QV_BINARY_FN(FLor, std::uint8_t(a != K(0) || b != K(0)))
#undef QV_BINARY_FN

// Binary setups with the kernel type taken from one array's base type (Key), both operands
// converted to it. Integer-only operations leave the floating slots empty.
template <class Tag, class F, bool IntOnly, bool Test, Missing MA, Missing MB>
BinaryLoop setupSame(const COstData& d, const COstData& a, const COstData& b, std::int64_t ds,
    std::int64_t as, std::int64_t bs, int key)
{
    // The refusals come before setBinary, so an unsuitable array yields a null loop without
    // storing any settings for this operator.
    if (!typed(d) || !typed(a) || !typed(b))
        return nullptr;
    if (IntOnly && key >= 8)
        return nullptr;
    // A test yields bytes (Out is std::uint8_t), so the destination must have the one-byte type,
    // real or complex.
    if (Test && d.GetType() != kTypeN1 && d.GetType() != kTypeComplexN1)
        return nullptr;
    // The key is given twice because both operands are read in the same type. Tag must match the
    // one in the binaryLoop instance below, since it ties the stored settings to that loop.
    setBinary<Tag>(d, a, b, ds, as, bs, key, key);
    return DispatchType<10>(key, [](auto t) -> BinaryLoop {
        using K = BaseT<decltype(t)::value>;
        // The key test above already refuses floating types at run time, but the lambda is
        // instantiated for all ten base types. Without this compile-time branch, a & b would be
        // compiled for float and fail.
        if constexpr (IntOnly && kIsFloat<K>) {
            return nullptr;
        } else {
            using Out = std::conditional_t<Test, std::uint8_t, K>;
            return &binaryLoop<Tag, SameOp<K, Out, F, MA, MB>>;
        }
    });
}

// Shifts: the first operand in its own type, the count converted to n4 and reduced modulo
// 32 (64 for 8-byte types).
template <class K, bool Left> struct ShiftOp {
    using KA = K;
    using KB = std::uint32_t;
    using Out = K;
    static constexpr Missing kMissingA = kMissingZero, kMissingB = kMissingBroadcast;
    static constexpr bool kImagZeroForRealA = false;
    // Narrow types are shifted at 32-bit width and then cut back to K, so a count from 8 to 31 is
    // well defined for a byte: 1 << 9 is 512, which becomes 0. The count wraps at the working
    // width and not at the width of K: 33 shifts a byte by 1.
    static K f(K a, std::uint32_t c)
    {
        using W = std::conditional_t<sizeof(K) == 8, K,
            std::conditional_t<std::is_signed_v<K>, std::int32_t, std::uint32_t>>;
        using U = std::make_unsigned_t<W>;
        const unsigned n = c % (sizeof(K) == 8 ? 64u : 32u);
        // The left shift runs on the unsigned type, because shifting a negative signed value left
        // is not defined in older C++ standards. The right shift keeps the signed type, so the
        // sign is preserved: -8 >> 1 gives -4.
        if constexpr (Left)
            return static_cast<K>(static_cast<U>(static_cast<U>(W(a)) << n));
        else
            return static_cast<K>(W(a) >> n);
    }
};

// The first operand's type decides the width, whatever the destination holds. An unsigned byte 200
// shifted left by 1 is 400, cut to 144, and a wider destination receives 144 too.
template <class Tag, bool Left>
BinaryLoop setupShift(const COstData& d, const COstData& a, const COstData& b, std::int64_t ds,
    std::int64_t as, std::int64_t bs)
{
    // Floating first operands stop here, which allows the dispatch below to cover eight types
    // only; std::make_unsigned_t in ShiftOp would not compile for a floating K.
    if (!typed(d) || !typed(a) || !typed(b) || a.GetBaseType() >= 8)
        return nullptr;
    setBinary<Tag>(d, a, b, ds, as, bs, a.GetBaseType(), kTypeN4);
    return DispatchType<8>(a.GetBaseType(), [](auto t) -> BinaryLoop {
        return &binaryLoop<Tag, ShiftOp<BaseT<decltype(t)::value>, Left>>;
    });
}

// The tags are empty and serve as template arguments only. Each operator has its own, so the
// setBinary and binaryLoop instances of two operators stay apart; a new operator needs a new tag.
struct TagAnd { };
struct TagOr { };
struct TagXor { };
struct TagMod { };
struct TagShl { };
struct TagShr { };
struct TagGt { };
struct TagGe { };
struct TagLt { };
struct TagLe { };
struct TagEq { };
struct TagNe { };
struct TagLand { };
struct TagLor { };

} // namespace

// keyExpr is evaluated inside the generated function, so it can name d, a or b. Bit operations and
// modulo work in the destination's type, while the tests work in the type of a, because their
// destination is only a byte. For a test b is therefore converted to the type of a first, and
// swapping operands of different types can change the answer.
#define QV_SETUP(name, Tag, F, IntOnly, Test, MA, MB, keyExpr)                                     \
    BinaryLoop name(const COstData& d, const COstData& a, const COstData& b, std::int64_t ds,      \
        std::int64_t as, std::int64_t bs)                                                          \
    {                                                                                              \
        return setupSame<Tag, F, IntOnly, Test, MA, MB>(d, a, b, ds, as, bs, keyExpr);             \
    }
QV_SETUP(SetupBitAnd, TagAnd, FAnd, true, false, kMissingZero, kMissingZero, d.GetBaseType())
QV_SETUP(SetupBitOr, TagOr, FOr, true, false, kMissingZero, kMissingZero, d.GetBaseType())
QV_SETUP(SetupBitXor, TagXor, FXor, true, false, kMissingZero, kMissingZero, d.GetBaseType())
QV_SETUP(SetupModulo, TagMod, FMod, false, false, kMissingZero, kMissingBroadcast, d.GetBaseType())
QV_SETUP(SetupGreater, TagGt, FGt, false, true, kMissingZero, kMissingZero, a.GetBaseType())
QV_SETUP(SetupGreaterEqual, TagGe, FGe, false, true, kMissingZero, kMissingZero, a.GetBaseType())
QV_SETUP(SetupLess, TagLt, FLt, false, true, kMissingZero, kMissingZero, a.GetBaseType())
QV_SETUP(SetupLessEqual, TagLe, FLe, false, true, kMissingZero, kMissingZero, a.GetBaseType())
QV_SETUP(SetupEqual, TagEq, FEq, false, true, kMissingZero, kMissingZero, a.GetBaseType())
QV_SETUP(SetupNotEqual, TagNe, FNe, false, true, kMissingZero, kMissingZero, a.GetBaseType())
QV_SETUP(SetupLogicalAnd, TagLand, FLand, false, true, kMissingZero, kMissingZero, a.GetBaseType())
QV_SETUP(SetupLogicalOr, TagLor, FLor, false, true, kMissingZero, kMissingZero, a.GetBaseType())
#undef QV_SETUP

BinaryLoop SetupShiftLeft(const COstData& d, const COstData& a, const COstData& b, std::int64_t ds,
    std::int64_t as, std::int64_t bs)
{
    return setupShift<TagShl, true>(d, a, b, ds, as, bs);
}

BinaryLoop SetupShiftRight(const COstData& d, const COstData& a, const COstData& b, std::int64_t ds,
    std::int64_t as, std::int64_t bs)
{
    return setupShift<TagShr, false>(d, a, b, ds, as, bs);
}

// Unary operators ---------------------------------------------------------------------------

namespace {

// The result is a byte for every K. Negative zero equals zero and gives 1; NaN equals nothing and
// gives 0.
template <class K> struct NotOp {
    using In = K;
    using Out = std::uint8_t;
    static constexpr bool kMath = false, kCheap = true;
    static constexpr VectorFn kVector = kVecNone;
    static Out f(K a) { return a == K(0); }
};
// ~ works on the promoted int, so the cast restores the width: an unsigned byte 5 becomes 250.
template <class K> struct ComplementOp {
    using In = K;
    using Out = K;
    static constexpr bool kMath = false, kCheap = true;
    static constexpr VectorFn kVector = kVecNone;
    static K f(K a) { return static_cast<K>(~a); }
};
template <class K> struct NegateOp {
    using In = K;
    using Out = K;
    static constexpr bool kMath = false, kCheap = true;
    static constexpr VectorFn kVector = kVecNone;
    static K f(K a) { return NegC(a); }
};
struct TagNot { };
struct TagCompl { };
struct TagNeg { };

} // namespace

UnaryLoop SetupLogicalNot(const COstData& d, const COstData& a, std::int64_t ds, std::int64_t as)
{
    if (!typed(a) || !typed(d))
        return nullptr;
    setUnary<TagNot>(d, a, ds, as);
    return DispatchType<10>(a.GetBaseType(),
        [](auto t) -> UnaryLoop { return &unaryLoop<TagNot, NotOp<BaseT<decltype(t)::value>>>; });
}

// Complement exists for integers only, so base types from 8 up are refused and the dispatch
// instantiates the remaining eight.
UnaryLoop SetupBitNot(const COstData& d, const COstData& a, std::int64_t ds, std::int64_t as)
{
    if (!typed(a) || !typed(d) || a.GetBaseType() >= 8)
        return nullptr;
    setUnary<TagCompl>(d, a, ds, as);
    return DispatchType<8>(a.GetBaseType(), [](auto t) -> UnaryLoop {
        return &unaryLoop<TagCompl, ComplementOp<BaseT<decltype(t)::value>>>;
    });
}

// Negation has no separate destination: the same array is passed as target and source, and only
// the two steps may differ.
UnaryLoop SetupNegate(const COstData& a, std::int64_t ds, std::int64_t as)
{
    if (!typed(a))
        return nullptr;
    setUnary<TagNeg>(a, a, ds, as);
    return DispatchType<10>(a.GetBaseType(), [](auto t) -> UnaryLoop {
        return &unaryLoop<TagNeg, NegateOp<BaseT<decltype(t)::value>>>;
    });
}

// Conditional ---------------------------------------------------------------------------------

namespace {

// Everything ternaryLoop needs besides its four pointers and the count. SetupTernary fills it and
// the loop only reads it. There is a single instance, so a second setup replaces the settings of
// the first, and the loops of one expression must finish before the next setup.
struct TernaryState {
    // Steps and part distances are in bytes, as they are added to char pointers: sd to sb lead to
    // the next element, cd to cb from the first part of a complex element to its second.
    std::int64_t sd, sc, sa, sb, cd, ca, cb;
    bool cxD, cxA, cxB;
    // Turns m condition values into bytes of 0 or 1, so the choosing loop doesn't depend on the
    // condition's type.
    void (*truth)(std::uint8_t* out, const char* c, std::int64_t step, std::uint64_t m);
    ConvertRun ra, rb;
    bool directA, directB; // operand already of the result's base type
};
TernaryState gTernary;

// The test is made in the condition's own type, so 0.25 counts as true instead of being cut to 0
// first. NaN is true as well, since it differs from zero.
template <class C>
void truthRun(std::uint8_t* out, const char* c, std::int64_t step, std::uint64_t m)
{
    for (std::uint64_t i = 0; i < m; ++i)
        out[i] = LoadAs<C>(c + std::int64_t(i) * step) != C(0);
}

// One part of an operand as K: the operand itself when it is a contiguous run of K, else
// converted into tmp.
template <class K>
const K* ternaryPart(K* tmp, const char* src, std::int64_t step, bool direct, ConvertRun run,
    std::uint64_t m)
{
    // Both conditions are needed: a matching type with another step still has to be gathered into
    // tmp. Step 0 never passes, so a repeated operand ends up in tmp, which the held buffers in
    // ternaryLoop rely on.
    if (direct && step == std::int64_t(sizeof(K)))
        return reinterpret_cast<const K*>(src);
    run(tmp, src, sizeof(K), step, m);
    return tmp;
}

template <std::size_t N>
using UnsignedOfSize = std::conditional_t<N == 1, std::uint8_t,
    std::conditional_t<N == 2, std::uint16_t, std::conditional_t<N == 4, std::uint32_t, std::uint64_t>>>;

// Works in blocks: the condition becomes truth bytes, each part of a and b is brought to K, and
// the choice is made and stored. The advanced pointers are written back at the end, so a further
// call can continue where this one stopped.
template <class K>
QV_CPU_CLONES void ternaryLoop(char** pd, char** pc, char** pa, char** pb, std::uint64_t n)
{
    const TernaryState& s = gTernary;
    char* d = *pd;
    const char* c = *pc;
    const char* a = *pa;
    const char* b = *pb;
    alignas(64) std::uint8_t t[kBlock];
    alignas(64) K ta[kBlock], tb[kBlock], out[kBlock];
    // Repeated operands (step 0) of a real result are loaded once: every block is the same.
    const bool holdC = s.sc == 0, holdA = s.sa == 0 && !s.cxD, holdB = s.sb == 0 && !s.cxD;
    // The first block is the largest, so buffers filled there cover the later ones. With n =
    // kBlock + 3, the second pass uses just the first three entries. A complex result can't hold a
    // or b, because its second part overwrites ta and tb.
    bool heldC = false, heldA = false, heldB = false;
    while (n > 0) {
        const std::uint64_t m = n < kBlock ? n : kBlock;
        if (!heldC) {
            s.truth(t, c, s.sc, m);
            heldC = holdC;
        }
        // Both parts of a complex result use the same truth bytes. The condition is read at its
        // first part only, so a second part of it has no influence.
        for (int part = 0; part < (s.cxD ? 2 : 1); ++part) {
            const K* xa = ta;
            const K* xb = tb;
            // A real operand supplies zeros for the second part of a complex result. With a real
            // result only part 0 runs, and the second part of a complex operand is ignored.
            if (!heldA && (part == 0 || s.cxA)) {
                xa = ternaryPart<K>(ta, a + part * s.ca, s.sa, s.directA, s.ra, m);
                heldA = holdA;
            } else if (!heldA) {
                for (std::uint64_t i = 0; i < m; ++i)
                    ta[i] = K(0);
            }
            if (!heldB && (part == 0 || s.cxB)) {
                xb = ternaryPart<K>(tb, b + part * s.cb, s.sb, s.directB, s.rb, m);
                heldB = holdB;
            } else if (!heldB) {
                for (std::uint64_t i = 0; i < m; ++i)
                    tb[i] = K(0);
            }
            // A contiguous real result is written in place, not through the block.
            const bool inPlace = !s.cxD && s.sd == std::int64_t(sizeof(K));
            // Writing straight to d also works when d is the same run as a or b, because both
            // values at i are read before o[i] is written.
            K* o = inPlace ? reinterpret_cast<K*>(d) : out;
            // The choice is made on the bits with a mask, not with a jump the processor has to
            // guess (random conditions would mispredict half the time).
            using U = UnsignedOfSize<sizeof(K)>;
            for (std::uint64_t i = 0; i < m; ++i) {
                U ua, ub;
                std::memcpy(&ua, &xa[i], sizeof(K));
                std::memcpy(&ub, &xb[i], sizeof(K));
                // Subtracting 1 from 0 wraps to all ones, so a byte gets mask 0xFF when true and 0
                // when false. Exactly one of ua and ub then survives with its bits untouched,
                // including NaN payloads and the sign of zero.
                const U mask = U(U(0) - U(t[i] != 0));
                const U uo = U((ua & mask) | (ub & U(~mask)));
                std::memcpy(&o[i], &uo, sizeof(K));
            }
            if (!inPlace)
                storePart<K>(d + part * s.cd, s.sd, out, m);
        }
        // A step of 0 leaves its pointer in place, which repeats that operand across blocks.
        d += std::int64_t(m) * s.sd;
        c += std::int64_t(m) * s.sc;
        a += std::int64_t(m) * s.sa;
        b += std::int64_t(m) * s.sb;
        n -= m;
    }
    *pd = d;
    *pc = const_cast<char*>(c);
    *pa = const_cast<char*>(a);
    *pb = const_cast<char*>(b);
}

} // namespace

// The destination's base type is the working type and both choices are converted to it; the
// condition keeps its own type.
TernaryLoop SetupTernary(const COstData& d, const COstData& cond, const COstData& a,
    const COstData& b, std::int64_t ds, std::int64_t cs, std::int64_t as, std::int64_t bs)
{
    if (!typed(a) || !typed(b) || !typed(d) || !typed(cond))
        return nullptr;
    TernaryState& s = gTernary;
    const int k = d.GetBaseType();
    // The values follow the field order of TernaryState, so a new field must be added in both
    // places. truth starts as null and is set just below, from the condition's type.
    s = { ds, cs, as, bs, std::int64_t(d.GetComponentSize()), std::int64_t(a.GetComponentSize()),
        std::int64_t(b.GetComponentSize()), bool(d.IsComplex()), bool(a.IsComplex()),
        bool(b.IsComplex()), nullptr, ConvertRunFor(a.GetBaseType(), k),
        ConvertRunFor(b.GetBaseType(), k), a.GetBaseType() == k, b.GetBaseType() == k };
    s.truth = DispatchType<10>(
        cond.GetBaseType(), [](auto t) { return &truthRun<BaseT<decltype(t)::value>>; });
    return DispatchType<10>(
        k, [](auto t) -> TernaryLoop { return &ternaryLoop<BaseT<decltype(t)::value>>; });
}

// Element operators, "?:", casts and dimension casts over the element engine.

#include "lang/operators.h"

#include "arrayops/frame/broadcast.h"
#include "core/elementwise.h"
#include "core/functors.h"
#include "core/parallel.h"
#include "core/type_convert.h"
#include "lang/builtins.h"
#include "lang/tokens.h"

#include <cstring>

using qv::lang::MessageStyleStep;
using qv::lang::NewResult;
using qv::lang::SetText;

namespace {

// How the result type follows from the operands: Arithmetic keeps the common type that
// SetResultTypeRes picked, Integer replaces it with the answer of GetIntResultType, Left takes the
// left operand's type so a shift count has no say in it, and Boolean reduces it to a one-byte
// truth type.
enum class TypeRule { Arithmetic, Integer, Left, Boolean };

// Refuses a null operand as well as one without a valid type. It throws a text, so it may only be
// called where a text is caught, as inside MessageStyleStep.
void checkTyped(const COstData* a)
{
    if (!a || !qv::IsValidType(a->GetType()))
        throw "invalid data type";
}

// The numeric order of the element types matters here: type 9 gives kTypeN1, type 10 and all above
// it give kTypeComplexN1.
ElementType booleanType(ElementType arithmetic)
{
    return arithmetic >= 10 ? qv::kTypeComplexN1 : qv::kTypeN1;
}

// Shapes, types and allocates r for a two-operand operator.
void shapeBinary(
    COstData& r, const COstData& a, const COstData& b, TypeRule rule, bool allocate = true)
{
    // Both checks come before SetResultTypeRes, which has to combine the two types.
    checkTyped(&a);
    checkTyped(&b);
    r.SetResultTypeRes(a, b);
    switch (rule) {
    case TypeRule::Arithmetic:
        break;
    case TypeRule::Integer:
        r.SetType(a.GetIntResultType(b));
        break;
    case TypeRule::Left:
        r.SetType(a.GetType());
        break;
    case TypeRule::Boolean:
        // Reads the common type that SetResultTypeRes has just stored in r, so this step cannot
        // move above it.
        r.SetType(booleanType(r.GetType()));
        break;
    }
    // The rule may have replaced the type, so the check belongs after the switch. It also comes
    // before the allocation, whose size depends on the type.
    r.CheckType();
    if (allocate)
        r.AllocateOrThrow();
}

// Results from this size on may be written over an operand.
constexpr std::uint64_t kOverwriteBytes = std::uint64_t(1) << 20;

// Gives the typed, shaped result r its buffer. An operand that is a temporary of this line,
// owns its buffer, has no undo step and has r's type and sizes is read for the last time by
// this operator (the stack has let go of it, and a literal is never that large): r takes its
// buffer and stands in for it as the operand, so the step writes over the elements it reads
// instead of into fresh memory. Otherwise r gets a buffer of its own.
void placeResult(
    COstData& r, CDataSpace* temporaries, const COstData*& a, const COstData*& b)
{
    // With x == other (a + a) the buffer must stay: only one of the two operand pointers is
    // redirected to r, and the other would still name the array that gave its buffer away. The
    // size test reads r, which therefore needs its type and sizes first. A result of 1048576 bytes
    // qualifies, one of 1048575 does not.
    auto fits = [&](const COstData* x, const COstData* other) {
        if (x == other || !temporaries || !temporaries->IsDataValid(x) || !x->OwnsBuffer()
            || !x->GetBuffer() || x->HasUndo() || x->GetType() != r.GetType()
            || r.GetBytes() < kOverwriteBytes)
            return false;
        // Equal sizes on all six axes mean the operand is neither repeated nor tiled. Element i of
        // the result then depends on element i of the operand alone, and overwriting it harms no
        // later read.
        for (int axis = 0; axis < 6; ++axis)
            if (x->GetRes(axis) != r.GetRes(axis))
                return false;
        return true;
    };
    // The left operand is preferred. When it does not fit, the right one becomes the candidate and
    // the next test decides about it. The name is a reference to the caller's own pointer, not a
    // copy.
    const COstData*& over = fits(a, b) ? a : b;
    if (!fits(over, over == a ? b : a)) {
        r.AllocateOrThrow();
        return;
    }
    // The temporaries space holds the operand as a changeable record.
    r.TakeBufferOf(*const_cast<COstData*>(over));
    // Redirects the caller's pointer, so the operator reads its elements through r, where the
    // buffer now is.
    over = &r;
}

// Runs an engine loop over n elements in pieces on the worker threads. The loops keep their
// set-up in read-only state and their cursors local, so pieces may run side by side; a loop
// that splits its work itself runs each piece on its calling thread.
void runBinary(BinaryLoop loop, char* d, char* a, char* b, std::int64_t sd, std::int64_t sa,
    std::int64_t sb, std::uint64_t n)
{
    // Each piece works out its own cursors from its first element, because the loop receives their
    // addresses. With sd = 4, sa = 0 and s = 1000 the piece writes from d + 4000 and reads a from
    // its start, since a step of 0 repeats the one element.
    qv::ParallelFor(n, qv::kParallelGrain, [&](std::uint64_t s, std::uint64_t e) {
        const auto k = static_cast<std::int64_t>(s);
        char* pd = d + k * sd;
        char* pa = a + k * sa;
        char* pb = b + k * sb;
        loop(&pd, &pa, &pb, e - s);
    });
}

// An operand as the engine reads it: a one-element operand is repeated with a step of 0, an
// operand of the result's shape is read as it is, any other is tiled into a copy.
const COstData& operandFor(
    BroadcastOperand& holder, const COstData& x, const COstData& r, std::int64_t* step)
{
    // A one-element operand without a buffer does not take this short way; it goes on to
    // Broadcast.
    if (x.GetCount() == 1 && x.GetBuffer()) {
        *step = 0;
        return x;
    }
    // The array returned from here belongs to holder, so the caller must keep the holder alive
    // until its loop has finished. The step is read after Broadcast, from the array that will
    // really be walked.
    Broadcast(holder, x, r);
    *step = holder.Array().GetElementSize();
    return holder.Array();
}

// Shared body of the operators that run on an engine loop. The result always gets a buffer of its
// own here, unlike in functorBinary. The display name is stored before anything can throw, so a
// failure is reported under this operator and not an earlier one.
int engineBinary(const char* display, COstData** result, CDataSpace* temporaries, COstData* a,
    COstData* b, TypeRule rule, BinarySetup setup)
{
    SetText(eval_err_function, display);
    return MessageStyleStep([&] {
        COstData& r = *NewResult(result, temporaries);
        shapeBinary(r, *a, *b, rule);
        EngineInto(r, *a, *b, setup);
    });
}

// Shared body of +, - and /. The result is typed and shaped without a buffer, then placeResult
// either allocates one or takes over that of a large temporary operand.
int functorBinary(const char* display, COstData** result, CDataSpace* temporaries, COstData* a,
    COstData* b, ArithmeticOp op)
{
    SetText(eval_err_function, display);
    return MessageStyleStep([&] {
        COstData& r = *NewResult(result, temporaries);
        shapeBinary(r, *a, *b, TypeRule::Arithmetic, false);
        // Local copies of the pointers, because placeResult may turn one of them to r. The
        // arithmetic must use these and no longer a and b.
        const COstData* left = a;
        const COstData* right = b;
        placeResult(r, temporaries, left, right);
        ArithmeticInto(r, *left, *right, op);
    });
}

} // namespace

// Needs r typed, shaped and allocated, since the operands are fitted to its shape and its buffer
// is written directly. For a 3 x 2 result of 4-byte elements with a full 4-byte a and a
// one-element b, the steps are sa = 4 and sb = 0 over a count of 6.
void EngineInto(COstData& r, const COstData& a, const COstData& b, BinarySetup setup)
{
    // The holders own any tiled copies, so they are declared at this level to outlast the loop.
    BroadcastOperand ba, bb;
    std::int64_t sa = 0, sb = 0;
    const COstData& A = operandFor(ba, a, r, &sa);
    const COstData& B = operandFor(bb, b, r, &sb);
    BinaryLoop loop = setup(r, A, B, r.GetElementSize(), sa, sb);
    // A setup answers null when it has no loop for the three types; the text thrown here becomes
    // the message of the failed step.
    if (!loop)
        throw kNoKernelForTypes;
    runBinary(loop, static_cast<char*>(r.GetBuffer()), static_cast<char*>(A.GetBuffer()),
        static_cast<char*>(B.GetBuffer()), r.GetElementSize(), sa, sb, r.GetCount());
}

// Has the same needs as EngineInto, but r may also be one of the operands, as placeResult
// arranges. That works because such an operand has r's exact shape and each element is read before
// its place is written.
void ArithmeticInto(COstData& r, const COstData& a, const COstData& b, ArithmeticOp op)
{
    BroadcastOperand ba, bb;
    std::int64_t sa = 0, sb = 0;
    const COstData& A = operandFor(ba, a, r, &sa);
    const COstData& B = operandFor(bb, b, r, &sb);
    BinaryOpFunctor functor;
    // Steps in elements: 1, or 0 for a repeated one-element operand.
    const std::int64_t ea = sa ? 1 : 0, eb = sb ? 1 : 0;
    // The destination step is 1 in every case: the result is filled without gaps, and only an
    // operand can stand still.
    switch (op) {
    case ArithmeticOp::Add:
        functor.InitAddTyped(r.GetType(), A.GetType(), B.GetType(), 1, ea, eb);
        break;
    case ArithmeticOp::Subtract:
        functor.InitSubtractTyped(r.GetType(), A.GetType(), B.GetType(), 1, ea, eb);
        break;
    case ArithmeticOp::Multiply:
        functor.InitMultiplyTyped(r.GetType(), A.GetType(), B.GetType(), 1, ea, eb);
        break;
    case ArithmeticOp::Divide:
        functor.InitDivideTyped(r.GetType(), A.GetType(), B.GetType(), 1, ea, eb);
        break;
    }
    char* pd = static_cast<char*>(r.GetBuffer());
    const char* pa = static_cast<const char*>(A.GetBuffer());
    const char* pb = static_cast<const char*>(B.GetBuffer());
    // The strides are added to char pointers, so they count bytes, although the functor was set up
    // with steps in elements. All pieces share the one functor and differ only in their start
    // pointers and lengths.
    qv::ParallelFor(r.GetCount(), qv::kParallelGrain, [&](std::uint64_t s, std::uint64_t e) {
        functor.Apply(pd + std::int64_t(s) * functor.destinationStride,
            pa + std::int64_t(s) * functor.aStride, pb + std::int64_t(s) * functor.bStride,
            e - s);
    });
}

// Throws texts on failure, so it has to run inside a step that catches them. With temporaries null
// no operand gives up its buffer, since placeResult then always allocates.
void MultiplyOperands(
    COstData& destination, const COstData& a, const COstData& b, CDataSpace* temporaries)
{
    if (!qv::IsValidType(a.GetType()) || !qv::IsValidType(b.GetType()))
        throw "invalid data type";
    // The product is completed in a local array and reaches the destination only through NewUndo,
    // so the destination receives no half-computed values.
    COstData product;
    product.SetResultTypeRes(a, b);
    product.CheckType();
    const COstData* left = &a;
    const COstData* right = &b;
    placeResult(product, temporaries, left, right);
    ArithmeticInto(product, *left, *right, ArithmeticOp::Multiply);
    destination.NewUndo("multiply", &product);
}

// Defines one public operator with the signature that BinaryCallbackOf hands out. The rule is
// written bare because the macro adds TypeRule:: itself.
#define QV_ENGINE_OP(name, display, rule, setup)                                               \
    int name(COstData** result, CDataSpace* temporaries, COstData* a, COstData* b)             \
    {                                                                                          \
        return engineBinary(display, result, temporaries, a, b, TypeRule::rule, setup);       \
    }

// The shifts use Left, so the count never widens the result. && and || work on two finished arrays
// element by element: both sides have been evaluated by then, and nothing is cut short here.
QV_ENGINE_OP(OpModulo, "%", Arithmetic, SetupModulo)
QV_ENGINE_OP(OpBitAnd, "&", Integer, SetupBitAnd)
QV_ENGINE_OP(OpBitOr, "|", Integer, SetupBitOr)
QV_ENGINE_OP(OpBitXor, "^", Integer, SetupBitXor)
QV_ENGINE_OP(OpShiftLeft, "<<", Left, SetupShiftLeft)
QV_ENGINE_OP(OpShiftRight, ">>", Left, SetupShiftRight)
QV_ENGINE_OP(OpLess, "<", Boolean, SetupLess)
QV_ENGINE_OP(OpGreater, ">", Boolean, SetupGreater)
QV_ENGINE_OP(OpLessEqual, "<=", Boolean, SetupLessEqual)
QV_ENGINE_OP(OpGreaterEqual, ">=", Boolean, SetupGreaterEqual)
QV_ENGINE_OP(OpEqual, "==", Boolean, SetupEqual)
QV_ENGINE_OP(OpNotEqual, "!=", Boolean, SetupNotEqual)
QV_ENGINE_OP(OpLogicalAnd, "&&", Boolean, SetupLogicalAnd)
QV_ENGINE_OP(OpLogicalOr, "||", Boolean, SetupLogicalOr)

int OpAdd(COstData** result, CDataSpace* temporaries, COstData* a, COstData* b)
{
    return functorBinary("+", result, temporaries, a, b, ArithmeticOp::Add);
}

int OpSubtract(COstData** result, CDataSpace* temporaries, COstData* a, COstData* b)
{
    return functorBinary("-", result, temporaries, a, b, ArithmeticOp::Subtract);
}

int OpDivide(COstData** result, CDataSpace* temporaries, COstData* a, COstData* b)
{
    return functorBinary("/", result, temporaries, a, b, ArithmeticOp::Divide);
}

// Goes through MultiplyOperands instead of functorBinary, so r has no type or buffer until NewUndo
// fills it with the product.
int OpMultiply(COstData** result, CDataSpace* temporaries, COstData* a, COstData* b)
{
    SetText(eval_err_function, "*");
    return MessageStyleStep([&] {
        COstData& r = *NewResult(result, temporaries);
        // These checks also catch null pointers, which must happen before both operands are passed
        // on as references.
        checkTyped(a);
        checkTyped(b);
        MultiplyOperands(r, *a, *b, temporaries);
    });
}

namespace {

using UnarySetup = UnaryLoop (*)(const COstData& d, const COstData& a, std::int64_t ds,
    std::int64_t as);

// Shared body of !, ~ and unary minus; typeOf maps the source type to the result type. The operand
// needs no broadcasting because r copies its sizes, and the loop gets the whole array in one call
// rather than in pieces.
int engineUnary(const char* display, COstData** result, CDataSpace* temporaries, COstData* a,
    ElementType (*typeOf)(ElementType), UnarySetup setup)
{
    SetText(eval_err_function, display);
    return MessageStyleStep([&] {
        COstData& r = *NewResult(result, temporaries);
        checkTyped(a);
        r.CopyTypeRes(*a);
        r.SetType(typeOf(a->GetType()));
        r.AllocateOrThrow();
        UnaryLoop loop = setup(r, *a, r.GetElementSize(), a->GetElementSize());
        if (!loop)
            throw kNoKernelForTypes;
        char* pd = static_cast<char*>(r.GetBuffer());
        char* pa = static_cast<char*>(a->GetBuffer());
        loop(&pd, &pa, r.GetCount());
    });
}

// Exists so that an operator which keeps its type can fill the typeOf parameter of engineUnary.
ElementType sameType(ElementType t)
{
    return t;
}

ElementType notType(ElementType t)
{
    return booleanType(t);
}

// Adapts SetupNegate to the UnarySetup signature; the result array is not needed to choose the
// loop, so its parameter has no name.
UnaryLoop negateSetup(const COstData&, const COstData& a, std::int64_t ds, std::int64_t as)
{
    // Same width: the source's own negation, read back in the signed type.
    return SetupNegate(a, ds, as);
}

// Lets an empty probe array apply ToSigned, so the pairing of unsigned and signed types is not
// repeated here.
ElementType negateType(ElementType t)
{
    COstData probe;
    probe.SetType(t);
    probe.ToSigned();
    return probe.GetType();
}

// Shared body of ++ and --: adds a one-element array holding by to a and writes the sums into a
// itself, which so keeps its type. For -- on the values 5 and 7, by is -1 and they become 4 and 6.
int step(const char* display, CDataSpace* temporaries, COstData* a, std::int32_t by)
{
    SetText(eval_err_function, display);
    return MessageStyleStep([&] {
        checkTyped(a);
        COstData* one = temporaries->NewData(qv::kTypeI4, 1, 1, 1, 1, 1, 1, "");
        if (!one || !one->GetBuffer())
            throw "out of memory";
        std::memcpy(one->GetBuffer(), &by, sizeof by);
        BinaryOpFunctor functor;
        // The steps are 1 for the destination, 1 for the source and 0 for the added value, which
        // is therefore read again for each element.
        functor.AddArraysStrided(*a, *a, *one, 1, 1, 0);
        // Written in place without an undo step: the mark tells the views and whoever kept
        // a result made from the array.
        a->SetModified(1);
    });
}

} // namespace

int OpLogicalNot(COstData** result, CDataSpace* temporaries, COstData* a)
{
    return engineUnary("!", result, temporaries, a, notType, SetupLogicalNot);
}

int OpBitNot(COstData** result, CDataSpace* temporaries, COstData* a)
{
    return engineUnary("~", result, temporaries, a, sameType, SetupBitNot);
}

int OpNegate(COstData** result, CDataSpace* temporaries, COstData* a)
{
    return engineUnary("unary (-)", result, temporaries, a, negateType, negateSetup);
}

int OpIncrement(CDataSpace* temporaries, COstData* a)
{
    return step("++", temporaries, a, 1);
}

int OpDecrement(CDataSpace* temporaries, COstData* a)
{
    return step("--", temporaries, a, -1);
}

// Chooses element by element between two arrays that are both already computed. The result type
// comes from a and b alone; the condition can only enlarge the shape.
int TernarySelect(
    COstData** result, CDataSpace* temporaries, COstData* c, COstData* a, COstData* b)
{
    SetText(eval_err_function, "()?():()");
    return MessageStyleStep([&] {
        COstData& r = *NewResult(result, temporaries);
        checkTyped(c);
        checkTyped(a);
        checkTyped(b);
        r.SetResultTypeRes(*a, *b);
        // Grows the result to the condition where that is larger. SetRes wants all six sizes, so
        // the others are read back from r, which keeps the growth of earlier rounds. With
        // one-element a and b and a 4 x 3 condition, r becomes 4 x 1 and then 4 x 3.
        for (int axis = 0; axis < 6; ++axis)
            if (c->GetRes(axis) > r.GetRes(axis)) {
                std::uint64_t s[6];
                for (int k = 0; k < 6; ++k)
                    s[k] = k == axis ? c->GetRes(axis) : r.GetRes(k);
                r.SetRes(s[0], s[1], s[2], s[3], s[4], s[5]);
            }
        r.CheckType();
        r.AllocateOrThrow();
        BroadcastOperand bc, ba, bb;
        std::int64_t sc = 0, sa = 0, sb = 0;
        // The operands are fitted only now because r must have its final shape: tiling before the
        // growth above would give copies that are too short.
        const COstData& C = operandFor(bc, *c, r, &sc);
        const COstData& A = operandFor(ba, *a, r, &sa);
        const COstData& B = operandFor(bb, *b, r, &sb);
        TernaryLoop loop = SetupTernary(r, C, A, B, r.GetElementSize(), sc, sa, sb);
        if (!loop)
            throw kNoKernelForTypes;
        char* d = static_cast<char*>(r.GetBuffer());
        char* cc = static_cast<char*>(C.GetBuffer());
        char* aa = static_cast<char*>(A.GetBuffer());
        char* bb2 = static_cast<char*>(B.GetBuffer());
        const std::int64_t sd = r.GetElementSize();
        // The same division into pieces as in runBinary, which has room for two sources only.
        qv::ParallelFor(r.GetCount(), qv::kParallelGrain, [&](std::uint64_t s, std::uint64_t e) {
            const auto k = static_cast<std::int64_t>(s);
            char* pd = d + k * sd;
            char* pc = cc + k * sc;
            char* pa = aa + k * sa;
            char* pb = bb2 + k * sb;
            loop(&pd, &pc, &pa, &pb, e - s);
        });
    });
}

// Leaves eval_err_function alone, so the caller has to name the failure, as CEval::Cast does.
int CastToType(COstData** result, CDataSpace* temporaries, ElementType type, COstData* source)
{
    return MessageStyleStep([&] {
        COstData& r = *NewResult(result, temporaries);
        checkTyped(source);
        // The type may come straight from token arithmetic, so it is checked before r takes it on.
        if (!qv::IsValidType(type))
            throw "invalid data type";
        r.CopyTypeRes(*source);
        r.SetType(type);
        r.AllocateOrThrow();
        TypeConverter converter;
        converter.ConvertArray(r, *source);
    });
}

// An unknown code gives null, which CEval::BinaryOp turns into status 1 instead of a call.
BinaryCallback BinaryCallbackOf(int code)
{
    switch (code) {
    case kCodeLogicalOr: return OpLogicalOr;
    case kCodeLogicalAnd: return OpLogicalAnd;
    case kCodeBitOr: return OpBitOr;
    case kCodeBitXor: return OpBitXor;
    case kCodeBitAnd: return OpBitAnd;
    case kCodeEqual: return OpEqual;
    case kCodeNotEqual: return OpNotEqual;
    case kCodeLess: return OpLess;
    case kCodeGreater: return OpGreater;
    case kCodeLessEqual: return OpLessEqual;
    case kCodeGreaterEqual: return OpGreaterEqual;
    case kCodeShiftLeft: return OpShiftLeft;
    case kCodeShiftRight: return OpShiftRight;
    case kCodeAdd: return OpAdd;
    case kCodeSubtract: return OpSubtract;
    case kCodeMultiply: return OpMultiply;
    case kCodeDivide: return OpDivide;
    case kCodeModulo: return OpModulo;
    default: return nullptr;
    }
}

UnaryCallback UnaryCallbackOf(int code)
{
    switch (code) {
    case kCodeNegate: return OpNegate;
    case kCodeLogicalNot: return OpLogicalNot;
    case kCodeBitNot: return OpBitNot;
    default: return nullptr;
    }
}

// Kept apart from the unary operators because these callbacks change their operand and have no
// result parameter.
InPlaceCallback InPlaceCallbackOf(int code)
{
    switch (code) {
    case kCodeIncrement: return OpIncrement;
    case kCodeDecrement: return OpDecrement;
    default: return nullptr;
    }
}

// The stack operations ---------------------------------------------------------------------

int CEval::UnaryOp(UnaryCallback callback)
{
    // While m_skip is set nothing is popped or pushed. The other stack operations here keep the
    // same rule, so a skipped part leaves the stack as it was.
    if (m_skip)
        return 0;
    COstData* a = PopData();
    if (!a)
        return FailPop("UnaryOp()");
    COstData* result = nullptr;
    int status = callback ? callback(&result, m_temporaries, a) : 1;
    // Pushed whatever the status is, so the caller must go by the status and not by the presence
    // of a value.
    PushData(result);
    return status;
}

int CEval::BinaryOp(BinaryCallback callback)
{
    if (m_skip)
        return 0;
    // The right operand was pushed last and comes off first. The left one is popped only if that
    // worked, so the single test of a covers both.
    COstData* b = PopData();
    COstData* a = b ? PopData() : nullptr;
    if (!a)
        return FailPop("BinaryOp()");
    COstData* result = nullptr;
    int status = callback ? callback(&result, m_temporaries, a, b) : 1;
    PushData(result);
    return status;
}

int CEval::AutoOp(InPlaceCallback callback)
{
    if (m_skip)
        return 0;
    COstData* a = PopData();
    if (!a)
        return FailPop("AutoOp()");
    int status = callback ? callback(m_temporaries, a) : 1;
    // The operand itself goes back on the stack, not a copy, so what follows sees the stepped
    // values and the same array.
    PushData(a);
    return status;
}

int CEval::TernaryOp()
{
    if (m_skip)
        return 0;
    // Comes off in reverse order of pushing: the value for false, the value for true, then the
    // condition. A failed pop stops the ones after it and ends in the one test below.
    COstData* no = PopData();
    COstData* yes = no ? PopData() : nullptr;
    COstData* condition = yes ? PopData() : nullptr;
    if (!condition)
        return FailPop("TernaryOp()");
    COstData* result = nullptr;
    int status = TernarySelect(&result, m_temporaries, condition, yes, no);
    PushData(result);
    return status;
}

int CEval::Cast()
{
    if (m_skip)
        return 0;
    COstData* a = PopData();
    if (!a)
        return FailPop("Cast()");
    // The type token lies below the array. Subtracting DATA_I1 makes that token type 0 and the
    // next one type 1, so the DATA_ tokens must stay in the order of the element types.
    const Cell token = Pop();
    COstData* result = nullptr;
    int status = CastToType(&result, m_temporaries, static_cast<ElementType>(token - tok::DATA_I1), a);
    // The conversion has no display name of its own: name the cast, not an earlier operation.
    if (status)
        eval_err_function = "Cast()";
    PushData(result);
    return status;
}

// From the top the stack holds the array, the number of axes plus VAL_INDEX, and then per axis,
// last one first, a kind cell with a size array below it if the kind is 1. For a 3 x 2 array with
// two axes, kind 0 for y and kind 1 with size 4 for x, the result is 4 x 2.
int CEval::Tile()
{
    const char* const name = "Tile()";
    if (m_skip)
        return 0;
    COstData* e = PopData();
    if (!e)
        return FailPop(name);
    // Starts from the array's own sizes, so an axis that is left out or not reached keeps its
    // size.
    std::uint64_t sizes[6];
    for (int a = 0; a < 6; ++a)
        sizes[a] = e->GetRes(a);
    // The two range tests below also keep the index into sizes within its six entries.
    const Cell k = Pop() - VAL_INDEX;
    if (k < 1)
        return Fail(name, "internal error, array dimensions <1");
    if (k > 6)
        return Fail(name, "internal error, array dimensions >6");
    for (int axis = static_cast<int>(k) - 1; axis >= 0; --axis) {
        const Cell kind = Pop();
        // An omitted axis has no size array under its kind cell, so popping one here would take a
        // cell of the next axis.
        if (kind == 0)
            continue;
        if (kind != 1)
            return Fail(name, "invalid data type");
        COstData* value = PopData();
        if (!value)
            return FailPop(name);
        // A name never assigned has no size to read.
        if (!value->GetBuffer() || value->GetCount() == 0)
            return Fail(name, "null input data set");
        value->CopyToIndex(&sizes[axis]);
    }
    static const char* const kTooSmall[6] = {
        "x res <1", "y res <1", "z res <1", "t res <1", "u res <1", "v res <1"};
    std::uint64_t total = 1;
    for (int axis = 0; axis < 6; ++axis) {
        if (sizes[axis] == 0)
            return Fail(name, kTooSmall[axis]);
        // Refuses sizes whose element count does not fit 64 bits: 2^33 on both x and y would give
        // 2^66. Whether the memory for a smaller count can be had is left to Allocate.
        if (!qv::MultiplyChecked(total, sizes[axis], &total))
            return Fail(name, "out of memory");
    }
    if (!qv::IsValidType(e->GetType()))
        return Fail(name, "invalid data type");
    COstData* r = m_temporaries->NewData();
    if (!r)
        return Fail(name, "out of memory");
    r->SetTypeRes(e->GetType(), sizes[0], sizes[1], sizes[2], sizes[3], sizes[4], sizes[5]);
    if (!r->Allocate())
        return Fail(name, "out of memory");
    // The global Tile reports failure by throwing, and this method does not run inside
    // MessageStyleStep, so it turns the exceptions into a status itself. The leading :: is needed
    // because a plain Tile would name this method.
    try {
        ::Tile(*r, *e);
    } catch (const char* text) {
        return Fail(name, text ? text : "");
    } catch (...) {
        return Fail(name, qv::lang::UntextedReason("unknown error"));
    }
    return PushData(r);
}

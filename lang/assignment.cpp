// Assignment: whole and block targets, one kernel per operator, through the target's undo.

#include "lang/assignment.h"

#include "core/functors.h"
#include "core/parallel.h"
#include "core/type_convert.h"
#include "lang/builtins.h"
#include "lang/operators.h"
#include "lang/tokens.h"

#include <algorithm>
#include <cstring>

using qv::lang::MessageStyleStep;
using qv::lang::SetText;

namespace {

constexpr const char* kUndoLabel = "equation";

// What a kernel computes per element.
enum class Kind { Equal, Add, Subtract, Multiply, Divide, Setup };

// Picks the element type of a result: rule 0 keeps the target's type, 2 asks for the integer
// result type, and anything else for the common result type of both operands. An invalid operand
// type gives -1, and the callers run CheckType() on the result before they allocate.
ElementType typeByRule(const COstData& target, const COstData& value, int rule)
{
    if (!qv::IsValidType(target.GetType()) || !qv::IsValidType(value.GetType()))
        return -1;
    switch (rule) {
    case 0:
        return target.GetType();
    case 2:
        return target.GetIntResultType(value);
    default:
        return target.GetResultType(value);
    }
}

// Only Setup kernels bring their own rule. Equal is fixed at 0, so a block written with "=" is
// converted to the target's type, while arithmetic is fixed at 1, so "+=" may change the target's
// type.
int kindRule(Kind kind, int rule)
{
    switch (kind) {
    case Kind::Equal:
        return 0;
    case Kind::Setup:
        return rule;
    default:
        return 1;
    }
}

void initFunctor(BinaryOpFunctor& f, Kind kind, ElementType d, ElementType a, ElementType b)
{
    switch (kind) {
    case Kind::Add:
        f.InitAddTyped(d, a, b, 1, 1, 1);
        break;
    case Kind::Subtract:
        f.InitSubtractTyped(d, a, b, 1, 1, 1);
        break;
    case Kind::Multiply:
        f.InitMultiplyTyped(d, a, b, 1, 1, 1);
        break;
    default:
        f.InitDivideTyped(d, a, b, 1, 1, 1);
        break;
    }
}

// A copy of the bytes of source into destination, in pieces over the thread pool (a fresh
// destination's pages are first written by the threads that fill them).
void copyBytes(void* destination, const void* source, std::uint64_t bytes)
{
    // The piece count rounds up and the last piece is cut at bytes. With 100000 bytes there are 2
    // pieces: bytes 0 to 65535, then 65536 to 99999.
    constexpr std::uint64_t kPiece = std::uint64_t(1) << 16;
    const std::uint64_t pieces = (bytes + kPiece - 1) / kPiece;
    auto* d = static_cast<char*>(destination);
    const auto* s = static_cast<const char*>(source);
    qv::ParallelFor(pieces, qv::kParallelGrain / kPiece * 4, [&](std::uint64_t b, std::uint64_t e) {
        const std::uint64_t from = b * kPiece, to = std::min(bytes, e * kPiece);
        std::memcpy(d + from, s + from, to - from);
    });
}

// Computes the full result into fresh and only then gives it to the target through NewUndo(). The
// operands are only read until then, so the value may be the target itself, and a throw on the way
// leaves the target with its old contents. MessageStyleStep() turns the outcome into the returned
// status, 0 for success.
int assignWhole(const char* display, COstData* target, COstData* value, Kind kind,
    AssignSetup setup = nullptr, int rule = 1)
{
    SetText(eval_err_function, display);
    return MessageStyleStep([&] {
        COstData fresh;
        // Whole "=" takes type and size from the value, so the target may change both. A value of
        // zero bytes has nothing to copy.
        if (kind == Kind::Equal) {
            fresh.CopyTypeRes(*value);
            fresh.AllocateOrThrow();
            if (value->GetBytes())
                copyBytes(fresh.GetBuffer(), value->GetBuffer(), value->GetBytes());
        } else if (kind == Kind::Multiply) {
            MultiplyOperands(fresh, *target, *value);
        } else {
            fresh.SetResultTypeRes(*target, *value);
            // Comes after SetResultTypeRes(), which sets type and size together; only the type is
            // replaced here by the one the rule asks for.
            fresh.SetType(typeByRule(*target, *value, kindRule(kind, rule)));
            fresh.CheckType();
            fresh.AllocateOrThrow();
            switch (kind) {
            case Kind::Setup:
                EngineInto(fresh, *target, *value, setup);
                break;
            case Kind::Add:
                ArithmeticInto(fresh, *target, *value, ArithmeticOp::Add);
                break;
            case Kind::Subtract:
                ArithmeticInto(fresh, *target, *value, ArithmeticOp::Subtract);
                break;
            default:
                ArithmeticInto(fresh, *target, *value, ArithmeticOp::Divide);
                break;
            }
        }
        target->NewUndo(kUndoLabel, &fresh);
    });
}

const char* const kOutOfRange[6] = {"x index out of range", "y index out of range",
    "z index out of range", "t index out of range", "u index out of range",
    "v index out of range"};

// Writes a value into the part of the target that begins at starts. fresh becomes a complete copy
// of the target in the result type, the block is computed over it, and NewUndo() puts it in place
// at the end; elements outside the block survive through that copy. With "+=" a value of another
// type can change the type of the whole target, not just of the block.
int assignBlock(const char* display, COstData* target, COstData* value, Kind kind,
    AssignSetup setup, int rule, const std::uint64_t starts[6])
{
    SetText(eval_err_function, display);
    return MessageStyleStep([&] {
        std::uint64_t n[6];
        for (int a = 0; a < 6; ++a) {
            // The size is tested first, because the unsigned subtraction would wrap if n were
            // larger than the target. For 10 elements and a block of 4, start 6 passes and covers
            // 6 to 9, while start 7 exceeds 10 - 4 and throws the message of that axis.
            n[a] = value->GetRes(a);
            // start + size compared without wrapping around
            if (n[a] > target->GetRes(a) || starts[a] > target->GetRes(a) - n[a])
                throw kOutOfRange[a];
        }
        // A block without elements writes nothing, and the target keeps its undo.
        if (value->GetCount() == 0)
            return;
        COstData fresh;
        fresh.CopyTypeRes(*target);
        fresh.SetType(typeByRule(*target, *value, kindRule(kind, rule)));
        fresh.CheckType();
        fresh.AllocateOrThrow();
        TypeConverter converter;
        converter.ConvertArray(fresh, *target);

        const std::int64_t ds = fresh.GetElementSize();
        const std::int64_t ts = target->GetElementSize();
        const std::int64_t vs = value->GetElementSize();
        BinaryOpFunctor functor;
        BinaryLoop loop = nullptr;
        ConvertRun convert = nullptr;
        // One kernel is chosen for the whole block: convert for "=", loop for Setup, or functor
        // for arithmetic. The inner loop tells them apart by which pointer is not null, functor
        // being what remains.
        if (kind == Kind::Equal)
            convert = qv::ConvertRunFor(value->GetType(), fresh.GetType());
        else if (kind == Kind::Setup) {
            loop = setup(fresh, *target, *value, ds, ts, vs);
            if (!loop)
                throw kNoKernelForTypes;
        } else
            initFunctor(functor, kind, fresh.GetType(), target->GetType(), value->GetType());

        // Each pass handles one run of n[0] elements along x. A block of 2 by 3 at x 4, y 1 gives
        // three runs of 2 elements, all starting at x 4, with y 1, 2 and 3.
        for (std::uint64_t v = 0; v < n[5]; ++v)
            for (std::uint64_t u = 0; u < n[4]; ++u)
                for (std::uint64_t t = 0; t < n[3]; ++t)
                    for (std::uint64_t z = 0; z < n[2]; ++z)
                        for (std::uint64_t y = 0; y < n[1]; ++y) {
                            const std::uint64_t p[6] = {starts[0], starts[1] + y, starts[2] + z,
                                starts[3] + t, starts[4] + u, starts[5] + v};
                            char* d = fresh.GetAddress(p[0], p[1], p[2], p[3], p[4], p[5]);
                            // The old operand is read from the target in its own type, not from
                            // the converted copy in fresh.
                            char* a = target->GetAddress(p[0], p[1], p[2], p[3], p[4], p[5]);
                            char* b = value->GetAddress(0, y, z, t, u, v);
                            if (convert)
                                convert(d, b, ds, vs, n[0]);
                            else if (loop)
                                loop(&d, &a, &b, n[0]);
                            else
                                functor.Apply(d, a, b, n[0]);
                        }
        target->NewUndo(kUndoLabel, &fresh);
    });
}

} // namespace

int AssignEqual(COstData* target, COstData* value)
{
    return assignWhole("=", target, value, Kind::Equal);
}

int AssignAdd(COstData* target, COstData* value)
{
    return assignWhole("+=", target, value, Kind::Add);
}

int AssignSubtract(COstData* target, COstData* value)
{
    return assignWhole("-=", target, value, Kind::Subtract);
}

int AssignMultiply(COstData* target, COstData* value)
{
    return assignWhole("*=", target, value, Kind::Multiply);
}

int AssignDivide(COstData* target, COstData* value)
{
    return assignWhole("\\=", target, value, Kind::Divide);
}

int AssignWithSetup(
    COstData* target, COstData* value, AssignSetup setup, const char* display, int rule)
{
    return assignWhole(display, target, value, Kind::Setup, setup, rule);
}

// Defines the block form of one operator by packing the six start indexes into an array. The rule
// argument 1 has no effect for these kinds, since kindRule() looks at it only for Setup.
#define QV_BLOCK_KERNEL(name, display, kind)                                                   \
    int name(COstData* target, COstData* value, std::uint64_t x, std::uint64_t y,             \
        std::uint64_t z, std::uint64_t t, std::uint64_t u, std::uint64_t v)                    \
    {                                                                                          \
        const std::uint64_t starts[6] = {x, y, z, t, u, v};                                    \
        return assignBlock(display, target, value, Kind::kind, nullptr, 1, starts);            \
    }

QV_BLOCK_KERNEL(AssignEqualAt, "=", Equal)
QV_BLOCK_KERNEL(AssignAddAt, "+=", Add)
QV_BLOCK_KERNEL(AssignSubtractAt, "-=", Subtract)
QV_BLOCK_KERNEL(AssignMultiplyAt, "*=", Multiply)
QV_BLOCK_KERNEL(AssignDivideAt, "\\=", Divide)

int AssignWithSetupAt(COstData* target, COstData* value, AssignSetup setup, const char* display,
    int rule, std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t t, std::uint64_t u,
    std::uint64_t v)
{
    const std::uint64_t starts[6] = {x, y, z, t, u, v};
    return assignBlock(display, target, value, Kind::Setup, setup, rule, starts);
}

// Unwinds a subscripted target from the stack and fills starts. From the top down the cells are
// VAL_INDEX, the target, VAL_INDEX + n, and then for the axes from last to first the subscript's
// expression count and its value. Returns null after a failure has been reported; starts is
// meaningful only with a non-null result.
COstData* AssignTargetIndex(CEval* eval, std::uint64_t starts[6])
{
    static const char* const kInvalid[6] = {"x index invalid", "y index invalid",
        "z index invalid", "t index invalid", "u index invalid", "v index invalid"};
    // Axes without a subscript start at 0: a[3] gives 3, 0, 0, 0, 0, 0.
    for (int a = 0; a < 6; ++a)
        starts[a] = 0;
    eval->Pop(); // VAL_INDEX
    auto* target = reinterpret_cast<COstData*>(eval->Pop());
    if (!IsLiveData(eval, target)) {
        eval->Fail("Assignment()", "internal error, invalid stack");
        return nullptr;
    }
    const CEval::Cell n = eval->Pop() - VAL_INDEX;
    if (n < 1 || n > 6) {
        eval->Fail("Assignment()", "internal error, invalid stack");
        return nullptr;
    }
    // The last subscript was pushed last, so it is on top and the axes are filled backwards.
    for (int a = static_cast<int>(n) - 1; a >= 0; --a) {
        // A target takes one index per axis: [], [a:b] and [a:i:b] are refused like an index
        // outside the target.
        if (eval->Pop() != 1) {
            eval->Fail("Assignment()", kInvalid[a]);
            return nullptr;
        }
        COstData* index = eval->PopData();
        if (!index && eval->PopFailedInSubscript())
            return nullptr; // the subscript's own reason stands
        if (!index || !index->GetBuffer() || index->GetCount() == 0) {
            eval->Fail("Assignment()", kInvalid[a]);
            return nullptr;
        }
        index->CopyToIndex(&starts[a]);
        // A target of 10 along an axis takes 0 to 9. Whether the whole value fits from there is
        // tested in assignBlock().
        if (starts[a] >= target->GetRes(a)) {
            eval->Fail("Assignment()", kInvalid[a]);
            return nullptr;
        }
    }
    return target;
}

// Pops value, operator and target, the reverse of how the grammar pushed them, and picks the whole
// or the block kernel by the tag on top of the target: VAL_DATA for a plain name, VAL_INDEX for a
// subscripted one.
int CEval::Assignment()
{
    if (m_skip)
        return 0;
    COstData* value = PopData();
    if (!value)
        return FailPop("Assignment()");
    const Cell op = Pop();

    struct Generic {
        AssignSetup setup;
        const char* display;
        int rule;
    };
    // Operators without a function of their own are looked up here. Shifts use rule 0 and keep the
    // target's type, the bit operators use rule 2, modulo rule 1. An unknown token returns false,
    // and the caller reports an invalid stack.
    auto generic = [](Cell token, Generic* g) {
        switch (token) {
        case tok::PERCENT_EQUAL: *g = {SetupModulo, "%=", 1}; return true;
        case tok::SHIFT_LEFT_EQUAL: *g = {SetupShiftLeft, "<<=", 0}; return true;
        case tok::SHIFT_RIGHT_EQUAL: *g = {SetupShiftRight, ">>=", 0}; return true;
        case tok::AND_EQUAL: *g = {SetupBitAnd, "&=", 2}; return true;
        case tok::OR_EQUAL: *g = {SetupBitOr, "|=", 2}; return true;
        case tok::XOR_EQUAL: *g = {SetupBitXor, "^=", 2}; return true;
        default: return false;
        }
    };
    Generic g{};
    int status = 1;
    COstData* target = nullptr;
    if (Peek(0) == VAL_DATA) {
        target = PopData();
        if (!target)
            return Fail("Assignment()", "internal error, data not on stack");
        switch (op) {
        case tok::EQUAL:
            // A temporary of this run hands over its buffer; a named value is copied.
            if (value != target && m_temporaries->IsDataValid(value) && value->OwnsBuffer()
                && value->GetBuffer() && !value->HasUndo()) {
                // assignWhole() sets the function name on the other path; here it is bypassed, so
                // the name is set directly.
                SetText(eval_err_function, "=");
                target->NewUndo("equation", value);
                status = 0;
            } else {
                status = AssignEqual(target, value);
            }
            break;
        case tok::PLUS_EQUAL: status = AssignAdd(target, value); break;
        case tok::MINUS_EQUAL: status = AssignSubtract(target, value); break;
        case tok::STAR_EQUAL: status = AssignMultiply(target, value); break;
        case tok::DIVIDE_EQUAL: status = AssignDivide(target, value); break;
        default:
            if (!generic(op, &g))
                return Fail("Assignment()", "internal error, invalid stack");
            status = AssignWithSetup(target, value, g.setup, g.display, g.rule);
        }
    } else if (Peek(0) == VAL_INDEX) {
        std::uint64_t s[6];
        target = AssignTargetIndex(this, s);
        if (!target)
            return 1;
        switch (op) {
        case tok::EQUAL: status = AssignEqualAt(target, value, s[0], s[1], s[2], s[3], s[4], s[5]); break;
        case tok::PLUS_EQUAL: status = AssignAddAt(target, value, s[0], s[1], s[2], s[3], s[4], s[5]); break;
        case tok::MINUS_EQUAL: status = AssignSubtractAt(target, value, s[0], s[1], s[2], s[3], s[4], s[5]); break;
        case tok::STAR_EQUAL: status = AssignMultiplyAt(target, value, s[0], s[1], s[2], s[3], s[4], s[5]); break;
        case tok::DIVIDE_EQUAL: status = AssignDivideAt(target, value, s[0], s[1], s[2], s[3], s[4], s[5]); break;
        default:
            if (!generic(op, &g))
                return Fail("Assignment()", "internal error, invalid stack");
            status = AssignWithSetupAt(target, value, g.setup, g.display, g.rule, s[0], s[1],
                s[2], s[3], s[4], s[5]);
        }
    } else {
        return Fail("Assignment()", "internal error, invalid stack");
    }
    // The assignment's own value is the target. After a subscripted assignment this is the whole
    // target, not the block. On failure nothing is pushed.
    if (status == 0)
        PushData(target);
    return status;
}

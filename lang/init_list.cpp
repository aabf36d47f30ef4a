// Initialiser lists: "x{" a, b "}" stacks the elements along x, "_x{" a, b "}" interleaves
// them along x, and likewise for the other axes ("{" stacks and "_{" interleaves along x).
// The opener's token lies on the evaluation stack below the elements as the list's marker.

#include "lang/init_list.h"

#include "core/type_convert.h"
#include "lang/tokens.h"

#include <new>
#include <vector>

namespace {

// Indexed by axis number, 0 for x to 5 for v, the same numbering GetRes takes.
const char* const kInconsistent[6] = {"x dimensions inconsistent", "y dimensions inconsistent",
    "z dimensions inconsistent", "t dimensions inconsistent", "u dimensions inconsistent",
    "v dimensions inconsistent"};

// elements[0] is the last element as written.
int buildList(CEval* eval, COstData** elements, int count, int axis, bool interleave,
    const char* name)
{
    // The first element as written, since the array runs backwards; its sizes are the reference
    // for the axes that must agree.
    const COstData* first = elements[count - 1];
    for (int k = 0; k < count; ++k)
        if (!qv::IsValidType(elements[k]->GetType()))
            return eval->Fail(name, "invalid data type");

    // Folds the element types pairwise into one result type. The validity check above has to come
    // first, because the types index the table directly.
    ElementType type = elements[0]->GetType();
    for (int k = 1; k < count; ++k)
        type = ResultTypeTable[elements[k]->GetType()][type];

    std::uint64_t sizes[6];
    for (int a = 0; a < 6; ++a)
        sizes[a] = first->GetRes(a);
    // Along the list axis the lengths add up: members of 2 and 3 give 5. A sum that wraps is
    // reported as out of memory.
    sizes[axis] = 0;
    for (int k = 0; k < count; ++k)
        if (__builtin_add_overflow(sizes[axis], elements[k]->GetRes(axis), &sizes[axis]))
            return eval->Fail(name, "out of memory");
    // Off the list axis every member must match the reference; the first axis that differs names
    // the error.
    for (int a = 0; a < 6; ++a) {
        if (a == axis)
            continue;
        for (int k = 0; k < count; ++k)
            if (elements[k]->GetRes(a) != sizes[a])
                return eval->Fail(name, kInconsistent[a]);
    }
    std::uint64_t total = 1;
    for (int a = 0; a < 6; ++a)
        if (!qv::MultiplyChecked(total, sizes[a], &total))
            return eval->Fail(name, "out of memory");
    COstData* result = eval->Temporaries()->NewData(
        type, sizes[0], sizes[1], sizes[2], sizes[3], sizes[4], sizes[5], "");
    // A missing buffer is a failure only if there are elements to store.
    if (!result || (total && !result->GetBuffer()))
        return eval->Fail(name, "out of memory");
    // Members without elements join to a list without elements (the marker goes as on the
    // full path, so an enclosing list or call still finds its own).
    if (total == 0) {
        eval->Pop();
        return eval->PushData(result);
    }

    // A slice is the block of one position on the list axis: the elements of the axes before.
    std::uint64_t inner = 1, outer = 1;
    // For sizes 4, 3, 2 and a list along y, inner is 4 (one x row) and outer is 2 (the z
    // positions).
    for (int a = 0; a < axis; ++a)
        inner *= sizes[a];
    for (int a = axis + 1; a < 6; ++a)
        outer *= sizes[a];
    const std::int64_t outBytes = result->GetElementSize();
    char* out = static_cast<char*>(result->GetBuffer());
    std::uint64_t longest = 0;
    for (int k = 0; k < count; ++k)
        longest = std::max(longest, elements[k]->GetRes(axis));

    for (std::uint64_t o = 0; o < outer; ++o) {
        // Stacking copies each member's whole block for this outer position, counting k down to
        // restore the written order. With x lengths 2 and 3 and two rows, the output is a0 a1 b0
        // b1 b2, then a2 a3 b3 b4 b5.
        if (!interleave) {
            for (int k = count - 1; k >= 0; --k) {
                const COstData* e = elements[k];
                const std::uint64_t n = e->GetRes(axis) * inner;
                if (n == 0)
                    continue; // a member without elements
                const std::int64_t inBytes = e->GetElementSize();
                const char* in = static_cast<const char*>(e->GetBuffer()) + o * n * inBytes;
                qv::ConvertRunFor(e->GetType(), type)(out, in, outBytes, inBytes, n);
                out += n * outBytes;
            }
            continue;
        }
        // Interleaving takes one slice from each member in turn. A shorter member drops out
        // without padding: lengths 3 and 1 give a0 b0 a1 a2.
        for (std::uint64_t p = 0; p < longest; ++p) {
            for (int k = count - 1; k >= 0; --k) {
                const COstData* e = elements[k];
                const std::uint64_t length = e->GetRes(axis);
                if (p >= length)
                    continue;
                const std::int64_t inBytes = e->GetElementSize();
                const char* in = static_cast<const char*>(e->GetBuffer())
                    + (o * length + p) * inner * inBytes;
                qv::ConvertRunFor(e->GetType(), type)(out, in, outBytes, inBytes, inner);
                out += inner * outBytes;
            }
        }
    }
    // InitList has already popped the elements, so the marker is now on top and must go before the
    // result is pushed.
    eval->Pop();
    return eval->PushData(result);
}

} // namespace

// The stringised member name becomes the prefix of error messages, such as "InitListX()".
#define QV_LIST_MEMBER(member, axis, interleave)                                              \
    int member(CEval* eval, COstData** elements, int count)                                    \
    {                                                                                          \
        return buildList(eval, elements, count, axis, interleave, #member "()");               \
    }

QV_LIST_MEMBER(InitListX, 0, false)
QV_LIST_MEMBER(InitListY, 1, false)
QV_LIST_MEMBER(InitListZ, 2, false)
QV_LIST_MEMBER(InitListT, 3, false)
QV_LIST_MEMBER(InitListU, 4, false)
QV_LIST_MEMBER(InitListV, 5, false)
QV_LIST_MEMBER(InitIleaveX, 0, true)
QV_LIST_MEMBER(InitIleaveY, 1, true)
QV_LIST_MEMBER(InitIleaveZ, 2, true)
QV_LIST_MEMBER(InitIleaveT, 3, true)
QV_LIST_MEMBER(InitIleaveU, 4, true)
QV_LIST_MEMBER(InitIleaveV, 5, true)

int CEval::InitList()
{
    // In skip mode the stack is left untouched and success is returned.
    if (m_skip)
        return 0;
    const char* const name = "InitList()";
    std::vector<COstData*> elements;
    try {
        // Pops values until a cell that is neither data nor index turns up, which should be the
        // marker. The last element written comes off first, hence the reversed order.
        while (Peek(0) == VAL_DATA || Peek(0) == VAL_INDEX) {
            if (elements.size() == elements.capacity())
                elements.reserve(elements.size() + 64);
            COstData* value = PopData();
            if (!value)
                return FailPop(name);
            elements.push_back(value);
        }
    } catch (...) {
        return Fail(name, "short of memory");
    }
    // The marker is only peeked at, because the list members pop it themselves. The range test
    // also keeps the table index below within its twelve entries.
    const Cell marker = Peek(0);
    if (marker < tok::OPEN_X || marker > tok::OPEN_ILEAVE_V)
        return Fail(name, "invalid list definition");
    if (elements.empty()) {
        Pop();
        return Fail(name, "empty list");
    }
    // A list of one element is that element: the marker goes and the same value is pushed back,
    // with no new array and no type conversion.
    if (elements.size() == 1) {
        Pop();
        return PushData(elements[0]);
    }
    using Member = int (*)(CEval*, COstData**, int);
    // The order must follow the opener tokens from OPEN_X to OPEN_ILEAVE_V, since the distance
    // from OPEN_X selects the entry: 0 is InitListX, 6 is InitIleaveX.
    static const Member members[12] = {InitListX, InitListY, InitListZ, InitListT, InitListU,
        InitListV, InitIleaveX, InitIleaveY, InitIleaveZ, InitIleaveT, InitIleaveU, InitIleaveV};
    return members[marker - tok::OPEN_X](
        this, elements.data(), static_cast<int>(elements.size()));
}

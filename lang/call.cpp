// Built-in calls: the arguments between the argument-list marker and the top of the
// evaluation stack are counted, checked against the table row, popped last-first and handed
// to the row's handler, whose result is pushed in their place.

#include "lang/eval.h"

#include "lang/functions.h"
#include "lang/tokens.h"

#include <vector>

namespace {

// The position just below the value whose tag lies at i: a data value (array, VAL_DATA) or a
// subscripted name (subscripts..., VAL_INDEX + n, array, VAL_INDEX), each subscript its kind
// on top of that many values, which may be subscripted names themselves. -2 when the entries
// are no value (-1 is the bottom of the stack).
int skipValue(const std::int64_t* stack, int i, int depth)
{
    if (i < 1 || depth > 64)
        return -2;
    if (stack[i] == VAL_DATA)
        return i - 2;
    if (stack[i] != VAL_INDEX)
        return -2;
    i -= 2;
    if (i < 0)
        return -2;
    const std::int64_t n = stack[i] - VAL_INDEX;
    if (n < 0 || n > 6)
        return -2;
    --i;
    for (std::int64_t k = 0; k < n; ++k) {
        if (i < 0)
            return -2;
        const std::int64_t kind = stack[i];
        if (kind < 0 || kind > 3)
            return -2;
        --i;
        for (std::int64_t v = 0; v < kind; ++v) {
            i = skipValue(stack, i, depth + 1);
            if (i < -1)
                return -2;
        }
    }
    return i;
}

} // namespace

int CEval::CountArguments()
{
    int count = 0;
    int i = m_count - 1;
    while (i >= 0) {
        const Cell tag = m_stack[i];
        if (tag == tok::OPEN_PAREN)
            return count;
        if (tag == VAL_DATA || tag == VAL_INDEX) {
            i = skipValue(m_stack, i, 0);
            if (i < -1)
                return -1;
            ++count;
        } else {
            --i;
        }
    }
    return -1;
}

int CEval::CallFunction(Cell index)
{
    if (m_skip)
        return 0;
    const char* const name = "CallFunction()";
    if (index < 0 || index >= eval_function_count || !eval_functions[index].handler)
        return Fail(name, "internal error, invalid function");
    const EvalFunc& row = eval_functions[index];
    const int count = CountArguments();
    if (count < row.minArgs || count > row.maxArgs)
        return Fail(name, "argument number mismatch");

    std::vector<COstData*> arguments(static_cast<std::size_t>(count), nullptr);
    for (int k = 0; k < count; ++k) {
        COstData* a = PopData();
        if (!a)
            return FailPop(name);
        if (a->GetBytes() == 0 || !a->GetBuffer())
            return Fail(name, "null input data set");
        arguments[static_cast<std::size_t>(k)] = a;
    }

    COstData* result = nullptr;
    const int status = row.handler(&result, m_temporaries, arguments.data(), count);
    Pop(); // the argument-list marker
    if (status != 0)
        return status;
    if (!result)
        m_emptyCall = row.name;
    return PushData(result);
}

// Built-in calls: the arguments between the argument-list marker and the top of the
// evaluation stack are counted, checked against the table row, popped last-first and handed
// to the row's handler, whose result is pushed in their place.

#include "lang/eval.h"

#include "lang/functions.h"
#include "lang/tokens.h"

#include <vector>

int CEval::CountArguments()
{
    int count = 0;
    int i = m_count - 1;
    while (i >= 0) {
        const Cell tag = m_stack[i];
        if (tag == tok::OPEN_PAREN)
            return count;
        if (tag == VAL_DATA) {
            ++count;
            i -= 2;
        } else if (tag == VAL_INDEX) {
            // VAL_INDEX, the array, VAL_INDEX + n, then n subscripts, each its kind on top of
            // its values (a data value each).
            ++count;
            i -= 2;
            if (i < 0)
                return -1;
            const Cell n = m_stack[i] - VAL_INDEX;
            if (n < 0 || n > 6)
                return -1;
            --i;
            for (Cell k = 0; k < n; ++k) {
                if (i < 0)
                    return -1;
                const Cell kind = m_stack[i];
                if (kind < 0 || kind > 3)
                    return -1;
                i -= 1 + 2 * static_cast<int>(kind);
            }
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
        m_indexFailed = 0;
        COstData* a = PopData();
        if (!a) {
            // A failed subscript has left its own reason.
            if (m_indexFailed)
                return 1;
            return Fail(name, "internal error, data not on stack");
        }
        if (a->GetBytes() == 0 || !a->GetBuffer())
            return Fail(name, "null input data set");
        arguments[static_cast<std::size_t>(k)] = a;
    }

    COstData* result = nullptr;
    const int status = row.handler(&result, m_temporaries, arguments.data(), count);
    Pop(); // the argument-list marker
    if (status == 0)
        return PushData(result);
    return status;
}

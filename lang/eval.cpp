/*
 * Runs one text through the parser and keeps the evaluation stack that the reduce actions work on.
 * Run sets up the source text and clears old error texts, then Eval picks the variable space,
 * parses, applies a subscript left on top, purges the global space when no script is running, and
 * pops the result. A value takes two cells, the array pointer below its tag, and PopData turns
 * either kind of value back into an array after checking that it still lives. Failures answer 1
 * and describe themselves in process-wide texts, with a counter showing whether a failure has
 * already recorded its place.
 */
#include "lang/eval.h"

#include "core/elementwise.h"
#include "core/host.h"
#include "lang/tokens.h"

#include <cstdio>
#include <new>

std::string eval_err_file;
std::string eval_err_text;

CEval::CEval()
{
    try {
        m_states = new std::int16_t[kParseDepth];
        m_values = new Cell[kParseDepth];
        m_stack = new Cell[m_capacity];
        m_temporaries = new CDataSpace;
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the buffers are
        // freed here. Those not yet allocated are still null from their member initialisers, and
        // the temporaries space comes last, so it needs no release.
        delete[] m_states;
        delete[] m_values;
        delete[] m_stack;
        eval_err_message = "CEval::CEval(): out of memory";
        throw;
    }
    m_stateTop = m_states;
    m_valueTop = m_values;
}

CEval::~CEval()
{
    // Eval makes the local space only under a parent. The global space and the names given to
    // BindNames are not owned here and stay.
    if (m_parent)
        delete m_local;
    delete m_temporaries;
    delete[] m_states;
    delete[] m_values;
    delete[] m_stack;
}

void CEval::Bind(const GrammarTables* tables, const GrammarAction* actions)
{
    m_tables = tables;
    m_actions = actions;
}

namespace {
// Counts the failures that set their own place (Fail, StackOverflow).
unsigned g_placedFailures = 0;
} // namespace

unsigned CEval::PlacedFailures()
{
    return g_placedFailures;
}

void CEval::PlaceInScript(unsigned placedBefore)
{
    // A changed counter means a deeper failure has recorded its place, which must stand. With 4
    // before and 4 now, this script writes its place and makes it 5; a calling script that also
    // noted 4 then leaves the texts alone.
    if (!m_fileName || g_placedFailures != placedBefore)
        return;
    ++g_placedFailures; // the calling scripts keep this place
    eval_err_file = m_fileName;
    eval_err_text = m_tokenStart ? m_tokenStart : "";
}

int CEval::Fail(const char* function, const char* message)
{
    ++g_placedFailures;
    // Without a file name the file text is left as it is; Run has emptied it for typed text.
    if (m_fileName)
        eval_err_file = m_fileName;
    eval_err_text = m_tokenStart ? m_tokenStart : "";
    eval_err_function = function;
    eval_err_message = message;
    return 1;
}

int CEval::FailPop(const char* function)
{
    // Array has already left its own reason, so the texts must not be overwritten. This relies on
    // the last PopData, so call it before popping again.
    if (m_indexFailed)
        return 1;
    if (!m_noValueOf.empty())
        return Fail(function, (m_noValueOf + " gives no value").c_str());
    return Fail(function, "internal error, data not on stack");
}

int CEval::Run(COstData** result, CEval* parent, const char* text, const char* fileName)
{
    if (result)
        *result = nullptr;
    StartText(text);
    eval_err_text.clear();
    if (!fileName)
        eval_err_file.clear();
    // A top-level run starts without the message of an earlier one, so a failure that reports
    // only through the history does not show a stale message.
    if (!parent)
        eval_err_message.clear();
    m_fileName = fileName;
    m_parent = parent;
    return Eval(result);
}

void CEval::StartText(const char* text)
{
    // The text is not copied: the cursor and the error texts read from it, so it must outlive the
    // run.
    m_cursor = m_tokenStart = text ? text : "";
    if (!m_variables)
        m_variables = &qv::globalDataSpace();
}

int CEval::Eval(COstData** result)
{
    if (m_parent) {
        if (!m_local) {
            m_local = new (std::nothrow) CDataSpace;
            if (!m_local)
                return Fail("Eval()", "out of memory");
        }
        m_local->SetUniqueNames();
        m_variables = m_local;
    } else {
        // Only an interpreter without a parent resets the counts, so errors in a nested one add to
        // those of its caller.
        qv::ResetMathErrors();
        m_variables = &qv::globalDataSpace();
    }

    int status = parse();
    // Has to come before the purge below, which may remove names that the pending subscript still
    // refers to.
    if (status == 0)
        status = ApplyTrailingIndex();

    // The names of the global space without a value, and its aliases, go when the typed line
    // ends; a script run by its bare name inside that line leaves them, since the line (and
    // the scripts that called it) may still hold them.
    if (ScriptNesting() == 0) {
        CDataSpace& global = qv::globalDataSpace();
        global.PurgeAliases();
        global.PurgeEmpty();
    }

    if (status == 0) {
        // PopData checks that the array is still alive, so a value whose name was just purged
        // gives a null result with status 0, not a dangling pointer.
        COstData* value = PopData();
        if (result)
            *result = value;
    }
    return status;
}

int CEval::ApplyTrailingIndex()
{
    if (m_skip || Peek(0) != VAL_INDEX)
        return 0;
    if (COstData* value = PopData())
        return PushData(value);
    // The entry is already popped here. If the array was merely no longer alive, the line goes on
    // without a value.
    return m_indexFailed ? 1 : 0;
}

int CEval::EndLine()
{
    // The selected copy is freed right afterwards, but applying the subscript first lets a bad one
    // fail the line.
    if (ApplyTrailingIndex())
        return 1;
    ClearTemporaries();
    return 0;
}

int CEval::StackOverflow()
{
    ++g_placedFailures;
    if (m_fileName)
        eval_err_file = m_fileName;
    eval_err_text = m_tokenStart ? m_tokenStart : "";
    eval_err_function = "Eval()";
    eval_err_message = "stack overflow";
    return 1;
}

int CEval::Push(Cell entry)
{
    // Skip mode drops the entry and still reports success, so an operation that pops must test the
    // mode itself. PushEntry stores regardless.
    if (m_skip)
        return 0;
    return PushEntry(entry);
}

int CEval::PushEntry(Cell entry)
{
    if (m_count >= m_capacity) {
        // Stops the growth well before the int capacity could overflow.
        if (m_capacity > (1 << 30))
            return StackOverflow();
        // Capacity grows in tens: 10, 20, 30. The old cells are released only after the copy, so a
        // failed allocation leaves the stack intact. Pointers into the stack do not survive a
        // push.
        Cell* grown = new (std::nothrow) Cell[m_capacity + 10];
        if (!grown)
            return StackOverflow();
        for (int i = 0; i < m_count; ++i)
            grown[i] = m_stack[i];
        delete[] m_stack;
        m_stack = grown;
        m_capacity += 10;
    }
    m_stack[m_count++] = entry;
    return 0;
}

int CEval::Push2(Cell a, Cell b)
{
    return Push(a) || Push(b);
}

int CEval::Push3(Cell a, Cell b, Cell c)
{
    return Push(a) || Push(b) || Push(c);
}

int CEval::PushData(COstData* array)
{
    // The tag goes on top, where PopData looks first. A null array is allowed and stands for a
    // call without a value.
    return Push2(reinterpret_cast<Cell>(array), VAL_DATA);
}

CEval::Cell CEval::Pop()
{
    // Sets only the message, not the function or the place. The 1 returned may also be a real
    // entry.
    if (m_count <= 0) {
        m_count = 0;
        eval_err_message = "internal error, stack underflow";
        return 1;
    }
    return m_stack[--m_count];
}

CEval::Cell CEval::Peek(int i) const
{
    // 0 is the top entry. A position outside the stack reads as 0, which matches neither value
    // tag.
    if (i < 0 || m_count <= i)
        return 0;
    return m_stack[m_count - 1 - i];
}

COstData* CEval::PopData()
{
    m_indexFailed = 0;
    m_noValueOf.clear();
    // A subscripted name takes two passes. With two subscripts the top cells are 503, array, 501:
    // the first pass removes the upper two and Array replaces the rest by the selected copy and
    // 500, which the second pass returns.
    while (m_count >= 2) {
        Cell tag = m_stack[m_count - 1];
        if (tag == VAL_DATA) {
            auto* array = reinterpret_cast<COstData*>(m_stack[m_count - 2]);
            m_count -= 2;
            // A built-in that makes no array (printf, free, ...) leaves an empty value.
            if (!array && m_emptyCall)
                m_noValueOf = std::string(m_emptyCall) + "()";
            return IsLiveData(this, array) ? array : nullptr;
        }
        // A script call leaves its entry instead of a value.
        if (tag == tok::SCRIPT_ID) {
            // The script entry is only read, not popped.
            m_noValueOf = ScriptCallName(m_stack[m_count - 2]);
            return nullptr;
        }
        // Any other tag, such as the argument-list marker, stays in place, so popping too many
        // values cannot run past the start of a list.
        if (tag != VAL_INDEX)
            return nullptr;
        auto* array = reinterpret_cast<COstData*>(m_stack[m_count - 2]);
        m_count -= 2;
        if (!IsLiveData(this, array))
            return nullptr;
        // Array pops the subscripts and pushes the selected copy as a data value.
        if (Array(array)) {
            m_indexFailed = 1;
            return nullptr;
        }
    }
    return nullptr;
}

void CEval::ClearTemporaries()
{
    // Deletes from the end; the loop finishes because each deletion lowers the count.
    while (m_temporaries->GetCount() > 0)
        m_temporaries->DelData(m_temporaries->GetCount() - 1);
}

int IsLiveData(CEval* eval, const COstData* array)
{
    if (!array)
        return 0;
    // A called script works on aliases of its caller's arrays, so the spaces of the whole parent
    // chain count.
    for (CEval* e = eval; e; e = e->m_parent) {
        if (e->m_variables && e->m_variables->IsDataValid(array))
            return 1;
        if (e->m_bound && e->m_bound->IsDataValid(array))
            return 1;
        if (e->m_temporaries && e->m_temporaries->IsDataValid(array))
            return 1;
    }
    return 0;
}

void FormatEvalError(CEval*, std::string& out)
{
    out.clear();
    if (!eval_err_file.empty())
        out += "in file " + eval_err_file + ": ";
    out += eval_err_function + " returned '" + eval_err_message + "'";
    // The at-text runs to the end of the source; a status line shows it up to its line's end.
    const std::string at = eval_err_text.substr(0, eval_err_text.find_first_of("\r\n"));
    if (!at.empty())
        out += " at: '" + at + "'";
}

void ShowMathErrors(CEval*)
{
    qv::MathErrorCounts c = qv::GetMathErrors();
    if (!c.domain && !c.singularity && !c.overflow && !c.underflow && !c.totalLoss
        && !c.partialLoss)
        return;
    // Six counts of at most 11 characters and about 140 characters of wording fit well within the
    // buffer.
    char text[512];
    std::snprintf(text, sizeof text,
        "%i DOMAIN errors\n%i SINGULARITY errors\n%i OVERFLOW errors\n%i UNDERFLOW errors\n"
        "%i TOTAL LOSS OF SIGNIFICANCE errors\n%i PARTIAL LOSS OF SIGNIFICANCE errors\n",
        c.domain, c.singularity, c.overflow, c.underflow, c.totalLoss, c.partialLoss);
    qv::host().warning(text);
}

int ReturnZero()
{
    return 0;
}

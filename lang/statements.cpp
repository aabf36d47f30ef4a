// The statement machinery of the script and statement grammars. The keyword table yields none
// of the statement keywords, so no user text reaches it; it is kept working all the same.
//
// An if, for, while or do first parses in skip mode: every operation of its parts does
// nothing, and the actions push text positions instead. At the end of the outermost statement
// the pieces of text between the positions are parsed again, now for real, by nested
// interpreters whose parent is this one: conditions and loop expressions with CEvalExpr,
// bodies with CEvalStmt.
//
// Stack entries of the machinery: a statement frame (kFrame, or kCountedFrame when the
// statement set or kept skip mode for its own kind) below the statement's marks; a mark is a
// text position followed by kMark, or by kElseMark for the two positions around an else.
// A statement that opens while skip mode belongs to a statement of another kind is only
// delimited: its end pops its marks and leaves the evaluation to the outer statement.

#include "lang/eval.h"
#include "lang/grammars.h"
#include "lang/tokens.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr CEval::Cell kFrame = 530;
constexpr CEval::Cell kCountedFrame = 531;
constexpr CEval::Cell kMark = 540;
constexpr CEval::Cell kElseMark = 541;

struct Mark {
    const char* position;
    bool isElse;
};

// The first element of a condition's value as a 32-bit integer; 0 for no value.
std::int32_t conditionValue(const COstData* value)
{
    if (!value || !value->GetBuffer() || value->GetCount() == 0 || value->GetType() < 0)
        return 0;
    std::int32_t v = 0;
    value->CopyToInt32(&v);
    return v;
}

// Text from start up to end (end excluded), or an empty text when they are out of order.
std::string cut(const char* start, const char* end)
{
    if (!start || !end || end < start)
        return {};
    return std::string(start, std::size_t(end - start));
}

} // namespace

int CEval::BeginStatement(int& nesting)
{
    // Inside a statement of another kind that is being skipped: delimited only.
    const bool counted = !(m_skip && nesting == 0);
    if (PushEntry(counted ? kCountedFrame : kFrame))
        return 1;
    if (counted) {
        ++nesting;
        m_skip = 1;
    }
    return 0;
}

int CEval::BeginFor()
{
    return BeginStatement(m_forNesting);
}

int CEval::BeginDo()
{
    return BeginStatement(m_doNesting);
}

int CEval::BeginWhile()
{
    return BeginStatement(m_whileNesting);
}

int CEval::BeginIf()
{
    return BeginStatement(m_ifNesting);
}

int CEval::PushMark(const char* position, Cell tag)
{
    return PushEntry(reinterpret_cast<Cell>(position)) || PushEntry(tag);
}

int CEval::MarkCursor()
{
    return PushMark(m_cursor, kMark);
}

int CEval::MarkTokenStart()
{
    // Outside skip mode both marks are the cursor.
    return PushMark(m_skip ? m_tokenStart : m_cursor, kMark);
}

int CEval::MarkElse()
{
    // The end of the first branch and the start of the second.
    return PushMark(m_tokenStart, kElseMark) || PushMark(m_cursor, kElseMark);
}

int CEval::MarkStatementEnd()
{
    // The statement ends before the token read ahead, or after the last token when the
    // parser reduced without reading one.
    return PushMark(m_lookahead >= 0 ? m_tokenStart : m_cursor, kMark);
}

// Pops the marks of the innermost statement and its frame; marks come back in text order.
// counted tells whether the frame was counted. 1 when the stack holds no frame.
int CEval::PopStatement(std::vector<StatementMark>& marks, bool& counted)
{
    marks.clear();
    std::vector<StatementMark> reversed;
    for (;;) {
        const Cell top = Peek(0);
        if (top == kFrame || top == kCountedFrame) {
            counted = top == kCountedFrame;
            Pop();
            break;
        }
        if ((top != kMark && top != kElseMark) || m_count < 2)
            return 1;
        Pop();
        const auto* position = reinterpret_cast<const char*>(Pop());
        reversed.push_back({ position, top == kElseMark });
    }
    marks.assign(reversed.rbegin(), reversed.rend());
    return 0;
}

// Ends the innermost statement's frame: 1 (the outermost statement of its kind has ended and
// skip mode is over), 0 (it was nested), -1 (no frame).
int CEval::EndStatement(int& nesting, std::vector<StatementMark>& marks)
{
    bool counted = false;
    if (PopStatement(marks, counted))
        return -1;
    if (!counted || nesting <= 0)
        return 0;
    if (--nesting > 0)
        return 0;
    m_skip = 0;
    return 1;
}

int CEval::RunPiece(CEval& piece, const std::string& text, COstData** value)
{
    // The pieces see the names of this interpreter and of its callers. A piece runs once per
    // pass of a loop; what its last run left in its temporaries has been read by now.
    piece.SetParentsClosed(0);
    piece.ClearTemporaries();
    COstData* result = nullptr;
    const int status = piece.Run(&result, this, text.c_str(), m_fileName);
    if (value)
        *value = result;
    return status;
}

int CEval::IfEval()
{
    std::vector<StatementMark> marks;
    const int end = EndStatement(m_ifNesting, marks);
    if (end < 0)
        return Fail("IfEval()", "internal error, data not on stack");
    if (end == 0)
        return 0;
    // condition start, condition end, body start, [else: first branch end, else start], end
    std::vector<const char*> plain, otherwise;
    for (const StatementMark& m : marks)
        (m.isElse ? otherwise : plain).push_back(m.position);
    if (plain.size() < 4 || (otherwise.size() != 0 && otherwise.size() != 2))
        return Fail("IfEval()", "internal error, data not on stack");
    std::string condition, body;
    try {
        condition = cut(plain[0], plain[1]);
        body = otherwise.empty() ? cut(plain[2], plain.back()) : cut(plain[2], otherwise[0]);
        std::string second = otherwise.empty() ? std::string() : cut(otherwise[1], plain.back());
        CEvalExpr test;
        COstData* value = nullptr;
        if (RunPiece(test, condition, &value))
            return 1;
        if (conditionValue(value) != 0) {
            CEvalStmt branch;
            return RunPiece(branch, body, nullptr);
        }
        if (!otherwise.empty()) {
            CEvalStmt branch;
            return RunPiece(branch, second, nullptr);
        }
    } catch (const std::bad_alloc&) {
        return Fail("IfEval()", "out of memory");
    }
    return 0;
}

int CEval::ForEval()
{
    std::vector<StatementMark> marks;
    const int end = EndStatement(m_forNesting, marks);
    if (end < 0)
        return Fail("ForEval()", "internal error, data not on stack");
    if (end == 0)
        return 0;
    // init start, init end, condition start, condition end, step start, step end, body start,
    // body end (a junk mark of a statement without its own frame may sit before the end).
    if (marks.size() < 8)
        return Fail("ForEval()", "internal error, data not on stack");
    try {
        const std::string init = cut(marks[0].position, marks[1].position);
        const std::string condition = cut(marks[2].position, marks[3].position);
        const std::string step = cut(marks[4].position, marks[5].position);
        const std::string body = cut(marks[6].position, marks.back().position);
        auto blank = [](const std::string& s) {
            return s.find_first_not_of(" \t\r\n") == std::string::npos;
        };
        CEvalExpr first, test, next;
        CEvalStmt loop;
        if (!blank(init) && RunPiece(first, init, nullptr))
            return 1;
        for (;;) {
            // An empty condition is true, as in C.
            if (!blank(condition)) {
                COstData* value = nullptr;
                if (RunPiece(test, condition, &value))
                    return 1;
                if (conditionValue(value) == 0)
                    break;
            }
            if (RunPiece(loop, body, nullptr))
                return 1;
            if (!blank(step) && RunPiece(next, step, nullptr))
                return 1;
        }
    } catch (const std::bad_alloc&) {
        return Fail("ForEval()", "out of memory");
    }
    return 0;
}

int CEval::EndLoop(bool isDo)
{
    // while and do-while statements parse but do nothing: only their frames are closed (a
    // do-while holds the frame of its while inside its own).
    std::vector<StatementMark> marks;
    if (EndStatement(m_whileNesting, marks) < 0)
        return Fail(isDo ? "DoEval()" : "WhileEval()", "internal error, data not on stack");
    if (isDo && EndStatement(m_doNesting, marks) < 0)
        return Fail("DoEval()", "internal error, data not on stack");
    return 0;
}

int CEval::Define()
{
    if (m_skip)
        return 0;
    while (Peek(0) != tok::OPEN_PAREN) {
        COstData* name = PopData();
        if (!name)
            return Fail("Define()", "internal error, data not on stack");
        // A name found in a caller's space gets a new local array of its own.
        if (m_variables && !m_variables->IsDataValid(name)) {
            COstData* local = m_variables->NewData(name->GetName());
            if (!local)
                return Fail("Define()", "out of memory");
            local->SetType(-1);
        }
    }
    Pop();
    return 0;
}

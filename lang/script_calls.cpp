// Script calls: a script of the script store written with an argument list runs in a nested
// interpreter with the script grammar, its formal names aliases of the caller's arguments; a
// bare script name runs the file as lines in the global data space. A call yields no value:
// scripts pass results back through their arguments and the global data space.

#include "core/plain_file.h"
#include "lang/eval.h"
#include "lang/grammars.h"
#include "lang/script_space.h"
#include "lang/tokens.h"

#include <cstdio>
#include <filesystem>
#include <new>

namespace {

// Scripts that call scripts nest interpreters on the machine stack; a script calling itself
// fails here instead of exhausting it.
constexpr int kMaxScriptNesting = 40;
int g_scriptNesting = 0;

struct NestingGuard {
    NestingGuard() { ++g_scriptNesting; }
    ~NestingGuard() { --g_scriptNesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

CScriptItem* liveItem(CEval::Cell item)
{
    auto* script = reinterpret_cast<CScriptItem*>(item);
    return scriptSpace().IsDataValid(script) ? script : nullptr;
}

// Runs text with a new interpreter of grammar G; parent null for a top-level run.
template <class G>
int runNested(CEval* parent, const char* text, const char* fileName)
{
    G nested;
    COstData* result = nullptr;
    return nested.Run(&result, parent, text, fileName);
}

} // namespace

int CEval::ScriptNesting()
{
    return g_scriptNesting;
}

std::string CEval::ScriptCallName(Cell item)
{
    const CScriptItem* script = liveItem(item);
    return (script ? script->name : std::string("script")) + "()";
}

int CEval::LoadScript(Cell item, const char** text)
{
    CScriptItem* script = liveItem(item);
    if (!script)
        return Fail("LoadScript()", "internal error, invalid data");
    const std::filesystem::path path = std::filesystem::path(ScriptFolder()) / script->name;

    // A pipe, a device or a kernel file may wait for ever: only plain files are read.
    std::string why;
    std::FILE* f = qv::OpenPlainStream(path.string(), "rb", why);
    if (!f)
        return Fail("LoadScript()", ("can not open script file" + (why.empty() ? why : ": " + why)).c_str());
    std::string bytes;
    char chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.append(chunk, n);
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError)
        return Fail("LoadScript()", "can not open script file");

    // Text mode: a carriage return before a line feed is dropped.
    std::unique_ptr<char[]> copy(new (std::nothrow) char[bytes.size() + 1]);
    if (!copy)
        return Fail("LoadScript()", "out of memory");
    std::size_t out = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        copy[out++] = bytes[i];
    }
    copy[out] = '\0';
    *text = copy.get();
    m_scriptTexts.push_back(std::move(copy));
    return 0;
}

int CEval::RunScript(Cell item)
{
    CScriptItem* script = liveItem(item);
    if (!script)
        return Fail("RunScript()", "internal error, invalid data");
    if (m_skip)
        return 0;
    if (g_scriptNesting >= kMaxScriptNesting)
        return Fail("RunScript()", "script nesting too deep");
    const char* text = nullptr;
    if (LoadScript(item, &text))
        return 1;
    // The name outlives the run even when the callee changes the store.
    const std::string fileName = script->name;
    NestingGuard guard;
    return runNested<CEvalScript>(this, text, fileName.c_str());
}

int CEval::RunScriptLines(Cell item)
{
    CScriptItem* script = liveItem(item);
    if (!script)
        return Fail("RunScriptLines()", "internal error, invalid data");
    if (m_skip)
        return 0;
    if (g_scriptNesting >= kMaxScriptNesting)
        return Fail("RunScriptLines()", "script nesting too deep");
    const char* text = nullptr;
    if (LoadScript(item, &text))
        return 1;
    const std::string fileName = script->name;
    NestingGuard guard;
    return runNested<CEvalLines>(nullptr, text, fileName.c_str());
}

int CEval::PassArgs()
{
    if (m_skip)
        return 0;
    CEval* parent = m_parent;
    if (!parent)
        return Fail("PassArgs()", "internal error, data not on stack");
    while (Peek(0) != tok::OPEN_PAREN) {
        if (parent->Peek(0) == tok::OPEN_PAREN)
            break;
        const bool valueEntry = parent->Peek(0) == VAL_DATA;
        COstData* formal = PopData();
        COstData* argument = parent->PopData();
        // A subscripted argument is applied here, in the caller; a bad subscript keeps its
        // own reason.
        if (formal && !argument && parent->m_indexFailed)
            return 1;
        // An argument that a call without a value left: named as such.
        if (formal && !argument && valueEntry && !parent->m_noValueOf.empty())
            return Fail("PassArgs()", (parent->m_noValueOf + " gives no value").c_str());
        if (!formal || !argument)
            return Fail("PassArgs()", "internal error, data not on stack");
        formal->SetAlias(argument);
    }
    if (Peek(0) == tok::OPEN_PAREN && parent->Peek(0) == tok::OPEN_PAREN) {
        m_parentsClosed = 0;
        Pop();
        parent->Pop();
        return 0;
    }
    return Fail("PassArgs()", "argument number mismatch");
}

// The lexer: one token per call. Every word is measured at once against the keyword table,
// the built-in functions, the arrays of the variable spaces, the script store and the two
// number forms; the longest match wins, with fixed ties.

#include "core/number_read.h"
#include "lang/eval.h"
#include "lang/functions.h"
#include "lang/keywords.h"
#include "lang/script_names.h"
#include "lang/tokens.h"

#include <cstring>
#include <string>

namespace {

ScriptNameLookup g_scriptLookup = nullptr;

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int identifierLength(const char* s)
{
    if (!isLetter(*s))
        return 0;
    int n = 1;
    while (isLetter(s[n]) || isDigit(s[n]))
        ++n;
    return n;
}

int builtinLength(const char* s, int* index)
{
    int best = 0;
    for (int i = 0; i < eval_function_count; ++i) {
        const char* name = eval_functions[i].name;
        std::size_t n = std::strlen(name);
        if (n > static_cast<std::size_t>(best) && std::strncmp(s, name, n) == 0) {
            best = static_cast<int>(n);
            *index = i;
        }
    }
    return best;
}

int integerLength(const char* s)
{
    int n = 0;
    while (isDigit(s[n]))
        ++n;
    return n;
}

// digits [. digits] [(e|E) [+|-] digits], with a digit somewhere before the exponent.
int floatLength(const char* s)
{
    int i = 0, digits = 0;
    while (isDigit(s[i]))
        ++i, ++digits;
    if (s[i] == '.') {
        ++i;
        while (isDigit(s[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return 0;
    if (s[i] == 'e' || s[i] == 'E') {
        int j = i + 1;
        if (s[j] == '+' || s[j] == '-')
            ++j;
        if (isDigit(s[j])) {
            while (isDigit(s[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

const EvalKeyword* g_statementKeywords = nullptr;

int keywordLength(const char* s, int* token)
{
    for (const EvalKeyword* table : {eval_keywords, g_statementKeywords}) {
        for (const EvalKeyword* k = table; k && k->token != 0; ++k) {
            std::size_t n = std::strlen(k->text);
            if (std::strncmp(s, k->text, n) == 0) {
                *token = k->token;
                return static_cast<int>(n);
            }
        }
    }
    return 0;
}

// The text after blanks, control characters and comments.
const char* skipSpace(const char* s)
{
    for (;;) {
        while (*s && static_cast<unsigned char>(*s) <= ' ')
            ++s;
        if (s[0] == '/' && s[1] == '/') {
            s += 2;
            while (*s && *s != '\n')
                ++s;
            if (*s)
                ++s;
        } else if (s[0] == '/' && s[1] == '*') {
            const char* end = std::strstr(s + 2, "*/");
            s = end ? end + 2 : s + std::strlen(s);
        } else {
            return s;
        }
    }
}

} // namespace

const EvalKeyword* SetStatementKeywords(const EvalKeyword* table)
{
    const EvalKeyword* previous = g_statementKeywords;
    g_statementKeywords = table;
    return previous;
}

ScriptNameLookup SetScriptNameLookup(ScriptNameLookup lookup)
{
    ScriptNameLookup previous = g_scriptLookup;
    g_scriptLookup = lookup;
    return previous;
}

int LongestScriptName(const char* text, void** item)
{
    return g_scriptLookup ? g_scriptLookup(text, item) : 0;
}

int CEval::Lex()
{
    const char* s = skipSpace(m_cursor);
    m_cursor = s;
    // At the end the token start is the empty rest, so an error there shows no at-text.
    m_tokenStart = s;
    if (!*s)
        return tok::END;

    const int identifier = identifierLength(s);
    int function = 0;
    const int builtin = builtinLength(s, &function);
    COstData* found = nullptr;
    int data = m_variables ? m_variables->GetLongestData(s, &found) : 0;
    // Bound names win a tie with the variable space of their interpreter.
    auto bound = [&](const CEval& e) {
        COstData* other = nullptr;
        const int n = e.m_bound ? e.m_bound->GetLongestData(s, &other) : 0;
        if (n > 0 && n >= data) {
            data = n;
            found = other;
        }
    };
    bound(*this);
    if (!m_parentsClosed) {
        for (CEval* e = m_parent; e; e = e->m_parent) {
            COstData* other = nullptr;
            int n = e->m_variables ? e->m_variables->GetLongestData(s, &other) : 0;
            if (n > data) {
                data = n;
                found = other;
            }
            bound(*e);
        }
    }
    void* scriptItem = nullptr;
    const int script = LongestScriptName(s, &scriptItem);
    const int floating = floatLength(s);
    const int integer = integerLength(s);
    int keywordToken = 0;
    const int keyword = keywordLength(s, &keywordToken);

    if (identifier > builtin && identifier > data && identifier > keyword && identifier > script) {
        // A name the run has not seen: a new array without a type, so an assignment can give
        // it a value. A name must fit the 127 characters of an array name.
        if (identifier >= static_cast<int>(qv::kNameBytes))
            return Fail("Lex()", "name too long"), -1;
        std::string name(s, static_cast<std::size_t>(identifier));
        COstData* array = m_variables ? m_variables->NewData(name.c_str()) : nullptr;
        if (!array)
            return tok::END;
        array->SetType(-1);
        m_tokenValue = reinterpret_cast<Cell>(array);
        m_cursor = s + identifier;
        return tok::ID;
    }
    if (data > 0 && data >= builtin && data >= integer && data >= floating && data > keyword
        && data > script) {
        // A name whose array was deleted while it stood for it (a script's formal after
        // free of its argument): the name has nothing left to give.
        if (found->IsFreedAlias())
            return Fail("Lex()", (std::string(found->GetName()) + ": its array was freed").c_str()),
                   -1;
        m_tokenValue = reinterpret_cast<Cell>(found);
        m_cursor = s + data;
        return tok::ID;
    }
    if (script > 0 && script >= builtin && script >= integer && script >= floating
        && script > keyword) {
        m_tokenValue = reinterpret_cast<Cell>(scriptItem);
        m_cursor = s + script;
        return tok::SCRIPT_ID;
    }
    if (builtin > 0 && builtin >= integer && builtin >= floating && builtin > keyword) {
        m_tokenValue = function;
        m_cursor = s + builtin;
        return tok::FUNC;
    }
    if (integer > keyword && integer == floating) {
        std::int64_t value = 0;
        for (int i = 0; i < integer; ++i) {
            value = value * 10 + (s[i] - '0');
            // A larger number would be changed without a word; a point or an exponent
            // writes it as a real value.
            if (value > 2147483647)
                return Fail("Lex()", "integer too large"), -1;
        }
        COstData* array = m_temporaries->NewData(qv::kTypeN4, 1, 1, 1, 1, 1, 1, "");
        if (!array)
            return Fail("Lex()", "out of memory"), -1;
        auto bits = static_cast<std::uint32_t>(value);
        std::memcpy(array->GetBuffer(), &bits, sizeof bits);
        m_tokenValue = reinterpret_cast<Cell>(array);
        m_cursor = s + integer;
        return tok::INT;
    }
    if (floating > keyword) {
        // Beyond the range +-inf, below it 0, as the rounding of the digits gives them.
        const double value = qv::ReadRealPrefix(std::string_view(s, std::size_t(floating))).value;
        COstData* array = m_temporaries->NewData(qv::kTypeR4, 1, 1, 1, 1, 1, 1, "");
        if (!array)
            return Fail("Lex()", "out of memory"), -1;
        const float single = qv::NarrowToFloat(value);
        std::memcpy(array->GetBuffer(), &single, sizeof single);
        m_tokenValue = reinterpret_cast<Cell>(array);
        m_cursor = s + floating;
        return tok::FLOAT;
    }
    if (keyword > 0) {
        m_cursor = s + keyword;
        return keywordToken;
    }
    if (*s == '"') {
        if (const char* close = std::strchr(s + 1, '"')) {
            auto n = static_cast<std::uint64_t>(close - (s + 1));
            COstData* array = m_temporaries->NewData(qv::kTypeN1, n + 1, 1, 1, 1, 1, 1, "");
            if (!array)
                return Fail("Lex()", "out of memory"), -1;
            auto* buffer = static_cast<char*>(array->GetBuffer());
            std::memcpy(buffer, s + 1, n);
            buffer[n] = 0;
            m_tokenValue = reinterpret_cast<Cell>(array);
            m_cursor = close + 1;
            return tok::STRING;
        }
    }
    if (s[0] == '\'' && s[1] && s[2] == '\'') {
        COstData* array = m_temporaries->NewData(qv::kTypeN1, 2, 1, 1, 1, 1, 1, "");
        if (!array)
            return Fail("Lex()", "out of memory"), -1;
        auto* buffer = static_cast<char*>(array->GetBuffer());
        buffer[0] = s[1];
        buffer[1] = 0;
        m_tokenValue = reinterpret_cast<Cell>(array);
        m_cursor = s + 3;
        return tok::CHAR;
    }
    return Fail("Lex()", "unknown token"), -1;
}

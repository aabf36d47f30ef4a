// The lexer: longest match over keywords, built-ins, arrays, scripts and numbers, with its
// fixed ties; literals; comments; failures.

#include "lang/functions.h"
#include "lang/keywords.h"
#include "lang/script_names.h"
#include "lang/tokens.h"
#include "tests/lang/lang_fixture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace qv::test {
namespace {

// Feeds texts to the lexer of a CEvalLines and compares the token codes and the value that comes
// with a token, which is a table index for a built-in and a pointer for an array or a script.
// StartText sets the text, and each Lex call then takes the next token until it returns 0 at the
// end or -1 on a failure. Arrays made by the fixture share the space the lexer searches, so the
// order of Make and Lex decides whether a word is an existing array, a built-in or a new name,
// which Lex itself adds to that space.
class LexerTest : public LangTest {
protected:
    CEvalLines eval_;

    // Every token of text up to the end (0) or a failure (-1, kept as the last entry).
    std::vector<int> Tokens(const char* text)
    {
        eval_.StartText(text);
        std::vector<int> out;
        // The bound ends the loop even if Lex stops advancing; the list then lacks its closing 0
        // or -1 and matches no expected list.
        for (int i = 0; i < 64; ++i) {
            int t = eval_.Lex();
            out.push_back(t);
            if (t <= 0)
                break;
        }
        return out;
    }

    // Meaningful only after a token whose value is an array, such as ID or a literal. After FUNC
    // the value is an index and must not be read through this pointer.
    COstData* Value() const { return reinterpret_cast<COstData*>(eval_.TokenValue()); }
};

// Gives the row of a built-in, which is what Lex leaves as the value of a FUNC token, or -1 if the
// table has no such name.
int FunctionIndex(const char* name)
{
    for (int i = 0; i < eval_function_count; ++i)
        if (std::strcmp(eval_functions[i].name, name) == 0)
            return i;
    return -1;
}

TEST(KeywordTable, HoldsEveryTextBeforeItsPrefixes)
{
    // The table ends with a row whose token is 0, and kEvalKeywordCount leaves that row out.
    int n = 0;
    while (eval_keywords[n].token != 0)
        ++n;
    EXPECT_EQ(n, kEvalKeywordCount);
    // A text that begins with an earlier text would never be found.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j)
            EXPECT_NE(std::strncmp(eval_keywords[i].text, eval_keywords[j].text,
                          std::strlen(eval_keywords[j].text)),
                0)
                << eval_keywords[i].text << " hidden by " << eval_keywords[j].text;
    // Adding or removing a built-in means changing this number as well.
    EXPECT_EQ(eval_function_count, 251);
}

// The expected list includes its closing entry, END or -1, because Tokens records that one too.
struct TokenCase {
    const char* text;
    std::vector<int> tokens;
};

TEST_F(LexerTest, TokensWithTheirTies)
{
    // The arrays r4, i1 and u8 are spelled like type keywords. They exist to show that a keyword
    // wins against an array name of the same length.
    Make("a", kTypeR4, {1}, {1});
    Make("r4", kTypeR4, {1}, {1});
    Make("i1", kTypeR4, {1}, {1});
    Make("u8", kTypeR4, {1}, {1});
    using namespace tok;
    // The longest match explains most rows: <<= is one token, and sinh2 is a new name and not sinh
    // followed by 2. A blank matters in "x {1,2}", where x becomes a name and the brace a plain
    // one. In 1e no digit follows the e, so the number ends after 1 and e is a name. The sign of
    // -2 is a token of its own.
    const TokenCase cases[] = {
        {"x{1,2}", {OPEN_X, INT, COMMA, INT, CLOSE_CURLY, END}},
        {"x {1,2}", {ID, OPEN_CURLY, INT, COMMA, INT, CLOSE_CURLY, END}},
        {"1{2,3}", {OPEN_X, INT, COMMA, INT, CLOSE_CURLY, END}},
        {"_{1}", {OPEN_ILEAVE_X, INT, CLOSE_CURLY, END}},
        {"_3{1}", {OPEN_ILEAVE_Z, INT, CLOSE_CURLY, END}},
        {"_t{", {OPEN_ILEAVE_T, END}},
        {"_x", {ID, END}},
        {"r4 i1 u8", {DATA_R4, DATA_I1, DATA_N8, END}},
        {"complex quad cr4 qu2 ci8", {COMPLEX, COMPLEX, CDATA_R4, CDATA_N2, CDATA_I8, END}},
        {"a*xy a/vu a*=a", {ID, STAR_XY, ID, DIV_VU, ID, STAR_EQUAL, ID, END}},
        {"a<<=a>>a<=a", {ID, SHIFT_LEFT_EQUAL, ID, SHIFT_RIGHT, ID, LESS_AND_EQUAL, ID, END}},
        {"a.nx a.type a.nv", {ID, DOTNX, ID, DOTTYPE, ID, DOTNV, END}},
        {"-2", {MINUS, INT, END}},
        {"12 12. 1e3 .5 2.5E-2 1e", {INT, FLOAT, FLOAT, FLOAT, FLOAT, INT, ID, END}},
        {"a = ( ) [ ] ; ? : ! ~ %", {ID, EQUAL, OPEN_PAREN, CLOSE_PAREN, OPEN_SQUARE,
                                        CLOSE_SQUARE, SEMICOLON, QUESTION, COLON, EXCLAMATION,
                                        TILDA, PERCENT, END}},
        {"/* block */ a", {ID, END}},
        {"// line\n a // tail", {ID, END}},
        {"a /* open", {ID, END}},
        {"\t\r\n", {END}},
        {"\"abc\" 'c'", {STRING, CHAR, END}},
        {"a # b", {ID, -1}},
        {"\"open", {-1}},
        {"'ab'", {-1}},
        {"sin(a) sinh2 ccorr1dt", {FUNC, OPEN_PAREN, ID, CLOSE_PAREN, ID, ID, END}},
    };
    for (const TokenCase& c : cases)
        EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST_F(LexerTest, LongerArrayNameWinsAndNewNamesAreTypeless)
{
    COstData* a = Make("a", kTypeR4, {1}, {1});
    // This reading already adds ab to the space, so the next one finds it there. Both give ID,
    // since the two letters of ab outweigh the one-letter match of the array a.
    EXPECT_EQ(Tokens("ab"), (std::vector<int>{tok::ID, tok::END}));
    eval_.StartText("ab");
    ASSERT_EQ(eval_.Lex(), tok::ID);
    COstData* created = Value();
    ASSERT_NE(created, a);
    EXPECT_STREQ(created->GetName(), "ab");
    // Type -1 marks a name that has no elements yet.
    EXPECT_EQ(created->GetType(), -1);
    EXPECT_EQ(space_.FindData("ab"), created);

    // Now that ab exists, the word ab names it, and a alone names a.
    eval_.StartText("ab a");
    ASSERT_EQ(eval_.Lex(), tok::ID);
    EXPECT_EQ(Value(), created);
    ASSERT_EQ(eval_.Lex(), tok::ID);
    EXPECT_EQ(Value(), a);
}

TEST_F(LexerTest, AnArrayNamedLikeABuiltinHidesIt)
{
    eval_.StartText("sin");
    EXPECT_EQ(eval_.Lex(), tok::FUNC);
    EXPECT_EQ(eval_.TokenValue(), FunctionIndex("sin"));
    // Array and built-in match the same three letters, so the outcome rests on the tie rule alone.
    // The text is started again because the first Lex has used it up.
    COstData* sin = Make("sin", kTypeR4, {1}, {1});
    eval_.StartText("sin");
    EXPECT_EQ(eval_.Lex(), tok::ID);
    EXPECT_EQ(Value(), sin);
}

TEST_F(LexerTest, BuiltinRowsAndOperatorRows)
{
    struct Case {
        const char* text;
        int token;
        // Null where only the token code is compared.
        const char* function;
    } cases[] = {
        {"ccorrt", tok::FUNC, "ccorrt"},
        {"catz", tok::FUNC, "catz"},
        {"cat", tok::FUNC, "cat"},
        {"log10", tok::FUNC, "log10"},
        {"=", tok::EQUAL, nullptr},
        {"*xy", tok::STAR_XY, nullptr},
        {"/xy", tok::DIV_XY, nullptr},
        {"+", tok::PLUS, nullptr},
    };
    for (const Case& c : cases) {
        eval_.StartText(c.text);
        EXPECT_EQ(eval_.Lex(), c.token) << c.text;
        if (c.function) {
            // FUNC alone would not tell catz from cat; the index shows that the longer name was
            // taken.
            EXPECT_EQ(eval_.TokenValue(), FunctionIndex(c.function)) << c.text;
        }
    }
}

TEST_F(LexerTest, LiteralsBecomeOneElementArrays)
{
    struct Case {
        const char* text;
        int token;
        ElementType type;
        // The closing zero of a text counts: "abc" has 4 elements, "" has 1 and 'q' has 2.
        std::uint64_t nx;
        std::vector<double> values;
    } cases[] = {
        {"12", tok::INT, kTypeN4, 1, {12}},
        {"2147483647", tok::INT, kTypeN4, 1, {2147483647}},
        {"12.", tok::FLOAT, kTypeR4, 1, {12}},
        {"1e3", tok::FLOAT, kTypeR4, 1, {1000}},
        {".5", tok::FLOAT, kTypeR4, 1, {0.5}},
        {"0.1", tok::FLOAT, kTypeR4, 1, {double(0.1f)}},
        {"\"abc\"", tok::STRING, kTypeN1, 4, {'a', 'b', 'c', 0}},
        {"\"\"", tok::STRING, kTypeN1, 1, {0}},
        {"'q'", tok::CHAR, kTypeN1, 2, {'q', 0}},
    };
    for (const Case& c : cases) {
        eval_.StartText(c.text);
        ASSERT_EQ(eval_.Lex(), c.token) << c.text;
        COstData* v = Value();
        ASSERT_NE(v, nullptr);
        // A literal belongs to the temporaries of the evaluator and not to the named arrays.
        EXPECT_TRUE(eval_.Temporaries()->IsDataValid(v)) << c.text;
        EXPECT_EQ(v->GetType(), c.type) << c.text;
        EXPECT_EQ(v->GetRes(0), c.nx) << c.text;
        // A count equal to the x size means that every other axis has size 1.
        EXPECT_EQ(v->GetCount(), c.nx) << c.text;
        EXPECT_EQ(ValuesOf(*v), c.values) << c.text;
        EXPECT_EQ(eval_.Lex(), tok::END) << c.text;
    }
}

TEST_F(LexerTest, AnIntegerBeyond32BitsIsRefusedNotChanged)
{
    // The first value is 2^31, one more than the largest literal accepted, 2147483647. 3000000000
    // would still fit 32 unsigned bits and is refused all the same.
    for (const char* text : {"2147483648", "3000000000", "100000000000"}) {
        // Cleared in each pass, so that the texts compared below come from this literal and not
        // from the one before.
        eval_err_file.clear();
        eval_err_message.clear();
        eval_.StartText(text);
        EXPECT_EQ(eval_.Lex(), -1) << text;
        EXPECT_EQ(eval_err_function, "Lex()") << text;
        EXPECT_EQ(eval_err_message, "integer too large") << text;
    }
}

// Literals at the edges of the range read as the rounding of their digits gives them, also as
// a user types them: beyond the double range +-inf (not 0), below it a signed 0, and
// literals of 5,000 digits correctly.
TEST_F(LexerTest, LiteralsBeyondTheRangeAreInfiniteAndBelowItZero)
{
    const double inf = std::numeric_limits<double>::infinity();
    // A literal is stored as r4, so the single range decides: 1e39 and 1e308 are finite doubles
    // but become inf, and 1e-50 lies below the smallest single and becomes 0. The last row has 30
    // zeros before the point and thousands after it, so it gives 1 only if the exponent behind
    // them all is still applied.
    const struct {
        std::string text;
        double value;
    } literals[] = {
        {"1e400", inf},
        {"1e309", inf},
        {"1e39", inf},
        {"1e308", inf}, // within the double range, beyond the single one
        {"1e-400", 0.0},
        {"1e-50", 0.0},
        {std::string(5000, '9') + ".", inf},
        {"0." + std::string(4996, '0') + "7", 0.0},
        {"2." + std::string(4998, '5'), double(2.5555556f)},
        {"1" + std::string(30, '0') + "." + std::string(4960, '0') + "e-30", 1.0},
    };
    for (const auto& l : literals) {
        eval_.StartText(l.text.c_str());
        // Only the first 40 characters go into a message, as some of these literals are 5,000
        // long.
        ASSERT_EQ(eval_.Lex(), tok::FLOAT) << l.text.substr(0, 40);
        ASSERT_NE(Value(), nullptr);
        EXPECT_EQ(ValuesOf(*Value()), std::vector<double>{l.value}) << l.text.substr(0, 40);
        EXPECT_EQ(eval_.Lex(), tok::END) << l.text.substr(0, 40);
    }
    // As typed: the lines, with the sign of the zero below the range.
    const struct {
        const char* text;
        std::vector<double> values;
        // Needed beside the values because -0.0 == 0.0 holds, so comparing the vectors cannot show
        // a lost sign.
        bool negative; // the sign bit of the first value
    } lines[] = {
        {"1e400", {inf}, false},
        {"-1e309", {-inf}, true},
        {"{1e400, 1}", {inf, 1}, false},
        {"{-1e309, 1e-400}", {-inf, 0}, true},
        {"-1e-400", {0}, true},
        {"1e-400 * -1", {0}, true},
    };
    for (const auto& l : lines) {
        // Run evaluates the whole line. The minus is an operator here, so -0 comes from negating
        // the 0 that 1e-400 reads as, or from multiplying it by -1.
        const RunOutcome o = Run(l.text);
        ASSERT_EQ(o.status, 0) << l.text << ": " << o.line;
        EXPECT_EQ(o.values, l.values) << l.text;
        // Stops the test before values[0] is read from an empty result.
        ASSERT_FALSE(o.values.empty());
        EXPECT_EQ(std::signbit(o.values[0]), l.negative) << l.text;
    }
}

TEST_F(LexerTest, UnknownCharacterFailsWithItsAtText)
{
    eval_err_file.clear();
    Tokens("a # b");
    EXPECT_EQ(eval_err_function, "Lex()");
    EXPECT_EQ(eval_err_message, "unknown token");
    // The text kept with the error starts at the character that failed and runs to the end of the
    // input.
    EXPECT_EQ(eval_err_text, "# b");
}

TEST_F(LexerTest, WordsBeyondAnArrayNameFail)
{
    // 127 characters is the longest name accepted; the loop below starts at 128, the first length
    // refused.
    std::string longest(127, 'w');
    eval_.StartText(longest.c_str());
    ASSERT_EQ(eval_.Lex(), tok::ID);
    EXPECT_EQ(std::string(Value()->GetName()), longest);

    for (std::size_t n : {128u, 254u, 4000u}) {
        std::string word(n, 'w');
        // With w alone, the first 127 letters would spell the existing array, and the word could
        // match it as a prefix instead of being a new name.
        word[5] = 'x'; // not the name made above
        eval_.StartText(word.c_str());
        EXPECT_EQ(eval_.Lex(), -1) << n;
        EXPECT_EQ(eval_err_function, "Lex()");
        EXPECT_EQ(eval_err_message, "name too long");
    }
}

// The item that RunTxtLookup hands out; a test sets it before installing the lookup.
COstData* g_script = nullptr;
// Returns the number of characters matched, or 0 for no match, in which case item is left alone.
// Only the start of the text is compared, so "run.txt(a)" matches with 7 and lexing goes on at the
// parenthesis.
int RunTxtLookup(const char* text, void** item)
{
    if (std::strncmp(text, "run.txt", 7) != 0)
        return 0;
    *item = g_script;
    return 7;
}

TEST_F(LexerTest, ScriptsBeatArraysAndBuiltinsButNotKeywords)
{
    // Only the address of marker is used, to recognise the value that comes back with the token.
    COstData marker;
    g_script = &marker;
    ScriptNameLookup previous = SetScriptNameLookup(RunTxtLookup);
    // The array has the same name and length as the script, so the token below shows which of them
    // wins the tie.
    Make("run.txt", kTypeR4, {1}, {1});
    eval_.StartText("run.txt(a)");
    EXPECT_EQ(eval_.Lex(), tok::SCRIPT_ID);
    EXPECT_EQ(eval_.TokenValue(), reinterpret_cast<CEval::Cell>(&marker));
    EXPECT_EQ(eval_.Lex(), tok::OPEN_PAREN);
    // The lookup has to be put back before marker goes out of scope, as g_script points to it. The
    // same text then names the array.
    SetScriptNameLookup(previous);
    eval_.StartText("run.txt");
    EXPECT_EQ(eval_.Lex(), tok::ID);
}

} // namespace
} // namespace qv::test

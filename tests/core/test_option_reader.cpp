/*
 * Checks the reader of option texts, a stream of tokens split at white space. NextToken fetches a
 * token; a keyed Scan call then compares it with its key and, on a match, consumes the values
 * behind it, so the tests call NextToken before a keyed read. Where the text ends, readers throw
 * the int -1, NextToken(0) returns 0 instead, and the unkeyed number lists return a count or -1.
 * The format flag given to OptionText selects how fonts, colours and sizes are read. Fonts and
 * window positions are also written to a temporary file and compared as text.
 */
#include "core/option_reader.h"
#include "tests/core/option_text.h"

#include <gtest/gtest.h>
#include <limits>
#include <cmath>

#include <cstring>
#include <string>

using qv::test::OptionText;
using qv::test::remainingTokens;

namespace {

// Expects the integer -1 to be thrown by f.
template <class F> void expectEnd(F f)
{
    // Reaching ADD_FAILURE means f returned normally. An exception of another type is not caught
    // here and fails the test by itself.
    try {
        f();
        ADD_FAILURE() << "no end of file thrown";
    } catch (int e) {
        EXPECT_EQ(e, -1);
    }
}

TEST(OptionReader, PreferencesLoopEndsByTheThrownIntegerAndKeepsEarlierValues)
{
    OptionText in("//data space options\nunknown_key= 12\nbins= 64\nrange= 0.5 2.5\n"
                  "bins= 128 junk\nrange=");
    int bins = 0;
    float lo = 0, hi = 0;
    int tokens = 0;
    try {
        for (;;) {
            in->NextToken(1);
            ++tokens;
            // A matching reader ends the || chain with its values consumed, so "64" and "128" do
            // not count as tokens, whereas "12" after the unknown key does. The last range= finds
            // no number and throws before changing lo or hi.
            in->ScanInt("bins=", bins) || in->ScanFloat2("range=", lo, hi);
        }
    } catch (int e) {
        EXPECT_EQ(e, -1);
    }
    EXPECT_EQ(bins, 128);
    EXPECT_EQ(lo, 0.5f);
    EXPECT_EQ(hi, 2.5f);
    // "//data", "space", "options", "unknown_key=", "12", "bins=", "range=", "bins=",
    // "junk", "range=".
    EXPECT_EQ(tokens, 10);
}

TEST(OptionReader, TokensAreBoundedAndTheFlagChoosesHowTheEndShows)
{
    // 126 characters is the longest token that is accepted. A longer one is reported like the end
    // of the text but is consumed, so the following call goes on with "next".
    std::string ok(126, 'a'), tooLong(127, 'b');
    OptionText in(ok + "  \n\t" + tooLong + " next");
    EXPECT_EQ(in->NextToken(1), 1);
    EXPECT_EQ(std::string(in->GetToken()), ok);
    expectEnd([&] { in->NextToken(1); });
    EXPECT_EQ(in->NextToken(0), 1);
    EXPECT_STREQ(in->GetToken(), "next");
    EXPECT_EQ(in->NextToken(0), 0);
    expectEnd([&] { in->NextToken(1); });

    OptionText in2(tooLong);
    EXPECT_EQ(in2->NextToken(0), 0);
    EXPECT_STREQ(in2->GetToken(), "");
}

TEST(OptionReader, KeysCompareAsBytes)
{
    // The escape \xe9 ends before t, which is no hex digit.
    OptionText in("key= \xe9t=");
    in->NextToken(1);
    EXPECT_EQ(in->IsKey("key="), 1);
    EXPECT_EQ(in->IsKey("key"), 0);
    EXPECT_EQ(in->CompareKey("key="), 0);
    // The result is the sign of token against key: y sorts before z, and "key=" is longer than
    // "ke".
    EXPECT_EQ(in->CompareKey("kez="), -1);
    EXPECT_EQ(in->CompareKey("ke"), 1);
    in->NextToken(1);
    EXPECT_EQ(in->CompareKey("z"), 1); // 0xe9 sorts after every ASCII byte
    EXPECT_EQ(in->IsNewFormat(), 1);
}

TEST(OptionReader, KeyedNumbersAndValuesThatDoNotParse)
{
    OptionText in("a= 1 -2 3 4\nb= x 5\nc= 99999999999999999999\nh= 1fF\nf= 1.5e1 -.25 7\n"
                  "g= nope\n");
    int a = 0, b = 0, c = 0, d = 0;
    in->NextToken(1);
    EXPECT_EQ(in->ScanInt("b=", a), 0); // other key: nothing read
    EXPECT_EQ(in->ScanInt4("a=", a, b, c, d), 1);
    EXPECT_EQ(a + b + c + d, 6);
    EXPECT_EQ(b, -2);
    in->NextToken(1);
    int keep = 42;
    // A matching key returns 1 even if its value does not parse; the output keeps 42 and x stays
    // in the stream.
    EXPECT_EQ(in->ScanInt("b=", keep), 1);
    EXPECT_EQ(keep, 42);
    EXPECT_STREQ((in->NextToken(1), in->GetToken()), "x"); // came back as a token
    // The first call takes the 5 left over from b=, the second the key c=.
    in->NextToken(1);
    in->NextToken(1);
    EXPECT_EQ(in->ScanInt("c=", a), 1);
    EXPECT_EQ(a, 2147483647); // saturated, not wrapped
    in->NextToken(1);
    unsigned h = 0;
    EXPECT_EQ(in->ScanHex("h=", h), 1);
    EXPECT_EQ(h, 0x1ffu);
    in->NextToken(1);
    float f1 = 0, f2 = 0, f3 = 0;
    EXPECT_EQ(in->ScanFloat3("f=", f1, f2, f3), 1);
    EXPECT_EQ(f1, 15.0f);
    EXPECT_EQ(f2, -0.25f);
    EXPECT_EQ(f3, 7.0f);
    in->NextToken(1);
    float g = 3;
    EXPECT_EQ(in->ScanFloat("g=", g), 1);
    EXPECT_EQ(g, 3.0f);
}

// Floats at the edges of their range, of any length: +-inf beyond it, a signed 0 below it.
TEST(OptionReader, FloatsBeyondTheRangeAreInfiniteAndBelowItZero)
{
    // 302 characters, far beyond the 126 a token may have: a number is read without that bound.
    const std::string longNumber = "2." + std::string(300, '5');
    OptionText in(("f= 1e400 -1e39 -1e-400\ng= " + longNumber + "\n").c_str());
    in->NextToken(1);
    float f[3] = { 7, 7, 7 };
    EXPECT_EQ(in->ScanFloat3("f=", f[0], f[1], f[2]), 1);
    EXPECT_EQ(f[0], std::numeric_limits<float>::infinity());
    EXPECT_EQ(f[1], -std::numeric_limits<float>::infinity());
    EXPECT_EQ(f[2], 0.0f);
    EXPECT_TRUE(std::signbit(f[2]));
    in->NextToken(1);
    float g = 0;
    EXPECT_EQ(in->ScanFloat("g=", g), 1);
    EXPECT_EQ(g, 2.5555556f);
}

TEST(OptionReader, EachNumberReaderTakesItsOwnCountAndLeavesTheRest)
{
    // The values differ, so a reader that takes one too many or too few shows in the values
    // or in the token after them.
    struct Case {
        const char* what;
        int count;
    };
    const Case cases[] = { { "int", 1 }, { "int2", 2 }, { "int3", 3 }, { "int4", 4 },
        { "float", 1 }, { "float2", 2 }, { "float3", 3 }, { "hex", 1 } };
    // Indexed by the number of values taken: after ScanInt2 has read 11 and 12, the next token
    // must be tokens[2], "13".
    const char* const tokens[] = { "11", "12", "13", "14", "15" };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OptionText in("k= 11 12 13 14 15\n");
        in->NextToken(1);
        int i[4] = {};
        float f[3] = {};
        unsigned u = 0;
        const std::string w(c.what);
        int r = 0;
        if (w == "int")
            r = in->ScanInt("k=", i[0]);
        else if (w == "int2")
            r = in->ScanInt2("k=", i[0], i[1]);
        else if (w == "int3")
            r = in->ScanInt3("k=", i[0], i[1], i[2]);
        else if (w == "int4")
            r = in->ScanInt4("k=", i[0], i[1], i[2], i[3]);
        else if (w == "float")
            r = in->ScanFloat("k=", f[0]);
        else if (w == "float2")
            r = in->ScanFloat2("k=", f[0], f[1]);
        else if (w == "float3")
            r = in->ScanFloat3("k=", f[0], f[1], f[2]);
        else
            r = in->ScanHex("k=", u);
        EXPECT_EQ(r, 1);
        for (int k = 0; k < 4; ++k) {
            const bool read = k < c.count;
            // rfind with position 0 is a test for a prefix. Outputs past the reader's count must
            // still hold their initial 0.
            if (w.rfind("int", 0) == 0) {
                EXPECT_EQ(i[k], read ? 11 + k : 0) << k;
            } else if (w.rfind("float", 0) == 0 && k < 3) {
                EXPECT_EQ(f[k], read ? float(11 + k) : 0.0f) << k;
            }
        }
        if (w == "hex") {
            EXPECT_EQ(u, 0x11u);
        }
        EXPECT_EQ(in->NextToken(0), 1);
        EXPECT_STREQ(in->GetToken(), tokens[c.count]);
    }
    // Another key reads nothing and leaves the outputs alone.
    OptionText other("k= 5");
    other->NextToken(1);
    int untouched = 7;
    float fu = 7;
    EXPECT_EQ(other->ScanInt3("j=", untouched, untouched, untouched), 0);
    EXPECT_EQ(other->ScanFloat2("j=", fu, fu), 0);
    EXPECT_EQ(untouched, 7);
    EXPECT_EQ(fu, 7.0f);
    EXPECT_STREQ((other->NextToken(1), other->GetToken()), "5");
}

TEST(OptionReader, AKeyWithNothingAfterItThrows)
{
    struct Case {
        const char* text;
        const char* what;
    };
    // Besides nothing at all, some texts end too early: a line without its line end, a count of 5
    // with three characters behind it, and the largest int as a count for a 16-byte buffer.
    const Case cases[] = { { "k=", "int" }, { "k=   \n  ", "float" }, { "k=", "hex" },
        { "k=", "color" }, { "k=", "font" }, { "k=", "string" }, { "k= partial", "string" },
        { "k=", "strings4" }, { "k= a b", "strings4" }, { "k=", "line" }, { "k= abc", "line" },
        { "k=", "counted" }, { "k= 5 abc", "counted" }, { "k= 2147483647 abc", "counted" },
        { "k=", "words2" }, { "k=", "hex16" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.text);
        OptionText in(c.text);
        // Outside expectEnd, so that the throw is known to come from the reader of the value and
        // not from fetching the key.
        in->NextToken(1);
        std::string s1, s2, s3, s4;
        char buffer[16];
        int i = 0;
        float f = 0;
        unsigned u = 0, u16[16];
        std::uint32_t colour = 0;
        qv::FontRecord font;
        std::string w(c.what);
        expectEnd([&] {
            if (w == "int")
                in->ScanInt("k=", i);
            else if (w == "float")
                in->ScanFloat("k=", f);
            else if (w == "hex")
                in->ScanHex("k=", u);
            else if (w == "hex16")
                in->ScanHex16("k=", u16);
            else if (w == "color")
                in->ScanColor("k=", colour);
            else if (w == "font")
                in->ScanFont("k=", font);
            else if (w == "string")
                in->ScanString("k=", s1);
            else if (w == "strings4")
                in->ScanStrings4("k=", s1, s2, s3, s4);
            else if (w == "line")
                in->ScanLine("k=", buffer, sizeof buffer);
            else if (w == "counted")
                in->ScanCountedText("k=", buffer, sizeof buffer);
            else if (w == "words2")
                in->ScanWords2("k=", buffer, 8, buffer + 8, 8);
        });
    }
}

TEST(OptionReader, OldColourIndicesMapToTheColourCube)
{
    // Red is in the lowest byte, the layout of a Windows COLORREF.
    auto rgb = [](unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); };
    struct Case {
        int index;
        std::uint32_t expect;
    };
    const std::uint32_t unchanged = 0x123456;
    // The rows from 10 to 35 follow index - 9 in base 3, lowest digit red, then green, then blue,
    // with digits 0, 1, 2 standing for 255, 199, 0. Index 30 gives 21 = 0 + 1*3 + 2*9, hence (255,
    // 199, 0). 36 is white, and the rows with 9 or less leave the colour alone.
    const Case cases[] = { { 9, unchanged }, { 10, rgb(199, 255, 255) }, { 17, rgb(0, 0, 255) },
        { 22, rgb(199, 199, 199) }, { 26, rgb(0, 0, 199) }, { 30, rgb(255, 199, 0) },
        { 35, rgb(0, 0, 0) }, { 36, rgb(255, 255, 255) }, { 3, unchanged }, { -5, unchanged } };
    for (const Case& c : cases) {
        OptionText in("col= " + std::to_string(c.index) + "\n", 0);
        in->NextToken(1);
        std::uint32_t colour = unchanged;
        EXPECT_EQ(in->ScanColor("col=", colour), 1);
        EXPECT_EQ(colour, c.expect) << c.index;
    }
    // In the new format the number is the colour itself, not an index.
    OptionText in("col= 22\n", 1);
    in->NextToken(1);
    std::uint32_t colour = 0;
    in->ScanColor("col=", colour);
    EXPECT_EQ(colour, 22u);
}

TEST(OptionReader, FontRecordsNewAndOldFormat)
{
    qv::FontRecord font;
    font.height = -13;
    font.weight = 400;
    font.italic = 1;
    font.charSet = 255;
    font.pitchAndFamily = 34;
    std::strcpy(font.faceName, "Arial");
    std::FILE* f = std::tmpfile();
    PrintfFont(f, "font=", font);
    std::rewind(f);
    char written[200] = {};
    ASSERT_NE(std::fgets(written, sizeof written, f), nullptr);
    EXPECT_STREQ(written, "font= -13 0 0 0 400 1 0 0 255 0 0 0 34 Arial\n");
    std::fclose(f);

    // The numbers 1 to 13 differ, so a shifted field would show: pitchAndFamily is the last and
    // must be 13. The long name checks that faceName keeps 31 characters and its terminator.
    OptionText in(std::string(written) + "font= 1 2 3 4 5 6 7 8 9 10 11 12 13 "
        + std::string(40, 'F') + "\nfont= 1 2 3 4 5 6 7 8 9 10 11 12 13 Times New Roman\n");
    in->NextToken(1);
    qv::FontRecord back;
    EXPECT_EQ(in->ScanFont("font=", back), 1);
    EXPECT_EQ(back.height, -13);
    EXPECT_EQ(back.charSet, 255);
    EXPECT_EQ(back.pitchAndFamily, 34);
    EXPECT_STREQ(back.faceName, "Arial");
    in->NextToken(1);
    EXPECT_EQ(in->ScanFont("font=", back), 1);
    EXPECT_EQ(std::string(back.faceName), std::string(31, 'F')); // bounded to the field
    EXPECT_EQ(back.pitchAndFamily, 13);
    in->NextToken(1);
    in->ScanFont("font=", back);
    EXPECT_STREQ(back.faceName, "Times");
    EXPECT_EQ(remainingTokens(*in), "New|Roman");

    struct OldCase {
        const char* line;
        int weight;
        int italic;
        const char* face;
    };
    // The old form is face-weight-slant, split at dashes. Weight words turn into numbers, demibold
    // and bold 700, medium 500, light 300, and i or o as slant makes the font italic. Without a
    // dash the record stays as it was, while a leading dash gives an empty face name.
    const OldCase old[] = {
        { "font= courier-demibold-r-normal\n", 700, 0, "courier" },
        { "font= helv-medium-i-normal\n", 500, 1, "helv" },
        { "font= helv-light-o-x\n", 300, 1, "helv" },
        { "font= nodash\n", 400, 0, "orig" },
        { "font= -bold-\n", 700, 0, "" },
    };
    for (const OldCase& c : old) {
        OptionText o(c.line, 0);
        o->NextToken(1);
        qv::FontRecord r;
        r.weight = 400;
        std::strcpy(r.faceName, "orig");
        EXPECT_EQ(o->ScanFont("font=", r), 1);
        EXPECT_EQ(r.weight, c.weight) << c.line;
        EXPECT_EQ(r.italic, c.italic) << c.line;
        EXPECT_STREQ(r.faceName, c.face) << c.line;
        EXPECT_EQ(remainingTokens(*o), "");
    }
    // An old-format line far longer than the reader keeps: bounded, and reading goes on after.
    OptionText o(
        "font= " + std::string(40, 'x') + "-" + std::string(500, 'y') + "-bold\nnext= 1\n", 0);
    o->NextToken(1);
    qv::FontRecord r;
    // The y part uses up what is kept of the line, so the weight stays at its initial 0. The rest
    // of the line is still consumed, which leaves next= as the following token.
    EXPECT_EQ(o->ScanFont("font=", r), 1);
    EXPECT_EQ(std::string(r.faceName), std::string(31, 'x'));
    EXPECT_EQ(r.weight, 0); // "bold" lies beyond the kept characters
    EXPECT_EQ(remainingTokens(*o), "next=|1");
}

TEST(OptionReader, StringsAndLines)
{
    OptionText in("s=    two words \r\ns=\nfour= a  b c d fifth sixth\nfour= x\n"
                  "line= abcdefghijkl\nrest of line\nchars\n");
    std::string s = "old";
    in->NextToken(1);
    // Blanks before the text are skipped, the one behind it is kept. The empty s= below gives an
    // empty string instead of running on into the next line.
    EXPECT_EQ(in->ScanString("s=", s), 1);
    EXPECT_EQ(s, "two words "); // "\r\n" is one line end
    in->NextToken(1);
    EXPECT_EQ(in->ScanString("s=", s), 1);
    EXPECT_EQ(s, "");
    std::string a, b, c, d;
    in->NextToken(1);
    EXPECT_EQ(in->ScanStrings4("four=", a, b, c, d), 1);
    EXPECT_EQ(a + "," + b + "," + c + "," + d, "a,b,c,d");
    in->NextToken(1);
    EXPECT_STREQ(in->GetToken(), "ifth");
    in->NextToken(1);
    EXPECT_STREQ(in->GetToken(), "sixth");
    in->NextToken(1);
    // Words missing from the line come out empty, not filled from the line= that follows.
    EXPECT_EQ(in->ScanStrings4("four=", a, b, c, d), 1);
    EXPECT_EQ(a + "," + b + "," + c + "," + d, "x,,,");
    in->NextToken(1);
    // Room for five characters and the terminator; the rest of the line is skipped, so the next
    // read starts with "rest of line".
    char small[6];
    EXPECT_EQ(in->ScanLine("line=", small, sizeof small), 1);
    EXPECT_STREQ(small, "abcde");
    char line[64];
    in->ReadLine(line, sizeof line);
    EXPECT_STREQ(line, "rest of line");
    char chars[4];
    EXPECT_EQ(in->ReadLineChars(chars, sizeof chars), 3);
    EXPECT_STREQ(chars, "cha");
    EXPECT_EQ(in->ReadLineChars(chars, sizeof chars), 0);
    expectEnd([&] { in->ReadLine(line, sizeof line); });
}

TEST(OptionReader, LongTextsAreBounded)
{
    // The text is cut at kMaxOptionText, but the whole line is consumed, so no q is left over as a
    // token.
    OptionText in("s= " + std::string(100000, 'q') + "\nafter\n");
    in->NextToken(1);
    std::string s;
    EXPECT_EQ(in->ScanString("s=", s), 1);
    EXPECT_EQ(s.size(), qv::kMaxOptionText);
    EXPECT_EQ(remainingTokens(*in), "after");
}

TEST(OptionReader, CountedTexts)
{
    // A count may be hexadecimal: 0x3 takes abc and leaves def.
    OptionText in("t= 5 hello t= 0x3 abcdef t= -4 neg t= 300 " + std::string(300, 'z')
        + " end t= 9999999999999999999999 x");
    char buffer[16];
    in->NextToken(1);
    EXPECT_EQ(in->ScanCountedText("t=", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "hello");
    in->NextToken(1);
    EXPECT_EQ(in->ScanCountedText("t=", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ((in->NextToken(1), std::string(in->GetToken())), "def");
    in->NextToken(1);
    EXPECT_EQ(in->ScanCountedText("t=", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, ""); // a negative count reads nothing
    EXPECT_EQ((in->NextToken(1), std::string(in->GetToken())), "neg");
    in->NextToken(1);
    EXPECT_EQ(in->ScanCountedText("t=", buffer, sizeof buffer), 1);
    EXPECT_EQ(std::string(buffer), std::string(15, 'z')); // cut to the buffer, rest skipped
    EXPECT_EQ((in->NextToken(1), std::string(in->GetToken())), "end");
    in->NextToken(1);
    // The huge count asks for more than the text has, so the reader throws, but the buffer already
    // holds what was read, with its terminator.
    expectEnd([&] { in->ScanCountedText("t=", buffer, sizeof buffer); });
    EXPECT_STREQ(buffer, "x");
}

TEST(OptionReader, UnkeyedReaders)
{
    OptionText in("7\n1 2 3\n4 5\n1.5 2 3 4 5 6\n8");
    EXPECT_EQ(in->ReadInt(), 7);
    int a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    EXPECT_EQ(in->ReadInts3(a, b, c), 3);
    // Numbers are read across line ends, and "%d" stops at the "." of "1.5".
    d = -1;
    // The third value is the 1 of "1.5", giving 4, 5, 1 and the sum 451; the point fails to parse
    // as a fourth, so d keeps -1. The floats then begin at ".5".
    EXPECT_EQ(in->ReadInts4(a, b, c, d), 3);
    EXPECT_EQ(a * 100 + b * 10 + c, 451);
    EXPECT_EQ(d, -1);
    float x[6] = {};
    EXPECT_EQ(in->ReadFloats6(x[0], x[1], x[2], x[3], x[4], x[5]), 6);
    EXPECT_EQ(x[0], 0.5f);
    (void)e;
    (void)f;
    OptionText end("8");
    expectEnd([&] { end->ReadInt(); }); // the end of the file follows the number
    OptionText none("x\n");
    expectEnd([&] { none->ReadInt(); });
    OptionText empty("");
    // Lists of numbers return -1 on an empty text, as scanf does with EOF, instead of throwing.
    EXPECT_EQ(empty->ReadInts6(a, b, c, d, e, f), -1);
    EXPECT_EQ(empty->ReadFloats4(x[0], x[1], x[2], x[3]), -1);
}

TEST(OptionReader, SizesAndSpacingEntries)
{
    struct Case {
        const char* text;
        int newFormat;
        std::uint64_t expect[6];
    };
    // res= takes three sizes in the old format and four in the new, res6= takes six. Sizes that
    // are missing or negative become 1, and 6000000000 needs more than 32 bits.
    const Case cases[] = {
        { "res= 2 3 4 5 6 7\n", 0, { 2, 3, 4, 1, 1, 1 } },
        { "res= 2 3 4 5 6 7\n", 1, { 2, 3, 4, 5, 1, 1 } },
        { "res6= 2 3 4 5 6 7\n", 1, { 2, 3, 4, 5, 6, 7 } },
        { "res6= 6000000000 1 1 1 1 1\n", 1, { 6000000000ull, 1, 1, 1, 1, 1 } },
        { "res6= -2 3\n", 1, { 1, 3, 1, 1, 1, 1 } },
    };
    for (const Case& c : cases) {
        OptionText in(c.text, c.newFormat);
        in->NextToken(1);
        // 9 is in no expected row, so an output left unwritten would show.
        std::uint64_t r[6] = { 9, 9, 9, 9, 9, 9 };
        in->ScanRes(r[0], r[1], r[2], r[3], r[4], r[5]);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(r[i], c.expect[i]) << c.text << " axis " << i;
    }
    OptionText mm("mm= 0.5 1 2 3 9 9\nmm6= 1 2 3 4 5 6\n", 0);
    float s[6] = { 7, 7, 7, 7, 7, 7 };
    mm->NextToken(1);
    // mm= gives four spacings, returned as the count, and sets the other two to 1; 9 9 stays in
    // the stream.
    EXPECT_EQ(mm->ScanMm(s[0], s[1], s[2], s[3], s[4], s[5]), 4);
    EXPECT_EQ(s[0], 0.5f);
    EXPECT_EQ(s[4], 1.0f);
    EXPECT_EQ(s[5], 1.0f);
    EXPECT_EQ(remainingTokens(*mm).substr(0, 4), "9|9|");
}

TEST(OptionReader, WordsAndHexLists)
{
    OptionText in(
        "w= first " + std::string(50, 's') + "\nc= 0 1 2 3 4 5 6 7 8 9 a b c d e FfFfFf\n");
    char one[8], two[8];
    in->NextToken(1);
    // Each word is cut to seven characters and a terminator, and the rest of it is skipped, as the
    // next token is c=.
    EXPECT_EQ(in->ScanWords2("w=", one, sizeof one, two, sizeof two), 1);
    EXPECT_STREQ(one, "first");
    EXPECT_STREQ(two, "sssssss");
    in->NextToken(1);
    unsigned colours[16] = {};
    EXPECT_EQ(in->ScanHex16("c=", colours), 1);
    EXPECT_EQ(colours[10], 10u);
    EXPECT_EQ(colours[15], 0xffffffu);
}

TEST(OptionReader, WindowLocationText)
{
    std::FILE* f = std::tmpfile();
    qv::WindowLocation w;
    w.maximized = true;
    w.left = 10;
    w.top = 20;
    w.right = 300;
    w.bottom = 400;
    // The numbers are written as top, left, bottom, right, not in the order of the fields set
    // above. The same record gives 1 under main_full and 0 under minimized, so the names passed
    // take part in choosing the flag.
    PrintfWindowLoc(f, "main_full", "main_loc", w);
    PrintfWindowLoc(f, "minimized", "window_loc", w);
    std::rewind(f);
    char text[200] = {};
    std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(text, n),
        "main_full= 1\nmain_loc= 20 10 400 300\nminimized= 0\nwindow_loc= 20 10 400 300\n");
}

} // namespace

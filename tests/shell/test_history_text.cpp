#include "shell/history_text.h"

#include <gtest/gtest.h>

using namespace qv::history;

TEST(HistoryText, LineEndsAreFolded)
{
    EXPECT_EQ(normalizeLineEnds(std::string_view("a\r\nb\rc\n")), QString("a\nb\nc\n"));
    EXPECT_EQ(normalizeLineEnds(std::string_view("100% done")), QString("100% done"));
}

TEST(HistoryText, PrintStartsOnALineOfItsOwn)
{
    const QString text = "first line\nsecond\nlast";
    struct Case {
        int caret;
        int expected;
    } cases[] = {
        { 0, 0 }, // start of the text
        { 11, 11 }, // start of the second line
        { 3, 11 }, // middle of a line with a following line: next line's start
        { 10, 11 }, // end of the first line
        { 20, 20 }, // middle of the last line: stays
        { 22, 22 }, // end of the text
    };
    for (const Case& c : cases)
        EXPECT_EQ(lineStartForPrint(text, c.caret), c.expected) << "caret " << c.caret;
}

TEST(HistoryText, CaretMovesStayInsideTheText)
{
    // Lines: "abcdef" (0..6), "xy" (7..9), "" (10), "long line" (11..20).
    const QString text = "abcdef\nxy\n\nlong line";
    struct Case {
        const char* what;
        int (*move)(const QString&, int);
        int from;
        int to;
    } cases[] = {
        { "left at start", caretLeft, 0, 0 },
        { "left", caretLeft, 5, 4 },
        { "right at end", caretRight, 20, 20 },
        { "up on first line", caretUp, 3, 3 },
        { "up keeps column", caretUp, 8, 1 },
        { "up clamps to previous line end", caretUp, 15, 10 },
        { "up from a short line", caretUp, 9, 2 },
        { "down keeps column", caretDown, 1, 8 },
        { "down clamps to next line end", caretDown, 5, 9 },
        { "down onto empty line", caretDown, 8, 10 },
        { "down on last line", caretDown, 14, 14 },
        { "up at line start", caretUp, 11, 10 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.move(text, c.from), c.to) << c.what;
}

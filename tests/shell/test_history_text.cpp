#include "shell/history_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

using namespace qv::history;

TEST(HistoryText, LineEndsAreFolded)
{
    EXPECT_EQ(normalizeLineEnds(std::string_view("a\r\nb\rc\n")), QString("a\nb\nc\n"));
    EXPECT_EQ(normalizeLineEnds(std::string_view("100% done")), QString("100% done"));
    EXPECT_EQ(normalizeLineEnds(std::string_view("\r\n\r\n")), QString("\n\n"));
    EXPECT_EQ(normalizeLineEnds(std::string_view("\r\rx\r")), QString("\n\nx\n"));
    EXPECT_EQ(normalizeLineEnds(std::string_view("\n\r\n\n")), QString("\n\n\n"));
    EXPECT_EQ(normalizeLineEnds(std::string_view("")), QString(""));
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

namespace {

// The checks of a wrapped print against what was printed: nothing lost or added but line
// breaks, every line short, breaks after a line's last blank, and only where the next
// character could not have joined the line.
void expectWrapped(const QString& text, int column, bool blankBefore, int most, const QString& got,
    const std::string& seed)
{
    QString joined;
    int lineLength = column; // the caret's line has column characters before the text
    bool lastBlank = blankBefore && column > 0;
    qsizetype lastBlankAt = blankBefore && column > 0 ? 0 : -1; // place after the last blank
    qsizetype lineStart = -column;
    int sourceAt = 0;
    for (qsizetype i = 0; i < got.size(); ++i) {
        const QChar c = got[i];
        const bool isBreak = c == u'\n' && (sourceAt >= text.size() || text[sourceAt] != u'\n');
        if (isBreak) {
            // A break falls after the line's last blank when it has one, else where the line
            // is full; and only where the next value would not have fitted.
            ASSERT_LT(sourceAt, text.size()) << seed;
            int run = 0;
            while (sourceAt + run < text.size() && text[sourceAt + run] != u' '
                && text[sourceAt + run] != u'\n')
                ++run;
            if (lastBlankAt >= 0 && lastBlankAt > lineStart) {
                ASSERT_TRUE(lastBlank) << seed << " break at " << i << " not after the last blank";
            } else {
                ASSERT_GE(lineLength, most) << seed << " break at " << i << " on a short line";
            }
            ASSERT_GT(lineLength + std::max(run, 1), most) << seed << " break at " << i;
            lineLength = 0;
            lineStart = i + 1;
            lastBlankAt = -1;
            lastBlank = false;
            continue;
        }
        ASSERT_LT(sourceAt, text.size()) << seed;
        ASSERT_EQ(c, text[sourceAt]) << seed << " at " << i;
        ++sourceAt;
        joined.append(c);
        if (c == u'\n') {
            lineLength = 0;
            lineStart = i + 1;
            lastBlankAt = -1;
            lastBlank = false;
            continue;
        }
        ++lineLength;
        // At most the longest line (or what the caret's line held already), and one blank
        // past it.
        const int allowed = lineStart < 0 ? std::max(most, column) : most;
        ASSERT_TRUE(lineLength <= allowed || (lineLength == allowed + 1 && c == u' ' && !lastBlank))
            << seed << " line of " << lineLength << " at " << i;
        lastBlank = c == u' ';
        if (lastBlank)
            lastBlankAt = i + 1;
    }
    EXPECT_EQ(joined, text) << seed;
}

} // namespace

TEST(HistoryText, LongPrintsBreakAfterBlanks)
{
    struct Case {
        const char* text;
        int column;
        bool blankBefore;
        int most;
        const char* expected;
    } cases[] = {
        { "1, 2, 3, 4, ", 0, false, 6, "1, 2, \n3, 4, " },
        // A blank that comes as the line fills still ends it.
        { "10, 20, 30, ", 0, false, 3, "10, \n20, \n30, " },
        // No blank: the line is cut at its length.
        { "abcdefgh", 0, false, 3, "abc\ndef\ngh" },
        // The caret's line is already partly full; a break may fall at the caret after a blank.
        { "33, 44, ", 4, true, 6, "\n33, \n44, " },
        { "33, 44, ", 2, false, 6, "33, \n44, " },
        // The printed text's own line ends start new lines.
        { "1, 2,\n3, 4, 5, ", 0, false, 6, "1, 2,\n3, 4, \n5, " },
        { "short", 0, false, 1024, "short" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrapLines(QString(c.text), c.column, c.blankBefore, c.most), QString(c.expected))
            << c.text;
}

// Random prints of values, blanks and line ends at random columns: the break rules hold.
TEST(HistoryText, WrappedPrintsKeepTheirText)
{
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        std::mt19937 rng(seed);
        const int most = std::uniform_int_distribution<int>(1, 40)(rng);
        const int column = std::uniform_int_distribution<int>(0, 2 * most)(rng);
        const bool blankBefore = column > 0 && rng() % 2;
        QString text;
        const int pieces = std::uniform_int_distribution<int>(0, 30)(rng);
        for (int p = 0; p < pieces; ++p) {
            switch (rng() % 5) {
            case 0:
                text += u'\n';
                break;
            case 1:
                text += QString(int(rng() % 4), u' ');
                break;
            default:
                text += QString::number(double(rng() % 100000) / 7.0) + (rng() % 2 ? ", " : ";");
                break;
            }
        }
        const QString got = wrapLines(text, column, blankBefore, most);
        expectWrapped(text, column, blankBefore, most, got, "seed " + std::to_string(seed));
        if (HasFatalFailure())
            return;
    }
}

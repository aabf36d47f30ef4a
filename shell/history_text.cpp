/*
 * Turns a string and a character index into caret positions and line breaks, with no widget
 * involved and no state kept between calls. Lines are found by searching for "\n" alone, so text
 * with "\r" in it must go through normalizeLineEnds first. The position functions clamp the index
 * into the text and then build on lineStart and lineEnd. wrapLines is told the caret's column
 * instead of the text before it, so its cost follows the new text only.
 */
#include "shell/history_text.h"

#include <algorithm>
#include <vector>

namespace qv::history {

QString normalizeLineEnds(const QString& text)
{
    qsizetype cr = text.indexOf(u'\r');
    if (cr < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    while (cr >= 0) {
        out.append(text.constData() + from, cr - from);
        out.append(u'\n');
        from = cr + 1;
        // Skipping the "\n" of a pair keeps it one line end: "a\r\nb" becomes "a\nb", while
        // "a\r\rb" becomes "a\n\nb".
        if (from < text.size() && text[from] == u'\n')
            ++from;
        cr = text.indexOf(u'\r', from);
    }
    out.append(text.constData() + from, text.size() - from);
    return out;
}

QString normalizeLineEnds(std::string_view text)
{
    return normalizeLineEnds(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

namespace {
int clampPos(const QString& text, int pos)
{
    return std::clamp(pos, 0, static_cast<int>(text.size()));
}
} // namespace

bool atLineStart(const QString& text, int pos)
{
    pos = clampPos(text, pos);
    return pos == 0 || text[pos - 1] == u'\n';
}

int lineStart(const QString& text, int pos)
{
    pos = clampPos(text, pos);
    // Position 0 must leave here, since a start index of -1 makes lastIndexOf search from the last
    // character.
    if (pos == 0)
        return 0;
    const qsizetype nl = text.lastIndexOf(u'\n', pos - 1);
    return nl < 0 ? 0 : static_cast<int>(nl) + 1;
}

int lineEnd(const QString& text, int pos)
{
    pos = clampPos(text, pos);
    const qsizetype nl = text.indexOf(u'\n', pos);
    return nl < 0 ? static_cast<int>(text.size()) : static_cast<int>(nl);
}

int lineStartForPrint(const QString& text, int pos)
{
    pos = clampPos(text, pos);
    if (atLineStart(text, pos))
        return pos;
    const int end = lineEnd(text, pos);
    if (end >= text.size())
        return pos; // last line: no following line, stay where the caret is
    return end + 1;
}

int caretLeft(const QString& text, int pos)
{
    return std::max(clampPos(text, pos) - 1, 0);
}

int caretRight(const QString& text, int pos)
{
    return std::min(clampPos(text, pos) + 1, static_cast<int>(text.size()));
}

int caretUp(const QString& text, int pos)
{
    pos = clampPos(text, pos);
    const int start = lineStart(text, pos);
    if (start == 0)
        return pos; // first line
    const int column = pos - start;
    // start - 1 is the "\n" ending the previous line, so its line start is wanted. In "ab\ncdef"
    // at 6, column 3 exceeds that line and the caret stops at 2.
    const int prevStart = lineStart(text, start - 1);
    // Not beyond the position just before the current line's start (end of previous line).
    return std::min(prevStart + column, start - 1);
}

int caretDown(const QString& text, int pos)
{
    pos = clampPos(text, pos);
    const int start = lineStart(text, pos);
    const int end = lineEnd(text, pos);
    if (end >= text.size())
        return pos; // last line
    const int column = pos - start;
    const int nextStart = end + 1;
    return std::min(nextStart + column, lineEnd(text, nextStart));
}

QString wrapLines(const QString& text, int column, bool blankBefore, int maxLine)
{
    maxLine = std::max(maxLine, 1);
    // First the places of the breaks (a break before text[b]), then the text copied in runs.
    // The current line starts at lineStart (before the text for the caret's own line);
    // breakAt is the place after its last blank, -1 when it has none.
    std::vector<qsizetype> breaks;
    // A negative start counts the characters already on the line: with column 5, text[0] has
    // offset 5.
    qsizetype lineStart = -qsizetype(std::max(column, 0));
    qsizetype breakAt = blankBefore && column > 0 ? 0 : -1;
    bool lastBlank = blankBefore && column > 0;
    const qsizetype n = text.size();
    const QChar* p = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = p[i];
        if (ch == u'\n') {
            lineStart = i + 1;
            breakAt = -1;
            lastBlank = false;
            continue;
        }
        const bool blank = ch == u' ';
        // With maxLine 4, "ab cdef" is full at "d" and breaks after the blank, giving "ab \ncdef".
        // In "abcd ef" the blank at offset 4 is let through and the break falls before "e".
        if (i - lineStart >= maxLine && !(blank && !lastBlank)) {
            lineStart = breakAt >= 0 && breakAt > lineStart ? breakAt : i;
            breaks.push_back(lineStart);
            breakAt = -1;
        }
        lastBlank = blank;
        if (blank)
            breakAt = i + 1;
    }
    if (breaks.empty())
        return text;
    QString out;
    out.reserve(n + qsizetype(breaks.size()));
    qsizetype from = 0;
    for (const qsizetype at : breaks) {
        out.append(p + from, at - from);
        out.append(u'\n');
        from = at;
    }
    out.append(p + from, n - from);
    return out;
}

} // namespace qv::history

#include "shell/history_text.h"

#include <algorithm>

namespace qv::history {

QString normalizeLineEnds(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            out.append(u'\n');
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            out.append(c);
        }
    }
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
    QString out;
    out.reserve(text.size() + text.size() / maxLine + 1);
    // The current line starts lineStart characters into out (before out for the caret's own
    // line); breakAt is the place after its last blank, -1 when it has none.
    qsizetype lineStart = -qsizetype(std::max(column, 0));
    qsizetype breakAt = blankBefore && column > 0 ? 0 : -1;
    bool lastBlank = blankBefore && column > 0;
    for (const QChar ch : text) {
        if (ch == u'\n') {
            out.append(ch);
            lineStart = out.size();
            breakAt = -1;
            lastBlank = false;
            continue;
        }
        const bool blank = ch == u' ';
        if (out.size() - lineStart >= maxLine && !(blank && !lastBlank)) {
            if (breakAt >= 0 && breakAt > lineStart) {
                out.insert(breakAt, u'\n');
                lineStart = breakAt + 1;
            } else {
                out.append(u'\n');
                lineStart = out.size();
            }
            breakAt = -1;
        }
        out.append(ch);
        lastBlank = blank;
        if (blank)
            breakAt = out.size();
    }
    return out;
}

} // namespace qv::history

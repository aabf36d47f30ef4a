#pragma once
// The caret and line arithmetic of the history log, on its plain text. Lines are
// separated by "\n" (the callers' "\r\n" is folded on insertion); positions count
// characters from 0. The history window applies these to its edit control; tests call
// them directly.

#include <QString>

#include <string_view>

namespace qv::history {

// The text as the edit control keeps it: "\r\n" and lone "\r" become "\n".
QString normalizeLineEnds(std::string_view text);
QString normalizeLineEnds(const QString& text);

// True when pos stands at the start of a line.
bool atLineStart(const QString& text, int pos);
// Where printed text starts when it must begin on a line of its own: pos itself at the
// start of a line, else the start of the following line; on the last line pos itself.
int lineStartForPrint(const QString& text, int pos);

// Start of the line holding pos, and the end of that line (the position of its "\n" or
// the end of the text).
int lineStart(const QString& text, int pos);
int lineEnd(const QString& text, int pos);

// Caret moves of the history's keys; each answers the new caret, always inside the text.
int caretLeft(const QString& text, int pos);
int caretRight(const QString& text, int pos);
int caretUp(const QString& text, int pos);
int caretDown(const QString& text, int pos);

// Printed text broken into lines of at most maxLine characters, so that long output stays
// many short lines rather than one ever-longer one. column is where the text starts on its
// line (the characters already before the caret), blankBefore whether the character before
// the caret is a blank. A line breaks after its last blank when it has one, else after
// maxLine characters; one blank that comes when the line is full still ends it (so values
// followed by ", " are never split from their separator). The text's own line ends stay.
QString wrapLines(const QString& text, int column, bool blankBefore, int maxLine);

} // namespace qv::history

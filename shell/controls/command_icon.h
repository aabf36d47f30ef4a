#pragma once
// The toolbar pictures of every command: small coloured glyphs drawn in code, one table for
// the main frame, the desktop, the dialogs and the views' and tools' own toolbars.

#include <QIcon>

#include <vector>

class QToolBar;

namespace qv::controls {

// A button picture: the glyph (UTF-8), its colour and the tip a button without a menu text
// shows.
struct CommandGlyph {
    int id;
    const char* glyph;
    unsigned rgb;
    const char* tip;
};

// The picture of a command, drawn once and kept; a grey "?" for a command without a glyph.
QIcon CommandIcon(int commandId);
// Whether the table has a glyph for the command (itself or through a command it shares with).
bool HasCommandIcon(int commandId);
// The command whose picture this command shows: itself, or the command that means the same
// on another toolbar (the script list's "list details" shows the desktop's).
int CommandPicture(int commandId);
// The table's tip of a command; "" when it has none.
const char* CommandTip(int commandId);
// Every command of the table (for listing and checking).
std::vector<int> CommandIconIds();
// Pictures every action of the bar that carries its command id as data, and shows the bar
// icon-only (the actions keep their texts and tips).
void ApplyCommandIcons(QToolBar* toolbar);

} // namespace qv::controls

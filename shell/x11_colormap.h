#pragma once
// Top-level windows on X11 without a window manager.
//
// Qt creates one colormap per visual and gives it to every top-level window of the program.
// With no window manager nobody installs it, and a root-window capture of the display (what
// xwd and the tools built on it read) then shows a dialog that overlaps another window of
// the program as a black rectangle although its pixels are on the screen. A dialog with a
// colormap of its own is read like any other window.

class QWidget;

namespace qv {

// On the xcb platform: gives the native window of a shown top-level widget a colormap of its
// own for the same visual. Elsewhere nothing.
void giveOwnColormap(QWidget& window);

} // namespace qv

#pragma once
// The palette menu of the display pages and the window/level tool, and a palette as the
// colour table of an 8-bit image.

#include <QList>
#include <QRgb>

class CPal;
class QMenu;

namespace qv::views {

// Appends the palette entries for a base id (CPal::PaletteMenu): each action carries its
// command id as data and its name as text; the black-body tints sit in a "black body" popup.
void AppendPaletteMenu(QMenu* menu, int base);
// The palette's 256 colours.
QList<QRgb> ColorTable(const CPal& palette);

} // namespace qv::views

#pragma once
// The pieces the processing tools' forms are built from: labels, line edits, check boxes,
// menu buttons and channel bars at their places in a form, the menu of the user's arrays, the
// declaration text of an array and a number read from a field.

#include <string>

class CButtonMenu;
class CIqmpTool;
class COstData;
class QCheckBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace qv::proc {

// A widget of a form at (x, y) with a width; labels and check boxes are 20 high, line edits
// 22, menu buttons 18 x 18, channel bars 100 x 26 and show a channel from the start.
QLabel* PlaceLabel(QWidget* form, const char* text, int x, int y, int w);
QLineEdit* PlaceEdit(QWidget* form, int x, int y, int w);
QCheckBox* PlaceCheck(QWidget* form, const char* text, int x, int y, int w);
CButtonMenu* PlaceMenuButton(QWidget* form, int x, int y);
CIqmpTool* PlaceChannelBar(QWidget* form, int x, int y, int channel);

// The declaration text of an array ("" for none).
std::string Declaration(const COstData* a);
// Fills a menu button with the user's arrays (ids from firstId on) and shows it when any.
void FillArrayMenu(CButtonMenu* button, int firstId);
// The number in a field into value; a field that holds none leaves value as it was.
void ReadFloat(const QLineEdit* e, float& value);

} // namespace qv::proc

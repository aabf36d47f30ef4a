#pragma once
// The pieces the processing tools' forms are built from: labels, line edits, check boxes,
// menu buttons and channel bars at their places in a form, the menu of the user's arrays and
// the declaration text of an array.

#include <QObject>
#include <QPointer>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CButtonMenu;
class QAbstractButton;
class QEvent;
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

// A row of a form that chooses an array: at (8, y) its label labelW wide, right of it the menu
// button, then what the row holds and last the label that tells the choice.
struct ChoiceRow {
    CButtonMenu* button = nullptr;
    QLineEdit* edit = nullptr; // the name of the output (output rows)
    CIqmpTool* bar = nullptr; // the channel shown (channel rows)
    QLabel* info = nullptr;
};
// The button and right of it the info label infoW wide.
ChoiceRow PlaceInputRow(QWidget* form, const char* text, int y, int labelW, const char* info, int infoW);
// The button, the name edit editW wide right of it, and the info label at infoX.
ChoiceRow PlaceOutputRow(QWidget* form, const char* text, int y, int labelW, int editW, int infoX, int infoW,
    const char* info = "");
// The two rows of a tool that writes an output array from an input one: "input" (its info
// "inactive" at first) at the top and under it the output row, its label labelW wide and its
// info label at infoX.
struct InputOutputRows {
    CButtonMenu*& inputButton;
    QLabel*& inputLabel;
    CButtonMenu*& outputButton;
    QLineEdit*& outputEdit;
    QLabel*& outputLabel;
};
void PlaceInputOutputRows(QWidget* form, const char* outputText, int labelW, int infoX, int infoW,
    const InputOutputRows& rows);
// The button, a bar showing channel as wide as its buttons (a narrower bar hides "phase" in its
// overflow menu) and the info label from the bar to the right edge of a form formWidth wide.
ChoiceRow PlaceChannelRow(QWidget* form, const char* text, int y, int channel, const char* info, int formWidth);

// While a run polls for its "cancel" button, user input reaches that button only; input for
// any other widget is dropped, or held back and queued again by Requeue when the run ends.
// The platform hands a press or a key to the top-level window first: there it is judged by
// the widget under the pointer (a key by the widget with the focus), so that only what goes
// on to the button passes.
class CancelOnlyFilter : public QObject {
public:
    enum Blocked { kDrop, kHold };
    CancelOnlyFilter(QAbstractButton* cancel, Blocked blocked);
    // Serves the queued events through the filter; true once "cancel" has been pressed.
    bool Poll();
    void Requeue();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool reachesCancel(QObject* watched, QEvent* event) const;

    QAbstractButton* cancel_;
    Blocked blocked_;
    bool pressed_ = false;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
};

// The declaration text of an array ("" for none).
std::string Declaration(const COstData* a);
// Fills a menu button with the user's arrays (ids from firstId on) and shows it when any.
void FillArrayMenu(CButtonMenu* button, int firstId);
// Fills a menu button with the names of the windows of a view kind (ids from firstId on) and
// shows it when any.
void FillWindowMenu(CButtonMenu* button, int firstId, int kind);
} // namespace qv::proc

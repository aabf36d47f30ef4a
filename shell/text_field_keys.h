#pragma once
// TextFieldKeys: the editing keys of a focused text field come before the keys of the window
// that holds it. While a text field inside that window has the focus, its select-all and copy
// keys, and its cut, paste, undo and redo keys when it can be edited, reach the field; the
// window's own keys for them act only while no text field has the focus. Every other key
// still goes to the window first (its Return, arrows and function keys stay the window's).

#include <QObject>

class QKeyEvent;
class QWidget;

namespace qv {

// Whether a widget with the focus is a text field, and whether its text can be edited.
enum class TextFieldKind { None, ReadOnly, Editable };
TextFieldKind TextFieldKindOf(const QWidget* widget);

// Whether a field of that kind keeps the key for its own editing.
bool FieldKeepsKey(TextFieldKind kind, const QKeyEvent& key);

class TextFieldKeys : public QObject {
public:
    // Watches the keys typed in the window's fields for as long as the window lives.
    explicit TextFieldKeys(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
};

} // namespace qv

/*
 * Decides whether a focused text field gets an editing key before the shortcuts of its window. The
 * application-wide filter takes the shortcut override events, checks that the receiver has the
 * focus inside the window, classifies it with TextFieldKindOf and puts the key to FieldKeepsKey.
 * An accepted override makes Qt send the key on as an ordinary key press instead of running a
 * shortcut.
 */
#include "shell/text_field_keys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace qv {

namespace {

TextFieldKind editableIf(bool readOnly)
{
    return readOnly ? TextFieldKind::ReadOnly : TextFieldKind::Editable;
}

// A multi-line text is a field while its text can be edited or selected by keys.
TextFieldKind textKind(Qt::TextInteractionFlags flags)
{
    if (flags & Qt::TextEditable)
        return TextFieldKind::Editable;
    return flags & Qt::TextSelectableByKeyboard ? TextFieldKind::ReadOnly : TextFieldKind::None;
}

} // namespace

TextFieldKind TextFieldKindOf(const QWidget* w)
{
    if (!w)
        return TextFieldKind::None;
    if (auto* line = qobject_cast<const QLineEdit*>(w))
        return editableIf(line->isReadOnly());
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
        return editableIf(spin->isReadOnly());
    // An editable combo box is judged by its inner line edit, one step of recursion; one without a
    // line edit is no text field.
    if (auto* combo = qobject_cast<const QComboBox*>(w))
        return combo->lineEdit() ? TextFieldKindOf(combo->lineEdit()) : TextFieldKind::None;
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return textKind(plain->textInteractionFlags());
    if (auto* rich = qobject_cast<const QTextEdit*>(w))
        return textKind(rich->textInteractionFlags());
    return TextFieldKind::None;
}

bool FieldKeepsKey(TextFieldKind kind, const QKeyEvent& key)
{
    if (kind == TextFieldKind::None)
        return false;
    if (key.matches(QKeySequence::SelectAll) || key.matches(QKeySequence::Copy))
        return true;
    // Keys that change the text are kept only by an editable field: Cut in a read-only field is
    // left to the window, while Copy was already kept above.
    return kind == TextFieldKind::Editable
        && (key.matches(QKeySequence::Cut) || key.matches(QKeySequence::Paste)
            || key.matches(QKeySequence::Undo) || key.matches(QKeySequence::Redo));
}

TextFieldKeys::TextFieldKeys(QWidget* window)
    : QObject(window)
    , window_(window)
{
    // A key is offered to the focused widget as a shortcut override before any window key
    // acts; the application sees that offer first.
    qApp->installEventFilter(this);
}

bool TextFieldKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // An override that is not accepted travels on to the parent widgets, so only the focused
    // widget counts. isAncestorOf is false for the window itself and for widgets in a separate
    // dialog.
    if (!w || w != QApplication::focusWidget() || !window_->isAncestorOf(w))
        return false;
    if (!FieldKeepsKey(TextFieldKindOf(w), *static_cast<QKeyEvent*>(event)))
        return false;
    event->accept();
    // Ends the handling of the override only; the key press follows as an event of its own.
    return true;
}

} // namespace qv

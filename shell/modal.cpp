/*
 * Sends each modal dialog and message box through one process-wide set of hooks: the matching hook
 * answers if it is set, otherwise the real Qt box runs. The hooks stay until setModalHooks
 * replaces them, and its return value lets the caller put the old set back.
 */
#include "shell/modal.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

namespace qv {

namespace {
ModalHooks& hooks()
{
    static ModalHooks h;
    return h;
}
} // namespace

ModalHooks setModalHooks(ModalHooks next)
{
    ModalHooks previous = std::move(hooks());
    hooks() = std::move(next);
    return previous;
}

int execModal(QDialog& dialog)
{
    if (hooks().dialog) {
        dialog.setModal(true);
        // Shown without an event loop, so the hook works on a live dialog; done() then closes it
        // with the hook's answer.
        dialog.show();
        const int result = hooks().dialog(dialog);
        dialog.done(result);
        return result;
    }
    return dialog.exec();
}

bool askYesNo(QWidget* parent, const QString& text)
{
    if (hooks().question)
        return hooks().question(text);
    return QMessageBox::question(parent, QApplication::applicationDisplayName(), text,
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

void warningBox(QWidget* parent, const QString& text)
{
    if (hooks().message) {
        hooks().message(text);
        return;
    }
    QMessageBox::warning(parent, QApplication::applicationDisplayName(), text);
}

void questionOkBox(QWidget* parent, const QString& text)
{
    if (hooks().message) {
        hooks().message(text);
        return;
    }
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
        QMessageBox::Ok, parent);
    box.exec();
}

} // namespace qv

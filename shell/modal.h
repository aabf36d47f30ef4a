#pragma once
// Modal dialogs and message boxes of the shell go through these functions, so a test can
// answer them without a modal loop: with a hook installed the hook answers; without one
// the dialog runs as usual.

#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace qv {

struct ModalHooks {
    // Answers a modal dialog in place of QDialog::exec(); the dialog has been set up
    // (shown and initialised) when the hook is called.
    std::function<int(QDialog&)> dialog;
    // Answers a yes/no question.
    std::function<bool(const QString&)> question;
    // Sees a warning or information box.
    std::function<void(const QString&)> message;
};

// Installs hooks (empty members mean "run for real") and returns the previous ones.
ModalHooks setModalHooks(ModalHooks hooks);

// Runs the dialog modally, or lets the hook answer it.
int execModal(QDialog& dialog);
// Asks a yes/no question with a question icon; true for yes.
bool askYesNo(QWidget* parent, const QString& text);
// Shows a warning box with an OK button.
void warningBox(QWidget* parent, const QString& text);
// Shows a box with a question icon and an OK button.
void questionOkBox(QWidget* parent, const QString& text);

} // namespace qv

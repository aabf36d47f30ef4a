#pragma once
// "available functions": the modal picker that lists the built-in functions, shows the
// arguments and examples of the selected one with its axis variants, and appends a call to
// the caller's equation text on "insert into equation". The rules are the model's
// (tools/processing/model/func_picker.h).

#include "tools/processing/model/func_picker.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>

class CButtonMenu;
class CEditData;
class QLabel;
class QPushButton;
class QToolBar;
class QTreeWidget;

class CDialogFunc : public QDialog {
    Q_OBJECT
public:
    // target receives the extended text; readCaller (may be empty) first copies the caller's
    // controls into target, so the call is appended to the text as it stands.
    CDialogFunc(QWidget* caller, std::string* target, std::function<void()> readCaller = {});

    // Runs the dialog modally (through the shell's modal hooks).
    int Run();

    void SelectFunction(int listIndex);
    void ChooseVariant(int index);
    void ShowVariantMenu();
    void UpdatePanel();
    void OnOK();
    void SetDetails(bool report);

    QTreeWidget* list = nullptr;
    QLabel* variantLabel = nullptr;
    CButtonMenu* variantButton = nullptr;
    std::array<CEditData*, qv::proc::kPickerArgs> argEdits {};
    std::array<QLabel*, qv::proc::kPickerArgs> meaningLabels {};
    std::array<QLabel*, qv::proc::kPickerExamples> exampleLabels {};
    QToolBar* toolbar = nullptr;
    QPushButton* insertButton = nullptr;
    QPushButton* closeButton = nullptr;

    int variant = 0;
    qv::proc::FuncDetail detail;

private:
    std::string* target_;
    std::function<void()> readCaller_;
};

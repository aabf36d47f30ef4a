#pragma once
// The spin tool ("spin"): the tool object (slot "CSpin", 2-D windows) and its form, which
// turns the input volume step by step into a rotating maximum-intensity projection stored in
// an output array and shown in a 2-D window.

#include "core/kept_ref.h"
#include "shell/mfi_window.h"
#include "tools/processing/model/spin_model.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

class CButtonMenu;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace qv::proc {
class CancelOnlyFilter;
} // namespace qv::proc

class CSpin : public CMfiTool {
public:
    CSpin();

protected:
    CMfiForm* CreateForm() override;
};

CSpin& spinTool();

class CFormSpin : public CMfiForm {
    Q_OBJECT
public:
    explicit CFormSpin(CMfi* tool, QWidget* parent = nullptr);
    ~CFormSpin() override;

    void OnDraw() override;
    void OnSpin();
    void OnUndo();
    void OnAxisChoice(int id);
    void OnInputChoice(int id);
    void OnOutputChoice(int id);
    void OnOutputNameChanged();
    void OnSpacingChanged();
    // Serves the queued input of the "cancel" button only (other input waits until the spin
    // ends); true once it was pressed.
    bool PollCancel();

    // The fields read by the exchange (quietly while the user works on the form); false when
    // one was refused.
    bool fromControls(bool quiet = false);
    void toControls();

    qv::DataRef input;
    qv::DataRef output;
    std::string inputText;
    std::string outputText;
    std::string outputName = "spin";
    std::string status;
    std::string axisName = "y";
    std::array<std::string, 3> spacingTexts;
    std::array<float, 3> spacings { 1, 1, 1 };
    qv::proc::SpinParams params;
    int running = 0;
    int lastEdited = 0; // 0 none, 1 x, 2 y, 3 z
    // Runs before each step (tests queue input here).
    std::function<void(int)> stepHook;

    QLabel* inputLabel = nullptr;
    QLabel* outputLabel = nullptr;
    QLabel* statusLabel = nullptr;
    QLabel* axisLabel = nullptr;
    CButtonMenu* inputButton = nullptr;
    CButtonMenu* outputButton = nullptr;
    CButtonMenu* axisButton = nullptr;
    QLineEdit* outputEdit = nullptr;
    QLineEdit* degreesEdit = nullptr;
    QLineEdit* stepsEdit = nullptr;
    std::array<QLineEdit*, 3> spacingEdits {};
    QCheckBox* clockwiseBox = nullptr;
    QComboBox* typeCombo = nullptr;
    QPushButton* spinButton = nullptr;
    QPushButton* undoButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* closeButton = nullptr;

private:
    void enableControls();
    void describeOutput();
    std::unique_ptr<qv::proc::CancelOnlyFilter> filter_;
    bool writing_ = false;
};

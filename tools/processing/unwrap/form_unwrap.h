#pragma once
// The phase-unwrap tool ("unwrap"): the tool object (slot "CUnwrap", 2-D windows) with its
// settings and "// unwrap options", and its form, which unwraps the phase shown in a 2-D
// window in place or into an output array ("unwrap", F7 in a 2-D view).

#include "core/kept_ref.h"
#include "shell/mfi_window.h"
#include "tools/processing/model/unwrap_model.h"

#include <functional>
#include <memory>
#include <string>

class CButtonMenu;
class CIqmpTool;
class CMdiView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace qv::proc {
class CancelOnlyFilter;
} // namespace qv::proc

class CUnwrap : public CMfiTool {
public:
    CUnwrap();
    qv::proc::UnwrapSettings settings;

protected:
    CMfiForm* CreateForm() override;
};

CUnwrap& unwrapTool();

class CFormUnwrap : public CMfiForm {
    Q_OBJECT
public:
    explicit CFormUnwrap(CMfi* tool, QWidget* parent = nullptr);
    ~CFormUnwrap() override;

    void OnDraw() override;
    bool handle(int id) override;
    void OnUnwrap();
    void OnUndo();
    void OnOptionChange();
    void OnPhaseChoice(int id);
    void OnMagnitudeChoice(int id);
    void OnOutputChoice(int id);
    // Serves the queued input of the "cancel" button only (the rest is dropped); true when
    // it was pressed.
    bool PollCancel();

    // The fields read by the exchange (quietly while the user works on the form); false when
    // one was refused.
    bool fromControls(bool quiet = false);
    void toControls();

    // The 2-D view whose first array is the input; the input holds only while that view is
    // open (a closed window leaves the form without input, inactive).
    qv::ViewRef inputView;
    qv::DataRef input;
    qv::DataRef magnitude;
    qv::DataRef output;
    qv::DataRef lastChanged; // the array the last run changed
    std::string outputName;
    int rangeIndex = 4;
    int running = 0;
    std::string status;
    // Runs before each plane (tests queue input here).
    std::function<void()> stepHook;

    QLabel* phaseLabel = nullptr;
    QLabel* magnitudeLabel = nullptr;
    QLabel* outputInfo = nullptr;
    QLabel* statusLabel = nullptr;
    CButtonMenu* phaseButton = nullptr;
    CButtonMenu* magnitudeButton = nullptr;
    CButtonMenu* outputButton = nullptr;
    QLineEdit* outputEdit = nullptr;
    QComboBox* methodCombo = nullptr;
    QComboBox* rangeCombo = nullptr;
    QLineEdit* minEdit = nullptr;
    QLineEdit* maxEdit = nullptr;
    QCheckBox* applyMaskBox = nullptr;
    QCheckBox* smoothBox = nullptr;
    QLineEdit* thresholdEdit = nullptr;
    QRadioButton* zeroRadio = nullptr;
    QRadioButton* blendRadio = nullptr;
    QCheckBox* allPlanesBox = nullptr;
    QCheckBox* do3dBox = nullptr;
    CIqmpTool* phaseBar = nullptr;
    CIqmpTool* magnitudeBar = nullptr;
    QPushButton* unwrapButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* undoButton = nullptr;
    QPushButton* closeButton = nullptr;

private:
    qv::proc::UnwrapSettings& settings();
    bool writing_ = false;
    std::unique_ptr<qv::proc::CancelOnlyFilter> filter_;
};

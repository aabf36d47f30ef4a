#pragma once
// The time-arrival tool ("time arrival"): the tool object (slot "CTArrive", 2-D windows) and
// its form, which maps a time series along z into a 2-D array of arrival times.

#include "core/kept_ref.h"
#include "shell/mfi_window.h"
#include "tools/processing/model/tarrive_model.h"

#include <string>

class CButtonMenu;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CTArrive : public CMfiTool {
public:
    CTArrive();

protected:
    CMfiForm* CreateForm() override;
};

CTArrive& tarriveTool();

class CFormTArrive : public CMfiForm {
    Q_OBJECT
public:
    explicit CFormTArrive(CMfi* tool, QWidget* parent = nullptr);

    void OnDraw() override;
    void MapArrivalTimes();
    void OnInputChoice(int id);
    void OnOutputChoice(int id);
    void OnOutputNameChanged();

    // The fields read by the exchange (quietly while the user works on the form); false when
    // one was refused.
    bool fromControls(bool quiet = false);
    void toControls();

    qv::DataRef input;
    qv::DataRef output;
    std::string outputName = "tarrive";
    std::string inputText;
    std::string outputText;
    std::string status;
    qv::proc::ArrivalParams params;

    QLabel* inputLabel = nullptr;
    QLabel* outputLabel = nullptr;
    QLabel* statusLabel = nullptr;
    CButtonMenu* inputButton = nullptr;
    CButtonMenu* outputButton = nullptr;
    QLineEdit* outputEdit = nullptr;
    QLineEdit* startEdit = nullptr;
    QLineEdit* intervalEdit = nullptr;
    QLineEdit* fromEdit = nullptr;
    QLineEdit* toEdit = nullptr;
    QComboBox* measureCombo = nullptr;
    QComboBox* backgroundCombo = nullptr;
    QComboBox* typeCombo = nullptr;
    QPushButton* applyButton = nullptr;
};

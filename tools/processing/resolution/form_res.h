#pragma once
// The resolution tool ("resolution"): the tool object (slot "CRes") and its form, which
// resamples every selected array to six new sizes by the chosen method.

#include "core/kept_ref.h"
#include "shell/mfi_window.h"
#include "tools/processing/model/res_model.h"

#include <array>
#include <cstdint>
#include <string>

class CSift;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CRes : public CMfiTool {
public:
    CRes();
    CFt engine;
    // The kind mask the display-type bar edits.
    std::uint32_t* KindMaskField() { return &m_kindMask; }

protected:
    CMfiForm* CreateForm() override;
};

CRes& resTool();

class CFormRes : public CMfiForm {
    Q_OBJECT
public:
    explicit CFormRes(CMfi* tool, QWidget* parent = nullptr);

    void OnDraw() override;
    void OnInitialUpdate() override;
    // The up-down control of an axis (0 x .. 5 v); up for the up arrow.
    void StepSize(int axis, bool up);
    void OnScale();
    void OnUndo();

    bool PixelReplicate(COstData& array);
    bool LinearScale(COstData& array);
    bool FftScale(COstData& array, bool smooth);

    // The six sizes read by the exchange; false when one was refused (the sizes after it keep
    // their values).
    bool fromControls();
    void toControls();

    qv::proc::ResSizes sizes { 256, 256, 16, 1, 1, 1 };
    int updateRange = 0;
    std::string status;
    qv::DataRef current;

    QLabel* applyLabel = nullptr;
    QLabel* nameLabel = nullptr;
    CSift* sift = nullptr;
    QLabel* statusLabel = nullptr;
    QComboBox* methodCombo = nullptr;
    QCheckBox* rangeBox = nullptr;
    QPushButton* scaleButton = nullptr;
    QPushButton* undoButton = nullptr;
    std::array<QLineEdit*, 6> edits {};
    std::array<QPushButton*, 6> upButtons {};
    std::array<QPushButton*, 6> downButtons {};

private:
    void showStatus(const std::string& text);
};

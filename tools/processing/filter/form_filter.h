/*
 * Declares the window in which a user sets up and runs array filters, together with the state it
 * keeps from one event to the next. CFilter is the tool and creates the form; the form holds one
 * parameter record, and handlers that concern a single field are told its axis, and its row where
 * needed. Widgets are held as plain pointers that start out null.
 */
#pragma once
// The filter tool ("filter"): the global CFilter and its form CFormFilter. The form binds
// its controls to a FilterParams record; sizes, stepping, the response and the filter steps
// are the model's (tools/processing/model/filter_model.h).

#include "core/kept_ref.h"
#include "shell/mfi_window.h"
#include "tools/processing/model/filter_model.h"

#include <array>
#include <string>

class CSift;
class CStaticPlot;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CFilter : public CMfiTool {
public:
    CFilter();
    // The kind mask the display-type bar edits.
    std::uint32_t* KindMaskField() { return &m_kindMask; }

protected:
    CMfiForm* CreateForm() override;
};

CFilter& filterTool();

class CFormFilter : public CMfiForm {
    Q_OBJECT
public:
    explicit CFormFilter(CMfi* tool, QWidget* parent = nullptr);

    void OnDraw() override;
    void OnInitialUpdate() override;

    void OnApplyToData();
    void OnUndo();
    void OnMethodChanged();
    void OnOptionChanged();
    void OnViewAxis(int axis);
    void StepParameter(int axis, bool up);
    void OnParameterEdited(int axis, int row);
    void UpdateControls();
    void DrawResponse();
    void ApplyToArray(COstData& array);

    // BuildKernel takes such a record by non-const reference and, for the FIR method, writes the
    // cutoffs back clamped to 0..1, so row2 can differ after a run from what was typed.
    qv::proc::FilterParams params;
    std::string status;
    int plotDb = 0;
    int updateRange = 0;
    int allPlanes = 1;
    int viewAxis = 0;
    int savedPass = 1, savedSide = 2, savedKey = 2;
    qv::DataRef current;

    // Controls (exposed to tests).
    QLabel* statusLabel = nullptr;
    QLabel* nameLabel = nullptr;
    // Indexed by axis, 0 to 5, like the apply and row arrays of the parameter record.
    std::array<QCheckBox*, 6> applyBoxes {};
    // The axis comes first, then the row: edits[2][0] is the first field of the third axis.
    std::array<std::array<QLineEdit*, 3>, 6> edits {};
    std::array<QPushButton*, 6> viewButtons {};
    std::array<QPushButton*, 6> upButtons {};
    std::array<QPushButton*, 6> downButtons {};
    std::array<QLabel*, 3> rowLabels {};
    QCheckBox* dbBox = nullptr;
    QCheckBox* fixBox = nullptr;
    QCheckBox* rangeBox = nullptr;
    QCheckBox* allPlanesBox = nullptr;
    QComboBox* optionCombo = nullptr;
    QComboBox* typeCombo = nullptr;
    QComboBox* methodCombo = nullptr;
    QPushButton* applyButton = nullptr;
    QPushButton* undoButton = nullptr;
    CStaticPlot* plot = nullptr;
    QLabel* applyLabel = nullptr;
    CSift* sift = nullptr;

private:
    void toControls();
    void fromControls();
    void storeOption();
    void storeFilterCoef(const COstData& kernel);
    bool loading_ = false;
};

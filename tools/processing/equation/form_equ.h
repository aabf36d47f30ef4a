#pragma once
// The equation tool ("equation"): one statement evaluated for every array selected for the
// tool, "this" standing for that array, each result stored in the array with the undo step
// "equation". The evaluation is the model's (tools/processing/model/equation_eval.h).

#include "shell/mfi_window.h"

#include <cstdint>
#include <string>

class CEditData;
class CSift;
class QCheckBox;
class QLabel;
class QPushButton;

class CEqu : public CMfiTool {
public:
    CEqu();
    // The kind mask the display-type bar edits.
    std::uint32_t* KindMaskField() { return &m_kindMask; }

protected:
    CMfiForm* CreateForm() override;
};

CEqu& equTool();

class CFormEqu : public CMfiForm {
    Q_OBJECT
public:
    explicit CFormEqu(CEqu* tool, QWidget* parent = nullptr);

    void OnDraw() override;
    void OnInitialUpdate() override;
    bool handle(int id) override;
    std::optional<qv::CommandState> state(int id) const override;

    void OnEvaluate();
    void EvaluateFor(COstData& array);
    void OnFunctions();
    void OnUndo();

    std::string text;
    std::string status;
    int updateRange = 0;

    QLabel* nameLabel = nullptr;
    QLabel* statusLabel = nullptr;
    QCheckBox* rangeBox = nullptr;
    QPushButton* undoButton = nullptr;
    QPushButton* functionsButton = nullptr;
    QPushButton* evaluateButton = nullptr;
    CEditData* edit = nullptr;
    CSift* sift = nullptr;

private:
    void fromControls();
    void toControls();
    QLabel* applyLabel_ = nullptr;
};

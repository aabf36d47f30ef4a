#pragma once
// The scroll tool (CScroll) and its form (CFormScroll): the stack position of the selected
// windows and their stack scrolling (period, axis, direction).

#include "shell/mfi_window.h"
#include "tools/display/model/scroll_model.h"

#include <array>
#include <cstdint>

class COstrelApp;
class QLabel;
class QLineEdit;
class QPushButton;
class CButtonMenu;
class CSift;

class CScroll : public CMfiTool {
public:
    CScroll();
    std::uint32_t* KindMaskField() { return &m_kindMask; }

protected:
    CMfiForm* CreateForm() override;
};

CScroll& scrollTool();

class CFormScroll : public CMfiForm {
    Q_OBJECT
public:
    explicit CFormScroll(CScroll* tool, QWidget* parent = nullptr);

    void OnDraw() override;
    void OnInitialUpdate() override;
    // One of the ten scroll buttons (by id).
    void OnScrollButton(int id);
    void OnStopScroll();
    // A rate preset 1024..1031: fills the rate box only.
    void OnPreset(int id);
    // EN_CHANGE of a position edit.
    void OnPositionChanged();
    // An up-down of position k (0 z, 1 t, 2 u, 3 v) with its delta.
    void OnUpDown(int k, int delta);
    // Starts one window's scrolling with the form's axis and direction.
    void StartScroll(WindowItem* item, int period);

    int axisCode = 2;
    int direction = 1;
    std::array<std::uint64_t, 4> position { 0, 0, 0, 0 };
    QLabel* applyLabel = nullptr;
    QLabel* nameLabel = nullptr;
    CSift* sift = nullptr;
    QLineEdit* rateEdit = nullptr;
    CButtonMenu* rateMenu = nullptr;
    std::array<QLineEdit*, 4> positionEdits {};
    std::array<QPushButton*, 4> upButtons {};
    std::array<QPushButton*, 4> downButtons {};
    std::array<QPushButton*, 10> scrollButtons {};
    QPushButton* stop = nullptr;

private:
    void readControls();
    void showPositions();
    void setEnabledAll(bool on);
    bool drawing_ = false;
};

namespace qv {
void RegisterScrollTool(COstrelApp& app);
} // namespace qv

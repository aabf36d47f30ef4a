#pragma once
// The shift tool ("shift"): the tool object (slot "CShift") and its form, whose eight buttons
// roll every selected array along x, y, z or t.

#include "shell/mfi_window.h"

#include <array>
#include <cstdint>

class CSift;
class QLabel;
class QLineEdit;
class QPushButton;

class CShift : public CMfiTool {
public:
    CShift();
    // The kind mask the display-type bar edits.
    std::uint32_t* KindMaskField() { return &m_kindMask; }

protected:
    CMfiForm* CreateForm() override;
};

CShift& shiftTool();

class CFormShift : public CMfiForm {
    Q_OBJECT
public:
    explicit CFormShift(CMfi* tool, QWidget* parent = nullptr);

    void OnDraw() override;
    void OnInitialUpdate() override;
    // axis 0 x, 1 y, 2 z, 3 t; sign +1 or -1.
    void ShiftSelected(int axis, int sign);
    void ShiftOne(int axis, COstData& array, std::int64_t amount);
    bool handle(int id) override;

    std::int32_t pixels = 0;
    QLabel* applyLabel = nullptr;
    QLabel* nameLabel = nullptr;
    CSift* sift = nullptr;
    QLineEdit* pixelsEdit = nullptr;
    // ORDER: x-, x+, y-, y+, z-, z+, t-, t+.
    std::array<QPushButton*, 8> buttons {};
    QPushButton* undoButton = nullptr;

private:
    // The pixels field read by the exchange; false when it was refused.
    bool fromControls();
};

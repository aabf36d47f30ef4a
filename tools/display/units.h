#pragma once
// The units tool (CUnits) and its form (CFormUnits): the six sample spacings of the selected
// arrays; every keystroke writes all six into every selected array.

#include "shell/mfi_window.h"
#include "tools/display/model/units_model.h"

#include <array>

class COstrelApp;
class QLabel;
class QLineEdit;

class CUnits : public CMfiTool {
public:
    CUnits();

protected:
    CMfiForm* CreateForm() override;
};

CUnits& unitsTool();

class CFormUnits : public CMfiForm {
    Q_OBJECT
public:
    explicit CFormUnits(CUnits* tool, QWidget* parent = nullptr);

    void OnDraw() override;
    // EN_CHANGE of any of the six edits.
    void OnChangeSpacing();

    QLabel* nameLabel = nullptr;
    // x, y, z, t, u, v (u and v hidden, still filled and read).
    std::array<QLineEdit*, qv::display::kSpacingCount> edits {};

private:
    bool drawing_ = false;
};

namespace qv {
void RegisterUnitsTool(COstrelApp& app);
} // namespace qv

#pragma once
// The number-format tool (CFormat) and its form (CFormFormat): the number format of the
// selected arrays ("default", "long_default" or a printf-style format). Texts are stored as
// typed; the number formatters use only formats they accept and show "default" otherwise.

#include "shell/mfi_window.h"

class COstrelApp;
class CButtonMenu;
class QLabel;
class QLineEdit;

class CFormat : public CMfiTool {
public:
    CFormat();

protected:
    CMfiForm* CreateForm() override;
};

CFormat& formatTool();

class CFormFormat : public CMfiForm {
    Q_OBJECT
public:
    explicit CFormFormat(CFormat* tool, QWidget* parent = nullptr);

    void OnDraw() override;
    // EN_CHANGE of the edit: every selected array takes the text.
    void OnFormatChanged();
    // A menu entry (1024..1027) chosen.
    void OnMenu(int id);

    QLabel* nameLabel = nullptr;
    QLineEdit* formatEdit = nullptr;
    CButtonMenu* menu = nullptr;

private:
    bool drawing_ = false;
};

namespace qv {
void RegisterFormatTool(COstrelApp& app);
} // namespace qv

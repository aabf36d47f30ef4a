#pragma once
// The caption tool (CCaption) and its form (CFormCaption): the caption of the current data
// window, part of its title; x-y and RGB windows are named after it and, with "rename data",
// their arrays too.

#include "shell/mfi_window.h"

class COstrelApp;
class COstData;
class QCheckBox;
class QLabel;
class QLineEdit;

class CCaption : public CMfiTool {
public:
    CCaption();
    int renameData = 0; // "rename data", kept until the program ends

protected:
    CMfiForm* CreateForm() override;
};

CCaption& captionTool();

class CFormCaption : public CMfiForm {
    Q_OBJECT
public:
    explicit CFormCaption(CCaption* tool, QWidget* parent = nullptr);

    void OnDraw() override;
    void OnChangeCaption();
    // The array takes the name caption + suffix, made unique in the data space.
    void RenameArray(COstData* array, const char* suffix);

    QLineEdit* captionEdit = nullptr;
    QLabel* nameLabel = nullptr;
    QCheckBox* rename = nullptr;

private:
    bool drawing_ = false;
};

namespace qv {
void RegisterCaptionTool(COstrelApp& app);
} // namespace qv

#pragma once
// CDialogCopy: the copy command of the 1-D, 2-D and x-y views. It copies what the view shows
// inside the region of interest as the "binary_copy" array, as tab-separated text or as a
// picture on the clipboard, and remembers the last choice per view kind (CCopy).

#include "fileio/formats/copy_data.h"

#include <QDialog>

#include <memory>
#include <string>

class CMdiView;
class QCheckBox;
class QComboBox;
class QRadioButton;

namespace qv {
class ViewPicture;
}

class CDialogCopy : public QDialog {
    Q_OBJECT
public:
    explicit CDialogCopy(CMdiView* view, QWidget* parent = nullptr, CCopy& options = qv::copyOptions());
    ~CDialogCopy() override;

    // The three radio buttons: 0 binary, 1 text, 2 bitmap.
    void OnType();
    // Stores the choice of this view kind and copies; the dialog then closes.
    void OnOK();
    void accept() override;

    int Form() const { return form_; }
    QRadioButton* FormButton(int form) const { return forms_[form]; }
    QCheckBox* ComplexCheck() const { return complex_; }
    QCheckBox* AllZCheck() const { return allZ_; }
    QCheckBox* To1dCheck() const { return to1d_; }
    QCheckBox* TransposedCheck() const { return transposed_; }
    QComboBox* FormatCombo() const { return formats_; }

private:
    int OnInitDialog();
    void readControls();
    void pushControls();
    void enableForForm();
    // The region of the view's current ROI over its first array; empty when none.
    qv::CopyMask regionMask() const;
    void report(const std::string& text) const;
    void copyBinary(bool raw);
    void TextToClipboard();
    void BitmapToClipboard();

    CCopy& options_;
    CMdiView* view_;
    std::unique_ptr<qv::ViewPicture> picture_;
    bool allowed_[3] = { false, false, false };
    int kind_ = 0;
    int form_ = -1;
    int formatIndex_ = 0;
    bool checks_[4] = { false, false, false, false }; // transposed, complex, all z, to 1d
    QRadioButton* forms_[3] = { nullptr, nullptr, nullptr };
    QCheckBox* complex_ = nullptr;
    QCheckBox* allZ_ = nullptr;
    QCheckBox* to1d_ = nullptr;
    QCheckBox* transposed_ = nullptr;
    QComboBox* formats_ = nullptr;
};

#pragma once
// The allocate form: up to five new, zero-filled arrays at once, each from a name, four sizes
// and an element type typed into one row. CAlloc is its global window object.

#include "shell/desk/model/desk_model.h"
#include "shell/mfi_window.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CFormAlloc : public CMfiForm {
    Q_OBJECT
public:
    static constexpr int kRows = 5;
    explicit CFormAlloc(QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    // "allocate": the rows with a name become arrays of the global data space.
    void OnAllocOK();
    QString StatusText() const;

    // The row's controls (name, x, y, z, t sizes, type), for the user and for tests.
    QLineEdit* NameEdit(int row) const { return names_[row]; }
    QLineEdit* SizeEdit(int row, int axis) const { return sizes_[row][axis]; }
    QComboBox* TypeCombo(int row) const { return types_[row]; }
    QPushButton* AllocateButton() const { return allocate_; }
    QPushButton* CloseButton() const { return close_; }

private:
    QLabel* status_ = nullptr;
    QLineEdit* names_[kRows] = {};
    QLineEdit* sizes_[kRows][4] = {};
    QComboBox* types_[kRows] = {};
    QPushButton* allocate_ = nullptr;
    QPushButton* close_ = nullptr;
    int values_[kRows][4];
};

class CAlloc {
public:
    CAlloc();
    qv::DocTemplate* NewTemplate() { return &template_; }
    // Opens the form once, then restores and activates it.
    void DisplayWindow();
    CFormAlloc* Form() const;
    int displayed = 0;

private:
    qv::DocTemplate template_;
    QPointer<CMfiFrame> frame_;
};

namespace qv {
CAlloc& allocWindow();
}

#pragma once
// The data page: the magnitude and phase arrays with the component of each, the axis mode
// and the data type. Names are typed, or chosen through the directory dialog.

#include "inversion/model/page_data.h"
#include "inversion/pages/page_mu.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

class CPageMuData : public CPageMu {
    Q_OBJECT
public:
    CPageMuData(CFormMu& form, qv::MuDataPage& page, QWidget* parent = nullptr);
    QString Caption() const override { return "data"; }
    qv::MuDataPage& Data() const { return data_; }
    QLineEdit* NameEdit(int row) const { return names_[row]; }
    QLabel* ResText(int row) const { return res_[row]; }
    // The row's choose button: the directory dialog, single choice, the row's selection bit.
    void Choose(int row);
    QComboBox* TypeCombo() const { return type_; }

protected:
    void ShowValues() override;
    void Exchange(qv::FormExchange& x) override;

private:
    void refresh();

    qv::MuDataPage& data_;
    QRadioButton* single_ = nullptr;
    QRadioButton* three_ = nullptr;
    QComboBox* type_ = nullptr;
    QPushButton* choose_[4] = {};
    QLineEdit* names_[4] = {};
    QToolButton* selectors_[4][4] = {};
    QButtonGroup* groups_[4] = {};
    QLabel* res_[4] = {};
    QLabel* status_ = nullptr;
};

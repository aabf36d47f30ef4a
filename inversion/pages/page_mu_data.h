#pragma once
// The data page: the magnitude and phase arrays with the component of each, the axis mode
// and the data type. Names are typed or picked from the arrays of the data space.

#include "inversion/model/page_data.h"
#include "inversion/pages/page_mu.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;

class CPageMuData : public CPageMu {
    Q_OBJECT
public:
    CPageMuData(CFormMu& form, qv::MuDataPage& page, QWidget* parent = nullptr);
    QString Caption() const override { return "data"; }
    qv::MuDataPage& Data() const { return data_; }
    QComboBox* NameEdit(int row) const { return names_[row]; }
    QComboBox* TypeCombo() const { return type_; }

protected:
    void ShowValues() override;
    void ReadValues() override;

private:
    void fillNames();
    void refresh();

    qv::MuDataPage& data_;
    QRadioButton* single_ = nullptr;
    QRadioButton* three_ = nullptr;
    QComboBox* type_ = nullptr;
    QPushButton* choose_[4] = {};
    QComboBox* names_[4] = {};
    QToolButton* selectors_[4][4] = {};
    QButtonGroup* groups_[4] = {};
    QLabel* res_[4] = {};
    QLabel* status_ = nullptr;
};

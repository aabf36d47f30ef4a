#pragma once
// The filter page: the pre-filter type and its cut-offs and order, the filtered outputs and
// "apply filter".

#include "inversion/model/page_filter.h"
#include "inversion/pages/page_mu.h"

class QComboBox;

class CPageMuFilter : public CPageMu {
    Q_OBJECT
public:
    CPageMuFilter(CFormMu& form, qv::MuFilterPage& page, QWidget* parent = nullptr);
    QString Caption() const override { return "filter"; }
    qv::MuFilterPage& Filter() const { return filter_; }
    QComboBox* TypeCombo() const { return type_; }

protected:
    void ShowValues() override;
    void Exchange(qv::FormExchange& x) override;

private:
    qv::MuFilterPage& filter_;
    QComboBox* type_ = nullptr;
    QLabel* cutLabel_ = nullptr;
    QLineEdit* cut_[2] = {};
    QLabel* orderLabel_ = nullptr;
    QLineEdit* order_ = nullptr;
    QLabel* unit_ = nullptr;
    QCheckBox* mask_ = nullptr;
    QCheckBox* out_[3] = {};
    QLineEdit* name_[3] = {};
};

/*
 * Declares a page that refers to its qv::MuParamsPage without owning it, so the page object has to
 * outlive the widget; the parameters live there and the widgets only display and edit them.
 */
#pragma once
// The params page: frequency, field of view, harmonic, phase range, phase offsets, menc.

#include "inversion/model/page_params.h"
#include "inversion/pages/page_mu.h"

class QComboBox;
class QLabel;
class QLineEdit;

class CPageMuParams : public CPageMu {
    Q_OBJECT
public:
    CPageMuParams(CFormMu& form, qv::MuParamsPage& page, QWidget* parent = nullptr);
    QString Caption() const override { return "params"; }
    qv::MuParamsPage& Params() const { return params_; }
    QComboBox* RangeCombo() const { return range_; }

protected:
    void ShowValues() override;
    void Exchange(qv::FormExchange& x) override;

private:
    QLineEdit* edit(int id);

    qv::MuParamsPage& params_;
    QLineEdit* freq_ = nullptr;
    // In the order x, y, z.
    QLineEdit* fov_[3] = {};
    QLineEdit* harmonic_ = nullptr;
    QComboBox* range_ = nullptr;
    QLineEdit* lower_ = nullptr;
    QLineEdit* upper_ = nullptr;
    // Held so that they can be shown and hidden along with lower_ and upper_.
    QLabel* lowerLabel_ = nullptr;
    QLabel* upperLabel_ = nullptr;
    QLineEdit* offsets_ = nullptr;
    QLineEdit* menc_ = nullptr;
};

#pragma once
// The LFE page: dimension, complex processing, the filter bank behind "defaults", the
// stiffness and frequency-estimate outputs, and "view it", which runs the inversion.

#include "inversion/model/page_lfe.h"
#include "inversion/pages/page_mu.h"

class QComboBox;
class QRadioButton;

class CPageMuLfe : public CPageMu {
    Q_OBJECT
public:
    CPageMuLfe(CFormMu& form, qv::MuLfePage& page, QWidget* parent = nullptr);
    QString Caption() const override { return "lfe"; }
    qv::MuLfePage& Lfe() const { return lfe_; }
    // "view it": a run, then the views of its LFE outputs refreshed.
    void OnViewIt();
    // The status message of a check code.
    void ShowError(int code);

protected:
    void ShowValues() override;
    void Exchange(qv::FormExchange& x) override;

private:
    qv::MuLfePage& lfe_;
    QRadioButton* dim_[3] = {};
    QCheckBox* soft_ = nullptr;
    QCheckBox* complex_ = nullptr;
    QCheckBox* individual_ = nullptr;
    QLabel* octaveLabel_ = nullptr;
    QComboBox* octave_ = nullptr;
    QLabel* baseLabel_ = nullptr;
    QLineEdit* base_ = nullptr;
    QLabel* bandsLabel_ = nullptr;
    QLineEdit* bands_ = nullptr;
    QCheckBox* out_[qv::MuLfePage::kOutputs] = {};
    QLineEdit* name_[qv::MuLfePage::kOutputs] = {};
    QCheckBox* defaults_ = nullptr;
};

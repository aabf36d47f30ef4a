#pragma once
// The output page: masked magnitude, r1i1 harmonic, interpolated time series and
// displacement amplitude of a run, and "view output".

#include "inversion/model/page_output.h"
#include "inversion/pages/page_mu.h"

class QComboBox;

class CPageMuOutput : public CPageMu {
    Q_OBJECT
public:
    CPageMuOutput(CFormMu& form, qv::MuOutputPage& page, QWidget* parent = nullptr);
    QString Caption() const override { return "output"; }
    qv::MuOutputPage& Output() const { return output_; }
    // "view output": a run when an output asks for one.
    void OnViewOutput();

protected:
    void ShowValues() override;
    void Exchange(qv::FormExchange& x) override;

private:
    qv::MuOutputPage& output_;
    QCheckBox* magmask_ = nullptr;
    QLineEdit* magmaskName_ = nullptr;
    QCheckBox* r1i1_ = nullptr;
    QLineEdit* r1i1Name_ = nullptr;
    QCheckBox* interp_ = nullptr;
    QLineEdit* interpName_ = nullptr;
    QCheckBox* interpMask_ = nullptr;
    QLabel* offsetsLabel_ = nullptr;
    QLineEdit* ninterp_ = nullptr;
    QCheckBox* amplitude_ = nullptr;
    QLineEdit* amplitudeName_ = nullptr;
    QLabel* gradAmpLabel_ = nullptr;
    QLineEdit* gradAmp_ = nullptr;
    QLabel* pairsLabel_ = nullptr;
    QLineEdit* pairs_ = nullptr;
    QComboBox* waveform_ = nullptr;
};

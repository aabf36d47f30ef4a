/*
 * Declares a widget that edits a qv::MuWrapPage held by reference, which therefore has to outlive
 * it.
 */
#pragma once
// The unwrap page: method, "apply mask", "3d", the unwrapped outputs and "unwrap".

#include "inversion/model/page_wrap.h"
#include "inversion/pages/page_mu.h"

class QComboBox;

class CPageMuWrap : public CPageMu {
    Q_OBJECT
public:
    CPageMuWrap(CFormMu& form, qv::MuWrapPage& page, QWidget* parent = nullptr);
    QString Caption() const override { return "unwrap"; }
    qv::MuWrapPage& Wrap() const { return wrap_; }
    QComboBox* MethodCombo() const { return method_; }

protected:
    void ShowValues() override;
    void Exchange(qv::FormExchange& x) override;

private:
    qv::MuWrapPage& wrap_;
    QComboBox* method_ = nullptr;
    QCheckBox* mask_ = nullptr;
    QCheckBox* threeD_ = nullptr;
    // Output checks: index 0 for the plain phase, 1 for y and 2 for z. name_ holds the name edit
    // of the same index.
    QCheckBox* out_[3] = {};
    QLineEdit* name_[3] = {};
};

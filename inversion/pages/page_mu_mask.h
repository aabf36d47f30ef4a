#pragma once
// The mask page: threshold, smoothing, region and void limits, "save", and the preview of
// the mask's middle slice.

#include "inversion/model/page_mask.h"
#include "inversion/pages/page_mu.h"

#include <QImage>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

class CPageMuMask : public CPageMu {
    Q_OBJECT
public:
    CPageMuMask(CFormMu& form, qv::MuMaskPage& page, QWidget* parent = nullptr);
    QString Caption() const override { return "mask"; }
    qv::MuMaskPage& Mask() const { return mask_; }
    // The preview as computed (24-bit, null when nothing was drawn).
    const QImage& PreviewImage() const { return image_; }
    QToolButton* SpinUp() const { return up_; }

protected:
    void ShowValues() override;
    void Exchange(qv::FormExchange& x) override;

private:
    QCheckBox* check(int id, const char* text);
    QLineEdit* edit(int id);

    qv::MuMaskPage& mask_;
    QCheckBox* use_ = nullptr;
    QCheckBox* smooth_ = nullptr;
    QCheckBox* twoD_ = nullptr;
    QLabel* thresholdLabel_ = nullptr;
    QLineEdit* threshold_ = nullptr;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
    QLabel* ampLabel_ = nullptr;
    QLineEdit* amp_ = nullptr;
    QCheckBox* regions_ = nullptr;
    QLineEdit* regionCount_ = nullptr;
    QCheckBox* voids_ = nullptr;
    QLineEdit* voidCount_ = nullptr;
    QCheckBox* save_ = nullptr;
    QLineEdit* pattern_ = nullptr;
    QLabel* preview_ = nullptr;
    QImage image_;
};

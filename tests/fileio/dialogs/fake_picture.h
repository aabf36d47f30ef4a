#pragma once
// A stand-in for the views' snapshot in the dialogs' tests: a 7 x 5 picture whose pixels tell
// the view's z and t position and the format chosen, so every frame and file can be checked
// against the position it was drawn at.

#include "core/mdi_view.h"
#include "fileio/dialogs/view_picture.h"

#include <QComboBox>
#include <QImage>

#include <cstdint>

namespace qv::test {

class FakePicture : public ViewPicture {
public:
    FakePicture(CMdiView* view, QComboBox* formats)
        : view_(view)
        , formats_(formats)
    {
    }
    void FillFormats() override
    {
        if (!formats_)
            return;
        formats_->clear();
        if (view_->m_kind == CMdiView::kKind2d)
            formats_->addItem("24 bit bitmap");
        else
            formats_->addItems({ "normal", "x2", "x4", "anti-alias x2", "anti-alias x4" });
        formats_->setCurrentIndex(0);
    }
    bool InitBitmap() override
    {
        bitmap_ = QImage(kWidth, kHeight, QImage::Format_RGB888);
        return true;
    }
    void Draw() override { bitmap_ = Expected(view_->m_position[0], view_->m_position[1], format()); }
    const QImage* GetBitmap() const override { return bitmap_.isNull() ? nullptr : &bitmap_; }

    static constexpr int kWidth = 7;
    static constexpr int kHeight = 5;
    // The picture of position (z, t) in format f: red from z, green from t, blue from the
    // format and the column, a white first row.
    static QImage Expected(std::uint64_t z, std::uint64_t t, int f)
    {
        QImage image(kWidth, kHeight, QImage::Format_RGB888);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                image.setPixelColor(x, y,
                    y == 0 ? QColor(255, 255, 255)
                           : QColor(static_cast<int>(20 * z + 3) % 256, static_cast<int>(50 * t + 7) % 256,
                                 (40 * f + 30 * x) % 256));
        return image;
    }

private:
    int format() const { return formats_ ? std::max(formats_->currentIndex(), 0) : 0; }

    CMdiView* view_;
    QComboBox* formats_;
    QImage bitmap_;
};

// Installs the stand-in for the life of a test.
class FakePictureScope {
public:
    FakePictureScope()
    {
        viewPictureMaker() = [](CMdiView* view, QComboBox* formats) {
            return std::make_unique<FakePicture>(view, formats);
        };
    }
    ~FakePictureScope() { viewPictureMaker() = nullptr; }
};

} // namespace qv::test

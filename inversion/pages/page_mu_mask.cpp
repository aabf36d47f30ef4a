/*
 * Carries the mask settings between controls and model and draws the model's preview picture. The
 * controls made through the check and edit helpers call mask_.OnChange on a user edit, and the
 * arrows call OnThresholdSpin. ShowValues writes the values, then applies the model's enabled
 * flags and finally deals with the picture, which may be replaced, kept or cleared.
 */
#include "inversion/pages/page_mu_mask.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kPreviewSize = 194; // 129 dialog units
} // namespace

// Goes through the base's makeCheck, whose loading test keeps ShowValues from setting off OnChange
// for the values it writes.
QCheckBox* CPageMuMask::check(int id, const char* text)
{
    return makeCheck(id, text, [this] { mask_.OnChange(); });
}

QLineEdit* CPageMuMask::edit(int id)
{
    return makeEdit(id, [this] { mask_.OnChange(); });
}

CPageMuMask::CPageMuMask(CFormMu& form, qv::MuMaskPage& page, QWidget* parent)
    : CPageMu(form, page, parent)
    , mask_(page)
{
    auto* top = new QHBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(use_ = check(20698, "use mask"), row++, 0, 1, 2);
    grid->addWidget(smooth_ = check(20816, "smooth"), row, 0);
    grid->addWidget(twoD_ = check(20686, "2d"), row++, 1);
    thresholdLabel_ = new QLabel("mag threshold", this);
    thresholdLabel_->setObjectName("21200");
    grid->addWidget(thresholdLabel_, row, 0);
    auto* spinRow = new QHBoxLayout;
    spinRow->addWidget(threshold_ = edit(20689));
    up_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    up_->setObjectName("20690");
    down_ = new QToolButton(this);
    down_->setArrowType(Qt::DownArrow);
    spinRow->addWidget(up_);
    spinRow->addWidget(down_);
    spinRow->addStretch(1);
    grid->addLayout(spinRow, row++, 1);
    ampLabel_ = new QLabel("amplitude threshold", this);
    ampLabel_->setObjectName("20687");
    grid->addWidget(ampLabel_, row, 0);
    grid->addWidget(amp_ = edit(20688), row++, 1);
    grid->addWidget(regions_ = check(20697, "limit regions"), row, 0);
    grid->addWidget(regionCount_ = edit(20694), row++, 1);
    grid->addWidget(voids_ = check(20699, "limit voids"), row, 0);
    grid->addWidget(voidCount_ = edit(20695), row++, 1);
    grid->addWidget(save_ = check(20696, "save"), row, 0);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel("name", this));
    nameRow->addWidget(pattern_ = edit(20692));
    // Widens the 60 pixels that edit gets from makeEdit's default.
    pattern_->setFixedWidth(90);
    grid->addLayout(nameRow, row++, 1);
    grid->addWidget(makeContinue(20693), row++, 1, Qt::AlignRight);
    grid->setRowStretch(row, 1);
    top->addLayout(grid);
    preview_ = new QLabel(this);
    preview_->setObjectName("20381");
    preview_->setFixedSize(kPreviewSize, kPreviewSize);
    preview_->setFrameShape(QFrame::Box);
    preview_->setAlignment(Qt::AlignCenter);
    top->addWidget(preview_, 0, Qt::AlignTop);

    // The up arrow of an up-down control sends a delta of -1.
    connect(up_, &QToolButton::clicked, this, [this] { mask_.OnThresholdSpin(-1); });
    connect(down_, &QToolButton::clicked, this, [this] { mask_.OnThresholdSpin(1); });
}

void CPageMuMask::Exchange(qv::FormExchange& x)
{
    // Values are read whatever the enabled flags say, so a disabled field still goes through the
    // exchange like the others.
    mask_.useMask = use_->isChecked() ? 1 : 0;
    mask_.smooth = smooth_->isChecked() ? 1 : 0;
    mask_.twoD = twoD_->isChecked() ? 1 : 0;
    x.Whole(threshold_, "mag threshold", mask_.magThreshold);
    x.Whole(amp_, "amplitude threshold", mask_.ampThreshold);
    mask_.limitRegions = regions_->isChecked() ? 1 : 0;
    x.Whole(regionCount_, "limit regions", mask_.regionCount);
    mask_.limitVoids = voids_->isChecked() ? 1 : 0;
    x.Whole(voidCount_, "limit voids", mask_.voidCount);
    mask_.save = save_->isChecked() ? 1 : 0;
    mask_.pattern = pattern_->text().toStdString();
}

void CPageMuMask::ShowValues()
{
    use_->setChecked(mask_.useMask != 0);
    smooth_->setChecked(mask_.smooth != 0);
    twoD_->setChecked(mask_.twoD != 0);
    qv::ShowWhole(threshold_, mask_.magThreshold);
    qv::ShowWhole(amp_, mask_.ampThreshold);
    regions_->setChecked(mask_.limitRegions != 0);
    qv::ShowWhole(regionCount_, mask_.regionCount);
    voids_->setChecked(mask_.limitVoids != 0);
    qv::ShowWhole(voidCount_, mask_.voidCount);
    save_->setChecked(mask_.save != 0);
    // An equal text is left alone so that the cursor stays where the user is typing.
    if (pattern_->text().toStdString() != mask_.pattern)
        pattern_->setText(QString::fromStdString(mask_.pattern));

    const auto& e = mask_.enabled;
    smooth_->setEnabled(e.smooth);
    twoD_->setEnabled(e.twoD);
    regions_->setEnabled(e.limits);
    voids_->setEnabled(e.limits);
    threshold_->setEnabled(e.threshold);
    thresholdLabel_->setEnabled(e.threshold);
    up_->setEnabled(e.threshold);
    down_->setEnabled(e.threshold);
    regionCount_->setEnabled(e.regionCount);
    voidCount_->setEnabled(e.voidCount);
    // Visibility follows defaults and enabling follows its own flag, so the amplitude threshold
    // can be visible yet greyed.
    ampLabel_->setVisible(!mask_.defaults);
    amp_->setVisible(!mask_.defaults);
    ampLabel_->setEnabled(e.ampThreshold);
    amp_->setEnabled(e.ampThreshold);

    const qv::MaskPreview& p = mask_.preview;
    // A drawn preview wins even when useMask is 0; only without one does useMask decide between
    // keeping the last picture and clearing it.
    if (p.drawn()) {
        // QImage only wraps the bytes, so copy() makes image_ independent of the model's buffer.
        // The stride is passed because Qt would otherwise assume rows padded to 4 bytes: 65 pixels
        // of 3 bytes are 195, taken as 196.
        image_
            = QImage(p.bytes.data(), p.width, p.height, qsizetype(p.stride), QImage::Format_RGB888)
                  .copy();
        // 194 - 2 = 192 on each side, which leaves one pixel all round for the box frame.
        const QSize inner(kPreviewSize - 2, kPreviewSize - 2);
        // The picture is stretched to the square: 64 by 32 becomes 192 by 192, 3 times wider and 6
        // times taller. Fast scaling repeats pixels instead of blending them, so edges stay sharp.
        preview_->setPixmap(QPixmap::fromImage(
            image_.scaled(inner, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    } else if (!mask_.useMask) {
        // The preview keeps its last picture while no mask is used.
    } else {
        image_ = QImage();
        preview_->setPixmap(QPixmap());
    }
}

#include "inversion/pages/page_mu_params.h"

#include "inversion/pages/form_mu.h"
#include "inversion/pages/page_fields.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A number typed into an edit; what was there stays when the text is not one.
void readFloat(const QLineEdit* e, float& v)
{
    bool ok = false;
    const float f = e->text().trimmed().toFloat(&ok);
    if (ok)
        v = f;
}
QString number(float v)
{
    return QString::number(double(v), 'g', 7);
}
} // namespace

QLineEdit* CPageMuParams::edit(int id)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::number(id));
    e->setFixedWidth(90);
    connect(e, &QLineEdit::textChanged, this, [this] {
        if (!loading())
            params_.OnChange();
    });
    return e;
}

CPageMuParams::CPageMuParams(CFormMu& form, qv::MuParamsPage& page, QWidget* parent)
    : CPageMu(form, page, parent)
    , params_(page)
{
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(new QLabel("mech freq(hz)", this), row, 0);
    grid->addWidget(freq_ = edit(20770), row++, 1);
    grid->addWidget(new QLabel("fov(x/y/z)(m)", this), row, 0);
    const int fovIds[3] = { 20767, 20768, 20769 };
    for (int i = 0; i < 3; ++i)
        grid->addWidget(fov_[i] = edit(fovIds[i]), row, 1 + i);
    ++row;
    grid->addWidget(new QLabel("harmonic number", this), row, 0);
    grid->addWidget(harmonic_ = edit(20774), row++, 1);
    grid->addWidget(new QLabel("phase range", this), row, 0);
    range_ = new QComboBox(this);
    range_->setObjectName("20784");
    for (int i = 0; i < qv::MuParamsPage::kRangeCount; ++i)
        range_->addItem(qv::MuParamsPage::RangeText(i));
    grid->addWidget(range_, row++, 1, 1, 2);
    lowerLabel_ = new QLabel("min", this);
    lowerLabel_->setObjectName("20783");
    upperLabel_ = new QLabel("max", this);
    upperLabel_->setObjectName("20780");
    grid->addWidget(lowerLabel_, row, 0);
    grid->addWidget(lower_ = edit(20782), row, 1);
    grid->addWidget(upperLabel_, row, 2);
    grid->addWidget(upper_ = edit(20781), row++, 3);
    grid->addWidget(new QLabel("phase offsets", this), row, 0);
    grid->addWidget(offsets_ = edit(20778), row++, 1);
    grid->addWidget(new QLabel("menc(um/rad)", this), row, 0);
    grid->addWidget(menc_ = edit(20776), row++, 1);
    top->addLayout(grid);
    auto* last = new QHBoxLayout;
    last->addStretch(1);
    last->addWidget(makeContinue(20777));
    top->addLayout(last);
    top->addStretch(1);
    connect(range_, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading())
            params_.OnChange();
    });
}

void CPageMuParams::ReadValues()
{
    readFloat(freq_, params_.mechFreq);
    for (int i = 0; i < 3; ++i)
        readFloat(fov_[i], params_.fov[i]);
    qv::inversion::readInt(harmonic_, params_.harmonicNumber);
    params_.rangeChoice = range_->currentIndex();
    readFloat(lower_, params_.lower);
    readFloat(upper_, params_.upper);
    qv::inversion::readInt(offsets_, params_.phaseOffsets);
    readFloat(menc_, params_.menc);
}

void CPageMuParams::ShowValues()
{
    // An edit keeps its text while it reads as the value (so typing is not disturbed).
    const auto show = [](QLineEdit* e, const QString& text) {
        bool ok = false, same = false;
        const double now = e->text().trimmed().toDouble(&ok);
        if (ok)
            same = float(now) == text.toFloat();
        if (!same)
            e->setText(text);
    };
    show(freq_, number(params_.mechFreq));
    for (int i = 0; i < 3; ++i)
        show(fov_[i], number(params_.fov[i]));
    fov_[2]->setEnabled(params_.fovZEnabled);
    show(harmonic_, QString::number(params_.harmonicNumber));
    range_->setCurrentIndex(params_.rangeChoice);
    show(lower_, number(params_.lower));
    show(upper_, number(params_.upper));
    for (QWidget* w : { static_cast<QWidget*>(lower_), static_cast<QWidget*>(upper_),
             static_cast<QWidget*>(lowerLabel_), static_cast<QWidget*>(upperLabel_) })
        w->setVisible(params_.boundsShown());
    show(offsets_, QString::number(params_.phaseOffsets));
    show(menc_, number(params_.menc));
}

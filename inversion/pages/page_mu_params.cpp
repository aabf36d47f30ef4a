/*
 * Shows the run parameters held by a qv::MuParamsPage and reads the user's entries back into it.
 * The edits and the phase range combo report changes through OnChange(), ShowValues() refreshes
 * the widgets from the page object, and Exchange() parses them into it. The range choice decides
 * whether the min and max edits take part: they are visible, and read, only while boundsShown()
 * holds.
 */
#include "inversion/pages/page_mu_params.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Gives the edits of this page one shared change handler and width, so a field made here reports
// to OnChange() without wiring of its own.
QLineEdit* CPageMuParams::edit(int id)
{
    return makeEdit(id, [this] { params_.OnChange(); }, 90);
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
    // Entries go in by index order, so the combo's currentIndex() can serve directly as
    // rangeChoice. The handler is connected further down, after the filling, which itself moves
    // the index from -1 to 0.
    for (int i = 0; i < qv::MuParamsPage::kRangeCount; ++i)
        range_->addItem(qv::MuParamsPage::RangeText(i));
    grid->addWidget(range_, row++, 1, 1, 2);
    // Kept as members, unlike the other captions, because ShowValues() hides them together with
    // their edits.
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
    // Setting the index in ShowValues() fires this signal too, and loading() filters that out.
    connect(range_, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading())
            params_.OnChange();
    });
}

void CPageMuParams::Exchange(qv::FormExchange& x)
{
    x.Number(freq_, "frequency", params_.mechFreq);
    const char* fov[3] = { "fov x", "fov y", "fov z" };
    for (int i = 0; i < 3; ++i)
        x.Number(fov_[i], fov[i], params_.fov[i]);
    x.Whole(harmonic_, "harmonic number", params_.harmonicNumber);
    // Stored before boundsShown() is asked below, so that the answer fits the entry now selected
    // and not the previous one.
    params_.rangeChoice = range_->currentIndex();
    // The bound edits are the user's only for "other"; hidden, they merely show the
    // entry's bounds, and reading their text back would round those.
    if (params_.boundsShown()) {
        x.Number(lower_, "min", params_.lower);
        x.Number(upper_, "max", params_.upper);
    }
    x.Whole(offsets_, "phase offsets", params_.phaseOffsets);
    x.Number(menc_, "menc", params_.menc);
}

void CPageMuParams::ShowValues()
{
    // An edit keeps its text while it reads as the value (so typing is not disturbed).
    qv::ShowNumber(freq_, params_.mechFreq);
    for (int i = 0; i < 3; ++i)
        qv::ShowNumber(fov_[i], params_.fov[i]);
    // Only the z edit can be greyed out here; x and y stay open to input.
    fov_[2]->setEnabled(params_.fovZEnabled);
    qv::ShowWhole(harmonic_, params_.harmonicNumber);
    range_->setCurrentIndex(params_.rangeChoice);
    qv::ShowNumber(lower_, params_.lower);
    qv::ShowNumber(upper_, params_.upper);
    for (QWidget* w : { static_cast<QWidget*>(lower_), static_cast<QWidget*>(upper_),
             static_cast<QWidget*>(lowerLabel_), static_cast<QWidget*>(upperLabel_) })
        w->setVisible(params_.boundsShown());
    qv::ShowWhole(offsets_, params_.phaseOffsets);
    qv::ShowNumber(menc_, params_.menc);
}

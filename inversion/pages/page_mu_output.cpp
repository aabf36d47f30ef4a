/*
 * Builds the output page's controls and carries their values both ways between the widgets and the
 * qv::MuOutputPage it refers to. Except for the r1i1 name, a change by the user calls OnChange()
 * on that page object; Exchange() reads the widgets into it and ShowValues() writes it back to
 * them, so a field has to appear in both. OnViewOutput() needs the values taken over first and
 * starts a run only when the page object asks for one.
 */
#include "inversion/pages/page_mu_output.h"

#include "inversion/pages/form_mu.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CPageMuOutput::CPageMuOutput(CFormMu& form, qv::MuOutputPage& page, QWidget* parent)
    : CPageMu(form, page, parent)
    , output_(page)
{
    auto change = [this] { output_.OnChange(); };
    // Passing row keeps the next widget on the same grid row and row++ ends it: the "name" heading
    // takes row 0, then the masked mag check and its name edit share row 1.
    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(new QLabel("name", this), row++, 1);
    grid->addWidget(magmask_ = makeCheck(20758, "masked mag", change), row, 0);
    grid->addWidget(magmaskName_ = makeEdit(20757, change, 120), row++, 1);
    grid->addWidget(r1i1_ = makeCheck(20761, "r1i1 harmonic", change), row, 0);
    // The r1i1 name has no change handler.
    grid->addWidget(r1i1Name_ = makeEdit(20760, nullptr, 120), row++, 1);
    grid->addWidget(interp_ = makeCheck(20749, "interpolated time series", change), row, 0);
    grid->addWidget(interpName_ = makeEdit(20746, change, 120), row++, 1);
    grid->addWidget(interpMask_ = makeCheck(20745, "apply mask", change), row, 0);
    grid->addWidget(offsetsLabel_ = makeLabel(20748, "offsets"), row, 1);
    grid->addWidget(ninterp_ = makeEdit(20747, change), row++, 2);
    grid->addWidget(amplitude_ = makeCheck(20738, "amplitude(microns)", change), row, 0);
    grid->addWidget(amplitudeName_ = makeEdit(20737, change, 120), row++, 1);
    grid->addWidget(gradAmpLabel_ = makeLabel(20740, "gradient amplitude(g/cm)"), row, 0);
    grid->addWidget(gradAmp_ = makeEdit(20741, change), row++, 1);
    grid->addWidget(pairsLabel_ = makeLabel(20743, "gradient pairs"), row, 0);
    grid->addWidget(pairs_ = makeEdit(20742, change), row++, 1);
    waveform_ = new QComboBox(this);
    waveform_->setObjectName("20744");
    waveform_->addItems({ "rect", "sin" });
    // The signal also fires when ShowValues() sets the index; the loading() test keeps such a
    // refresh from counting as a change by the user.
    connect(waveform_, &QComboBox::currentIndexChanged, this, [this, change] {
        if (!loading())
            change();
    });
    grid->addWidget(waveform_, row++, 0);
    grid->addWidget(makeButton(20739, "view output", [this] { OnViewOutput(); }), row, 0);
    grid->addWidget(makeContinue(20759), row++, 2, Qt::AlignRight);
    grid->setRowStretch(row, 1);
    // ShowValues() fills these hidden controls and Exchange() reads them back, so they have to be
    // created even though they are not seen.
    for (QWidget* w : { static_cast<QWidget*>(gradAmpLabel_), static_cast<QWidget*>(gradAmp_),
             static_cast<QWidget*>(pairsLabel_), static_cast<QWidget*>(pairs_),
             static_cast<QWidget*>(waveform_) })
        w->setVisible(false);
}

void CPageMuOutput::Exchange(qv::FormExchange& x)
{
    auto& o = output_;
    o.magmaskOut = magmask_->isChecked() ? 1 : 0;
    o.magmaskPattern = magmaskName_->text().toStdString();
    o.r1i1Out = r1i1_->isChecked() ? 1 : 0;
    o.r1i1Pattern = r1i1Name_->text().toStdString();
    o.interpOut = interp_->isChecked() ? 1 : 0;
    o.interpPattern = interpName_->text().toStdString();
    o.interpMask = interpMask_->isChecked() ? 1 : 0;
    x.Whole(ninterp_, "offsets", o.ninterp);
    o.amplitudeOut = amplitude_->isChecked() ? 1 : 0;
    o.amplitudePattern = amplitudeName_->text().toStdString();
    x.Number(gradAmp_, "gradient amplitude", o.gradientAmp);
    x.Whole(pairs_, "gradient pairs", o.gradientPairs);
    // With no entry selected currentIndex() is -1, and the stored gradientType is then kept.
    if (waveform_->currentIndex() >= 0)
        o.gradientType = waveform_->currentIndex();
}

void CPageMuOutput::ShowValues()
{
    const auto& o = output_;
    magmask_->setChecked(o.magmaskOut != 0);
    ShowText(magmaskName_, o.magmaskPattern);
    r1i1_->setChecked(o.r1i1Out != 0);
    ShowText(r1i1Name_, o.r1i1Pattern);
    interp_->setChecked(o.interpOut != 0);
    ShowText(interpName_, o.interpPattern);
    interpMask_->setChecked(o.interpMask != 0);
    qv::ShowWhole(ninterp_, o.ninterp);
    amplitude_->setChecked(o.amplitudeOut != 0);
    ShowText(amplitudeName_, o.amplitudePattern);
    qv::ShowNumber(gradAmp_, o.gradientAmp);
    qv::ShowWhole(pairs_, o.gradientPairs);
    // A gradientType other than 1 shows as entry 0, "rect".
    waveform_->setCurrentIndex(o.gradientType == 1 ? 1 : 0);
    const bool shown = o.interpControlsShown();
    interpMask_->setVisible(shown);
    offsetsLabel_->setVisible(shown);
    ninterp_->setVisible(shown);
}

void CPageMuOutput::OnViewOutput()
{
    // WantsRun() is asked after UseValues(), so it judges what is in the controls now; if
    // UseValues() returns false, no run starts.
    if (!UseValues())
        return;
    if (output_.WantsRun())
        form_.RunInversion();
}

/*
 * Moves the LFE settings between controls and model and runs the inversion from "view it".
 * Numbers, names and output checks wait until Exchange collects them, while the dimension,
 * complex, individual offsets and defaults controls also act on the model at once. OnViewIt takes
 * the fields, asks the model whether a run is wanted, runs the inversion through the form and then
 * sends a command for each result that exists. Several controls are made but hidden, and still
 * take part in both ShowValues and Exchange.
 */
#include "inversion/pages/page_mu_lfe.h"

#include "core/window_space.h"
#include "inversion/pages/form_mu.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

CPageMuLfe::CPageMuLfe(CFormMu& form, qv::MuLfePage& page, QWidget* parent)
    : CPageMu(form, page, parent)
    , lfe_(page)
{
    using P = qv::MuLfePage;
    auto* grid = new QGridLayout(this);
    auto* group = new QButtonGroup(this);
    const char* dimText[3] = { "1d", "2d", "3d" };
    for (int i = 0; i < 3; ++i) {
        dim_[i] = new QRadioButton(dimText[i], this);
        dim_[i]->setObjectName(QString::number(20660 + i));
        group->addButton(dim_[i], i);
        grid->addWidget(dim_[i], 0, i);
        // A switch toggles two buttons, the one going off and the one coming on; testing the flag
        // leaves a single read and a single change mark.
        connect(dim_[i], &QRadioButton::toggled, this, [this](bool on) {
            if (!loading() && on) {
                ReadValues();
                lfe_.changed = 1;
            }
        });
    }
    int row = 1;
    grid->addWidget(soft_ = makeCheck(20684, "soft 1d", nullptr), row++, 0);
    grid->addWidget(complex_ = makeCheck(20669, "complex LFE", [this] { lfe_.OnComplex(); }), row, 0);
    grid->addWidget(individual_ = makeCheck(20682, "individual offsets(no time-FT)",
                        [this] { lfe_.OnIndividualOffsets(); }),
        row++, 1, 1, 2);
    grid->addWidget(octaveLabel_ = makeLabel(20681, "octave"), row, 0);
    octave_ = new QComboBox(this);
    octave_->setObjectName("20680");
    for (int i = 0; i < P::kOctaveCount; ++i)
        octave_->addItem(P::OctaveText(i));
    // Entry 1 stands until ShowValues brings an octave that lies within the list.
    octave_->setCurrentIndex(1);
    grid->addWidget(octave_, row++, 1);
    grid->addWidget(baseLabel_ = makeLabel(20666, "base freq"), row, 0);
    grid->addWidget(base_ = makeEdit(20665, nullptr), row++, 1);
    grid->addWidget(bandsLabel_ = makeLabel(20663, "bands"), row, 0);
    grid->addWidget(bands_ = makeEdit(20664, nullptr), row++, 1);
    grid->addWidget(new QLabel("output", this), row, 0);
    grid->addWidget(new QLabel("name", this), row++, 1);
    struct Control {
        int check, edit;
        const char* text;
    };
    // ORDER: MuLfePage::Output.
    const Control controls[P::kOutputs] = {
        { 20672, 20671, "frequency estimate" },
        { 20678, 20677, "stiffness" },
        { 20668, 20667, "certainty estimate" },
        { 20676, 20675, "individual mu" },
        { 20674, 20673, "individual certainty" },
    };
    // Layout order only: out_ and name_ are filled by output index, so Stiffness is drawn first
    // but remains at its own place for Exchange and ShowValues.
    const int shownOrder[P::kOutputs] = { P::Stiffness, P::Estimate, P::Certainty,
        P::IndividualMu, P::IndividualCert };
    for (int i : shownOrder) {
        grid->addWidget(out_[i] = makeCheck(controls[i].check, controls[i].text, nullptr), row, 0);
        grid->addWidget(name_[i] = makeEdit(controls[i].edit, nullptr, 120), row++, 1);
    }
    grid->addWidget(defaults_ = makeCheck(20670, "defaults", [this] { lfe_.OnDefaults(); }), row++, 0);
    grid->addWidget(makeButton(20685, "view it", [this] { OnViewIt(); }), row, 0);
    grid->addWidget(makeContinue(20679), row++, 2, Qt::AlignRight);
    grid->setRowStretch(row, 1);
    // ShowValues does not make these visible again; their checks and names still carry the model's
    // values, so a read returns what was shown.
    defaults_->setVisible(false);
    soft_->setVisible(false);
    individual_->setVisible(false);
    for (int i : { P::Certainty, P::IndividualMu, P::IndividualCert }) {
        out_[i]->setVisible(false);
        name_[i]->setVisible(false);
    }
}

void CPageMuLfe::Exchange(qv::FormExchange& x)
{
    auto& p = lfe_;
    // With no button checked the dimension keeps its value.
    for (int i = 0; i < 3; ++i)
        if (dim_[i]->isChecked())
            p.dimension = i;
    p.soft1d = soft_->isChecked() ? 1 : 0;
    p.complex = complex_->isChecked() ? 1 : 0;
    p.individualOffsets = individual_->isChecked() ? 1 : 0;
    p.octave = octave_->currentIndex();
    x.Number(base_, "base freq", p.baseFreq);
    x.Whole(bands_, "bands", p.bands);
    for (int i = 0; i < qv::MuLfePage::kOutputs; ++i) {
        p.out[i] = out_[i]->isChecked() ? 1 : 0;
        p.pattern[i] = name_[i]->text().toStdString();
    }
    p.defaults = defaults_->isChecked() ? 1 : 0;
}

void CPageMuLfe::ShowValues()
{
    const auto& p = lfe_;
    if (p.dimension >= 0 && p.dimension < 3)
        dim_[p.dimension]->setChecked(true);
    soft_->setChecked(p.soft1d != 0);
    complex_->setChecked(p.complex != 0);
    individual_->setChecked(p.individualOffsets != 0);
    if (p.octave >= 0 && p.octave < octave_->count())
        octave_->setCurrentIndex(p.octave);
    qv::ShowNumber(base_, p.baseFreq);
    qv::ShowWhole(bands_, p.bands);
    for (int i = 0; i < qv::MuLfePage::kOutputs; ++i) {
        out_[i]->setChecked(p.out[i] != 0);
        ShowText(name_[i], p.pattern[i]);
    }
    defaults_->setChecked(p.defaults != 0);
    const bool shown = p.bankShown();
    // The casts give the braced list one element type; a mix of QLabel, QComboBox and QLineEdit
    // pointers would not compile.
    for (QWidget* w : { static_cast<QWidget*>(octaveLabel_), static_cast<QWidget*>(octave_),
             static_cast<QWidget*>(baseLabel_), static_cast<QWidget*>(base_),
             static_cast<QWidget*>(bandsLabel_), static_cast<QWidget*>(bands_) })
        w->setVisible(shown);
}

void CPageMuLfe::ShowError(int code)
{
    // A code with an empty text leaves the form's status as it was.
    const char* text = qv::MuLfePage::ErrorText(code);
    if (*text)
        form_.Model().SetStatus(text);
}

void CPageMuLfe::OnViewIt()
{
    // Each step depends on the one before: a refused field, a model that wants no run, or a run
    // that returns anything but 1 ends here, and no view command is sent.
    if (!UseValues())
        return;
    if (!lfe_.WantsRun())
        return;
    if (form_.RunInversion() != 1)
        return;
    CWindowSpace& windows = qv::globalWindowSpace();
    // Targets without a result are skipped, having no data to address. The cast is not checked at
    // run time, so result must really point to a COstData.
    for (const output_target* t : lfe_.RefreshTargets())
        if (t->result)
            windows.SendCommand(static_cast<COstData*>(t->result), 25520);
}

/*
 * Shows the filter page model and reports edits to it in three kinds: a new filter type, a new
 * number, and a change to an output check or name. The combo's index is the model's selection, and
 * the model decides through its Shown methods which cut-offs, order and y/z outputs are visible.
 * Apply filter first takes the fields through UseValues and goes on only when none was refused.
 */
#include "inversion/pages/page_mu_filter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CPageMuFilter::CPageMuFilter(CFormMu& form, qv::MuFilterPage& page, QWidget* parent)
    : CPageMu(form, page, parent)
    , filter_(page)
{
    auto values = [this] { filter_.OnValueChange(); };
    auto outputs = [this] { filter_.OnOutputChange(); };
    auto* grid = new QGridLayout(this);
    int row = 0;
    type_ = new QComboBox(this);
    type_->setObjectName("20648");
    for (int i = 0; i < qv::MuFilterPage::kEntryCount; ++i)
        type_->addItem(qv::MuFilterPage::EntryText(i));
    // Connected after the entries are added, because the first addItem moves the current index
    // from -1 to 0 and would otherwise call OnSelection during construction.
    connect(type_, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading())
            filter_.OnSelection();
    });
    grid->addWidget(type_, row++, 0, 1, 2);
    grid->addWidget(cutLabel_ = makeLabel(20629, "cutoff"), row, 0);
    grid->addWidget(cut_[0] = makeEdit(20630, values), row, 1);
    grid->addWidget(cut_[1] = makeEdit(20631, values), row, 2);
    grid->addWidget(unit_ = makeLabel(20659, "unit"), row++, 3);
    grid->addWidget(orderLabel_ = makeLabel(20635, "order"), row, 0);
    grid->addWidget(order_ = makeEdit(20636, values), row++, 1);
    // "apply mask" has no change handler.
    grid->addWidget(mask_ = makeCheck(21199, "apply mask", nullptr), row++, 0);
    grid->addWidget(new QLabel("output", this), row, 0);
    grid->addWidget(new QLabel("name", this), row++, 1);
    // The three tables run in parallel by k, which is also the index into the model's out and
    // pattern; k 0 is the output that ShowValues never hides.
    const int checks[3] = { 20658, 20660, 20661 };
    const int edits[3] = { 20656, 20657, 20662 };
    const char* texts[3] = { "filtered phase", "filtered y phase", "filtered z phase" };
    for (int k = 0; k < 3; ++k) {
        grid->addWidget(out_[k] = makeCheck(checks[k], texts[k], outputs), row, 0);
        grid->addWidget(name_[k] = makeEdit(edits[k], outputs, 120), row++, 1);
    }
    grid->addWidget(makeButton(20628, "apply filter",
                        [this] {
                            if (UseValues())
                                filter_.OnApplyFilter();
                        }),
        row, 0);
    grid->addWidget(makeContinue(20651), row++, 2, Qt::AlignRight);
    grid->setRowStretch(row, 1);
}

void CPageMuFilter::Exchange(qv::FormExchange& x)
{
    auto& f = filter_;
    // A combo without a current entry gives -1, stored as 0.
    f.selection = type_->currentIndex() >= 0 ? type_->currentIndex() : 0;
    x.Number(cut_[0], "cutoff", f.cut[0]);
    x.Number(cut_[1], "cutoff 2", f.cut[1]);
    x.Whole(order_, "order", f.order);
    // Checks and names are stored even when a number above was refused; only the result of
    // UseValues tells the caller.
    f.applyMask = mask_->isChecked() ? 1 : 0;
    for (int k = 0; k < 3; ++k) {
        f.out[k] = out_[k]->isChecked() ? 1 : 0;
        f.pattern[k] = name_[k]->text().toStdString();
    }
}

void CPageMuFilter::ShowValues()
{
    const auto& f = filter_;
    type_->setCurrentIndex(f.selection);
    qv::ShowNumber(cut_[0], f.cut[0]);
    qv::ShowNumber(cut_[1], f.cut[1]);
    qv::ShowWhole(order_, f.order);
    mask_->setChecked(f.applyMask != 0);
    for (int k = 0; k < 3; ++k) {
        out_[k]->setChecked(f.out[k] != 0);
        ShowText(name_[k], f.pattern[k]);
        if (k > 0) {
            out_[k]->setVisible(f.yzShown());
            name_[k]->setVisible(f.yzShown());
        }
    }
    // Hiding affects only the display here; Exchange passes these fields on whether they are
    // visible or not.
    cutLabel_->setVisible(f.cut1Shown());
    cut_[0]->setVisible(f.cut1Shown());
    cut_[1]->setVisible(f.cut2Shown());
    orderLabel_->setVisible(f.orderShown());
    order_->setVisible(f.orderShown());
    unit_->setText(f.UnitText());
}

/*
 * Builds the unwrap page and keeps its widgets in step with a qv::MuWrapPage: Exchange() reads the
 * controls into it, ShowValues() shows its state and greys out the y and z outputs when
 * yzEnabled() is false. The unwrap button first takes over the values and calls OnUnwrap() only if
 * UseValues() succeeds.
 */
#include "inversion/pages/page_mu_wrap.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CPageMuWrap::CPageMuWrap(CFormMu& form, qv::MuWrapPage& page, QWidget* parent)
    : CPageMu(form, page, parent)
    , wrap_(page)
{
    auto change = [this] { wrap_.OnChange(); };
    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(new QLabel("method", this), row, 0);
    method_ = new QComboBox(this);
    method_->setObjectName("20844");
    for (int i = 0; i < qv::MuWrapPage::kMethodCount; ++i)
        method_->addItem(qv::MuWrapPage::MethodText(i));
    // Connected after the entries are added, because adding the first one already changes the
    // index; loading() drops the signals that ShowValues() causes.
    connect(method_, &QComboBox::currentIndexChanged, this, [this, change] {
        if (!loading())
            change();
    });
    grid->addWidget(method_, row++, 1);
    grid->addWidget(mask_ = makeCheck(20843, "apply mask", change), row, 0);
    grid->addWidget(threeD_ = makeCheck(21174, "3d", nullptr), row++, 1);
    grid->addWidget(new QLabel("output", this), row, 0);
    grid->addWidget(new QLabel("name", this), row++, 1);
    // The three arrays run in step: entry k gives a check, its name edit and its text, and the
    // same k indexes out and pattern in the page object. Entry 1 is y, with ids 20847 and 20846.
    const int checks[3] = { 20851, 20847, 20849 };
    const int edits[3] = { 20850, 20846, 20848 };
    const char* texts[3] = { "unwrapped phase", "unwrapped y phase", "unwrapped z phase" };
    for (int k = 0; k < 3; ++k) {
        grid->addWidget(out_[k] = makeCheck(checks[k], texts[k], nullptr), row, 0);
        grid->addWidget(name_[k] = makeEdit(edits[k], change, 120), row++, 1);
    }
    grid->addWidget(makeButton(20842, "unwrap",
                        [this] {
                            if (UseValues())
                                wrap_.OnUnwrap();
                        }),
        row, 0);
    grid->addWidget(makeContinue(20845), row++, 1, Qt::AlignRight);
    grid->setRowStretch(row, 1);
}

void CPageMuWrap::Exchange(qv::FormExchange&)
{
    // No selection, index -1, is stored as method 0.
    wrap_.method = method_->currentIndex() >= 0 ? method_->currentIndex() : 0;
    wrap_.applyMask = mask_->isChecked() ? 1 : 0;
    wrap_.threeD = threeD_->isChecked() ? 1 : 0;
    for (int k = 0; k < 3; ++k) {
        wrap_.out[k] = out_[k]->isChecked() ? 1 : 0;
        wrap_.pattern[k] = name_[k]->text().toStdString();
    }
}

void CPageMuWrap::ShowValues()
{
    method_->setCurrentIndex(wrap_.method);
    mask_->setChecked(wrap_.applyMask != 0);
    threeD_->setChecked(wrap_.threeD != 0);
    for (int k = 0; k < 3; ++k) {
        out_[k]->setChecked(wrap_.out[k] != 0);
        ShowText(name_[k], wrap_.pattern[k]);
        // Entry 0, the plain unwrapped phase, stays enabled whatever yzEnabled() says.
        if (k > 0) {
            out_[k]->setEnabled(wrap_.yzEnabled());
            name_[k]->setEnabled(wrap_.yzEnabled());
        }
    }
}

/*
 * Shows four array rows, magnitude then x, y and z phase, and carries their names, component
 * selectors, axis mode and data type to the data page model. Typing a name or changing the data
 * type asks the model to refresh, a selector click goes straight to SetSelector, and an axis
 * switch also copies the mode into the form model's set. The id, title and bit tables, the widget
 * arrays and the model's arrays share one row index, so their order must stay the same.
 */
#include "inversion/pages/page_mu_data.h"

#include "core/data_space.h"
#include "inversion/pages/form_mu.h"
#include "shell/desk/dialog_dir.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Resource ids by row (magnitude, x, y, z).
constexpr int kChoose[4] = { 20503, 20515, 20523, 20530 };
constexpr int kName[4] = { 20502, 20514, 20522, 20529 };
constexpr int kRes[4] = { 20508, 20520, 20528, 20535 };
// The directory dialog's title and selection bit by row.
constexpr const char* kChooseTitle[4] = { "mu mag data", "phase x data", "phase y data",
    "phase z data" };
constexpr int kChooseBit[4] = { 1024, 2048, 4096, 8192 };
// Columns follow the selector values 0 to 3 (i, q, ρ, θ), not ascending ids: row 0 has 20507 for q
// and 20505 for ρ.
constexpr int kSelector[4][4] = { { 20504, 20507, 20505, 20506 }, { 20516, 20519, 20517, 20518 },
    { 20524, 20527, 20525, 20526 }, { 20531, 20534, 20532, 20533 } };
} // namespace

CPageMuData::CPageMuData(CFormMu& form, qv::MuDataPage& page, QWidget* parent)
    : CPageMu(form, page, parent)
    , data_(page)
{
    auto* top = new QVBoxLayout(this);
    auto* modeRow = new QHBoxLayout;
    single_ = new QRadioButton("encoding single axis", this);
    single_->setObjectName("20513");
    three_ = new QRadioButton("(xyz) 3 axis", this);
    three_->setObjectName("20521");
    modeRow->addWidget(single_);
    modeRow->addWidget(three_);
    modeRow->addStretch(1);
    modeRow->addWidget(new QLabel("data type", this));
    type_ = new QComboBox(this);
    type_->setObjectName("20511");
    type_->addItems({ "time series", "complex harmonic" });
    modeRow->addWidget(type_);
    top->addLayout(modeRow);

    auto* grid = new QGridLayout;
    const QString texts[4] = { "i", "q", QString::fromUtf8("\u03c1"), QString::fromUtf8("\u03b8") };
    const char* choose[4] = { "mag...", "x phase...", "y phase...", "z phase..." };
    for (int r = 0; r < 4; ++r) {
        choose_[r] = new QPushButton(choose[r], this);
        choose_[r]->setObjectName(QString::number(kChoose[r]));
        names_[r] = new QLineEdit(this);
        names_[r]->setObjectName(QString::number(kName[r]));
        names_[r]->setMinimumWidth(names_[r]->fontMetrics().averageCharWidth() * 18);
        grid->addWidget(choose_[r], r, 0);
        grid->addWidget(names_[r], r, 1);
        groups_[r] = new QButtonGroup(this);
        for (int s = 0; s < 4; ++s) {
            auto* b = new QToolButton(this);
            b->setText(texts[s]);
            b->setCheckable(true);
            b->setObjectName(QString::number(kSelector[r][s]));
            // The group id s is the selector value. idClicked comes from user clicks only, so
            // checking a button in ShowValues does not report it.
            groups_[r]->addButton(b, s);
            selectors_[r][s] = b;
            grid->addWidget(b, r, 2 + s);
        }
        res_[r] = new QLabel(this);
        res_[r]->setObjectName(QString::number(kRes[r]));
        res_[r]->setMinimumWidth(160);
        grid->addWidget(res_[r], r, 6);
        connect(choose_[r], &QPushButton::clicked, this, [this, r] { Choose(r); });
        connect(names_[r], &QLineEdit::textChanged, this, [this] {
            if (!loading())
                refresh();
        });
        connect(groups_[r], &QButtonGroup::idClicked, this, [this, r](int s) {
            if (!loading())
                data_.SetSelector(r, s);
        });
    }
    top->addLayout(grid);
    status_ = new QLabel(this);
    status_->setObjectName("20510");
    top->addWidget(status_);
    auto* last = new QHBoxLayout;
    last->addStretch(1);
    last->addWidget(makeContinue(20509));
    top->addLayout(last);
    top->addStretch(1);

    // One connection covers both directions: the two radio buttons share a parent and exclude each
    // other, so single_ toggles at each switch, and three_ already has its new state by then.
    connect(single_, &QRadioButton::toggled, this, [this] {
        if (loading())
            return;
        // The read comes first because it sets data_.axisMode; copying before it would pass on the
        // old mode. Choosing 3 axis gives axisMode 1, and then set.xyz 1.
        ReadValues();
        form_.Model().set.xyz = data_.axisMode;
        refresh();
    });
    connect(type_, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading())
            refresh();
    });
}

void CPageMuData::Choose(int row)
{
    if (row < 0 || row >= 4)
        return;
    CDialogDir dialog(this, kChooseTitle[row], 511, 1, kChooseBit[row]);
    if (dialog.exec() != QDialog::Accepted || dialog.ChosenCount() < 1 || !dialog.ChosenData())
        return;
    std::string dims;
    dialog.ChosenData()->GetTypeDims(dims);
    // Setting the name would fire textChanged and refresh before the dimensions are shown; quietly
    // holds that back, and the one refresh below follows.
    quietly([&] {
        names_[row]->setText(QString::fromStdString(dialog.ChosenName()));
        res_[row]->setText(QString::fromStdString(dims));
    });
    refresh();
}

void CPageMuData::refresh()
{
    data_.Refresh();
}

void CPageMuData::Exchange(qv::FormExchange&)
{
    // Nothing here can be refused, so the exchange is unused. Selectors are absent because clicks
    // hand them to SetSelector directly.
    data_.axisMode = three_->isChecked() ? 1 : 0;
    data_.dataType = type_->currentIndex() == 1 ? 1 : 0;
    for (int r = 0; r < 4; ++r)
        data_.names[r] = names_[r]->text().trimmed().toStdString();
}

void CPageMuData::ShowValues()
{
    const bool three = data_.axisMode != 0;
    const bool series = data_.dataType == 0;
    // An exclusive radio button that is checked ignores setChecked(false), so both calls are
    // needed: going back to single axis, the first does nothing and the second unchecks three_.
    three_->setChecked(three);
    single_->setChecked(!three);
    type_->setCurrentIndex(series ? 0 : 1);
    choose_[1]->setText(three ? "x phase..." : "phase...");
    for (int r = 0; r < 4; ++r) {
        const bool row = r < 2 || three;
        choose_[r]->setVisible(row);
        names_[r]->setVisible(row);
        res_[r]->setVisible(row);
        // Magnitude keeps its buttons; a phase row has them only when shown with time series data.
        // Single axis with complex harmonic leaves row 0's alone, single axis with time series
        // those of rows 0 and 1.
        const bool buttons = r == 0 || (row && series);
        for (int s = 0; s < 4; ++s) {
            selectors_[r][s]->setVisible(buttons);
            selectors_[r][s]->setChecked(data_.selectors[r] == s);
        }
        if (names_[r]->text().toStdString() != data_.names[r])
            names_[r]->setText(QString::fromStdString(data_.names[r]));
        res_[r]->setText(QString::fromStdString(data_.res[r]));
    }
    status_->setText(QString::fromStdString(data_.pageStatus));
}

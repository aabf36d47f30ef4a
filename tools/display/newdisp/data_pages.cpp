/*
 * Lets the user pick arrays for a new 1-D or 2-D display and say how to slice them. Arrays come
 * from the directory dialog or the hook, already marked with the page's bit, or as a typed name
 * that GetValues marks later; count tells the two apart. Changes are reported through notify, and
 * GetValues, when asked, gathers the marks, lists and sort codes and lets the derived page add its
 * axis names. SetSource has to run first, since it supplies both the bit and the callback.
 */
#include "tools/display/newdisp/data_pages.h"

#include "core/data_space.h"
#include "shell/controls/controls.h"
#include "shell/desk/dialog_dir.h"
#include "tools/processing/ft/form_ft.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace qv::display {

namespace {

constexpr int kUpdateStatus = 25471;
// The first id of each row's sort menu: data, then the rows (1-D: y, z, t; 2-D: z, t).
constexpr int kSortBase[4] = { 1024, 1027, 1030, 1033 };
// Follows the last sort menu, whose ids end at 1035, so the plot-along ids run from 1036 to 1045.
constexpr int kAlongBase = 1036;

} // namespace

// Returned by reference, so assigning to the result installs the hook for later calls; while it is
// empty the directory dialog is used.
ChooseArrays& chooseArraysHook()
{
    static ChooseArrays hook;
    return hook;
}

CPageData::CPageData(bool isImage, QWidget* parent)
    : QWidget(parent)
    , image(isImage)
    , rows_(isImage ? 2 : 3)
{
    auto* grid = new QGridLayout(this);
    dataButton = new QPushButton("data ...", this);
    nameEdit = new CEditData(this);
    nameEdit->setObjectName("data_name");
    placeholder = new QLabel(this);
    resLabel = new QLabel(this);
    resLabel->setObjectName("res");
    grid->addWidget(dataButton, 0, 0);
    grid->addWidget(nameEdit, 0, 1);
    grid->addWidget(placeholder, 0, 2);
    grid->addWidget(resLabel, 1, 0, 1, 3);
    sortLabels[0] = new QLabel(this);
    sortButtons[0] = new CButtonMenu(this);
    grid->addWidget(new QLabel("data", this), 2, 0);
    grid->addWidget(sortLabels[0], 2, 2);
    grid->addWidget(sortButtons[0], 2, 3);
    const char* names1d[3] = { "y", "z", "t" };
    const char* names2d[2] = { "z", "t" };
    for (int r = 0; r < rows_; ++r) {
        rowLabels[r] = new QLabel(image ? names2d[r] : names1d[r], this);
        lists[r] = new CEditForm(this);
        lists[r]->setText("0");
        sortLabels[r + 1] = new QLabel(this);
        sortButtons[r + 1] = new CButtonMenu(this);
        grid->addWidget(rowLabels[r], 3 + r, 0);
        grid->addWidget(lists[r], 3 + r, 1);
        grid->addWidget(sortLabels[r + 1], 3 + r, 2);
        grid->addWidget(sortButtons[r + 1], 3 + r, 3);
        connect(lists[r], &QLineEdit::textEdited, this, [this] { notify(); });
    }
    // Row 0 is the data itself and rows 1 to rows_ are the axes. Button and base are captured by
    // value because the loop's variables are gone when the click comes.
    for (int r = 0; r <= rows_; ++r) {
        CButtonMenu* b = sortButtons[r];
        const int base = kSortBase[r];
        connect(b, &QPushButton::clicked, this, [this, b, base] {
            b->ResetMenu();
            const int n = image ? 2 : 3;
            for (int i = 0; i < n; ++i)
                b->AppendMenu(base + i, image ? kSortTexts2d[i] : kSortTexts1d[i]);
            b->ShowMenu();
        });
        connect(b, &CButtonMenu::commandSent, this, [this, r](int id) { onSort(r, id); });
    }
    connect(dataButton, &QPushButton::clicked, this, [this] { OnData(); });
    // Only the user's typing counts as an edit: the page's own setting of the name does not.
    connect(nameEdit, &QLineEdit::textEdited, this, [this] { OnNameEdited(); });
}

void CPageData::SetSource(std::function<void(int)> form, unsigned selectionBit)
{
    form_ = std::move(form);
    bit = selectionBit;
    globalDataSpace().ClearSel(bit);
    // The placeholder depends on the page kind as well as the bit: bit 64 gives %r on a 2-D page
    // but stays %s on a 1-D page.
    const char* text = "%s";
    if (!image && bit == 16)
        text = "%x";
    else if (!image && bit == 32)
        text = "%y";
    else if (image && bit == 64)
        text = "%r";
    else if (image && bit == 128)
        text = "%g";
    else if (image && bit == 256)
        text = "%b";
    placeholder->setText(text);
}

void CPageData::notify()
{
    if (form_)
        form_(kUpdateStatus);
}

void CPageData::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1)
        ShowFrameworkHelp();
    QWidget::keyPressEvent(event);
}

void CPageData::showSort()
{
    for (int r = 0; r <= rows_; ++r) {
        const int code = image ? SharedSort2d()[std::size_t(r)] : SharedSort1d()[std::size_t(r)];
        sortLabels[r]->setText(image ? kSortTexts2d[code & 1] : kSortTexts1d[code % 3]);
    }
}

void CPageData::onSort(int row, int id)
{
    // A row's ids start at its own base, so id 1028 on row 1 gives 1028 - 1027 = 1. A 2-D page has
    // two sort codes and a 1-D page three; other ids are dropped.
    const int code = id - kSortBase[row];
    if (code < 0 || code >= (image ? 2 : 3))
        return;
    if (image)
        SharedSort2d()[std::size_t(row)] = code;
    else
        SharedSort1d()[std::size_t(row)] = code;
    showSort();
    notify();
}

void CPageData::OnData()
{
    const std::string title = image ? "2d data" : "1d data";
    int n = 0;
    // The condition tests whether the hook holds a function, not whether the reference exists. A
    // cancel leaves n at 0, and the page keeps what it showed before.
    if (ChooseArrays& choose = chooseArraysHook()) {
        n = choose(this, title, bit);
    } else {
        // Arrays of every type, the earlier choice kept, marked with the page's bit on OK.
        CDialogDir dialog(this, title, 511, 0, int(bit));
        if (dialog.exec() == QDialog::Accepted)
            n = dialog.ChosenCount();
    }
    if (n > 0)
        ShowChosen(n);
}

void CPageData::ShowChosen(int n)
{
    COstData* first = globalDataSpace().GetSel(bit, 0);
    if (n <= 0 || !first)
        return;
    // A positive count makes GetValues go by the marks instead of the name. That matters here
    // because a text ending in " ..." names no array.
    count = n;
    std::string name = first->GetName();
    if (n > 1)
        name += " ...";
    nameEdit->setText(QString::fromStdString(name));
    std::string dims;
    first->GetTypeDims(dims);
    resLabel->setText(QString::fromStdString(dims));
    notify();
}

void CPageData::OnNameEdited()
{
    // From here on GetValues goes by the typed name. The marks are dropped only once the text
    // names a real array; until then they remain but do not count, as a name that is not found
    // gives a selection count of 0.
    count = -1;
    COstData* a = globalDataSpace().FindData(nameEdit->text().toStdString().c_str());
    if (a) {
        std::string dims;
        a->GetTypeDims(dims);
        resLabel->setText(QString::fromStdString(dims));
        globalDataSpace().ClearSel(bit);
    } else {
        resLabel->clear();
    }
    notify();
}

void CPageData::GetValues(SliceSelection& sel)
{
    sel = SliceSelection();
    sel.image = image;
    sel.bit = bit;
    CDataSpace& space = globalDataSpace();
    if (count <= 0) {
        COstData* a = space.FindData(nameEdit->text().toStdString().c_str());
        if (a) {
            // Clearing first leaves the typed array as the one holder of this bit; the "or" keeps
            // bits that other pages have set on it.
            space.ClearSel(bit);
            a->SetSelection(a->GetSelection() | bit);
        }
        sel.count = a ? 1 : 0;
    } else {
        // The chosen arrays that are still there.
        sel.count = space.CountSel(bit);
    }
    for (int r = 0; r < rows_; ++r)
        sel.lists[r] = lists[r]->text().toStdString();
    for (int r = 0; r <= rows_; ++r)
        sel.sort[r] = image ? SharedSort2d()[std::size_t(r)] : SharedSort1d()[std::size_t(r)];
    fillNames(sel);
}

// ---------------------------------------------------------------- 1-D page

CPage1d::CPage1d(QWidget* parent)
    : CPageData(false, parent)
{
    // The base constructor installed a QGridLayout, so the cast holds. The three lists take grid
    // rows 3 to 5, which puts this control in row 6.
    auto* grid = static_cast<QGridLayout*>(layout());
    grid->addWidget(new QLabel("plot along", this), 6, 0);
    alongLabel = new QLabel("x", this);
    alongButton = new CButtonMenu(this);
    grid->addWidget(alongLabel, 6, 1);
    grid->addWidget(alongButton, 6, 3);
    connect(alongButton, &QPushButton::clicked, this, [this] {
        alongButton->ResetMenu();
        for (int i = 0; i < 10; ++i)
            alongButton->AppendMenu(kAlongBase + i, kPlotAlong[i]);
        alongButton->ShowMenu();
    });
    connect(alongButton, &CButtonMenu::commandSent, this,
        [this](int id) { SetPlotAlong(id - kAlongBase); });
    UpdateAxisLabels();
    showSort();
}

void CPage1d::SetPlotAlong(int index)
{
    if (index < 0 || index >= 10)
        return;
    group = kPlotAlong[index];
    alongLabel->setText(QString::fromStdString(group));
    UpdateAxisLabels();
    notify();
}

// A row that AxisLabels1d turns off keeps its text, and GetValues still copies that text into the
// selection.
void CPage1d::UpdateAxisLabels()
{
    const RowLabels r = AxisLabels1d(group);
    for (int i = 0; i < 3; ++i) {
        rowLabels[i]->setText(QString::fromStdString(r.labels[i]));
        lists[i]->setEnabled(r.enabled[i]);
    }
}

void CPage1d::showEvent(QShowEvent* event)
{
    // The sort targets are shared, so another page may have changed them while this one was
    // hidden.
    showSort();
    QWidget::showEvent(event);
}

void CPage1d::fillNames(SliceSelection& sel)
{
    const RowLabels r = AxisLabels1d(group);
    sel.SetNames(group.c_str(), r.labels[0].c_str(), r.labels[1].c_str(), r.labels[2].c_str());
}

// ---------------------------------------------------------------- 2-D page

CPage2d::CPage2d(QWidget* parent)
    : CPageData(true, parent)
{
    auto* grid = static_cast<QGridLayout*>(layout());
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (int i = 0; i < 6; ++i) {
        orientationButtons[i] = new QPushButton(kOrientations[i].button, this);
        orientationButtons[i]->setCheckable(true);
        group->addButton(orientationButtons[i], i);
        // Three buttons to a row, below the two list rows: button 4 lands in row 5 + 4 / 3 = 6,
        // column 4 % 3 = 1.
        grid->addWidget(orientationButtons[i], 5 + i / 3, i % 3);
        connect(orientationButtons[i], &QPushButton::clicked, this, [this, i] { ShowOrientation(i); });
    }
    ShowOrientation(0);
    showSort();
}

void CPage2d::ShowOrientation(int index)
{
    if (index < 0 || index >= 6)
        return;
    orientation = index;
    orientationButtons[index]->setChecked(true);
    // The last two of the four names label the list rows; fillNames passes on all four in the same
    // order.
    rowLabels[0]->setText(kOrientations[index].names[2]);
    rowLabels[1]->setText(kOrientations[index].names[3]);
}

void CPage2d::showEvent(QShowEvent* event)
{
    showSort();
    QWidget::showEvent(event);
}

void CPage2d::fillNames(SliceSelection& sel)
{
    const Orientation& o = kOrientations[orientation];
    sel.SetNames(o.names[0], o.names[1], o.names[2], o.names[3]);
}

} // namespace qv::display

/*
 * Runs a modal chooser whose rows are either arrays of the global data space or open window items,
 * decided once by the caller's mask. The constructor builds the controls and fills the list;
 * toolbar commands and clicks on the byte title change the filter, the column style or the unit
 * and then fill it again. Rows hold raw pointers to their items, so accept() asks the owning space
 * whether a pointer is still valid before it marks the item and counts it. The column style and
 * the byte unit live in function statics and so carry over from one dialog to the next.
 */
#include "shell/desk/dialog_dir.h"

#include "core/data_space.h"
#include "core/diagnostics.h"
#include "core/mdi_view.h"
#include "core/ost_data.h"
#include "core/window_space.h"
#include "shell/controls/command_icon.h"
#include "shell/controls/control_model.h"
#include "shell/controls/controls.h"
#include "shell/desk/model/desk_model.h"
#include "shell/desk/desktop.h"
#include "shell/modal.h"

#include <QActionGroup>
#include <QCursor>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolBar>

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace {

// One bit of this group in the caller's mask is enough to make the dialog list arrays, even beside
// window bits: 0x10001 lists arrays, 0x10000 lists windows.
constexpr std::uint32_t kDataBits = 0x1FF;
constexpr std::uint32_t kWindowBits = 0x1F0000;
// Where a row keeps its array or window item.
constexpr int kItemRole = Qt::UserRole + 1;

// An entry with id 0 stands for a separator and has no tip.
struct ToolButton {
    int id;
    const char* tip;
};
// Toolbar 266.
constexpr ToolButton kButtons[] = { { 25179, "free data" }, { 0, nullptr },
    { 25180, "free undo buffers" }, { 0, nullptr }, { 25182, "list no detail" },
    { 25177, "list details" }, { 0, nullptr }, { 25135, "list all display types" },
    { 25145, "list 1 display type" }, { 25144, "toggle 1 display type" } };

int kindIcon(int kind)
{
    const int image = CMdiView::ListImage(kind);
    return image >= 0 ? image : 11; // an edit grid, when the caller's mask asks for them
}

} // namespace

int& CDialogDir::DetailsFlag()
{
    static int details = 1;
    return details;
}

// Handed out by reference, so a value outside 0..2 can get in; the code here clamps it at each
// use.
int& CDialogDir::SizeUnit()
{
    static int unit = 0;
    return unit;
}

CDialogDir::CDialogDir(QWidget* parent, const std::string& title, std::uint32_t kindMask,
    int singleChoice, int selectionBit)
    : QDialog(parent)
    , kindMask_(kindMask)
    , fullMask_(kindMask)
    , singleChoice_(singleChoice)
    , selectionBit_(selectionBit)
{
    setObjectName("dialog_dir");
    setWindowTitle(QString::fromStdString(title));
    setSizeGripEnabled(true);
    // The bit goes before the list is filled, so an earlier choice of arrays does not come up
    // selected. Closing the dialog without OK does not bring the cleared bits back.
    if (singleChoice_) {
        if (fullMask_ & kDataBits)
            qv::globalDataSpace().ClearSel(unsigned(selectionBit_));
        if (fullMask_ & kWindowBits)
            qv::globalWindowSpace().ClearSel(selectionBit_);
    }

    toolbar_ = new QToolBar(this);
    toolbar_->setIconSize(QSize(16, 15));
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto* styles = new QActionGroup(this);
    for (const ToolButton& b : kButtons) {
        if (!b.id) {
            toolbar_->addSeparator();
            continue;
        }
        QAction* a = toolbar_->addAction(
            qv::controls::CommandIcon(b.id), QString::fromUtf8(b.tip));
        a->setToolTip(QString::fromUtf8(b.tip));
        a->setData(b.id);
        a->setObjectName(QString::number(b.id));
        const int id = b.id;
        connect(a, &QAction::triggered, this, [this, id] { Command(id); });
        // The two style buttons share an action group, which is exclusive by default: checking one
        // in setDetails() unchecks the other.
        if (id == 25177 || id == 25182) {
            a->setCheckable(true);
            styles->addAction(a);
        }
    }
    ok_ = new QPushButton("ok", this);
    ok_->setObjectName("1");
    ok_->setDefault(true);
    close_ = new QPushButton("close", this);
    close_->setObjectName("2");
    connect(ok_, &QPushButton::clicked, this, &CDialogDir::accept);
    connect(close_, &QPushButton::clicked, this, &CDialogDir::reject);

    list_ = new CListBoxCtrl(this);
    list_->setObjectName("20187");
    list_->setRootIsDecorated(false);
    list_->setIconSize(QSize(16, 15));
    list_->setSelectionMode(
        singleChoice_ ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
    list_->header()->setSectionsClickable(true);
    if (ListsWindows()) {
        list_->setColumnCount(2);
        list_->setHeaderLabels({ "data", "res" });
    } else {
        list_->setColumnCount(4);
        list_->setHeaderLabels(
            { "data", "res", "type", qv::desk::BytesTitle(std::clamp(SizeUnit(), 0, 2)) });
        list_->setColumnWidth(2, 95);
        list_->setColumnWidth(3, 95);
    }
    list_->setColumnWidth(0, 150);
    list_->setColumnWidth(1, 100);
    status_ = new QLabel(this);
    status_->setObjectName("20188");

    // A click on a row that came up selected changes no selection and so sends no
    // itemSelectionChanged; this connection enables OK in that case.
    connect(list_, &QTreeWidget::itemClicked, this, [this] { enableOk(); });
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!filling_)
            enableOk();
    });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(list_->header(), &QHeaderView::sectionClicked, this,
        [this](int column) { OnColumnClick(column); });

    // Needs the columns and the toolbar actions to exist already, since it hides the former and
    // checks one of the latter.
    setDetails(DetailsFlag() != 0);
    resize(518, 257);
    layoutControls();
    FillList();
    // Rows may already be selected by their items' stored bits, yet OK waits for a click or a
    // selection change by the user.
    ok_->setEnabled(false);
}

CDialogDir::~CDialogDir() = default;

int CDialogDir::exec()
{
    // execModal runs QDialog::exec when no hook answers; this keeps that from coming back here.
    if (inExec_)
        return QDialog::exec();
    inExec_ = true;
    const int result = qv::execModal(*this);
    inExec_ = false;
    return result;
}

// Tests the caller's full mask and not the filtered one, so no filter choice can turn an array
// list into a window list.
bool CDialogDir::ListsWindows() const
{
    return (fullMask_ & kDataBits) == 0;
}

QString CDialogDir::StatusText() const
{
    return status_->text();
}

void CDialogDir::enableOk()
{
    ok_->setEnabled(!list_->selectedItems().isEmpty());
}

// Column 0 with the icon and name stays visible in both styles; the other columns and the header
// go together. setChecked() does not emit triggered, so checking the button here does not run
// Command() again.
void CDialogDir::setDetails(bool details)
{
    DetailsFlag() = details ? 1 : 0;
    list_->setHeaderHidden(!details);
    for (int c = 1; c < list_->columnCount(); ++c)
        list_->setColumnHidden(c, !details);
    for (QAction* a : toolbar_->actions())
        if (a->data().toInt() == (details ? 25177 : 25182))
            a->setChecked(true);
}

// While filling_ is set the selection handler does nothing, so clearing and preselecting rows
// leaves the OK button as it was. Rows take their selection from the bits stored in the items, not
// from the rows they replace.
void CDialogDir::FillList()
{
    filling_ = true;
    qv::Guarded("CDialogDir::FillList", [&] {
        if (ListsWindows())
            fillWindows();
        else
            fillArrays();
    });
    filling_ = false;
}

void CDialogDir::fillArrays()
{
    list_->clear();
    const int unit = std::clamp(SizeUnit(), 0, 2);
    CDataSpace& space = qv::globalDataSpace();
    CWindowSpace& windows = qv::globalWindowSpace();
    for (int i = 0; i < space.GetCount(); ++i) {
        COstData* a = space.GetData(i);
        if (!a)
            continue;
        // The filter works through the icon: a negative answer means that no flag of the array is
        // left under the current mask, and the array gets no row.
        const int icon = qv::desk::IconFor(windows.GetViewFlags(a), kindMask_, a->GetName());
        if (icon < 0)
            continue;
        auto* row = new QTreeWidgetItem;
        row->setText(0, QString::fromUtf8(a->GetName()));
        row->setIcon(0, qv::desk::RowIcon(icon));
        row->setData(0, Qt::UserRole, icon);
        // The row does not own the array. The pointer can outlive it, which is why accept()
        // validates it before use.
        row->setData(0, kItemRole, QVariant::fromValue(static_cast<void*>(a)));
        // Four 64-bit numbers of up to 20 digits, three separators and the terminator need 84
        // bytes, so the text is never cut.
        char res[128];
        std::snprintf(res, sizeof res, "%" PRIu64 "x%" PRIu64 "x%" PRIu64 "x%" PRIu64,
            a->GetRes(0), a->GetRes(1), a->GetRes(2), a->GetRes(3));
        row->setText(1, res);
        row->setText(2, QString::fromUtf8(a->GetTypeName()));
        row->setText(3, QString::number(qv::desk::BytesInUnit(a->GetBytes(), unit)));
        for (int c = 1; c < 4; ++c)
            row->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        list_->addTopLevelItem(row);
        // Selecting has to follow addTopLevelItem(), because an item outside a tree has no
        // selection to change.
        row->setSelected((a->GetSelection() & unsigned(selectionBit_)) != 0);
    }
    // The totals cover the whole space, including arrays that the filter keeps off the list.
    status_->setText(QString::fromStdString(qv::desk::SpaceText(space, unit, "total space")));
}

// Windows are filtered by their own kind bits, without IconFor(). Items without a view are skipped
// because the length column is read from the view.
void CDialogDir::fillWindows()
{
    list_->clear();
    CWindowSpace& windows = qv::globalWindowSpace();
    for (int i = 0; i < windows.GetCount(); ++i) {
        WindowItem* item = windows.GetData(i);
        if (!item || !item->view || !(std::uint32_t(item->kind) & kindMask_))
            continue;
        auto* row = new QTreeWidgetItem;
        const int icon = kindIcon(item->kind);
        row->setText(0, QString::fromUtf8(item->name));
        row->setIcon(0, qv::desk::RowIcon(icon));
        row->setData(0, Qt::UserRole, icon);
        row->setData(0, kItemRole, QVariant::fromValue(static_cast<void*>(item)));
        row->setText(1, QString::number(qulonglong(item->view->AxisLength())));
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        list_->addTopLevelItem(row);
        row->setSelected((item->selection & selectionBit_) != 0);
    }
    status_->clear();
}

void CDialogDir::OnColumnClick(int column)
{
    if (column != 3 || ListsWindows())
        return;
    int& unit = SizeUnit();
    // Steps bytes, kbytes, mbytes and back to bytes. The clamp comes first, so a stray 7 counts as
    // 2 and steps to 0. unit is a reference, so the step reaches the shared setting.
    unit = (std::clamp(unit, 0, 2) + 1) % 3;
    list_->headerItem()->setText(3, qv::desk::BytesTitle(unit));
    FillList();
}

// The menu offers the kinds of the full mask and ticks those in the current one, so a kind that
// was filtered out can be brought back. An id that matches no entry leaves mask and list alone.
void CDialogDir::trackKindMenu(bool exclusive)
{
    exclusive_ = exclusive ? 1 : 0;
    PopupMenu menu(this);
    for (const qv::controls::SiftItem& it : qv::controls::SiftMenu(fullMask_)) {
        menu.AppendItem(it.id, 0, it.text);
        QAction* a = menu.actions().back();
        a->setCheckable(true);
        a->setChecked((kindMask_ & it.bit) != 0);
    }
    const int id = qv::controls::ActionId(qv::controls::RunPopup(menu, QCursor::pos()));
    for (const qv::controls::SiftItem& it : qv::controls::SiftMenu(fullMask_))
        if (id == it.id) {
            kindMask_ = qv::controls::SiftPick(kindMask_, it.bit, exclusive_ != 0);
            FillList();
            return;
        }
}

bool CDialogDir::Command(int id)
{
    bool handled = true;
    qv::Guarded("CDialogDir::Command", [&] {
        switch (id) {
        case 25177:
        case 25182:
            setDetails(id == 25177);
            FillList();
            break;
        case 25179:
            list_->FreeSelected();
            // The rows hold raw array pointers, so the list is rebuilt straight after the free.
            FillList();
            break;
        case 25180: {
            CDataSpace& space = qv::globalDataSpace();
            for (int i = 0; i < space.GetCount(); ++i)
                if (COstData* a = space.GetListItem(i))
                    a->NoUndo();
            // No column shows undo bytes, so renewing the status line is enough and the rows stay.
            status_->setText(QString::fromStdString(
                qv::desk::SpaceText(space, std::clamp(SizeUnit(), 0, 2), "total bytes")));
            break;
        }
        case 25135:
            kindMask_ = fullMask_;
            FillList();
            break;
        case 25145:
        case 25144:
            trackKindMenu(id == 25145);
            break;
        default:
            handled = false;
        }
    });
    return handled;
}

// Moves the selection bit to the chosen items: it is first cleared in both spaces, then set for
// each selected row that is still valid. The choice is read from the rows, so clearing the stored
// bits first loses nothing.
void CDialogDir::accept()
{
    qv::Guarded("CDialogDir::OnOK", [&] {
        CDataSpace& space = qv::globalDataSpace();
        CWindowSpace& windows = qv::globalWindowSpace();
        windows.ClearSel(selectionBit_);
        space.ClearSel(unsigned(selectionBit_));
        chosenCount_ = 0;
        chosenName_.clear();
        chosenData_ = nullptr;
        chosenWindow_ = nullptr;
        for (int r = 0; r < list_->topLevelItemCount(); ++r) {
            QTreeWidgetItem* row = list_->topLevelItem(r);
            if (!row->isSelected())
                continue;
            void* p = row->data(0, kItemRole).value<void*>();
            if (ListsWindows()) {
                auto* item = static_cast<WindowItem*>(p);
                // An item that went away after the list was filled is neither touched nor counted.
                if (!windows.IsDataValid(item))
                    continue;
                item->selection |= selectionBit_;
                // The first valid row in list order gives the pointer and the name; later ones
                // only add to the count. With three rows selected and the first one gone, the
                // second is kept and the count is 2.
                if (!chosenWindow_) {
                    chosenWindow_ = item;
                    chosenName_ = item->name;
                }
            } else {
                auto* a = static_cast<COstData*>(p);
                if (!space.IsDataValid(a))
                    continue;
                a->SetSelection(a->GetSelection() | unsigned(selectionBit_));
                if (!chosenData_) {
                    chosenData_ = a;
                    chosenName_ = a->GetName();
                }
            }
            ++chosenCount_;
        }
    });
    // The dialog closes as accepted even when no row was valid, so an accepted result can come
    // with a count of 0 and null pointers.
    QDialog::accept();
}

void CDialogDir::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layoutControls();
    update();
}

// The control pointers start as null, so a resize that comes before all of them exist is ignored.
void CDialogDir::layoutControls()
{
    if (!toolbar_ || !ok_ || !close_ || !list_ || !status_)
        return;
    const int w = width();
    const int h = height();
    const QSize okSize = ok_->sizeHint();
    const QSize closeSize = close_->sizeHint();
    // The bar gives way to the buttons in a narrow dialog (its extension shows the rest).
    QSize bar = toolbar_->sizeHint();
    // The 20 pixels are four gaps of 5: left edge, bar to ok, ok to close, right edge. At width
    // 518 with two buttons 75 wide, the bar gets at most 348.
    bar.setWidth(std::min(bar.width(), std::max(0, w - okSize.width() - closeSize.width() - 20)));
    const int statusHeight = status_->sizeHint().height();
    toolbar_->setGeometry(5, 5, bar.width(), bar.height());
    // c is the width the top row needs and m the width it is laid out in; half of the spare room
    // goes before ok, which centres it between bar and close. With w 518, a bar of 200 and buttons
    // of 75, c is 370, ok starts at 284 and close at 438, leaving 79 on both sides of ok.
    const int c = bar.width() + okSize.width() + closeSize.width() + 20;
    const int m = std::max(w, c);
    ok_->setGeometry(bar.width() + (m - c) / 2 + 10, 5, okSize.width(), okSize.height());
    close_->setGeometry(m - closeSize.width() - 5, 5, closeSize.width(), closeSize.height());
    // The list ends 5 pixels above the status line. The lower bound of 0 keeps a very small dialog
    // from producing negative sizes.
    list_->setGeometry(
        5, okSize.height() + 10, std::max(w - 10, 0), std::max(h - statusHeight - okSize.height() - 20, 0));
    status_->setGeometry(5, h - statusHeight - 5, std::max(w - 10, 0), statusHeight);
}

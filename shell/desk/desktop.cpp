/*
 * Shows the arrays of the global data space as rows in an MDI window and runs commands on the
 * chosen ones. UpdateDesktop builds the rows from the arrays, and selectFromRows carries the
 * highlight back into bit 1 of each listed array's selection. Signals of the list are blocked
 * during a rebuild so that the two directions do not feed each other. Toolbar buttons and the
 * context menu meet in handle(). The CDesktop object holds the settings and the update flag, which
 * the form reads and changes, and it outlives the form and its frame.
 */
#include "shell/desk/desktop.h"

#include "core/data_space.h"
#include "core/diagnostics.h"
#include "core/element_type.h"
#include "core/mdi_view.h"
#include "core/option_reader.h"
#include "core/ost_data.h"
#include "core/window_space.h"
#include "resources/menu_tables.h"
#include "shell/controls/command_icon.h"
#include "shell/controls/controls.h"
#include "shell/desk/alloc_form.h"
#include "shell/desk/rename_tool.h"
#include "shell/main_frame.h"
#include "views/edit/view_edit.h"
#include "views/oned/view1d.h"
#include "views/twod/view2d.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCursor>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolBar>
#include <QVBoxLayout>

#include <cstring>
#include <vector>

namespace {

using qv::desk::BytesInUnit;

struct ButtonTip {
    int id;
    const char* tip;
};
// The tooltips of toolbar 264's buttons.
constexpr ButtonTip kTips[] = { { 25179, "free data" }, { 25180, "free undo buffers" },
    { 25186, "display as 1d plot" }, { 25187, "display as 2d image" }, { 25178, "edit data" },
    { 25174, "allocate data" }, { 25182, "list no detail" }, { 25177, "list details" },
    { 25135, "list all display types" }, { 25145, "list 1 display type" },
    { 25144, "toggle 1 display type" }, { 25040, "display I channel on open" },
    { 25061, "display Q channel on open" }, { 25047, "display magnitude on open" },
    { 25053, "display phase on open" }, { 25057, "declare pi" }, { 25019, "declare e" } };

// An id without an entry gives an empty string, never null, so the result can go straight to
// QString.
const char* tipOf(int id)
{
    for (const ButtonTip& t : kTips)
        if (t.id == id)
            return t.tip;
    return "";
}
// The position in this table is the channel number kept in the settings: 25047 stands at index 2
// and selects channel 2. Reordering it would change the meaning of stored settings.
constexpr int kChannelIds[] = { 25040, 25061, 25047, 25053 };

COstData* namedData(const QString& name)
{
    // The limit counts UTF-8 bytes, not characters, and leaves one byte for the terminating zero.
    QByteArray bytes = name.toUtf8().left(int(qv::kNameBytes) - 1);
    return qv::globalDataSpace().FindData(bytes.constData());
}

CMainFrame* mainFrame()
{
    return CMainFrame::Instance();
}

} // namespace

namespace qv::desk {

// The thirteen row icons: a reserved array, binary digits, 1d, 2d, xy, x, y, rgb, r, g, b, an
// edit page and stacked windows.
const QIcon& RowIcon(int index)
{
    // The icons are drawn on the first call and kept. Pixmaps need a running GUI application, so
    // the first call must not come before it exists.
    static std::vector<QIcon> icons = [] {
        const char* labels[] = { "w", "01", "1d", "2d", "xy", "x", "y", "rgb", "r", "g", "b", "ed",
            "[]" };
        const QColor colours[] = { Qt::darkGray, Qt::black, Qt::darkBlue, Qt::darkGreen,
            Qt::darkMagenta, Qt::darkMagenta, Qt::darkMagenta, Qt::darkCyan, Qt::red, Qt::darkGreen,
            Qt::blue, Qt::black, Qt::darkYellow };
        std::vector<QIcon> out;
        for (int i = 0; i < 13; ++i) {
            QPixmap pixmap(16, 15);
            pixmap.fill(Qt::white);
            QPainter p(&pixmap);
            QFont font = p.font();
            font.setPixelSize(9);
            p.setFont(font);
            p.setPen(colours[i]);
            p.drawText(pixmap.rect(), Qt::AlignCenter, labels[i]);
            // The painter has to finish first, because setting a mask on a pixmap that is still
            // being painted is undefined in Qt.
            p.end();
            // White becomes transparent, so the label shows on whatever background the row has,
            // highlighted or not.
            pixmap.setMask(pixmap.createMaskFromColor(Qt::white));
            out.emplace_back(pixmap);
        }
        return out;
    }();
    // An index outside the table gives the nearest end: 20 yields icon 12 and -3 yields icon 0.
    return icons[std::size_t(std::clamp(index, 0, 12))];
}

} // namespace qv::desk

namespace qv {

CDesktop& desktop()
{
    static CDesktop object;
    return object;
}

} // namespace qv

// ---------------------------------------------------------------- form

CFormDesktop::CFormDesktop(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("desktop_form");
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    toolbar_ = new QToolBar(this);
    toolbar_->setIconSize(QSize(16, 15));
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto* views = new QActionGroup(this);
    auto* channels = new QActionGroup(this);
    const int channel = qv::desktop().settings.channel;
    for (const int id : qv::DesktopFormToolBar()) {
        // A zero in the toolbar table stands for a separator.
        if (!id) {
            toolbar_->addSeparator();
            continue;
        }
        QAction* a = toolbar_->addAction(
            qv::controls::CommandIcon(id), QString::fromUtf8(tipOf(id)));
        a->setToolTip(QString::fromUtf8(tipOf(id)));
        // handle() finds the button of a command again through this number.
        a->setData(id);
        a->setObjectName(QString::number(id));
        // Qt emits triggered when an action is activated but not from setChecked, so handle() can
        // set check marks without calling itself.
        connect(a, &QAction::triggered, this, [this, id] { handle(id); });
        if (id == 25177 || id == 25182) {
            a->setCheckable(true);
            views->addAction(a);
            // With details on, 25177 compares true with true and is checked, while 25182 compares
            // false with true and is not. With details off it is the other way round.
            a->setChecked((id == 25177) == (qv::desktop().settings.details != 0));
        }
        for (int c = 0; c < 4; ++c)
            if (id == kChannelIds[c]) {
                a->setCheckable(true);
                channels->addAction(a);
                a->setChecked(c == channel);
            }
    }
    layout->addWidget(toolbar_);
    list_ = new CListBoxCtrl(this);
    list_->setObjectName("desktop_list");
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setRootIsDecorated(false);
    list_->setIconSize(QSize(16, 15));
    list_->setColumnCount(5);
    const int unit = qv::desktop().settings.unit;
    list_->setHeaderLabels({ "data", "res", "type", qv::desk::BytesTitle(unit),
        qv::desk::UndoBytesTitle(unit) });
    const int widths[] = { 175, 100, 75, 75, 75 };
    for (int c = 0; c < 5; ++c)
        list_->setColumnWidth(c, widths[c]);
    list_->header()->setSectionsClickable(true);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(list_, 1);
    status_ = new QLabel(this);
    status_->setObjectName("status");
    layout->addWidget(status_);
    // Runs after the columns exist, since it hides or shows them to match the stored setting.
    setDetails(qv::desktop().settings.details != 0);

    // A click on a row that is already highlighted changes no selection, so it needs its own
    // connection. When both signals arrive, the second run repeats the same choice, because
    // selectFromRows starts afresh each time.
    connect(list_, &QTreeWidget::itemClicked, this, [this] { OnClick(); });
    // However the highlight moves (a typed letter, Home, End, a drag, a key the list takes
    // itself), the arrays it covers are the chosen ones.
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { OnClick(); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { OnDblClick(); });
    connect(list_->header(), &QHeaderView::sectionClicked, this,
        [this](int column) { OnColumnClick(column); });
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupMenu menu(this);
        menu.AppendItem(25018, 0, "duplicate");
        menu.AppendItem(25066, 0, "rename");
        // The position comes in viewport coordinates, hence the mapping through the viewport. A
        // dismissed menu returns null and nothing is run.
        if (QAction* chosen = menu.exec(list_->viewport()->mapToGlobal(at)))
            handle(chosen->data().toInt());
    });
}

// Withdraws the tool source that focusInEvent and selectFromRows set, so the main frame does not
// keep a closed form as its source. The main frame may already be gone at this point.
CFormDesktop::~CFormDesktop()
{
    qv::Guarded("CFormDesktop::~CFormDesktop", [&] {
        if (CMainFrame* main = mainFrame())
            main->ClearToolSource(1);
    });
}

QString CFormDesktop::StatusText() const
{
    return status_->text();
}

void CFormDesktop::setStatus(const std::string& text)
{
    status_->setText(QString::fromStdString(text));
}

// Stores the choice as well as applying it. Column 0, the name, stays visible in both styles.
void CFormDesktop::setDetails(bool details)
{
    qv::desktop().settings.details = details ? 1 : 0;
    list_->setHeaderHidden(!details);
    for (int c = 1; c < 5; ++c)
        list_->setColumnHidden(c, !details);
}

void CFormDesktop::paintEvent(QPaintEvent* event)
{
    CDesktop& d = qv::desktop();
    // Changes made elsewhere just raise the flag, and the list is rebuilt once at the next paint.
    // Lowering it before the rebuild keeps later paints from rebuilding again.
    if (d.updateFlag) {
        d.updateFlag = 0;
        UpdateDesktop();
    }
    QWidget::paintEvent(event);
}

void CFormDesktop::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (CMainFrame* main = mainFrame()) {
        main->SetToolSource(1, 1);
        main->SetUndoText("");
    }
}

void CFormDesktop::UpdateDesktop()
{
    qv::Guarded("CFormDesktop::update_desktop", [&] {
        qv::desktop().updateFlag = 0;
        const int unit = qv::desktop().settings.unit;
        // Remembers the topmost visible row, because clearing the list loses the scroll position.
        // An empty list has no such item and counts as row 0.
        QTreeWidgetItem* top = list_->itemAt(0, 0);
        const int topRow = top ? list_->indexOfTopLevelItem(top) : 0;
        // The rows are rebuilt from the arrays' choice: not a change of it.
        const QSignalBlocker rebuilding(list_);
        list_->clear();
        CDataSpace& space = qv::globalDataSpace();
        CWindowSpace& windows = qv::globalWindowSpace();
        QList<QTreeWidgetItem*> rows;
        std::vector<bool> selected;
        for (int i = 0; i < space.GetCount(); ++i) {
            COstData* a = space.GetData(i);
            if (!a)
                continue;
            // The icon also decides whether the array is listed: a negative result, which depends
            // on its views, the kind mask and its name, leaves it out.
            int icon = qv::desk::IconFor(windows.GetViewFlags(a), kindMask_, a->GetName());
            if (icon < 0)
                continue;
            auto* row = new QTreeWidgetItem;
            row->setText(0, QString::fromUtf8(a->GetName()));
            row->setIcon(0, qv::desk::RowIcon(icon));
            row->setData(0, Qt::UserRole, icon);
            std::string dims;
            a->GetDims(dims);
            row->setText(1, QString::fromStdString(dims));
            row->setText(2, QString::fromUtf8(a->GetTypeName()));
            row->setText(3, QString::number(BytesInUnit(a->GetBytes(), unit)));
            row->setText(4, QString::number(BytesInUnit(a->GetUndoBytes(), unit)));
            for (int c = 1; c < 5; ++c)
                row->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
            rows.append(row);
            selected.push_back((a->GetSelection() & 1) != 0);
        }
        list_->addTopLevelItems(rows);
        // Selection is set after the rows have joined the list, since an item outside a tree
        // widget ignores setSelected.
        for (int i = 0; i < rows.size(); ++i)
            rows[i]->setSelected(selected[std::size_t(i)]);
        // The old top row is limited to the rows that are left: with row 12 on top before and 8
        // rows now, row 7 is brought into view.
        if (!rows.isEmpty())
            list_->scrollToItem(rows[std::min<int>(int(rows.size()) - 1, std::max(topRow, 0))]);
        setStatus(qv::desk::SpaceText(space, unit));
    });
}

// Looks the array up by the name in the row. The result is null for a row out of range and for an
// array that has gone since the list was built.
COstData* CFormDesktop::rowData(int row) const
{
    QTreeWidgetItem* item = list_->topLevelItem(row);
    return item ? namedData(item->text(0)) : nullptr;
}

void CFormDesktop::selectFromRows()
{
    CDataSpace& space = qv::globalDataSpace();
    const int unit = qv::desktop().settings.unit;
    std::string status = qv::desk::SpaceText(space, unit);
    // The old choice is dropped first, so arrays whose rows are no longer highlighted do not stay
    // chosen.
    space.ClearSel(1);
    for (int r = 0; r < list_->topLevelItemCount(); ++r) {
        if (!list_->topLevelItem(r)->isSelected())
            continue;
        if (COstData* a = rowData(r)) {
            // Sets bit 1 and leaves the other selection bits as they are.
            a->SetSelection(a->GetSelection() | 1);
            // The short list hides the size and type columns, so the status text takes in the
            // declarations of the chosen arrays instead.
            if (!qv::desktop().settings.details)
                a->GetDeclaration(status);
        }
    }
    if (CMainFrame* main = mainFrame())
        main->SetToolSource(1, 1);
    setStatus(status);
}

void CFormDesktop::OnClick()
{
    qv::Guarded("CFormDesktop::OnClick", [&] { selectFromRows(); });
}

// Steps from the first highlighted row and ends with a single one. With rows 2, 3 and 5
// highlighted, down starts at 2 and leaves row 3 alone highlighted.
void CFormDesktop::MoveSelection(Direction direction)
{
    qv::Guarded("CFormDesktop::MoveSelection", [&] {
        const int count = list_->topLevelItemCount();
        int first = -1;
        for (int r = 0; r < count && first < 0; ++r)
            if (list_->topLevelItem(r)->isSelected())
                first = r;
        // With nothing highlighted there is no row to step from, so just the choice and the status
        // text are refreshed.
        if (first < 0)
            return selectFromRows();
        const QSignalBlocker moving(list_); // one choice once the row has moved
        // Report style is one column of rows; list style flows in columns too, so left and
        // right step like up and down.
        int next = direction == kUp || direction == kLeft ? first - 1 : first + 1;
        // A neighbour whose array no longer exists is treated like the edge of the list.
        if (next >= 0 && next < count && rowData(next)) {
            list_->clearSelection();
            list_->topLevelItem(next)->setSelected(true);
            list_->setCurrentItem(list_->topLevelItem(next));
        } else {
            // At the edge the row stays selected and its array stays chosen.
            list_->clearSelection();
            list_->topLevelItem(first)->setSelected(true);
        }
        // Called directly because the blocked list did not report the new highlight.
        selectFromRows();
    });
}

void CFormDesktop::OnDblClick()
{
    qv::Guarded("CFormDesktop::OnDblClick", [&] {
        COstData* a = nullptr;
        // With several rows highlighted, the first one whose array still exists is taken.
        for (int r = 0; r < list_->topLevelItemCount() && !a; ++r)
            if (list_->topLevelItem(r)->isSelected())
                a = rowData(r);
        if (!a)
            return;
        // An array that already has a matching view gets that window brought forward, restored if
        // minimized, and no editor is opened.
        if (CMdiView* view = qv::globalWindowSpace().FindView(a, 0xE00000)) {
            CMainFrame* main = mainFrame();
            if (QMdiSubWindow* frame = main ? main->FrameOf(view) : nullptr) {
                if (frame->isMinimized())
                    frame->showNormal();
                main->MdiArea()->setActiveSubWindow(frame);
            }
            return;
        }
        // An array without any bytes opens no editor.
        if (a->GetBytes())
            CMdiEdit::DisplayWindow(a);
    });
}

void CFormDesktop::OnColumnClick(int column)
{
    qv::Guarded("CFormDesktop::OnColumnClick", [&] {
        if (column != 3 && column != 4)
            return;
        int& unit = qv::desktop().settings.unit;
        // Steps the unit through 0, 1, 2 and back to 0. The reference changes the stored setting
        // itself, which UpdateDesktop then reads for the new figures.
        unit = (unit + 1) % 3;
        list_->headerItem()->setText(3, qv::desk::BytesTitle(unit));
        list_->headerItem()->setText(4, qv::desk::UndoBytesTitle(unit));
        UpdateDesktop();
        qv::desktop().updateFlag = 1;
    });
}

void CFormDesktop::OnOpen(bool twoD)
{
    qv::Guarded(twoD ? "CFormDesktop::OnOpen2d" : "CFormDesktop::OnOpen1d", [&] {
        // Names are gathered before any window opens, because a rebuild of the list deletes its
        // row items while the copied names stay usable.
        QStringList names;
        for (int r = 0; r < list_->topLevelItemCount(); ++r)
            if (list_->topLevelItem(r)->isSelected())
                names << list_->topLevelItem(r)->text(0);
        const int channel = qv::desktop().settings.channel;
        for (const QString& name : names) {
            // The array is looked up again just before use. One that has gone, or already has a
            // matching view, is passed over.
            COstData* a = namedData(name);
            // An array without elements goes on to the window, which refuses it and says why.
            if (!a || qv::globalWindowSpace().FindView(a, 0xE00000))
                continue;
            if (twoD)
                C2d::DisplayWindow(a, channel, 100.0f, 1);
            else
                C1d::DisplayWindow(a, channel, -1);
        }
        if (CMainFrame* main = mainFrame())
            main->UpdateAll();
    });
}

// Unlike a double click, this acts on every highlighted row and goes to the editor even if the
// array has another view or no bytes.
void CFormDesktop::OnEdit()
{
    qv::Guarded("CFormDesktop::OnEdit", [&] {
        QStringList names;
        for (int r = 0; r < list_->topLevelItemCount(); ++r)
            if (list_->topLevelItem(r)->isSelected())
                names << list_->topLevelItem(r)->text(0);
        for (const QString& name : names)
            if (COstData* a = namedData(name))
                CMdiEdit::DisplayWindow(a);
    });
}

void CFormDesktop::OnDuplicate()
{
    qv::Guarded("CFormDesktop::OnDuplicate", [&] {
        CDataSpace& space = qv::globalDataSpace();
        // The chosen arrays first: copies join the space while the loop runs.
        std::vector<COstData*> chosen;
        const int n = space.CountSel(1);
        for (int i = 0; i < n; ++i)
            if (COstData* a = space.GetSel(1, i))
                chosen.push_back(a);
        for (COstData* a : chosen) {
            // The pointers were collected before the loop, so each is checked against the space
            // again before it is used.
            if (!space.IsDataValid(a))
                continue;
            setStatus(a->GetName());
            // An array with a matching view leaves the duplication to that view, which receives
            // the same command number.
            if (CMdiView* view = qv::globalWindowSpace().FindView(a, 0xE00000)) {
                view->HandleCommand(25018);
                continue;
            }
            if (COstData* copy = a->Duplicate()) {
                std::string name = a->GetName();
                // The copy starts unchosen, so the choice stays on the originals.
                copy->SetSelection(0);
                space.AddToList(copy, name.c_str());
            }
        }
        UpdateDesktop();
    });
}

// Gives the named array a single double as its content, creating the array if the name is not in
// use yet.
void CFormDesktop::Declare(const char* name, double value)
{
    qv::Guarded("CFormDesktop::Declare", [&] {
        CDataSpace& space = qv::globalDataSpace();
        COstData* a = space.FindData(name);
        if (!a)
            a = space.NewData(name);
        if (!a)
            return;
        COstData fresh;
        // One element of the 8-byte real type is exactly what the memcpy below fills. Changing the
        // type without the copied value would break this.
        fresh.SetTypeRes(qv::kTypeR8, 1, 1, 1, 1, 1, 1);
        if (!fresh.Allocate())
            return;
        std::memcpy(fresh.GetBuffer(), &value, sizeof value);
        a->NewUndo(name, &fresh);
        // An open view of the array still shows the old content until it is redrawn.
        if (CMdiView* view = qv::globalWindowSpace().FindView(a, 0x200000))
            view->Redraw(true, true);
        qv::desktop().updateFlag = 1;
        UpdateDesktop();
    });
}

void CFormDesktop::OnFreeUndo()
{
    qv::Guarded("CFormDesktop::OnFreeUndo", [&] {
        CDataSpace& space = qv::globalDataSpace();
        // Goes through the whole data space, not just the chosen or listed arrays.
        for (int i = 0; i < space.GetCount(); ++i)
            if (COstData* a = space.GetListItem(i))
                a->NoUndo();
        UpdateDesktop();
    });
}

void CFormDesktop::ApplyKindChoice(unsigned bit)
{
    // From mask 7, bit 2 gives 2 when exclusive and 5 when toggling. Toggling it once more gives 7
    // again.
    if (exclusive_)
        kindMask_ = bit;
    else
        kindMask_ ^= bit;
    qv::desktop().updateFlag = 1;
    UpdateDesktop();
}

// When set, the hook receives the finished menu in place of exec and returns the chosen action, or
// null for none, so a choice can be made without showing the menu.
std::function<QAction*(QMenu&)>& CFormDesktop::KindMenuHook()
{
    static std::function<QAction*(QMenu&)> hook;
    return hook;
}

void CFormDesktop::trackKindMenu()
{
    PopupMenu menu(this);
    struct Item {
        int id;
        unsigned bit;
        const char* text;
    } items[] = { { 25139, 1, "binary" }, { 25136, 2, "1d" }, { 25137, 4, "2d" } };
    for (const Item& it : items) {
        // Kinds outside kFullMask are not offered.
        if (!(kFullMask & it.bit))
            continue;
        menu.AppendItem(it.id, 0, it.text);
        QAction* a = menu.actions().back();
        a->setCheckable(true);
        a->setChecked((kindMask_ & it.bit) != 0);
    }
    QAction* chosen = KindMenuHook() ? KindMenuHook()(menu) : menu.exec(QCursor::pos());
    // Dismissing the menu leaves the mask and the list as they were.
    if (chosen)
        for (const Item& it : items)
            if (chosen->data().toInt() == it.id)
                ApplyKindChoice(it.bit);
}

// Runs one command and returns true if the id belongs to the form, false if it is for someone else
// to handle. A new id also needs an entry in state().
bool CFormDesktop::handle(int id)
{
    CMainFrame* main = mainFrame();
    switch (id) {
    case 25179:
        list_->FreeSelected();
        // The other windows are updated before the list is rebuilt, so they do not wait for the
        // next refresh to learn of the freed arrays.
        if (main)
            main->UpdateAll();
        UpdateDesktop();
        return true;
    case 25180:
        OnFreeUndo();
        return true;
    case 25186:
        OnOpen(false);
        return true;
    case 25187:
        OnOpen(true);
        return true;
    case 25178:
        OnEdit();
        return true;
    case 25174:
        qv::allocWindow().DisplayWindow();
        return true;
    case 25177:
    case 25182:
        setDetails(id == 25177);
        // The command need not come from the toolbar button, so its check mark is set here. The
        // action group unchecks the other one.
        for (QAction* a : toolbar_->actions())
            if (a->data().toInt() == id)
                a->setChecked(true);
        qv::desktop().updateFlag = 1;
        update();
        return true;
    case 25135:
        kindMask_ = kFullMask;
        UpdateDesktop();
        return true;
    case 25145:
    case 25144:
        // Must be set before the menu runs, since ApplyKindChoice reads it to choose between
        // replacing and toggling.
        exclusive_ = id == 25145;
        trackKindMenu();
        return true;
    case 25057:
        Declare("pi", 3.141592653589793);
        return true;
    case 25019:
        Declare("e", 2.718281828459045);
        return true;
    case 25066:
        qv::renameTool().OpenTool();
        return true;
    case 25018:
        OnDuplicate();
        return true;
    case 25514:
        MoveSelection(kUp);
        return true;
    case 25194:
        MoveSelection(kDown);
        return true;
    case 20333:
        MoveSelection(kLeft);
        return true;
    case 25411:
        MoveSelection(kRight);
        return true;
    default:
        break;
    }
    for (int c = 0; c < 4; ++c)
        if (id == kChannelIds[c]) {
            // Windows already open are not touched: OnOpen reads this setting for the ones it
            // opens next.
            qv::desktop().settings.channel = c;
            for (QAction* a : toolbar_->actions())
                if (a->data().toInt() == id)
                    a->setChecked(true);
            return true;
        }
    return false;
}

// Answers for the same ids that handle() accepts. An empty result means the command is not the
// form's.
std::optional<qv::CommandState> CFormDesktop::state(int id) const
{
    static const int own[] = { 25179, 25180, 25186, 25187, 25178, 25174, 25135, 25145, 25144,
        25057, 25019, 25018, 25066, 25514, 25194, 20333, 25411 };
    for (int o : own)
        if (o == id)
            return qv::CommandState {};
    if (id == 25177 || id == 25182) {
        qv::CommandState s;
        s.checked = (id == 25177) == (qv::desktop().settings.details != 0);
        return s;
    }
    for (int c = 0; c < 4; ++c)
        if (id == kChannelIds[c]) {
            qv::CommandState s;
            s.checked = qv::desktop().settings.channel == c;
            return s;
        }
    return std::nullopt;
}

// ---------------------------------------------------------------- frame

CFrameDesktop::CFrameDesktop()
    : CFormFrame("desktop_frame", PlaceOf(qv::desktop().settings, 100, 80),
        "CFrameDesktop::OnDestroy", [] { qv::desktop().SaveLocation(); })
{
}

CFormDesktop* CFrameDesktop::Form() const
{
    return qobject_cast<CFormDesktop*>(widget());
}

// ---------------------------------------------------------------- window object

CDesktop::CDesktop()
    : template_ { "CDesktop", 115, "data desktop" }
{
}

bool CDesktop::IsActive() const
{
    CMainFrame* main = mainFrame();
    // Qt keeps the current subwindow when the application loses the focus, whereas the active one
    // becomes null.
    return main && frame_ && displayed && main->MdiArea()->currentSubWindow() == frame_.data();
}

void CDesktop::InitWindow()
{
    qv::Guarded("CDesktop::InitWindow", [&] {
        // The window opens at start-up only if the stored view flag asks for it.
        if (settings.viewFlag)
            DisplayWindow();
    });
}

void CDesktop::DisplayWindow()
{
    qv::Guarded("CDesktop::DisplayWindow", [&] {
        CMainFrame* main = mainFrame();
        if (!main)
            return;
        // Either sign that the window has gone leads to a new one. A window that is still open is
        // reused and just placed, restored and activated below.
        if (!displayed || !frame_) {
            auto* frame = new CFrameDesktop;
            auto* form = new CFormDesktop;
            frame->setWidget(form);
            main->MdiArea()->addSubWindow(frame);
            frame->setWindowTitle("data desktop");
            const auto& s = settings;
            // Stored edges become a size of at least 100 by 80: left 10 and right 60 would give 50
            // and are widened to 100.
            frame->setGeometry(
                s.left, s.top, std::max(s.right - s.left, 100), std::max(s.bottom - s.top, 80));
            // The frame keeps the address of this counter, which stays valid because the desktop
            // object is static and outlives it.
            frame->displayedFlag = &displayed;
            displayed = 1;
            frame_ = frame;
            frame->show();
        }
        updateFlag = 1;
        // Moved and shrunk into the MDI client area.
        QRect area = main->MdiArea()->viewport()->rect();
        QRect r = frame_->geometry();
        // An area without size offers nothing to fit into, so the frame keeps its geometry.
        if (area.width() > 0 && area.height() > 0) {
            // Shrinking comes before moving, because clamp needs an upper bound that is not below
            // 0. In an area 800 wide, a frame 300 wide at 700 moves to 500.
            r.setWidth(std::min(r.width(), area.width()));
            r.setHeight(std::min(r.height(), area.height()));
            r.moveLeft(std::clamp(r.left(), 0, area.width() - r.width()));
            r.moveTop(std::clamp(r.top(), 0, area.height() - r.height()));
            frame_->setGeometry(r);
        }
        if (frame_->isMinimized())
            frame_->showNormal();
        main->MdiArea()->setActiveSubWindow(frame_);
        if (CFormDesktop* form = Form())
            form->UpdateDesktop();
    });
}

void CDesktop::ToggleWindow()
{
    qv::Guarded("CDesktop::ToggleWindow", [&] {
        if (displayed && frame_) {
            // The place is saved while the frame still exists, so reopening can use it.
            SaveLocation();
            frame_->close();
            displayed = 0;
        } else {
            DisplayWindow();
        }
    });
}

void CDesktop::EnableWindow(bool enable)
{
    if (displayed && frame_)
        frame_->setEnabled(enable);
}

void CDesktop::UpdateViews()
{
    qv::Guarded("CDesktop::UpdateViews", [&] {
        if (!displayed || !frame_)
            return;
        // Raises the flag and asks for a repaint. Several calls before that repaint lead to one
        // rebuild in paintEvent.
        updateFlag = 1;
        if (CFormDesktop* form = Form())
            form->update();
    });
}

void CDesktop::SaveLocation()
{
    qv::Guarded("CDesktop::SaveLocation", [&] {
        if (frame_)
            frame_->StoreLocation(settings);
    });
}

void CDesktop::PrintfOptions(std::FILE* file)
{
    qv::Guarded("CDesktop::PrintfOptions", [&] {
        // A closed window has no current place, so the one saved earlier is written unchanged.
        if (displayed)
            SaveLocation();
        settings.displayed = displayed;
        settings.Printf(file);
    });
}

void CDesktop::ScanfOptions(OptionReader& reader)
{
    settings.Scanf(reader);
}

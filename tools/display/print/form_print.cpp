/*
 * Binds the print composer's widgets to a PrintComposer and to the options held by the owning
 * CPrint. Buttons, menus, toolbar actions and caret commands arrive as integer ids in handle,
 * which changes the composer or the options and then redraws the grid and the current cell from
 * them. readControls copies the page-level boxes into the fields and refreshControls writes the
 * fields back, so a command that depends on typed values has to read before it refreshes. Windows
 * enter the cells through OnAccept, from the selected list rows, or through OnDraw, from the
 * owner's pendingWindow.
 */
#include "tools/display/print/form_print.h"

#include "core/diagnostics.h"
#include "core/mdi_view.h"
#include "core/window_space.h"
#include "resources/command_ids.h"
#include "shell/color_ref.h"
#include "shell/controls/command_icon.h"
#include "shell/controls/controls.h"
#include "shell/controls/plot_controls.h"
#include "shell/desk/desktop.h"
#include "shell/main_frame.h"
#include "shell/modal.h"
#include "tools/display/print/print.h"
#include "tools/display/print/print_page.h"
#include "views/base/mdi_doc.h"
#include "views/base/view_base.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include <charconv>
#include <cmath>
#include <cstdio>

using namespace qv::display;

namespace {

// Control and command ids of the form.
enum : int {
    kFirstCell = 20385, // 64 cell buttons: 20385 + 8 x row + column
    kLastCell = 20448,
    kCaptionMenu = 20449,
    kCaptionCheck = 20450,
    kClear = 20451,
    kDateCheck = 20452,
    kUseZCheck = 20453,
    kFont = 20454,
    kAccept = 20456,
    kCaptionEdit = 20457,
    kOverwriteCheck = 20459,
    kStuffCheck = 20460,
    kWindowLevelMenu = 20461,
    kWindowLevelCheck = 20462,
    kColor = 20463,
    kClose = 25377,
    kPreview = 25378,
    kPrint = 25379,
    kEnter = 25380,
    kFileTypePrint = 57607,
    kFree = 25038,
    kReport = 25177,
    kList = 25182,
    kKind1d = 25212,
    kKind2d = 25213,
    kKindRgb = 25214,
    kKindXy = 25215,
};

constexpr int kPitch = 20; // cell buttons: 18 x 18 every 20 pixels
constexpr int kCellSize = 18;
constexpr int kGridLeft = 20;

// The kind a toolbar kind button stands for.
int kindOfButton(int id)
{
    switch (id) {
    case kKind1d:
        return CMdiView::kKind1d;
    case kKind2d:
        return CMdiView::kKind2d;
    case kKindXy:
        return CMdiView::kKindXy;
    case kKindRgb:
        return CMdiView::kKindRgb;
    default:
        // handle takes 0 to mean that the id is not a kind button and goes on to its switch.
        return 0;
    }
}

// A live window's kind bits; 0 for an empty cell or a window that is gone.
int cellKind(const PrintCell& cell)
{
    const WindowItem* window = cell.window.get();
    return window ? window->kind : 0;
}

} // namespace

namespace qv::display {

// The kind bits are tested in the order 1d, 2d, xy, rgb and the first match decides, so a value
// with several bits set still gets one label. With no known bit, as for an empty cell, the picture
// stays light grey and unlabelled.
QPixmap CellPicture(int kind, bool current)
{
    struct Look {
        const char* label;
        QColor fill;
    };
    Look look { "", QColor(236, 236, 236) };
    if (kind & CMdiView::kKind1d)
        look = { "1d", QColor(200, 224, 250) };
    else if (kind & CMdiView::kKind2d)
        look = { "2d", QColor(200, 236, 208) };
    else if (kind & CMdiView::kKindXy)
        look = { "xy", QColor(236, 210, 240) };
    else if (kind & CMdiView::kKindRgb)
        look = { "rgb", QColor(250, 226, 196) };
    QPixmap pixmap(kCellSize, kCellSize);
    pixmap.fill(current ? look.fill.darker(125) : look.fill);
    QPainter p(&pixmap);
    p.setPen(current ? QPen(Qt::black, 2) : QPen(QColor(128, 128, 128), 1));
    // The rectangles are inset by half the pen width so that the outline is not clipped. The 2
    // pixel pen on a 16 x 16 rectangle at 1 covers 0 to 18, and the 1 pixel pen on a 17 x 17
    // rectangle at 0.5 covers the same span.
    p.drawRect(current ? QRectF(1, 1, kCellSize - 2, kCellSize - 2)
                       : QRectF(0.5, 0.5, kCellSize - 1, kCellSize - 1));
    if (*look.label) {
        QFont font = p.font();
        font.setPixelSize(8);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRect(0, 0, kCellSize, kCellSize), Qt::AlignCenter, look.label);
    }
    return pixmap;
}

PrintCellButton::PrintCellButton(int i, QWidget* parent)
    : QAbstractButton(parent)
    , id(i)
{
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(kCellSize, kCellSize);
}

void PrintCellButton::SetPicture(int kind, bool current)
{
    // UpdateCellImages calls this for the whole visible grid after every move, so unchanged
    // buttons return here without a repaint.
    if (kind_ == kind && current_ == current)
        return;
    kind_ = kind;
    current_ = current;
    update();
}

void PrintCellButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, CellPicture(kind_, current_));
}

PrintColorBox::PrintColorBox(QWidget* parent)
    : QAbstractButton(parent)
{
    setFixedSize(sizeHint());
}

void PrintColorBox::SetColor(std::uint32_t color)
{
    // Drops the top byte, so Color() returns a 24-bit value whatever the caller passed.
    color_ = color & 0xffffff;
    update();
}

void PrintColorBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.setPen(palette().color(QPalette::Shadow));
    p.drawRect(r);
    // At the fixed size of 40 x 20 the outline lies on columns 0 and 39 and the fill covers
    // columns 2 to 37, which leaves a one pixel gap all round.
    p.fillRect(r.adjusted(2, 2, -1, -1), qv::ColorOf(color_));
}

} // namespace qv::display

// ---------------------------------------------------------------- the form

CFormPrint::CFormPrint(CPrint& o, QWidget* parent)
    : CMfiForm(nullptr, parent)
    , owner(o)
    , composer(o.options)
{
    setObjectName("print_form");
    auto* layout = new QGridLayout(this);

    toolbar = new QToolBar(this);
    toolbar->setIconSize(QSize(16, 15));
    // Table of the toolbar from left to right; an entry without text becomes a separator.
    const struct {
        int id;
        const char* text;
    } buttons[] = { { kFree, "free" }, { 0, nullptr }, { kList, "list" }, { kReport, "details" },
        { 0, nullptr }, { kKind1d, "1d" }, { kKind2d, "2d" }, { kKindXy, "xy" },
        { kKindRgb, "rgb" } };
    auto* views = new QActionGroup(this);
    for (const auto& b : buttons) {
        if (!b.text) {
            toolbar->addSeparator();
            continue;
        }
        QAction* a = toolbar->addAction(b.text);
        a->setData(b.id);
        a->setToolTip(b.text);
        // "free" is a one-shot command and holds no state. "list" and "details" share an action
        // group, which is exclusive by default, while the kind buttons stay outside it and can be
        // checked in any combination.
        a->setCheckable(b.id != kFree);
        if (b.id == kList || b.id == kReport)
            views->addAction(a);
        // triggered is emitted for a user's click but not by setChecked, so OnInitialUpdate and
        // setDetails can set check marks without running handle again.
        connect(a, &QAction::triggered, this, [this, id = b.id] { handle(id); });
    }
    qv::controls::ApplyCommandIcons(toolbar);
    layout->addWidget(toolbar, 0, 0, 1, 2);

    // Left: the windows and how they are placed.
    auto* left = new QGridLayout;
    list = new CListBoxCtrl(this);
    list->setObjectName("print_windows");
    list->setHeaderLabels({ "display", "depth" });
    list->headerItem()->setTextAlignment(1, Qt::AlignRight);
    list->setColumnWidth(0, 150);
    list->setColumnWidth(1, 50);
    list->setIconSize(QSize(16, 15));
    list->setMinimumSize(220, 200);
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { handle(kAccept); });
    left->addWidget(list, 0, 0, 1, 2);
    stuffCheck = new QCheckBox("stuff image volume", this);
    overwriteCheck = new QCheckBox("overwrite caption", this);
    acceptButton = new QPushButton("accept", this);
    left->addWidget(stuffCheck, 1, 0, 1, 2);
    left->addWidget(overwriteCheck, 2, 0);
    left->addWidget(acceptButton, 2, 1);
    layout->addLayout(left, 1, 0);

    // Right: the current cell, the page and the grid.
    auto* right = new QGridLayout;
    fontButton = new QPushButton(this);
    dateCheck = new QCheckBox("show date", this);
    right->addWidget(fontButton, 0, 0, 1, 2);
    right->addWidget(dateCheck, 0, 2, 1, 2);
    windowLevelMenu = new CButtonMenu(this);
    windowLevelMenu->setFixedSize(18, 18);
    windowLevelCheck = new QCheckBox("show window/level", this);
    colorBox = new PrintColorBox(this);
    colorBox->setToolTip("color");
    right->addWidget(windowLevelMenu, 1, 0);
    right->addWidget(windowLevelCheck, 1, 1, 1, 2);
    right->addWidget(colorBox, 1, 3);
    captionMenu = new CButtonMenu(this);
    captionMenu->setFixedSize(18, 18);
    captionCheck = new QCheckBox("caption", this);
    captionEdit = new CEditForm(this);
    captionEdit->setObjectName("print_caption");
    right->addWidget(captionMenu, 2, 0);
    right->addWidget(captionCheck, 2, 1);
    right->addWidget(captionEdit, 2, 2, 1, 2);
    zEdit = new CEditForm(this);
    zEdit->setObjectName("print_z");
    useZCheck = new QCheckBox("use display z", this);
    right->addWidget(new QLabel("z", this), 3, 0);
    right->addWidget(zEdit, 3, 1);
    right->addWidget(useZCheck, 3, 2, 1, 2);
    auto arrow = [this](Qt::ArrowType type, const char* name, const char* tip) {
        auto* b = new QToolButton(this);
        b->setArrowType(type);
        b->setObjectName(name);
        b->setToolTip(tip);
        return b;
    };
    columnsFewer = arrow(Qt::LeftArrow, "columns_fewer", "one column fewer");
    columnsMore = arrow(Qt::RightArrow, "columns_more", "one column more");
    rowsFewer = arrow(Qt::UpArrow, "rows_fewer", "one row fewer");
    rowsMore = arrow(Qt::DownArrow, "rows_more", "one row more");
    auto* updowns = new QHBoxLayout;
    updowns->addWidget(columnsFewer);
    updowns->addWidget(columnsMore);
    updowns->addSpacing(8);
    updowns->addWidget(rowsFewer);
    updowns->addWidget(rowsMore);
    updowns->addStretch(1);
    right->addLayout(updowns, 4, 0, 1, 4);

    grid = new QWidget(this);
    grid->setObjectName("print_grid");
    // Buttons for the largest grid are created once, and LayoutGrid later shows or hides them. Row
    // 2, column 3 gets id 20385 + 19 = 20404 and sits at x = 80, y = 40.
    for (int r = 0; r < kMaxPrintGrid; ++r)
        for (int c = 0; c < kMaxPrintGrid; ++c) {
            const int id = kFirstCell + kMaxPrintGrid * r + c;
            auto* b = new PrintCellButton(id, grid);
            b->move(kGridLeft + kPitch * c, kPitch * r);
            connect(b, &QAbstractButton::clicked, this, [this, id] { handle(id); });
            cellButtons[static_cast<std::size_t>(kMaxPrintGrid * r + c)] = b;
        }
    status = new QLabel(grid);
    status->setObjectName("print_status");
    status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    status->resize(kGridLeft + kPitch * kMaxPrintGrid, 34);
    // Leaves room for the status label below a full grid: with 8 rows LayoutGrid puts it at y =
    // 160, and its 34 pixels end at 194, inside the height of 196.
    grid->setFixedSize(kGridLeft + kPitch * kMaxPrintGrid + 4, kPitch * kMaxPrintGrid + 36);
    right->addWidget(grid, 5, 0, 1, 4);

    clearButton = new QPushButton("clear", this);
    previewButton = new QPushButton("print preview", this);
    printButton = new QPushButton("print", this);
    closeButton = new QPushButton("close", this);
    auto* bottom = new QHBoxLayout;
    for (QPushButton* b : { clearButton, previewButton, printButton, closeButton })
        bottom->addWidget(b);
    right->addLayout(bottom, 6, 0, 1, 4);
    layout->addLayout(right, 1, 1);

    const std::pair<QAbstractButton*, int> clicks[]
        = { { stuffCheck, kStuffCheck }, { overwriteCheck, kOverwriteCheck },
              { acceptButton, kAccept }, { fontButton, kFont }, { dateCheck, kDateCheck },
              { windowLevelMenu, kWindowLevelMenu }, { windowLevelCheck, kWindowLevelCheck },
              { colorBox, kColor }, { captionMenu, kCaptionMenu }, { captionCheck, kCaptionCheck },
              { useZCheck, kUseZCheck }, { clearButton, kClear }, { previewButton, kPreview },
              { printButton, kPrint }, { closeButton, kClose } };
    // clicked is not emitted by setChecked, so ShowCell and refreshControls can fill the check
    // boxes without sending commands. The capture copies id by name because a structured binding
    // cannot be captured directly before C++20.
    for (const auto& [button, id] : clicks)
        connect(button, &QAbstractButton::clicked, this, [this, id = id] { handle(id); });
    connect(columnsMore, &QToolButton::clicked, this, [this] { changeGrid(true, -1); });
    connect(columnsFewer, &QToolButton::clicked, this, [this] { changeGrid(true, 1); });
    connect(rowsFewer, &QToolButton::clicked, this, [this] { changeGrid(false, -1); });
    connect(rowsMore, &QToolButton::clicked, this, [this] { changeGrid(false, 1); });
    // textEdited reports typing and not setText, and showing_ blocks the handler as well while
    // ShowCell fills the box, so a displayed caption is not written back as if the user had
    // entered it.
    connect(captionEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (showing_)
            return;
        composer.SetCaption(text.toStdString());
        captionCheck->setChecked(true);
    });
    // Return in either edit box commits the page settings and moves on from the current cell, as
    // described at kEnter in handle.
    for (CEditForm* edit : { captionEdit, zEdit })
        connect(edit, &QLineEdit::returnPressed, this, [this] { handle(kEnter); });
}

qv::display::PrintCellButton* CFormPrint::CellButton(int row, int column) const
{
    // The grid loops below use the result without a null test, so they depend on the composer's
    // row and column counts staying within kMaxPrintGrid.
    if (row < 0 || column < 0 || row >= kMaxPrintGrid || column >= kMaxPrintGrid)
        return nullptr;
    return cellButtons[static_cast<std::size_t>(kMaxPrintGrid * row + column)];
}

// Finds an action by the id stored in its data. Separators carry no data and read as 0, so 0
// cannot serve as a button id.
QAction* CFormPrint::ToolButton(int id) const
{
    for (QAction* a : toolbar->actions())
        if (a->data().toInt() == id)
            return a;
    return nullptr;
}

void CFormPrint::OnInitialUpdate()
{
    qv::Guarded("CFormPrint::OnInitialUpdate", [&] {
        windowLevelMenu->ResetMenu();
        // Ids 1024 to 1033 of both menus form one range that handle passes to menuCommand. A new
        // item needs an id inside that range, or the range test there has to grow with it.
        const std::pair<int, const char*> wlItems[] = { { 1025, "turn off for all" },
            { 1024, "turn on for all" }, { 1027, "set default off" }, { 1026, "set default on" },
            { 1028, "set default color" }, { 1029, "set color for all" } };
        for (const auto& [id, text] : wlItems)
            windowLevelMenu->AppendMenu(id, text);
        captionMenu->ResetMenu();
        const std::pair<int, const char*> captionItems[] = { { 1031, "turn off for all" },
            { 1030, "turn on for all" }, { 1033, "set default off" }, { 1032, "set default on" } };
        for (const auto& [id, text] : captionItems)
            captionMenu->AppendMenu(id, text);
        // Brings the buttons in line with checkedKinds, which is 0 in a new form; setChecked does
        // not reach handle, so the mask itself is not touched.
        for (int id : { kKind1d, kKind2d, kKindXy, kKindRgb })
            if (QAction* a = ToolButton(id))
                a->setChecked(false);
        setDetails(owner.options.details != 0);
        LayoutGrid();
        FillWindowList();
        composer.SetCurrent(0);
        UpdateCellImages();
        ShowCell();
        refreshControls();
    });
    CMfiForm::OnInitialUpdate();
}

// ---------------------------------------------------------------- drawing

void CFormPrint::OnDraw()
{
    // A pending window is placed before the refresh, so the rebuilt list and cell pictures already
    // reflect the placement.
    qv::Guarded("CFormPrint::OnDraw", [&] {
        if (owner.pendingWindow)
            placePending();
        if (owner.refresh) {
            // Cleared before the rebuild, so a refresh requested while it runs stays set for the
            // next draw.
            owner.refresh = 0;
            FillWindowList();
            UpdateCellImages();
            ShowCell();
        }
        refreshControls();
    });
}

void CFormPrint::placePending()
{
    WindowItem* window = owner.pendingWindow;
    // Taken out of the owner first, so a window is placed once and later draws do not place it
    // again, even if this attempt returns early.
    owner.pendingWindow = nullptr;
    if (!window || !window->view)
        return;
    int c = composer.Current();
    placeWindow(window, c);
    composer.SetCurrent(c);
    UpdateCellImages();
    ShowCell();
}

// Hands one window to the composer, starting at cell c. A view that is not a CViewBase yields 0
// and leaves c as it was; c is a reference, so a caller can pass the same variable on for the next
// window and then to SetCurrent.
int CFormPrint::placeWindow(WindowItem* window, int& c)
{
    auto* view = dynamic_cast<CViewBase*>(window->view);
    if (!view)
        return 0;
    const CMdiDoc* doc = view->Document();
    const int n = composer.PlaceView(window, *view, view->Look(), doc ? doc->m_suffix : "", c);
    view->ShowPosition();
    return n;
}

// Rebuilds the list from the global window space, leaving out entries without a view and kinds the
// filter rejects. Clearing the list also drops the selection, so a caller that needs the selected
// rows must use them first.
void CFormPrint::FillWindowList()
{
    list->clear();
    const int filter = KindFilter(checkedKinds);
    CWindowSpace& windows = qv::globalWindowSpace();
    for (int i = 0; i < windows.GetCount(); ++i) {
        WindowItem* item = windows.GetData(i);
        if (!item || !item->view || !KindListed(item->kind, filter))
            continue;
        auto* row = new QTreeWidgetItem(list);
        row->setText(0, QString::fromUtf8(item->name));
        row->setIcon(0, qv::desk::RowIcon(CMdiView::ListImage(item->kind)));
        // The row keeps a plain pointer and does not own the window. It can go stale before the
        // next refill, which is why OnAccept asks the window space about it before using it.
        row->setData(0, Qt::UserRole, QVariant::fromValue<void*>(item));
        row->setText(1, QString::number(item->view->AxisLength()));
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
}

// Shows the top left part of the fixed button array that matches the composer's grid. It has to
// run whenever the number of rows or columns may have changed, because UpdateCellImages does not
// hide buttons.
void CFormPrint::LayoutGrid()
{
    const int columns = composer.Columns();
    const int rows = composer.Rows();
    for (int r = 0; r < kMaxPrintGrid; ++r)
        for (int c = 0; c < kMaxPrintGrid; ++c)
            CellButton(r, c)->setVisible(c < columns && r < rows);
    // The label sits under the last row but never higher than under the second: 1 and 2 rows both
    // give y = 20 + 18 + 2 = 40, and 5 rows give y = 100.
    const int statusRow = std::max(rows - 1, 1);
    status->move(kGridLeft - kCellSize, kPitch * statusRow + kCellSize + 2);
}

void CFormPrint::UpdateCellImages()
{
    const int columns = composer.Columns();
    const int rows = composer.Rows();
    const int current = composer.Current();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // Cells are numbered by the current column count, buttons by the fixed width of 8.
            // With 3 columns, row 1, column 2 is cell 1 x 3 + 2 = 5, but its button is entry 10 of
            // cellButtons.
            const int index = r * columns + c;
            const int kind = cellKind(composer.cells[static_cast<std::size_t>(index)]);
            // A window of another kind keeps the picture the button had.
            if (kind && CMdiView::ListImage(kind) < 0)
                continue;
            CellButton(r, c)->SetPicture(kind & kPrintKinds, index == current);
        }
    colorBox->update();
}

// Fills the cell controls from the composer. It overwrites the status text, so a message of its
// own must be set after this call, as menuCommand does.
void CFormPrint::ShowCell()
{
    const CellDisplay d = composer.ShowCell();
    showing_ = true;
    status->setText(QString::fromStdString(d.status));
    captionEdit->setText(QString::fromStdString(d.caption));
    captionCheck->setChecked(d.captionFlag != 0);
    windowLevelCheck->setChecked(d.windowLevelFlag != 0);
    colorBox->SetColor(d.color);
    showing_ = false;
    // Called after showing_ is cleared, because refreshControls sets and clears the same flag and
    // would end the guard early if it ran in between.
    refreshControls();
}

// Copies the page-level boxes into the composer and the options. Caption, caption flag and
// window/level flag are not read here; they are sent to the composer as the user changes them.
void CFormPrint::readControls()
{
    composer.stuff = stuffCheck->isChecked() ? 1 : 0;
    owner.options.overwrite = overwriteCheck->isChecked() ? 1 : 0;
    owner.options.date = dateCheck->isChecked() ? 1 : 0;
    owner.options.useScroll = useZCheck->isChecked() ? 1 : 0;
    const std::string text = zEdit->text().trimmed().toStdString();
    std::uint64_t z = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), z);
    // The whole text must be a decimal number that fits 64 bits. " 12 " is trimmed and gives 12,
    // while "12a", "-1", an empty box or an overflow leaves the former z, which the next
    // refreshControls shows again.
    if (error == std::errc() && end == text.data() + text.size())
        composer.z = z;
}

// The reverse of readControls. It replaces the text of the z box, so a z that has been typed but
// not read yet is lost here.
void CFormPrint::refreshControls()
{
    showing_ = true;
    stuffCheck->setChecked(composer.stuff != 0);
    overwriteCheck->setChecked(owner.options.overwrite != 0);
    dateCheck->setChecked(owner.options.date != 0);
    useZCheck->setChecked(owner.options.useScroll != 0);
    zEdit->setText(QString::number(composer.z));
    // A z can be typed only while the display's own z is not in use.
    zEdit->setEnabled(owner.options.useScroll == 0);
    fontButton->setText(QString::fromLatin1(owner.options.font.faceName));
    showing_ = false;
}

// ---------------------------------------------------------------- commands

void CFormPrint::OnAccept()
{
    // Must come first, since refreshControls at the end would otherwise replace the typed z with
    // the old one.
    readControls();
    // One index runs through the loop: each placeWindow call starts where the one before left c,
    // and the final value becomes the current cell.
    int c = composer.Current();
    CWindowSpace& windows = qv::globalWindowSpace();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        if (!row->isSelected())
            continue;
        auto* window = static_cast<WindowItem*>(row->data(0, Qt::UserRole).value<void*>());
        // The pointer is only compared until the window space confirms it; window->view may be
        // read after that test alone.
        if (!window || !windows.IsDataValid(window)) {
            // The window went away since the list was filled.
            status->setText("data not found:\n  " + row->text(0));
            composer.cells[static_cast<std::size_t>(c)].window = nullptr;
            UpdateCellImages();
            // ShowCell is left out on this path because it would replace the "data not found"
            // message; refreshControls does not touch the status. Windows placed earlier in the
            // loop stay in their cells.
            refreshControls();
            return;
        }
        if (window->view)
            placeWindow(window, c);
    }
    composer.SetCurrent(c);
    refreshControls();
    UpdateCellImages();
    ShowCell();
}

void CFormPrint::moveCurrent(CellMove move)
{
    composer.Move(move);
    UpdateCellImages();
    ShowCell();
}

void CFormPrint::changeGrid(bool columns, int delta)
{
    // Read before the change, because ShowCell below ends in refreshControls and would discard a
    // typed z.
    readControls();
    if (columns)
        composer.ChangeColumns(delta);
    else
        composer.ChangeRows(delta);
    // The grid is laid out before the pictures are set. The pictures are needed even for buttons
    // that stay visible, as a new column count assigns other cells to them.
    LayoutGrid();
    UpdateCellImages();
    ShowCell();
}

void CFormPrint::setDetails(bool report)
{
    owner.options.details = report ? 1 : 0;
    list->setColumnHidden(1, !report);
    list->header()->setVisible(report);
    // Checking one of the pair unchecks the other through the exclusive group. When the call came
    // from the toolbar, the button is already checked and nothing changes.
    if (QAction* a = ToolButton(report ? kReport : kList))
        a->setChecked(true);
}

void CFormPrint::chooseFont()
{
    // The dialog works on a copy, so the options change only when it reports success.
    qv::FontRecord f = owner.options.font;
    if (qv::controls::ChooseFontRecord(this, f))
        owner.options.font = f;
}

void CFormPrint::chooseCellColor()
{
    CMainFrame* main = CMainFrame::Instance();
    // The dialog starts from the cell's present colour. Without a main window, or when ChooseColor
    // returns false, the cell and the colour box stay as they are.
    std::uint32_t color = composer.CurrentCell().wlColor;
    if (!main || !main->ChooseColor(color, nullptr, false))
        return;
    composer.SetCellColor(color);
    colorBox->SetColor(color);
}

void CFormPrint::menuCommand(int id)
{
    std::uint32_t color = 0;
    // These two entries need a colour before the composer can act: 1028 starts from the default
    // colour, 1029 from that of the current cell. Giving up the choice ends the command with
    // nothing changed; the other entries pass 0.
    if (id == 1028 || id == 1029) {
        CMainFrame* main = CMainFrame::Instance();
        color = id == 1028 ? owner.options.wlColor : composer.CurrentCell().wlColor;
        if (!main || !main->ChooseColor(color, nullptr, false))
            return;
    }
    const std::string text = composer.MenuCommand(id, color);
    ShowCell();
    // Set after ShowCell, which would otherwise overwrite the command's message with the cell's
    // status.
    status->setText(QString::fromStdString(text));
}

void CFormPrint::print(bool preview)
{
    // Printing uses the settings as they stand on the screen, including a z that was typed without
    // pressing Return.
    readControls();
    qv::display::PrintComposerPage(this, composer.cells, owner.options, preview);
    refreshControls();
}

// Central dispatcher. Id ranges are tested first, then the kind buttons, then single commands, and
// what is left goes to the base class; true means the id was dealt with, even if nothing changed.
bool CFormPrint::handle(int id)
{
    if (id >= kFirstCell && id <= kLastCell) {
        // Reverses the numbering of the constructor: 20404 is offset 19, which gives row 2 and
        // column 3.
        const int r = (id - kFirstCell) / kMaxPrintGrid;
        const int c = (id - kFirstCell) % kMaxPrintGrid;
        if (composer.SelectCell(r, c)) {
            UpdateCellImages();
            ShowCell();
        }
        return true;
    }
    if (id >= 1024 && id <= 1033) {
        qv::Guarded("CFormPrint::OnMenu", [&] { menuCommand(id); });
        return true;
    }
    if (const int kind = kindOfButton(id)) {
        QAction* a = ToolButton(id);
        // A checkable action flips before it emits triggered, so isChecked already gives the new
        // state and the mask follows it.
        if (a && a->isChecked())
            checkedKinds |= kind;
        else
            checkedKinds &= ~kind;
        FillWindowList();
        return true;
    }
    switch (id) {
    case kAccept:
        qv::Guarded("CFormPrint::OnAccept", [&] { OnAccept(); });
        return true;
    case kClear:
        composer.ClearAll();
        LayoutGrid();
        UpdateCellImages();
        ShowCell();
        return true;
    case kCaptionCheck:
        // The box has already changed when clicked arrives. The flag goes to the composer first,
        // because ShowCell sets the box again from there.
        composer.SetCaptionFlag(captionCheck->isChecked() ? 1 : 0);
        ShowCell();
        return true;
    case kWindowLevelCheck:
        composer.SetWindowLevelFlag(windowLevelCheck->isChecked() ? 1 : 0);
        ShowCell();
        return true;
    case kColor:
        chooseCellColor();
        return true;
    case kWindowLevelMenu:
        windowLevelMenu->ShowMenu();
        return true;
    case kCaptionMenu:
        captionMenu->ShowMenu();
        return true;
    case kDateCheck:
    case kOverwriteCheck:
    case kStuffCheck:
    case kUseZCheck:
        // Reading and writing back at once lets the "use display z" box enable or disable the z
        // edit immediately.
        readControls();
        refreshControls();
        return true;
    case kFont:
        chooseFont();
        refreshControls();
        return true;
    case qv::CmdCaretLeft:
    case qv::CmdCaretRight:
        // While the caption has the focus, left and right are consumed without moving the cell; up
        // and down move it regardless.
        if (!captionEdit->HasFocus())
            moveCurrent(id == qv::CmdCaretLeft ? CellMove::Left : CellMove::Right);
        return true;
    case qv::CmdCaretUp:
        moveCurrent(CellMove::Up);
        return true;
    case qv::CmdCaretDown:
        moveCurrent(CellMove::Down);
        return true;
    case kEnter:
        // The z box must be read before the move, since moveCurrent shows the new cell and
        // rewrites the box.
        readControls();
        moveCurrent(CellMove::Enter);
        return true;
    case kReport:
    case kList:
        setDetails(id == kReport);
        FillWindowList();
        return true;
    case kFree:
        qv::Guarded("CFormPrint::OnFree", [&] {
            list->FreeSelected();
            // Refilled at once so that the list matches the window space again and rows of
            // released windows do not linger.
            FillWindowList();
        });
        return true;
    case kClose:
        if (QWidget* frame = parentWidget())
            frame->close();
        return true;
    case kPreview:
    case kPrint:
    case kFileTypePrint:
        // Both print ids, the form's button and the general print command, print directly;
        // kPreview alone asks for the preview.
        qv::Guarded("CFormPrint::OnPrint", [&] { print(id == kPreview); });
        return true;
    default:
        return CMfiForm::handle(id);
    }
}

// Answers with a default CommandState for caret, Enter, print and close ids, which handle serves
// itself; other ids get the base class's answer.
std::optional<qv::CommandState> CFormPrint::state(int id) const
{
    switch (id) {
    case qv::CmdCaretLeft:
    case qv::CmdCaretRight:
    case qv::CmdCaretUp:
    case qv::CmdCaretDown:
    case kEnter:
    case kPreview:
    case kPrint:
    case kFileTypePrint:
    case kClose:
        return qv::CommandState {};
    default:
        return CMfiForm::state(id);
    }
}

/*
 * Qt widgets that let the user pick names, channels and display kinds, and that draw list texts
 * shortened to their columns. Menu choices run through RunPopup and come back as the id stored in
 * the chosen action's data. The button menu and the channel bar then emit commandSent and pass the
 * id to the nearest ancestor that takes commands, while the name field edits its own text and the
 * sifter writes its owner's mask. The name lists, mask arithmetic and text shortening come from
 * control_model, so the widgets hold mainly state, painting and placing.
 */
#include "shell/controls/controls.h"

#include "core/data_space.h"
#include "core/diagnostics.h"
#include "core/window_space.h"
#include "shell/command_target.h"
#include "shell/controls/command_icon.h"
#include "core/host.h"
#include "shell/main_frame.h"
#include "shell/mfi_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <utility>

namespace qv::controls {

namespace {
// A function-local static, so the runner exists from its first use, whatever the order in which
// other globals are built.
MenuRunner& runner()
{
    static MenuRunner r;
    return r;
}

QColor paletteColor(const QWidget* w, QPalette::ColorRole role)
{
    return w->palette().color(role);
}

// A 3-D frame: light top-left and dark bottom-right (exchanged when sunk).
void drawFrame3d(QPainter& p, const QRect& r, const QWidget* w, bool sunk)
{
    const QColor light = paletteColor(w, QPalette::Light);
    const QColor dark = paletteColor(w, QPalette::Shadow);
    p.setPen(sunk ? dark : light);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(sunk ? light : dark);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}
} // namespace

// Hands back the previous runner so that a caller can restore it later. An empty runner brings
// back the real popup.
MenuRunner SetMenuRunner(MenuRunner r)
{
    return std::exchange(runner(), std::move(r));
}

// Without a runner this blocks until the menu closes and gives null when the user dismisses it;
// ActionId turns that null into 0.
QAction* RunPopup(QMenu& menu, const QPoint& globalPos)
{
    if (runner())
        return runner()(menu, globalPos);
    return menu.exec(globalPos);
}

int ActionId(const QAction* action)
{
    return action ? action->data().toInt() : 0;
}

// Starts at the parent, so the sender itself is never asked. The climb ends at the first command
// target: if that one returns false, so does this, and no ancestor further up is tried.
bool SendToAncestor(QWidget* from, int id)
{
    for (QWidget* w = from ? from->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* target = dynamic_cast<qv::CommandTarget*>(w))
            return target->handle(id);
    return false;
}

} // namespace qv::controls

using namespace qv::controls;

// ---------------------------------------------------------------------------------------

CButtonMenu::CButtonMenu(QWidget* parent)
    : QPushButton(parent)
{
    // A click drops the menu, unless the owner handles the click itself (it fills the menu
    // afresh and shows it, or shows none): one click, at most one menu.
    connect(this, &QPushButton::clicked, this, [this] {
        // The count includes this very connection. One receiver means that nobody else listens and
        // the menu drops here; an owner's own connection makes it two, and showing the menu is
        // left to the owner.
        if (receivers(SIGNAL(clicked(bool))) <= 1)
            ShowMenu();
    });
}

CButtonMenu::~CButtonMenu()
{
    qv::Guarded("CMenuButton::~CButtonMenu", [&] { m_menu.reset(); });
}

void CButtonMenu::ResetMenu()
{
    // The new menu has no Qt parent, so its life depends on m_menu. Replacing it destroys the old
    // menu with the actions it created, so pointers to those must not be kept across this call.
    m_menu = std::make_unique<QMenu>();
}

bool CButtonMenu::AppendMenu(int id, const QString& text)
{
    // Items can be added only after ResetMenu has made a menu.
    if (!m_menu)
        return false;
    m_menu->addAction(text)->setData(id);
    return true;
}

// Leaves text untouched when it returns false. The first item with the id wins.
bool CButtonMenu::GetMenuString(int id, QString& text) const
{
    if (m_menu)
        for (const QAction* a : m_menu->actions())
            if (ActionId(a) == id) {
                text = a->text();
                return true;
            }
    return false;
}

void CButtonMenu::ShowMenu()
{
    if (!m_menu)
        return;
    const int id = ActionId(RunPopup(*m_menu, mapToGlobal(QPoint(0, 0))));
    // Only ids in the pick range 1024..19000 are sent on. A dismissed menu gives 0 and so sends
    // nothing. The signal goes out before the ancestor runs the command.
    if (id >= kFirstPickId && id <= kLastPickId) {
        emit commandSent(id);
        SendToAncestor(this, id);
    }
}

void CButtonMenu::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    drawFrame3d(p, r, this, false);
    const QRect inner = r.adjusted(1, 1, -1, -1);
    p.fillRect(inner, palette().color(QPalette::Button));
    if (!isEnabled())
        return;
    // The triangle points down: an inner area of 20 by 20 gives c = 10, m = 10, q = 5, so the tip
    // is at (10, 15) and the upper corners at (5, 5) and (15, 5). A disabled button has returned
    // above and shows no triangle.
    const int c = inner.width() / 2, m = inner.height() / 2, q = inner.width() / 4;
    const QPoint o = inner.topLeft();
    const QPoint tri[3] = { o + QPoint(c, m + q), o + QPoint(c - q, m - q), o + QPoint(c + q, m - q) };
    p.setPen(palette().color(QPalette::ButtonText));
    p.setBrush(palette().color(QPalette::ButtonText));
    p.drawPolygon(tri, 3);
}

// ---------------------------------------------------------------------------------------

CButtonRgb::CButtonRgb(QWidget* parent)
    : QAbstractButton(parent)
{
}

void CButtonRgb::SetLabel(const QString& text)
{
    // Only the first character is kept. An empty text gives a null QChar, which paintEvent takes
    // as "no label".
    m_label = text.isEmpty() ? QChar() : text.at(0);
    update();
}

void CButtonRgb::SetColor(int pressed)
{
    m_pressed = pressed;
    update();
}

void CButtonRgb::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The frame looks sunk according to the value given to SetColor, not according to whether the
    // mouse holds the button down.
    drawFrame3d(p, rect(), this, m_pressed != 0);
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    p.fillRect(inner, palette().color(QPalette::Button));
    if (!isEnabled() || m_label.isNull())
        return;
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(inner, Qt::AlignHCenter | Qt::AlignTop, QString(m_label));
}

// ---------------------------------------------------------------------------------------

CEditData::CEditData(QWidget* parent)
    : QLineEdit(parent)
{
    // The right button opens the pick menu; the context-menu event stops here, so no parent
    // (the toolbar of the equation bar) shows its own menu as well.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

// The id is a position in the name list as it stands now: the list is built again here from
// m_kindMask and m_scriptPick, so both must still be as they were when the menu was filled.
// Returns false, with the text unchanged, for an id outside the range or past the end of the list.
bool CEditData::Pick(int id)
{
    if (id < kFirstPickId || id > kLastPickId)
        return false;
    const auto names = PickNames(m_kindMask, m_scriptPick != 0);
    const std::size_t k = std::size_t(id - kFirstPickId);
    if (k >= names.size())
        return false;
    std::string t = text().toStdString();
    // Selection in bytes of the UTF-8 text.
    const QString all = text();
    // Qt counts positions in UTF-16 units but ApplyPick counts bytes. With "μa" and the cursor at
    // 1, the byte offset is 2. Without a selection both ends are the cursor.
    int s = hasSelectedText() ? selectionStart() : cursorPosition();
    int e = hasSelectedText() ? selectionEnd() : cursorPosition();
    s = int(all.left(s).toUtf8().size());
    e = int(all.left(e).toUtf8().size());
    const int caret = ApplyPick(t, s, e, names[k], m_replace != 0);
    const QString now = QString::fromStdString(t);
    setText(now);
    // Converts the byte caret back to a Qt position by measuring the text in front of it. It must
    // follow setText, which moves the cursor itself.
    setCursorPosition(int(QString::fromUtf8(t.data(), caret).size()));
    return true;
}

void CEditData::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton) {
        QLineEdit::mousePressEvent(event);
        return;
    }
    // Set before the names are listed, because Pick reads the same flag to rebuild the list that
    // the menu showed.
    m_scriptPick = PicksScripts(m_kindMask, (event->modifiers() & Qt::ShiftModifier) != 0) ? 1 : 0;
    QMenu menu;
    const auto names = PickNames(m_kindMask, m_scriptPick != 0);
    // Stops at the last id of the pick range, so the menu holds at most 17977 names (ids
    // 1024..19000).
    for (std::size_t k = 0; k < names.size() && int(k) <= kLastPickId - kFirstPickId; ++k)
        menu.addAction(QString::fromStdString(names[k]))->setData(kFirstPickId + int(k));
    // A dismissed menu gives id 0, which Pick refuses, so the text stays as it was.
    Pick(ActionId(RunPopup(menu, event->globalPosition().toPoint())));
    event->accept();
}

bool CEditData::event(QEvent* event)
{
    // Qt sends this event before it tries shortcuts. Accepting it for Enter makes the key arrive
    // in keyPressEvent instead of triggering a shortcut or action bound to it.
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

// Handles the arrows and the usual Ctrl editing keys in the field itself; a key that does not
// return from the switch gets QLineEdit's own handling.
void CEditData::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The command goes out first, as a signal and to the main frame; only then does QLineEdit
        // see the key and emit returnPressed.
        emit commandSent(25380);
        if (CMainFrame* frame = CMainFrame::Instance())
            frame->handle(25380);
        QLineEdit::keyPressEvent(event);
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (!ctrl) {
            // The step counts from the cursor, even when text is selected, and drops the
            // selection. Shift is not looked at, so Shift with an arrow does not extend a
            // selection. Ctrl with an arrow falls through to QLineEdit.
            const int pos = cursorPosition() + (event->key() == Qt::Key_Left ? -1 : 1);
            deselect();
            setCursorPosition(std::clamp(pos, 0, int(text().size())));
            return;
        }
        break;
    case Qt::Key_A:
        if (ctrl) {
            selectAll();
            return;
        }
        break;
    case Qt::Key_C:
        if (ctrl) {
            copy();
            return;
        }
        break;
    case Qt::Key_V:
        if (ctrl) {
            paste();
            return;
        }
        break;
    case Qt::Key_X:
        if (ctrl) {
            cut();
            return;
        }
        break;
    case Qt::Key_Z:
        if (ctrl) {
            undo();
            return;
        }
        break;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------

CEditForm::CEditForm(QWidget* parent)
    : QLineEdit(parent)
{
}

void CEditForm::focusInEvent(QFocusEvent* event)
{
    // Changed before the base class runs, so code that reacts to the focus change already sees the
    // new value.
    m_hasFocus = 1;
    QLineEdit::focusInEvent(event);
}

void CEditForm::focusOutEvent(QFocusEvent* event)
{
    m_hasFocus = 0;
    QLineEdit::focusOutEvent(event);
}

// Edits much as CEditData does but sends no command: Enter goes straight to QLineEdit. Ctrl with
// an arrow, Backspace or Delete also keeps QLineEdit's behaviour.
void CEditForm::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    if (!ctrl) {
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right: {
            const int pos = cursorPosition() + (event->key() == Qt::Key_Left ? -1 : 1);
            deselect();
            setCursorPosition(std::clamp(pos, 0, int(text().size())));
            return;
        }
        case Qt::Key_Backspace:
            // Backspace selects the character before the cursor and then deletes the selection.
            if (!hasSelectedText() && cursorPosition() > 0)
                setSelection(cursorPosition() - 1, 1);
            // The check matters because del() without a selection removes the character after the
            // cursor. At position 0 with nothing selected, Backspace must do nothing.
            if (hasSelectedText())
                del();
            return;
        case Qt::Key_Delete:
            if (!hasSelectedText() && cursorPosition() < int(text().size()))
                setSelection(cursorPosition(), 1);
            if (hasSelectedText())
                del();
            return;
        default:
            break;
        }
    } else {
        switch (event->key()) {
        case Qt::Key_A:
            selectAll();
            return;
        case Qt::Key_C:
            copy();
            return;
        case Qt::Key_V:
            paste();
            return;
        case Qt::Key_X:
            cut();
            return;
        case Qt::Key_Z:
            undo();
            return;
        default:
            break;
        }
    }
    QLineEdit::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------

namespace {
// ORDER: the channel buttons' texts, as kChannelButtons.
constexpr const char* kChannelTexts[6] = { "i", "q", "mag", "phase", "i/q", "mag/phase" };
} // namespace

CIqmpTool::CIqmpTool(QWidget* parent)
    : QToolBar(parent)
{
}

// Shared by Create and CreateSave, and written so that the bar can be built again. The count must
// not exceed 6, the length of the text and id tables; 4 gives channels 0..3 only.
void CIqmpTool::build(QWidget* parent, int buttons)
{
    m_parent = parent;
    // Changing the parent hides a widget, which is why the build ends with show().
    setParent(parent);
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(16, 15));
    clear();
    delete m_group;
    m_group = new QActionGroup(this);
    // One check group: a click on the pressed button keeps it pressed (SetChannel(-1) still
    // releases them all).
    m_group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (int b = 0; b < buttons; ++b) {
        QAction* a = addAction(QString::fromLatin1(kChannelTexts[b]));
        a->setData(kChannelButtons[b]);
        a->setCheckable(true);
        m_group->addAction(a);
        // triggered comes from the user's click and not from setChecked, so setting the channel in
        // code sends no command.
        connect(a, &QAction::triggered, this, [this] { clickedButton(); });
    }
    // Icons are found through the id in each action's data, so this has to come after the loop.
    qv::controls::ApplyCommandIcons(this);
    show();
}

bool CIqmpTool::Create(QWidget* form, int channel)
{
    m_channel = channel;
    m_sixButtons = 0;
    build(form, 4);
    SetChannel(channel);
    return true;
}

bool CIqmpTool::CreateSave(QWidget* dialog, int type)
{
    m_channel = type;
    m_sixButtons = 1;
    build(dialog, 6);
    // Checks the button directly because SetChannel refuses channels 4 and 5. Type 4 leads to id
    // 25044; a type outside 0..5 gives id 0, for which Button finds nothing, and no button is
    // pressed.
    if (QAction* a = Button(ChannelButton(type, true)))
        a->setChecked(true);
    return true;
}

QAction* CIqmpTool::Button(int id) const
{
    // Id 0 means "no button" in ChannelButton and "no data" in ActionId. Without this test the two
    // would match each other.
    for (QAction* a : actions())
        if (id != 0 && ActionId(a) == id)
            return a;
    return nullptr;
}

// Reading the channel also clears the click mark set by clickedButton. The result 0 stands for the
// first channel as well as for no pressed button.
int CIqmpTool::GetChannel()
{
    m_clicked = 0;
    const QAction* checked = m_group ? m_group->checkedAction() : nullptr;
    return checked ? ChannelOfButton(ActionId(checked), m_sixButtons != 0) : 0;
}

void CIqmpTool::SetChannel(int channel)
{
    if (channel == -1) {
        for (QAction* a : actions())
            a->setChecked(false);
        return;
    }
    // Channels 4 and 5 are ignored even on a six-button bar; the pressed button then stays as it
    // is.
    if (channel < 0 || channel > 3)
        return;
    if (QAction* a = Button(ChannelButton(channel, false)))
        a->setChecked(true);
}

// The label's geometry is used as the bar's position without mapping, so both need the same
// parent.
void CIqmpTool::PlaceRight(QWidget* label)
{
    if (!label)
        return;
    const QSize size = sizeHint();
    resize(size);
    const QRect r = label->geometry();
    // right() is the last pixel inside the rectangle, so + 1 makes the bar touch the label: a
    // label at x 10 with width 50 has right() 59 and the bar starts at 60.
    move(r.right() + 1, r.center().y() - size.height() / 2);
}

void CIqmpTool::PlaceBetween(QWidget* control, QWidget* label)
{
    if (!control)
        return;
    const QSize size = sizeHint();
    resize(size);
    const QRect c = control->geometry();
    move(c.right() + 1, c.center().y() - size.height() / 2);
    if (label) {
        QRect l = label->geometry();
        // setLeft keeps the right edge, so the label gets narrower to make room for the bar
        // instead of moving along.
        l.setLeft(geometry().right() + 1);
        label->setGeometry(l);
    }
}

void CIqmpTool::clickedButton()
{
    // Marked before the command goes out, so a receiver can already see the click; its call to
    // GetChannel then clears the mark.
    m_clicked = 1;
    emit commandSent(kChannelClicked);
    SendToAncestor(this, kChannelClicked);
}

// ---------------------------------------------------------------------------------------

CSift::CSift(QWidget* parent)
    : QToolBar(parent)
{
}

// Keeps the pointer and writes the form's mask through it on later clicks, so the mask must
// outlive the bar's use. A null pointer is refused before anything changes.
bool CSift::Create(QWidget* form, std::uint32_t* kindMask)
{
    if (!kindMask)
        return false;
    m_parent = form;
    m_kindMask = kindMask;
    // The mask's value at this moment becomes the full set: it is what "all" restores and what
    // limits the menu's items.
    m_fullMask = *kindMask;
    setParent(form);
    setMovable(false);
    setFloatable(false);
    clear();
    // ORDER: the three buttons.
    constexpr struct {
        int id;
        const char* text;
    } kButtons[3] = { { kSiftAll, "all" }, { kSiftOne, "1" }, { kSiftToggle, "+/-" } };
    for (const auto& b : kButtons) {
        QAction* a = addAction(QString::fromLatin1(b.text));
        a->setData(b.id);
        connect(a, &QAction::triggered, this, [this, id = b.id] { ButtonClicked(id); });
    }
    qv::controls::ApplyCommandIcons(this);
    show();
    return true;
}

QAction* CSift::Button(int id) const
{
    for (QAction* a : actions())
        if (ActionId(a) == id)
            return a;
    return nullptr;
}

void CSift::AddToolTips()
{
    if (QAction* a = Button(kSiftAll))
        a->setToolTip(QStringLiteral("select all display types"));
    if (QAction* a = Button(kSiftOne))
        a->setToolTip(QStringLiteral("select 1 display type"));
    if (QAction* a = Button(kSiftToggle))
        a->setToolTip(QStringLiteral("toggle display type"));
}

// Puts the bar between two labels. When both sit in the form's grid layout, the three share a new
// row layout in the grid; otherwise they are moved by hand.
void CSift::Place(QWidget* first, QWidget* second)
{
    // In a laid-out form the bar joins the two labels' row: moved by hand, it would lie under
    // the layout's own placing of the labels.
    auto* grid = m_parent ? qobject_cast<QGridLayout*>(m_parent->layout()) : nullptr;
    const int at1 = grid && first ? grid->indexOf(first) : -1;
    const int at2 = grid && second ? grid->indexOf(second) : -1;
    if (at1 >= 0 && at2 >= 0) {
        int row = 0, col = 0, rows = 0, cols = 0, row2 = 0, col2 = 0, rows2 = 0, cols2 = 0;
        // Both positions are read before either label is removed, because a removal shifts the
        // indexes of the remaining items.
        grid->getItemPosition(at1, &row, &col, &rows, &cols);
        grid->getItemPosition(at2, &row2, &col2, &rows2, &cols2);
        grid->removeWidget(first);
        grid->removeWidget(second);
        auto* line = new QHBoxLayout;
        line->addWidget(first);
        line->addWidget(this);
        line->addWidget(second, 1);
        // The row spans from the first label's column to the end of the second's: columns 0 and 2,
        // each one wide, give 2 + 1 - 0 = 3. The lower bound 1 covers a second label that lies to
        // the left of the first.
        grid->addLayout(line, row, col, 1, std::max(col2 + cols2 - col, 1));
        if (auto* form = qobject_cast<CMfiForm*>(m_parent))
            form->FitFrame();
        return;
    }
    const QSize bar = sizeHint();
    resize(bar);
    // Centres the lower of two widgets on the taller one, with a top margin of 4. Heights 20 and
    // 30 give 4 + 5 = 9 for the lower; the taller gets max(4, -1) = 4.
    const auto top = [](int own, int other) { return std::max(4, 4 + (other - own) / 2); };
    const int firstW = first ? first->width() : 0;
    const int firstH = first ? first->height() : 0;
    if (first)
        first->move(4, top(firstH, bar.height()));
    // The first label starts at 4, so + 8 leaves a gap of 4 after it; the + 12 below adds another
    // such gap after the bar.
    move(firstW + 8, top(bar.height(), firstH));
    if (second)
        second->move(firstW + bar.width() + 12, top(second->height(), bar.height()));
}

void CSift::ButtonClicked(int id)
{
    if (!m_kindMask)
        return;
    if (id == kSiftAll) {
        *m_kindMask = m_fullMask;
    } else if (id == kSiftOne || id == kSiftToggle) {
        // "1" makes the next choice replace the mask and "+/-" makes it toggle one bit; both show
        // the same menu.
        m_exclusive = id == kSiftOne ? 1 : 0;
        QMenu menu;
        for (const SiftItem& item : SiftMenu(m_fullMask)) {
            QAction* a = menu.addAction(QString::fromLatin1(item.text));
            a->setData(item.id);
            a->setCheckable(true);
            a->setChecked((*m_kindMask & item.bit) != 0);
        }
        // The menu opens at the mouse. Dismissing it gives 0, which no sift item has, so the mask
        // stays, yet the form is still refreshed below.
        const int chosen = ActionId(RunPopup(menu, QCursor::pos()));
        // The match goes by id because the texts "1d" and "2d" each occur twice, with different
        // bits.
        for (const SiftItem& item : kSiftItems)
            if (item.id == chosen)
                *m_kindMask = SiftPick(*m_kindMask, item.bit, m_exclusive != 0);
    }
    // The form draws again: its tool's input is chosen under the new mask.
    if (auto* form = qobject_cast<CMfiForm*>(m_parent)) {
        if (form->tool)
            form->tool->UpdateSelection();
        form->OnDraw();
    }
    if (m_parent)
        m_parent->update();
}

// ---------------------------------------------------------------------------------------

namespace {
// Draws every cell's text shortened to its column, aligned as the column says.
class ShorteningDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Leaves 8 pixels of the column free. DrawnText subtracts the same amount and has to stay
        // in step.
        const int width = option->rect.width() - 8;
        const QFontMetrics fm(option->font);
        // The cap bounds the work: ShortenText measures the text again for each character it
        // drops.
        const std::string text = option->text.left(260).toStdString();
        const std::string shown = ShortenText(text, width,
            [&](std::string_view t) { return fm.horizontalAdvance(QString::fromUtf8(t.data(), qsizetype(t.size()))); });
        // A shortened text goes to the left, so its beginning shows even in a right-aligned
        // column. A text that fits keeps the column's alignment.
        if (shown != text)
            option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option->text = QString::fromStdString(shown);
        // The text already has its dots; the style must not elide it a second time.
        option->textElideMode = Qt::ElideNone;
    }
};
} // namespace

CListBoxCtrl::CListBoxCtrl(QWidget* parent)
    : QTreeWidget(parent)
    , m_background(palette().color(QPalette::Base))
{
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setTextElideMode(Qt::ElideNone);
    setItemDelegate(new ShorteningDelegate(this));
}

// Repeats the delegate's steps (260 characters, 8 pixels off the width) to tell what a cell shows,
// so a change in one needs the same change in the other. It measures with the list's font, not
// with a font set on a single item. A row that does not exist gives an empty text.
QString CListBoxCtrl::DrawnText(int row, int column) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return {};
    const QFontMetrics fm(font());
    const std::string text = item->text(column).left(260).toStdString();
    return QString::fromStdString(ShortenText(text, columnWidth(column) - 8,
        [&](std::string_view t) { return fm.horizontalAdvance(QString::fromUtf8(t.data(), qsizetype(t.size()))); }));
}

// Column 0 must hold the array's name. Rows whose name is not found are passed over, and the rows
// themselves are not removed here.
void CListBoxCtrl::FreeSelected()
{
    for (QTreeWidgetItem* item : selectedItems()) {
        const std::string name = item->text(0).toStdString().substr(0, qv::kNameBytes - 1);
        COstData* a = qv::globalDataSpace().FindData(name.c_str());
        // The history gets its "free(name)" line only when the array was really freed.
        if (a && ::FreeData(a)) {
            qv::host().historyStartLine();
            qv::host().historyText("free(" + name + ")\r\n");
        }
    }
}

// ---------------------------------------------------------------------------------------

PopupMenu::PopupMenu(QWidget* parent)
    : QMenu(parent)
{
}

// Returns 1 when the item was added, else 0. The second argument is ignored, and m_count goes up
// only for items added through here.
int PopupMenu::AppendItem(int id, int, const QString& text)
{
    QAction* a = addAction(text);
    if (!a)
        return 0;
    a->setData(id);
    ++m_count;
    return 1;
}

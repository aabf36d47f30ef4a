#include "shell/main_frame.h"

#include "core/ost_data.h"
#include "core/window_space.h"
#include "resources/command_ids.h"
#include "shell/history.h"
#include "shell/main_menu.h"
#include "shell/modal.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

namespace {
CMainFrame* g_mainFrame = nullptr;

// The toolbar's pictures: our own small glyphs, drawn once.
QIcon glyphIcon(const QString& glyph, QColor colour)
{
    QPixmap pm(32, 30);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour.darker(160), 2));
    p.setBrush(colour.lighter(170));
    p.drawRoundedRect(QRectF(2, 2, 28, 26), 5, 5);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(glyph.size() > 1 ? 13 : 17);
    p.setFont(f);
    p.setPen(colour.darker(220));
    p.drawText(QRectF(2, 2, 28, 26), Qt::AlignCenter, glyph);
    return QIcon(pm);
}
} // namespace

CMainFrame::CMainFrame()
    : mdi_(new QMdiArea(this))
{
    g_mainFrame = this;
    setObjectName("main_frame");
    setWindowTitle(QStringLiteral("Quilvar " QV_VERSION));
    mdi_->setObjectName("mdi_area");
    setCentralWidget(mdi_);
    connect(mdi_, &QMdiArea::subWindowActivated, this, &CMainFrame::onSubWindowActivated);
    // Command states follow the focus (a window closed or a form clicked).
    connect(qApp, &QApplication::focusChanged, this, &CMainFrame::UpdateCommandStates);
}

CMainFrame::~CMainFrame()
{
    // The windows go while this frame is still whole: no activation reaches it after.
    disconnect(mdi_, nullptr, this, nullptr);
    disconnect(qApp, nullptr, this, nullptr);
    if (g_mainFrame == this)
        g_mainFrame = nullptr;
    for (QMdiSubWindow* w : mdi_->subWindowList())
        delete w;
    hide();
}

CMainFrame* CMainFrame::Instance()
{
    return g_mainFrame;
}

bool CMainFrame::LoadFrame()
{
    addOwnCommands();
    buildMenu();

    toolbar_ = addToolBar("main toolbar");
    toolbar_->setObjectName("main_toolbar");
    toolbar_->setIconSize(QSize(16, 15));
    LoadMainToolBar();

    QStatusBar* bar = statusBar();
    bar->setObjectName("status_bar");
    for (int i = 0; i < 3; ++i) {
        panes_[static_cast<size_t>(i)] = new QLabel(bar);
        panes_[static_cast<size_t>(i)]->setObjectName(QString("status_pane_%1").arg(i));
    }
    bar->addWidget(panes_[0], 1);
    bar->addPermanentWidget(panes_[1]);
    bar->addPermanentWidget(panes_[2]);
    SetStatusText("");
    SizeStatusPanes(" ", "");
    UpdateCommandStates();
    return true;
}

// ---------------------------------------------------------------- commands

void CMainFrame::RegisterCommand(int id, Handler handler, StateFn state)
{
    commands_[id] = Command { std::move(handler), std::move(state) };
    UpdateCommandStates();
}

QAction* CMainFrame::Action(int id) const
{
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

qv::CommandTarget* CMainFrame::activeTarget() const
{
    QMdiSubWindow* w = mdi_->activeSubWindow();
    if (!w)
        return nullptr;
    if (auto* t = dynamic_cast<qv::CommandTarget*>(w))
        return t;
    return dynamic_cast<qv::CommandTarget*>(w->widget());
}

qv::CommandState CMainFrame::CommandStateOf(int id) const
{
    if (const qv::CommandTarget* t = activeTarget()) {
        if (auto s = t->state(id))
            return *s;
    }
    if (auto s = state(id))
        return *s;
    return qv::CommandState { false, false, false };
}

bool CMainFrame::RunCommand(int id)
{
    if (!CommandStateOf(id).enabled)
        return false;
    bool done = false;
    if (qv::CommandTarget* t = activeTarget(); t && t->state(id))
        done = t->handle(id);
    if (!done)
        done = handle(id);
    UpdateCommandStates();
    return done;
}

bool CMainFrame::handle(int id)
{
    const auto it = commands_.find(id);
    if (it == commands_.end() || !it->second.handler)
        return false;
    it->second.handler();
    return true;
}

std::optional<qv::CommandState> CMainFrame::state(int id) const
{
    const auto it = commands_.find(id);
    if (it == commands_.end())
        return std::nullopt;
    if (it->second.state)
        return it->second.state();
    return qv::CommandState { static_cast<bool>(it->second.handler), false, false };
}

void CMainFrame::UpdateCommandStates()
{
    for (auto& [id, action] : actions_) {
        const qv::CommandState s = CommandStateOf(id);
        action->setEnabled(s.enabled);
        action->setCheckable(s.checkable);
        if (s.checkable)
            action->setChecked(s.checked);
    }
}

void CMainFrame::addOwnCommands()
{
    using qv::CommandState;
    RegisterCommand(qv::CmdAppExit, [this] { close(); });
    RegisterCommand(
        qv::CmdViewHistory,
        [] {
            if (CHistory* h = CHistory::Instance())
                h->ToggleWindow();
        },
        [] {
            CHistory* h = CHistory::Instance();
            return CommandState { h != nullptr, h && h->IsDisplayed(), true };
        });
    RegisterCommand(
        qv::CmdViewStatusBar, [this] { statusBar()->setVisible(!statusBar()->isVisible()); },
        [this] {
            return CommandState { true, !statusBar()->isHidden(), true };
        });
    RegisterCommand(
        qv::CmdViewToolBar,
        [this] {
            if (toolbar_)
                toolbar_->setVisible(toolbar_->isHidden());
        },
        [this] {
            return CommandState { toolbar_ != nullptr, toolbar_ && !toolbar_->isHidden(), true };
        });
    // The equation bar and the script list have no window in this program: their entries
    // stay disabled, the check mark following the (never shown) bar.
    RegisterCommand(qv::CmdViewEquationBar, {}, [] { return CommandState { false, false, true }; });
    RegisterCommand(qv::CmdViewScript, {}, [] { return CommandState { false, false, false }; });
    RegisterCommand(qv::CmdWindowCascade, [this] { arrange(false); });
    RegisterCommand(qv::CmdWindowTile, [this] { arrange(true); });
    RegisterCommand(qv::CmdWindowArrange, [this] {
        // Lay the minimised windows out along the bottom of the client area.
        int x = 0;
        for (QMdiSubWindow* w : mdi_->subWindowList()) {
            if (!w->isMinimized())
                continue;
            w->move(x, mdi_->viewport()->height() - w->height());
            x += w->width();
        }
    });
    RegisterCommand(qv::CmdNextWindow, [this] { mdi_->activateNextSubWindow(); });
    RegisterCommand(qv::CmdPrevWindow, [this] { mdi_->activatePreviousSubWindow(); });
    RegisterCommand(qv::CmdHelpQuilvar, [this] { showHelpPage("quilvar_help/quilvar.htm"); });
    RegisterCommand(qv::CmdHelpFramework, [this] { showHelpPage("help/ostrel.htm"); });
}

void CMainFrame::buildMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName("main_menu");
    std::map<QString, QMenu*> menus;
    for (const qv::MenuEntry& e : qv::MainMenuEntries()) {
        const QString path = QString::fromUtf8(e.path);
        const qsizetype slash = path.indexOf('/');
        const QString top = path.left(slash);
        QMenu*& menu = menus[top];
        if (!menu) {
            menu = bar->addMenu(top);
            connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
        }
        if (e.id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(path.mid(slash + 1));
        a->setData(e.id);
        actions_[e.id] = a;
    }
    // The window menu ends with the list of open windows, the active one checked.
    if (QMenu* windows = menus["&window"]) {
        windowList_ = new QActionGroup(this);
        connect(windows, &QMenu::aboutToShow, this, [this, windows] {
            for (QAction* a : windowList_->actions())
                delete a;
            const QList<QMdiSubWindow*> list = mdi_->subWindowList();
            for (qsizetype i = 0; i < list.size(); ++i) {
                QMdiSubWindow* w = list[i];
                QAction* a
                    = new QAction(QString("&%1 %2").arg(i + 1).arg(w->windowTitle()), windowList_);
                a->setCheckable(true);
                a->setChecked(w == mdi_->activeSubWindow());
                if (i == 0)
                    windows->addSeparator()->setActionGroup(windowList_);
                windows->addAction(a);
                connect(a, &QAction::triggered, this, [this, w] { mdi_->setActiveSubWindow(w); });
            }
        });
    }
    // Keys of the frame, with or without a menu entry.
    for (const qv::KeyEntry& k : qv::MainKeys()) {
        QAction* a = Action(k.id);
        if (!a) {
            a = new QAction(this);
            a->setData(k.id);
            addAction(a);
            actions_[k.id] = a;
        }
        QList<QKeySequence> keys = a->shortcuts();
        keys.append(QKeySequence(QString::fromUtf8(k.key)));
        a->setShortcuts(keys);
    }
    for (auto& [id, action] : actions_) {
        const int cmd = id;
        connect(action, &QAction::triggered, this, [this, cmd] { RunCommand(cmd); });
    }
}

// ---------------------------------------------------------------- toolbar

const std::vector<int>& CMainFrame::MainToolBarIds()
{
    static const std::vector<int> ids = { qv::CmdFileOpen, qv::CmdFileSave, qv::CmdFilePrint, 0,
        qv::CmdEditCut, qv::CmdEditCopy, qv::CmdEditPaste, 0, qv::CmdViewDesktop, qv::CmdView1d,
        qv::CmdView2d, qv::CmdWaveInversion };
    return ids;
}

void CMainFrame::LoadToolBar(const std::vector<int>& ids)
{
    if (!toolbar_)
        return;
    toolbar_->clear();
    for (int id : ids) {
        if (id == 0) {
            toolbar_->addSeparator();
            continue;
        }
        QAction* a = Action(id);
        if (!a) {
            a = new QAction(this);
            a->setData(id);
            actions_[id] = a;
            connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
        }
        const qv::ToolGlyph g = qv::ToolBarGlyph(id);
        a->setIcon(glyphIcon(QString::fromUtf8(g.glyph), QColor::fromRgb(g.rgb)));
        if (id == qv::CmdEditUndo)
            a->setToolTip(undoText_);
        else // the menu text without its key, mnemonic and ellipsis; else the button's own tip
            a->setToolTip(a->text().isEmpty()
                    ? QString::fromUtf8(g.tip)
                    : a->text().section('\t', 0, 0).remove('&').remove(QStringLiteral("...")));
        toolbar_->addAction(a);
    }
    UpdateCommandStates();
}

void CMainFrame::SetUndoText(std::string_view text)
{
    undoText_ = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    undoTipMade_ = true;
    QAction* undo = Action(qv::CmdEditUndo);
    if (undo)
        undo->setToolTip(undoText_);
}

QString CMainFrame::UndoText() const
{
    return undoText_;
}

// ---------------------------------------------------------------- status bar

void CMainFrame::SetStatusText(std::string_view text)
{
    if (!panes_[0])
        return;
    panes_[0]->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    panes_[0]->repaint();
}

void CMainFrame::SetStatusData(int scrollMode, const std::vector<std::string>& descriptions)
{
    if (!panes_[1])
        return;
    QString joined;
    for (const std::string& d : descriptions) {
        if (d.empty())
            continue;
        if (!joined.isEmpty())
            joined += ", ";
        joined += QString::fromUtf8(d);
    }
    QString mode;
    switch (scrollMode) {
    case 2:
        mode = "scroll z";
        break;
    case 3:
        mode = "scroll t";
        break;
    case 4:
        mode = "scroll u";
        break;
    case 5:
        mode = "scroll v";
        break;
    case 6:
        mode = "scroll all";
        break;
    default:
        mode = " ";
        break;
    }
    panes_[2]->setText(joined);
    panes_[1]->setText(mode);
    SizeStatusPanes(mode, joined);
}

void CMainFrame::SetStatusData(
    int scrollMode, const COstData* a, const COstData* b, const COstData* c)
{
    std::vector<std::string> parts;
    for (const COstData* d : { a, b, c }) {
        if (!d)
            continue;
        std::string text;
        d->GetTypeDims(text);
        parts.push_back(std::move(text));
    }
    SetStatusData(scrollMode, parts);
}

void CMainFrame::SizeStatusPanes(const QString& pane1, const QString& pane2)
{
    if (!panes_[1])
        return;
    const QFontMetrics fm(statusBar()->font());
    int spacing = statusBar()->layout() ? statusBar()->layout()->spacing() : 0;
    if (spacing < 0)
        spacing = 3;
    const qv::StatusPaneWidths w = qv::statusPaneWidths(fm.horizontalAdvance(pane1),
        fm.horizontalAdvance(pane2), fm.horizontalAdvance("  "), spacing);
    panes_[1]->setFixedWidth(w.pane1);
    panes_[2]->setFixedWidth(w.pane2);
}

QString CMainFrame::StatusPaneText(int pane) const
{
    if (pane < 0 || pane > 2 || !panes_[static_cast<size_t>(pane)])
        return {};
    return panes_[static_cast<size_t>(pane)]->text();
}

int CMainFrame::StatusPaneWidth(int pane) const
{
    if (pane < 0 || pane > 2 || !panes_[static_cast<size_t>(pane)])
        return 0;
    return panes_[static_cast<size_t>(pane)]->width();
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (panes_[1])
        SizeStatusPanes(panes_[1]->text(), panes_[2]->text());
}

// ---------------------------------------------------------------- refresh and placement

void CMainFrame::UpdateViews()
{
    if (refreshSteps.desktop)
        refreshSteps.desktop();
    if (refreshSteps.print)
        refreshSteps.print();
    if (CHistory* h = CHistory::Instance())
        h->UpdateViews();
    if (refreshSteps.windows)
        refreshSteps.windows();
    else
        qv::globalWindowSpace().RefreshViews();
    if (refreshSteps.clearMarks)
        refreshSteps.clearMarks();
    if (refreshSteps.status) {
        refreshSteps.status();
    } else if (isDesktopActive && isDesktopActive()) {
        SetStatusData(-1, std::vector<std::string> {});
    } else if (WindowItem* item = qv::globalWindowSpace().GetSel(2, 0); item && item->view) {
        ShowViewStatus(*item->view);
    }
    UpdateCommandStates();
}

namespace {
// Calls take(array) for each array that the selected windows of the kinds give, in order,
// until it answers false.
template <typename Take> void walkSelectedData(int kindMask, Take take)
{
    CWindowSpace& windows = qv::globalWindowSpace();
    for (int i = 0; i < windows.GetCount(); ++i) {
        WindowItem* item = windows.GetData(i);
        if (!item || !(item->selection & 2) || !item->view)
            continue;
        const int kind = item->kind & kindMask;
        int slotCount = 0;
        if (kind & (CMdiView::kKind1d | CMdiView::kKind2d))
            slotCount = 1;
        else if (kind & CMdiView::kKindXy)
            slotCount = 2;
        else if (kind & CMdiView::kKindRgb)
            slotCount = 3;
        for (int s = 0; s < slotCount; ++s) {
            if (COstData* d = item->view->m_data[s]; d && !take(d))
                return;
        }
    }
}
} // namespace

int CMainFrame::GetSelDataCount(int kindMask)
{
    int count = 0;
    walkSelectedData(kindMask, [&](COstData*) {
        ++count;
        return true;
    });
    return count;
}

COstData* CMainFrame::GetSelData(int kindMask, int n)
{
    COstData* found = nullptr;
    int index = 0;
    walkSelectedData(kindMask, [&](COstData* d) {
        if (index++ == n) {
            found = d;
            return false;
        }
        return true;
    });
    return found;
}

void CMainFrame::ShowViewStatus(const CMdiView& view)
{
    // Scroll axes z, t, u, v, all are the status modes 2 to 6.
    const int mode = view.m_scrollAxis == CMdiView::kScrollNone ? -1 : view.m_scrollAxis + 1;
    const int slotCount = view.SlotCount();
    SetStatusData(mode, slotCount > 0 ? view.m_data[0] : nullptr,
        slotCount > 1 ? view.m_data[1] : nullptr, slotCount > 2 ? view.m_data[2] : nullptr);
}

int CMainFrame::GetBarsHeight() const
{
    int h = 0;
    if (statusBar()->isVisible())
        h += statusBar()->height();
    if (toolbar_ && toolbar_->isVisible())
        h += toolbar_->height();
    return h; // the equation bar is never shown
}

void CMainFrame::RestorePlacement()
{
    if (fullScreen) {
        showMaximized();
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect virt = screen ? screen->virtualGeometry() : QRect(0, 0, 1024, 768);
    const auto r = qv::restoredMainRect(mainLoc, virt.width(), virt.height());
    if (!r) {
        resize(std::min(1024, virt.width()), std::min(768, virt.height()));
        show();
        return;
    }
    setGeometry(r->left, r->top, r->right - r->left, r->bottom - r->top);
    show();
}

bool CMainFrame::ChooseColor(std::uint32_t& color, QWidget* button, bool repaint)
{
    // Colours are stored with red in the low byte.
    auto toQ = [](std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
    auto fromQ = [](const QColor& q) {
        return std::uint32_t(q.red()) | (std::uint32_t(q.green()) << 8)
            | (std::uint32_t(q.blue()) << 16);
    };
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, toQ(customColors[static_cast<size_t>(i)]));
    QColorDialog dialog(this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    const int result = qv::execModal(dialog);
    for (int i = 0; i < 16; ++i)
        customColors[static_cast<size_t>(i)] = fromQ(QColorDialog::customColor(i));
    if (result != QDialog::Accepted)
        return false;
    color = fromQ(dialog.currentColor());
    if (repaint && button) {
        QPalette pal = button->palette();
        pal.setColor(QPalette::Button, toQ(color));
        pal.setColor(QPalette::Window, toQ(color));
        button->setAutoFillBackground(true);
        button->setPalette(pal);
        button->update();
    }
    return true;
}

// ---------------------------------------------------------------- window arrangement

void CMainFrame::arrange(bool tile)
{
    // The history (and the data desktop) keep their places.
    std::vector<std::pair<QMdiSubWindow*, QRect>> kept;
    if (CHistory* h = CHistory::Instance(); h && h->Frame())
        kept.emplace_back(h->Frame(), h->Frame()->geometry());
    if (CHistory* h = CHistory::Instance())
        h->EnableWindow(false);
    arranging = 1;
    if (tile)
        mdi_->tileSubWindows();
    else
        mdi_->cascadeSubWindows();
    arranging = 0;
    for (auto& [w, g] : kept)
        w->setGeometry(g);
    if (CHistory* h = CHistory::Instance())
        h->EnableWindow(true);
}

void CMainFrame::showHelpPage(const QString& page)
{
    const QString folder = QCoreApplication::applicationDirPath();
    CHistory::PrintText(folder.toStdString() + "\r\n" + page.toStdString() + "\r\n", 1);
    SetStatusText("starting browser");
    const QString path = folder + "/" + page;
    if (!QFileInfo::exists(path) || !QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        qv::warningBox(this, "could not open html help");
        SetStatusText("");
    }
}

// ---------------------------------------------------------------- activation and closing

void CMainFrame::onSubWindowActivated(QMdiSubWindow* window)
{
    QString title = QStringLiteral("Quilvar " QV_VERSION);
    if (window && !window->windowTitle().isEmpty())
        title += " - " + window->windowTitle();
    setWindowTitle(title);
    UpdateCommandStates();
}

namespace {
std::function<void()>& confirmedExitStep()
{
    static std::function<void()> step;
    return step;
}
} // namespace

void CMainFrame::SetConfirmedExitStep(std::function<void()> step)
{
    confirmedExitStep() = std::move(step);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    const bool printing = isPrinting && isPrinting();
    if (!printing) {
        if (!qv::askYesNo(this, "Exit Quilvar?")) {
            event->ignore();
            return;
        }
        if (confirmedExitStep())
            confirmedExitStep()();
    }
    mdi_->closeAllSubWindows();
    event->accept();
}

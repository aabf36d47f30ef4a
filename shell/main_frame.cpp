/*
 * Runs the application's main window: an MDI area with menus, a toolbar and a three-pane status
 * bar, all driven by numeric command ids. A menu item, key or toolbar button calls RunCommand,
 * which walks a route from the active view through its window and this frame to the application
 * until one target handles the id. The same route supplies the enabled and checked states that
 * UpdateCommandStates writes to the current actions. Activating a window swaps in its menu
 * resource, whose menus and keys are built once and cached by id. LoadFrame must run after
 * construction, because it registers the commands and creates the toolbar and panes that other
 * methods test for.
 */
#include "shell/main_frame.h"

#include "core/ost_data.h"
#include "core/window_space.h"
#include "resources/command_ids.h"
#include "shell/app.h"
#include "shell/color_ref.h"
#include "shell/controls/command_icon.h"
#include "shell/frame_layout.h"
#include "shell/help_opener.h"
#include "shell/history.h"
#include "shell/main_menu.h"
#include "shell/modal.h"
#include "shell/paint_scope.h"
#include "shell/model/mfi.h"
#include "shell/model/print_state.h"
#include "shell/model/routing.h"
#include "shell/text_field_keys.h"
#include "shell/window_placer.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

namespace {
// Set by the constructor and cleared by the destructor only if it still points to the frame being
// destroyed, so callers of Instance must expect null outside that span.
CMainFrame* g_mainFrame = nullptr;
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
    new qv::TextFieldKeys(this);
    new qv::WindowPlacer(mdi_);
}

CMainFrame::~CMainFrame()
{
    // The windows go while this frame is still whole: no activation reaches it after.
    disconnect(mdi_, nullptr, this, nullptr);
    // Deleting windows moves the focus, and focusChanged would otherwise run UpdateCommandStates
    // over windows that are half gone.
    disconnect(qApp, nullptr, this, nullptr);
    // The routing asks this frame no more.
    qv::routingHooks() = {};
    CMfi::SetActiveSourceQuery({});
    if (g_mainFrame == this)
        g_mainFrame = nullptr;
    // subWindowList returns a list by value, so deleting a window does not disturb the loop even
    // though the area drops it at once.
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
    // Commands are registered and routing installed before a menu exists. The toolbar must be
    // created before ApplyMenuResource runs, because LoadToolBar returns without doing anything
    // when there is none.
    addOwnCommands();
    addMainCommands();
    addDataCommands();
    installRouting();
    menuBar()->setObjectName("main_menu");

    toolbar_ = addToolBar("main toolbar");
    toolbar_->setObjectName("main_toolbar");
    toolbar_->setIconSize(QSize(16, 15));
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ApplyMenuResource(qv::kMainResource);

    QStatusBar* bar = statusBar();
    bar->setObjectName("status_bar");
    for (int i = 0; i < 3; ++i) {
        panes_[static_cast<size_t>(i)] = new QLabel(bar);
        panes_[static_cast<size_t>(i)]->setObjectName(QString("status_pane_%1").arg(i));
    }
    // Pane 0 has the stretch factor and takes the space that the two fixed-width panes leave.
    // Those are permanent widgets, so they stay at the right end.
    bar->addWidget(panes_[0], 1);
    bar->addPermanentWidget(panes_[1]);
    bar->addPermanentWidget(panes_[2]);
    SetStatusText("");
    SizeStatusPanes(" ", "");
    // The equation bar goes under the toolbar when the preferences ask for it.
    if (equationBarFlag && steps.toggleEquationBar
        && !(steps.equationBarShown && steps.equationBarShown()))
        steps.toggleEquationBar();
    UpdateCommandStates();
    return true;
}

// ---------------------------------------------------------------- commands

void CMainFrame::RegisterCommand(int id, Handler handler, StateFn state)
{
    // Registering an id again replaces its handler, state function and forwarding flag together.
    // An empty state function is allowed; state() then derives the answer from the handler.
    commands_[id] = Command { std::move(handler), std::move(state), false };
    UpdateCommandStates();
}

void CMainFrame::RegisterForwarder(int id, Handler handler, StateFn state)
{
    // The true flag marks a command that this frame passes on. RunCommand then leaves the counting
    // to the target that takes it, so that one command is not counted twice.
    commands_[id] = Command { std::move(handler), std::move(state), true };
    UpdateCommandStates();
}

// Looks in the current resource's menu actions, then its keys, then the actions made for toolbar
// buttons alone. A button therefore shares the menu's action when there is one, and both show the
// same state. Returns null when the id has no action yet.
QAction* CMainFrame::Action(int id) const
{
    if (const auto r = resources_.find(currentResource_); r != resources_.end()) {
        if (const auto it = r->second.actions.find(id); it != r->second.actions.end())
            return it->second;
        for (QAction* k : r->second.keys)
            if (k->data().toInt() == id)
                return k;
    }
    const auto it = extraActions_.find(id);
    return it == extraActions_.end() ? nullptr : it->second;
}

std::vector<qv::CommandTarget*> CMainFrame::routeTargets() const
{
    // The active view, its frame, this frame, the application. The current window stays
    // the target while a dialog has the focus.
    std::vector<qv::CommandTarget*> targets;
    if (QMdiSubWindow* w = mdi_->currentSubWindow()) {
        // A window or view that is not a CommandTarget is left out of the route. The cast also
        // gives null when the window has no inner widget.
        if (auto* view = dynamic_cast<qv::CommandTarget*>(w->widget()))
            targets.push_back(view);
        if (auto* frame = dynamic_cast<qv::CommandTarget*>(w))
            targets.push_back(frame);
    }
    // The frame answers for itself through the same interface as the views. The cast is needed
    // because this method is const while the targets' handle is not.
    targets.push_back(const_cast<CMainFrame*>(this));
    if (appTarget_)
        targets.push_back(appTarget_);
    return targets;
}

// The first target with an answer wins, even if that answer is "disabled"; later targets are not
// asked. An id that no target knows ends up disabled and not checkable.
qv::CommandState CMainFrame::CommandStateOf(int id) const
{
    for (const qv::CommandTarget* t : routeTargets()) {
        if (auto s = t->state(id))
            return *s;
    }
    return qv::CommandState { false, false, false };
}

// The first target along the route that gives a state for id (its state in state), or the
// route's end when none does.
size_t CMainFrame::decidingTarget(const std::vector<qv::CommandTarget*>& targets, int id,
    std::optional<qv::CommandState>& state)
{
    // The assignment inside the condition is intended. It tests whether the target gave a state at
    // all, not whether the command is enabled, so a target that reports "disabled" still ends the
    // search.
    for (size_t k = 0; k < targets.size(); ++k)
        if ((state = targets[k]->state(id)))
            return k;
    return targets.size();
}

bool CMainFrame::RunCommand(int id)
{
    // The first target that gives a state decides whether the command runs; it and the
    // targets after it are asked in turn until one runs it.
    bool done = false;
    // Cleared before the handlers run and set only on success, so it reads 0 during a command and
    // after one that was refused.
    lastRun_ = 0;
    const std::vector<qv::CommandTarget*> targets = routeTargets();
    std::optional<qv::CommandState> s;
    // Targets before the deciding one are not offered the command. If the view gives no state and
    // the frame gives an enabled one, the loop starts at the frame and goes on to the application
    // only if the frame does not handle it.
    const size_t first = decidingTarget(targets, id, s);
    if (s && s->enabled) {
        for (size_t j = first; j < targets.size() && !done; ++j) {
            // Once handle returns, the target pointer is only compared, not followed, since a
            // command that closes a window may have destroyed its target.
            done = targets[j]->handle(id);
            // The frame's forwarders count where their targets take the command.
            if (done && !(targets[j] == this && commands_.at(id).forwards))
                qv::NoteCommandPerformed();
        }
    }
    if (done)
        lastRun_ = id;
    // Needed even when nothing ran: a click on a checkable action flips its mark before the
    // command starts, and this puts back the state the targets report.
    UpdateCommandStates();
    return done;
}

// Tells whether some target from the deciding one onward has a handler, without running it. The
// enabled state is not considered, so a command that is disabled just now can still give true.
bool CMainFrame::CommandRuns(int id) const
{
    const std::vector<qv::CommandTarget*> targets = routeTargets();
    std::optional<qv::CommandState> s;
    for (size_t j = decidingTarget(targets, id, s); j < targets.size(); ++j)
        if (targets[j]->runs(id))
            return true;
    return false;
}

bool CMainFrame::handle(int id)
{
    const auto it = commands_.find(id);
    // A command can be registered without a handler. Returning false lets RunCommand go on to the
    // next target, while true means the handler was called, whatever it achieved.
    if (it == commands_.end() || !it->second.handler)
        return false;
    it->second.handler();
    return true;
}

bool CMainFrame::runs(int id) const
{
    const auto it = commands_.find(id);
    return it != commands_.end() && it->second.handler;
}

// No value means "not mine" and lets the route continue, whereas a registered id always gives a
// state and ends the search. Without a state function the command is enabled exactly when it has a
// handler, and is not checkable.
std::optional<qv::CommandState> CMainFrame::state(int id) const
{
    const auto it = commands_.find(id);
    if (it == commands_.end())
        return std::nullopt;
    if (it->second.state)
        return it->second.state();
    return qv::CommandState { static_cast<bool>(it->second.handler), false, false };
}

// Covers the current resource and the extra toolbar actions only. Actions of other cached
// resources go stale meanwhile, which is why ApplyMenuResource refreshes the states after a
// switch.
std::vector<QAction*> CMainFrame::currentActions() const
{
    std::vector<QAction*> list;
    if (const auto r = resources_.find(currentResource_); r != resources_.end()) {
        for (const auto& [id, a] : r->second.actions)
            list.push_back(a);
        list.insert(list.end(), r->second.keys.begin(), r->second.keys.end());
    }
    for (const auto& [id, a] : extraActions_)
        list.push_back(a);
    return list;
}

void CMainFrame::UpdateCommandStates()
{
    for (QAction* action : currentActions()) {
        const qv::CommandState s = CommandStateOf(action->data().toInt());
        // This governs the keys too, since the shortcut of a disabled action does not fire.
        action->setEnabled(s.enabled);
        action->setCheckable(s.checkable);
        // setChecked emits toggled but not triggered, and the commands are connected to triggered,
        // so a refresh cannot start a command.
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
            // isHidden reads the bar's own flag, while isVisible is also false whenever the frame
            // is not on screen. The menu mark is therefore right before the frame is first shown.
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
    // The equation bar, once the processing tools provide it.
    RegisterCommand(
        qv::CmdViewEquationBar,
        [this] {
            if (steps.toggleEquationBar)
                steps.toggleEquationBar();
        },
        [this] {
            return CommandState { static_cast<bool>(steps.toggleEquationBar),
                steps.equationBarShown && steps.equationBarShown(), true };
        });
    RegisterCommand(qv::CmdWindowCascade, [this] { arrange(false); });
    RegisterCommand(qv::CmdWindowTile, [this] { arrange(true); });
    RegisterCommand(qv::CmdWindowArrange, [this] {
        // Lay the minimised windows out along the bottom of the client area.
        int x = 0;
        for (QMdiSubWindow* w : mdi_->subWindowList()) {
            if (!w->isMinimized())
                continue;
            w->move(x, mdi_->viewport()->height() - w->height());
            // Each window starts where the last one ended: with widths of 160, 160 and 200 they
            // sit at x = 0, 160 and 320.
            x += w->width();
        }
    });
    RegisterCommand(qv::CmdNextWindow, [this] { mdi_->activateNextSubWindow(); });
    RegisterCommand(qv::CmdPrevWindow, [this] { mdi_->activatePreviousSubWindow(); });
    RegisterCommand(qv::CmdHelpQuilvar, [this] { showHelpPage(qv::kProgramHelpPage, true); });
    RegisterCommand(qv::CmdHelpFramework, [this] { showHelpPage(qv::kFrameworkHelpPage, false); });
}

// Builds the menus and keys of a resource on first request and returns the cached set afterwards.
// Switching between windows thus reuses the same QAction objects instead of making new ones.
CMainFrame::ResourceUi& CMainFrame::resourceUi(int id)
{
    auto it = resources_.find(id);
    if (it == resources_.end()) {
        it = resources_.emplace(id, ResourceUi {}).first;
        buildMenu(id, it->second);
    }
    return it->second;
}

void CMainFrame::buildMenu(int id, ResourceUi& ui)
{
    const qv::MenuResourceTable& table = qv::MenuResource(id);
    // Menus by their path ("top/sub/entry"); the top-level ones in order of first use.
    std::map<QString, QMenu*> menus;
    auto menuAt = [&](const QString& path) {
        // A reference into the map: the first request for a path creates a null slot, and
        // assigning to menu fills it for later requests.
        QMenu*& menu = menus[path];
        if (!menu) {
            const qsizetype slash = path.lastIndexOf('/');
            if (slash < 0) {
                menu = new QMenu(path, this);
                ui.menus.push_back(menu);
                // The active window rebuilds its run-time items of the menu first.
                const std::string title = path.toStdString();
                connect(menu, &QMenu::aboutToShow, this, [this, menu, title] {
                    if (QMdiSubWindow* w = mdi_->currentSubWindow())
                        if (auto* target = dynamic_cast<qv::CommandTarget*>(w->widget()))
                            target->PrepareMenu(title.c_str(), menu);
                });
            } else {
                // The parent must already be in the map. The loop over the entries ensures this by
                // asking for every prefix of a path, shortest first.
                QMenu* parent = menus[path.left(slash)];
                menu = parent->addMenu(path.mid(slash + 1));
            }
            // Connected after the PrepareMenu slot, and Qt calls slots in connection order, so the
            // states are read once the active window has rebuilt its items.
            connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
        }
        return menu;
    };
    for (const qv::MenuEntry& e : table.menu) {
        const QStringList parts = QString::fromUtf8(e.path).split('/');
        QString path = parts[0];
        QMenu* menu = menuAt(path);
        // Opens the submenus between the top menu and the entry. For "a/b/c" the top menu is "a",
        // this loop adds "a/b", and "c" is left as the text of the action.
        for (qsizetype k = 1; k + 1 < parts.size(); ++k) {
            path += "/" + parts[k];
            menu = menuAt(path);
        }
        // Id 0 marks a separator. Its path still decides which menu it goes to, and the last part
        // of the path is not used.
        if (e.id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(parts.back());
        a->setData(e.id);
        ui.actions.emplace(e.id, a);
        const int cmd = e.id;
        connect(a, &QAction::triggered, this, [this, cmd] { RunCommand(cmd); });
    }
    // The window menu ends with the list of open windows, the active one checked.
    if (auto w = menus.find("&window"); w != menus.end()) {
        QMenu* windows = w->second;
        auto* list = new QActionGroup(windows);
        // The list is rebuilt each time the menu opens. Deleting an action also removes it from
        // the menu and the group, so the entries of the last opening vanish before new ones are
        // added.
        connect(windows, &QMenu::aboutToShow, this, [this, windows, list] {
            for (QAction* a : list->actions())
                delete a;
            const QList<QMdiSubWindow*> open = mdi_->subWindowList();
            for (qsizetype i = 0; i < open.size(); ++i) {
                QMdiSubWindow* sub = open[i];
                // An action whose parent is a group joins that group, which makes the entries
                // exclusive and lets the next rebuild find them. The ampersand makes the leading
                // digit the mnemonic.
                QAction* a
                    = new QAction(QString("&%1 %2").arg(i + 1).arg(sub->windowTitle()), list);
                a->setCheckable(true);
                a->setChecked(sub == mdi_->activeSubWindow());
                // The separator appears only when at least one window is open. It joins the group
                // so that the next rebuild deletes it with the entries.
                if (i == 0)
                    windows->addSeparator()->setActionGroup(list);
                windows->addAction(a);
                connect(
                    a, &QAction::triggered, this, [this, sub] { mdi_->setActiveSubWindow(sub); });
            }
        });
    }
    // The keys of the resource.
    for (const qv::KeyEntry& k : table.keys) {
        // A shortcut works only while its action is attached to a widget. These stay inactive
        // until ApplyMenuResource adds them to the frame.
        auto* a = new QAction(this);
        a->setData(k.id);
        a->setShortcut(QKeySequence(QString::fromUtf8(k.key)));
        ui.keys.push_back(a);
        const int cmd = k.id;
        connect(a, &QAction::triggered, this, [this, cmd] { RunCommand(cmd); });
    }
}

void CMainFrame::ApplyMenuResource(int id)
{
    // Id 0 stands for "no resource of its own" and selects the main one. A resource without a
    // toolbar list of its own also gets the main toolbar.
    id = qv::EffectiveMenuResource(id == 0 ? qv::kMainResource : id);
    const std::vector<int>& bar = qv::MenuResource(id).toolbar;
    const std::vector<int>& wanted = bar.empty() ? MainToolBarIds() : bar;
    if (id == currentResource_) {
        // The same menus; the toolbar goes back to the resource's when a window changed it.
        std::vector<int> shown;
        // Reads the toolbar back in the form of the resource lists, with 0 for a separator, so the
        // two can be compared directly. An unchanged toolbar is not rebuilt.
        if (toolbar_)
            for (QAction* a : toolbar_->actions())
                shown.push_back(a->isSeparator() ? 0 : a->data().toInt());
        if (shown != wanted)
            LoadToolBar(wanted);
        return;
    }
    if (const auto old = resources_.find(currentResource_); old != resources_.end()) {
        // With the old keys still attached, a key sequence found in both resources would be
        // ambiguous to Qt and would trigger neither command.
        for (QAction* k : old->second.keys)
            removeAction(k);
    }
    ResourceUi& ui = resourceUi(id);
    // Takes the old menus off the bar without destroying them. They belong to the frame and are
    // shown again when their resource returns.
    menuBar()->clear();
    for (QMenu* m : ui.menus)
        menuBar()->addMenu(m);
    for (QAction* k : ui.keys)
        addAction(k);
    // Must come before LoadToolBar, which finds its actions through Action() and so through the
    // current resource. With the old id the buttons would be tied to the previous window's menu
    // actions.
    currentResource_ = id;
    LoadToolBar(wanted);
    UpdateCommandStates();
}

// ---------------------------------------------------------------- toolbar

const std::vector<int>& CMainFrame::MainToolBarIds()
{
    return qv::MainFrameResource().toolbar;
}

void CMainFrame::LoadToolBar(const std::vector<int>& ids)
{
    if (!toolbar_)
        return;
    // Removes the buttons but not the command actions behind them, which belong to the menus or to
    // the frame and may be needed again.
    toolbar_->clear();
    for (int id : ids) {
        if (id == 0) {
            toolbar_->addSeparator();
            continue;
        }
        QAction* a = Action(id);
        if (!a) {
            // No menu entry or key has this id, so the button gets an action of its own. It is
            // kept in extraActions_ and reused whenever the id appears on a toolbar again.
            a = new QAction(this);
            a->setData(id);
            extraActions_[id] = a;
            connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
        }
        a->setIcon(qv::controls::CommandIcon(id));
        if (id == qv::CmdEditUndo)
            a->setToolTip(undoText_);
        else // the menu text without its key, mnemonic and ellipsis; else the button's own tip
            a->setToolTip(a->text().isEmpty()
                    ? QString::fromUtf8(qv::controls::CommandTip(id))
                    : a->text().section('\t', 0, 0).remove('&').remove(QStringLiteral("...")));
        toolbar_->addAction(a);
    }
    UpdateCommandStates();
}

void CMainFrame::SetUndoText(std::string_view text)
{
    // Kept as well as applied, because LoadToolBar sets the undo tip from it each time the toolbar
    // is rebuilt. The length is passed since a string_view need not end in a null character.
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
    // Holds pane 0 against SetReadoutText, which writes only while this flag is false. An empty
    // text takes the hold too.
    statusHeld_ = true;
    showPane0(text);
}

void CMainFrame::SetReadoutText(std::string_view text)
{
    if (!statusHeld_)
        showPane0(text);
}

void CMainFrame::showPane0(std::string_view text)
{
    // The panes exist only after LoadFrame has made them; text sent earlier is dropped.
    if (!panes_[0])
        return;
    panes_[0]->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    // Drawn at once, so progress words show during long work; a paint in progress (of a
    // view, say) must end before another widget of the window is drawn.
    qv::RepaintNow(panes_[0]);
}

void CMainFrame::SetStatusData(int scrollMode, const std::vector<std::string>& descriptions)
{
    if (!panes_[1])
        return;
    QString joined;
    for (const std::string& d : descriptions) {
        // Empty descriptions are skipped before the separator is added, so "a", "" and "b" give
        // "a, b".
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
    // Any other mode shows a blank. Callers pass -1 for "no scroll axis" and end up here.
    default:
        mode = " ";
        break;
    }
    panes_[2]->setText(joined);
    panes_[1]->setText(mode);
    SizeStatusPanes(mode, joined);
}

// Turns up to three data objects into their type and dimension texts and hands them to the
// overload above. Null pointers are skipped, so unused slots may be passed as they are.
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
    // A Qt layout can report a negative spacing when none is set, which would spoil the width
    // calculation, so 3 pixels are used instead.
    if (spacing < 0)
        spacing = 3;
    const qv::StatusPaneWidths w = qv::statusPaneWidths(fm.horizontalAdvance(pane1),
        fm.horizontalAdvance(pane2), fm.horizontalAdvance("  "), spacing);
    panes_[1]->setFixedWidth(w.pane1);
    panes_[2]->setFixedWidth(w.pane2);
}

QString CMainFrame::StatusPaneText(int pane) const
{
    // An index outside 0 to 2, or a pane not made yet, gives an empty string. The range test must
    // come first, as the index is cast to an unsigned type for the array.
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
    // Resize events can arrive before LoadFrame has created the panes. Afterwards the widths are
    // worked out again from the texts now shown.
    if (panes_[1])
        SizeStatusPanes(panes_[1]->text(), panes_[2]->text());
}

// ---------------------------------------------------------------- refresh and placement

void CMainFrame::UpdateViews()
{
    // Each step is an optional hook and is skipped when unset. The marks are cleared after the
    // desktop, print, history and window steps, so those steps still see them, and the command
    // states come last to reflect the refreshed state.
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
    // The status hook replaces the built-in choice entirely. Without it an active desktop blanks
    // both right-hand panes, a selected window with a view shows that view's data, and otherwise
    // the panes keep their text.
    if (refreshSteps.status) {
        refreshSteps.status();
    } else if (isDesktopActive && isDesktopActive()) {
        SetStatusData(-1, std::vector<std::string> {});
    } else if (WindowItem* item = qv::globalWindowSpace().GetSel(2, 0); item && item->view) {
        ShowViewStatus(*item->view);
    }
    UpdateCommandStates();
}

int CMainFrame::GetSelDataCount(int kindMask)
{
    return static_cast<int>(qv::SelectedWindowArrays(kindMask).size());
}

COstData* CMainFrame::GetSelData(int kindMask, int n)
{
    // The selection is gathered anew on every call, so an index matches an earlier GetSelDataCount
    // only while the selection and the mask stay the same. An index out of range gives null.
    const std::vector<COstData*> arrays = qv::SelectedWindowArrays(kindMask);
    return n >= 0 && static_cast<size_t>(n) < arrays.size() ? arrays[static_cast<size_t>(n)]
                                                            : nullptr;
}

void CMainFrame::ShowViewStatus(const CMdiView& view)
{
    // Scroll axes z, t, u, v, all are the status modes 2 to 6.
    const int mode = view.m_scrollAxis == CMdiView::kScrollNone ? -1 : view.m_scrollAxis + 1;
    // Only slots below this count are read; the others are passed as null and add nothing to the
    // status text. At most the first three slots are shown.
    const int slotCount = view.SlotCount();
    SetStatusData(mode, slotCount > 0 ? view.m_data[0] : nullptr,
        slotCount > 1 ? view.m_data[1] : nullptr, slotCount > 2 ? view.m_data[2] : nullptr);
}

// Adds up only the bars on screen now. isVisible is false while the frame itself is hidden, so the
// status bar and toolbar count as 0 until it is shown.
int CMainFrame::GetBarsHeight() const
{
    int h = 0;
    if (statusBar()->isVisible())
        h += statusBar()->height();
    if (toolbar_ && toolbar_->isVisible())
        h += toolbar_->height();
    if (steps.equationBarShown && steps.equationBarShown())
        if (const QToolBar* bar = findChild<QToolBar*>("equation_bar"))
            h += bar->height();
    return h;
}

void CMainFrame::RestorePlacement()
{
    if (fullScreen) {
        showMaximized();
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The virtual geometry spans all the screens of the desktop, so a position on a second monitor
    // can be judged too. The fixed size serves when no screen is reported.
    const QRect virt = screen ? screen->virtualGeometry() : QRect(0, 0, 1024, 768);
    const auto r = qv::restoredMainRect(mainLoc, virt.width(), virt.height());
    if (!r) {
        // Without a usable saved rectangle the frame opens at 1024 by 768, cut to the desktop: on
        // an 800 by 600 one it becomes 800 by 600.
        resize(std::min(1024, virt.width()), std::min(768, virt.height()));
        show();
        return;
    }
    // The right and bottom edges are exclusive, so left 100 and right 900 give a width of 800.
    setGeometry(r->left, r->top, r->right - r->left, r->bottom - r->top);
    show();
}

bool CMainFrame::ChooseColor(std::uint32_t& color, QWidget* button, bool repaint)
{
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, qv::ColorOf(customColors[static_cast<size_t>(i)]));
    QColorDialog dialog(this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    const int result = qv::execModal(dialog);
    // Copied back before the result is tested, so custom colours defined in the dialog are kept
    // even when it is cancelled. The caller's color is written only on acceptance.
    for (int i = 0; i < 16; ++i)
        customColors[static_cast<size_t>(i)] = qv::ColorRefOf(QColorDialog::customColor(i));
    if (result != QDialog::Accepted)
        return false;
    color = qv::ColorRefOf(dialog.currentColor());
    if (repaint && button) {
        QPalette pal = button->palette();
        pal.setColor(QPalette::Button, qv::ColorOf(color));
        pal.setColor(QPalette::Window, qv::ColorOf(color));
        // Without this Qt need not fill the widget's background from its palette, and the new
        // colour might not show.
        button->setAutoFillBackground(true);
        button->setPalette(pal);
        button->update();
    }
    return true;
}

// ---------------------------------------------------------------- window arrangement

void CMainFrame::arrange(bool tile)
{
    // The history and the data desktop are disabled for the arrangement and keep their
    // places; the other shown, normal windows are placed inside the client area, never
    // smaller than their minimum. The main frame keeps its size (the client's own tiling grows
    // the frame until every window fits at its minimum).
    if (CHistory* h = CHistory::Instance())
        h->EnableWindow(false);
    if (steps.enableDesktop)
        steps.enableDesktop(false);
    // Nonzero while the windows are being moved, so code that reads the flag can tell these
    // geometry changes from the user's own. It must return to 0 on the way out.
    arranging = 1;
    std::vector<QMdiSubWindow*> moved;
    std::vector<qv::ArrangedWindow> windows;
    for (QMdiSubWindow* w : mdi_->subWindowList(QMdiArea::CreationOrder)) {
        // The isEnabled test is what leaves out the history and the desktop, so they have to be
        // disabled before this loop starts.
        if (!w->isVisible() || !w->isEnabled() || w->isMinimized())
            continue;
        // Done before the geometry is read, otherwise the maximised rectangle would be taken as
        // the window's normal size.
        if (w->isMaximized())
            w->showNormal();
        const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
        const QRect g = w->geometry();
        moved.push_back(w);
        windows.push_back({ { g.x(), g.y(), g.width(), g.height() }, least.width(), least.height() });
    }
    const QSize area = mdi_->viewport()->size();
    // The cascade offset is the title bar height plus 4 pixels, so a bar of 24 gives steps of 28
    // and each title stays visible below the one before.
    const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, mdi_) + 4;
    const std::vector<qv::PixelRect> rects = tile
        ? qv::tileRects(windows, area.width(), area.height())
        : qv::cascadeRects(windows, area.width(), area.height(), step);
    // The rectangles are matched to the windows by index, both in creation order. The double bound
    // guards against lists of different length.
    for (std::size_t i = 0; i < rects.size() && i < moved.size(); ++i) {
        moved[i]->setGeometry(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
        // Raising in the same order puts each later window above the earlier ones, as a cascade
        // needs. Tiled windows keep their stacking order.
        if (!tile)
            moved[i]->raise();
    }
    arranging = 0;
    if (steps.enableDesktop)
        steps.enableDesktop(true);
    if (CHistory* h = CHistory::Instance())
        h->EnableWindow(true);
}

void CMainFrame::showHelpPage(const char* page, bool statusFirst)
{
    // Pages are named relative to the help working folder (the program folder).
    const COstrelApp* app = COstrelApp::Instance();
    const std::string folder
        = app ? app->helpWorkingFolder : QCoreApplication::applicationDirPath().toStdString();
    // The flag only chooses whether the status text is set before or after the page is printed to
    // the history.
    if (statusFirst)
        SetStatusText("starting browser");
    CHistory::PrintText(folder + "\r\n" + page + "\r\n", 1);
    if (!statusFirst)
        SetStatusText("starting browser");
    const QString where = QString::fromStdString(folder), name = QString::fromUtf8(page);
    // On failure the user gets a warning and the status text is cleared; on success "starting
    // browser" stays in the pane.
    if (!qv::openHelpFile(where, name)) {
        qv::warningBox(this, qv::helpFailureText(where, name));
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
    // The menus, keys and toolbar of the window's resource. The main window losing the
    // focus (a dialog over it) leaves them as they are.
    if (!window)
        window = mdi_->currentSubWindow();
    int resource = 0;
    if (window) {
        // The view's own resource takes precedence, and the window frame is used only when the
        // view gives 0. If both give 0, ApplyMenuResource falls back to the main resource.
        if (auto* view = dynamic_cast<qv::CommandTarget*>(window->widget()))
            resource = view->MenuResource();
        if (auto* frame = dynamic_cast<qv::CommandTarget*>(window); frame && resource == 0)
            resource = frame->MenuResource();
    }
    ApplyMenuResource(resource);
    // Needed in addition to ApplyMenuResource, which returns early when the resource is unchanged,
    // although the new window may report other states.
    UpdateCommandStates();
}

namespace {
std::function<void()>& confirmedExitStep()
{
    // Being local to the function, the static is constructed on first use, so a step can be set at
    // any point of start-up.
    static std::function<void()> step;
    return step;
}
} // namespace

void CMainFrame::SetConfirmedExitStep(std::function<void()> step)
{
    // There is one step only: a new one replaces the last, and an empty function removes it.
    confirmedExitStep() = std::move(step);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // A print job of the multiple-print composer: close without the question and without
    // writing the preferences.
    const bool printing = qv::printState().printing != 0 || (isPrinting && isPrinting());
    if (!printing) {
        if (!qv::askYesNo(this, "Exit Quilvar?")) {
            // Ignoring the event keeps the frame open. Nothing has been closed and the exit step
            // has not run at this point, so a "no" leaves the session as it was.
            event->ignore();
            return;
        }
        // Runs after the user agrees but before the windows are closed, so the step can still see
        // them as they were.
        if (confirmedExitStep())
            confirmedExitStep()();
    }
    mdi_->closeAllSubWindows();
    event->accept();
}

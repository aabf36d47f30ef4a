// The main frame's own commands (files, tools, display forms, selection, undo, window
// lining-up) and the data-menu entries that it passes on to the selected windows or runs
// on the selected arrays; the broadcasts to the tools.

#include "shell/main_frame.h"

#include "core/diagnostics.h"
#include "core/mdi_view.h"
#include "core/window_space.h"
#include "resources/command_ids.h"
#include "shell/history.h"
#include "shell/model/desktop_functions.h"
#include "shell/model/mfi.h"
#include "shell/model/routing.h"
#include "shell/model/tool_slots.h"
#include "shell/model/window_layout.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

using qv::CommandState;

// The tool openers: command, slot, the location their guard records (none: unguarded).
struct ToolOpener {
    int id;
    const char* tool;
    const char* location;
};
// One command is registered per row, so a new tool needs a row here and no handler of its own. The
// tool string is the key given to qv::ToolSlot and must match it exactly.
constexpr ToolOpener kToolOpeners[] = {
    { qv::CmdToolAxis, "GAxis", "CMainFrame::OnAxis" },
    { qv::CmdToolCaption, "CCaption", "CMainFrame::OnCaption" },
    { qv::CmdEquation, "CEqu", "CMainFrame::OnEqu" },
    { qv::CmdToolFilter, "CFilter", "CMainFrame::OnFilter" },
    { qv::CmdToolFormat, "CFormat", "CMainFrame::OnFormat" },
    { qv::CmdToolFt, "CFt", "CMainFrame::OnFt" },
    { qv::CmdToolLines, "CLines", "CMainFrame::OnLines" },
    { qv::CmdToolPipe, "CPipe", "CMainFrame::OnPipe" },
    { qv::CmdToolRename, "CRename", "CMainFrame::OnRename" },
    { qv::CmdToolResolution, "CRes", "CMainFrame::OnResolution" },
    { qv::CmdToolScroll, "CScroll", "CMainFrame::OnScroll" },
    { qv::CmdToolShift, "CShift", "CMainFrame::OnShift" },
    { qv::CmdToolUnits, "CUnits", "CMainFrame::OnUnits" },
    { qv::CmdToolUnwrap, "CUnwrap", "CMainFrame::OnUnwrap" },
    { qv::CmdToolWindow, "GWinLev", "CMainFrame::OnWindow" },
    { qv::CmdToolZoom, "CZoom", "CMainFrame::OnZoom" },
    { qv::CmdToolWaveDir, "CWaveDir", nullptr },
};

// The display forms: command, view kind, page of the form's sheet.
struct DisplayForm {
    int id;
    int kind;
    int page;
};
// Rows of one kind share a single function in steps.newDisplay, so they are enabled and disabled
// together and differ only in the page passed to it.
constexpr DisplayForm kDisplayForms[] = {
    { qv::CmdView1d, CMdiView::kKind1d, 0 },
    { qv::CmdOptions1dDisplay, CMdiView::kKind1d, 2 },
    { qv::CmdOptions1dAxis, CMdiView::kKind1d, 3 },
    { qv::CmdView2d, CMdiView::kKind2d, 0 },
    { qv::CmdOptions2dDisplay, CMdiView::kKind2d, 3 },
    { qv::CmdViewRgb, CMdiView::kKindRgb, 0 },
    { qv::CmdOptionsRgbDisplay, CMdiView::kKindRgb, 3 },
    { qv::CmdViewXy, CMdiView::kKindXy, 0 },
    { qv::CmdOptionsXyDisplay, CMdiView::kKindXy, 4 },
    { qv::CmdOptionsXyAxis, CMdiView::kKindXy, 5 },
};

// Select all windows of a kind: command and kind.
constexpr std::pair<int, int> kSelectAll[] = {
    { qv::CmdSelectAll1d, CMdiView::kKind1d },
    { qv::CmdSelectAll2d, CMdiView::kKind2d },
    { qv::CmdSelectAllRgb, CMdiView::kKindRgb },
    { qv::CmdSelectAllXy, CMdiView::kKindXy },
};

// Kinds are tested as bits, so a mask of several kinds would match a window of any of them. Null
// entries are skipped, and the walk ends at the first match.
bool anyWindowOfKind(int kind)
{
    CWindowSpace& windows = qv::globalWindowSpace();
    for (int i = 0; i < windows.GetCount(); ++i)
        if (const WindowItem* item = windows.GetData(i); item && (item->kind & kind))
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------- routing and broadcasts

void CMainFrame::installRouting()
{
    // The hooks that capture this frame may be called only while it lives. The two that send to or
    // ask the history capture nothing and look the history up on each call, so they also work when
    // there is none.
    qv::RoutingHooks& hooks = qv::routingHooks();
    hooks.historyActive = [this] {
        CHistory* h = CHistory::Instance();
        // Frame() is tested before the comparison because currentSubWindow() is null when no child
        // is active, and two nulls would pass as an active history.
        return h && h->IsDisplayed() && h->Frame() && mdi_->currentSubWindow() == h->Frame();
    };
    hooks.sendToHistory = [](int id) {
        // The command is noted as performed only when the history handled it; a refused one leaves
        // no note.
        if (CHistory* h = CHistory::Instance(); h && h->Edit().handle(id))
            qv::NoteCommandPerformed();
    };
    hooks.historyTakes = [](int id) {
        CHistory* h = CHistory::Instance();
        // Three cases answer false here: no history object, a command the history gives no state
        // for, and one it reports as disabled.
        const std::optional<CommandState> s = h ? h->Edit().state(id) : std::nullopt;
        return s && s->enabled;
    };
    hooks.desktopActive = [this] { return isDesktopActive && isDesktopActive(); };
    CMfi::SetActiveSourceQuery([this] {
        // The order decides when both queries answer true: the desktop wins over the script list.
        // The windows are the fallback, also when neither query is set.
        if (isDesktopActive && isDesktopActive())
            return CMfi::kSourceDesktop;
        if (isScriptListActive && isScriptListActive())
            return CMfi::kSourceScripts;
        return CMfi::kSourceWindows;
    });
}

void CMainFrame::UpdateAll()
{
    // The qv:: prefix is essential here and in the forwarders that follow: without it the name
    // would find the member itself and the call would recurse without end.
    qv::UpdateAll();
}

void CMainFrame::ClearToolSource(int kind)
{
    qv::ClearToolSource(kind);
}

void CMainFrame::ForgetWindow(WindowItem* item)
{
    qv::ForgetWindow(item);
}

void CMainFrame::ForgetData(COstData* array)
{
    qv::ForgetData(array);
}

void CMainFrame::SetToolSource(int kind, int quiet)
{
    qv::SetToolSource(kind, quiet);
}

void CMainFrame::SetToolData(COstData* array, int quiet)
{
    qv::SetToolData(array, quiet);
}

void CMainFrame::ForwardToSelected(int viewCommand)
{
    qv::ForwardToSelected(viewCommand);
}

void CMainFrame::DoDesktopFunction(int operation)
{
    qv::DoDesktopFunction(operation);
}

// ---------------------------------------------------------------- the frame's own commands

void CMainFrame::addMainCommands()
{
    // File Open: the crash workspace first, the open dialog, then always a refresh.
    RegisterCommand(
        qv::CmdFileOpen,
        [this] {
            if (steps.recoverCrashFile)
                steps.recoverCrashFile();
            // The buffer is gone when this handler returns and is not read here, so the step must
            // itself act on the names it puts in.
            std::vector<char> names(31744, '\0');
            if (steps.openDialog)
                steps.openDialog(names);
            UpdateViews();
        },
        [this] {
            // The dialog alone decides whether the command is enabled; a recoverCrashFile step
            // without it is not enough.
            return CommandState { static_cast<bool>(steps.openDialog), false, false };
        });
    RegisterCommand(
        qv::CmdFileSave,
        [this] {
            std::vector<char> name(260, '\0');
            if (steps.saveDialog)
                steps.saveDialog(name);
        },
        [this] {
            return CommandState { static_cast<bool>(steps.saveDialog), false, false };
        });
    // The steps that take no argument: command, step.
    const std::pair<int, std::function<void()> CommandSteps::*> plain[] = {
        { qv::CmdFilePrint, &CommandSteps::printForm },
        { qv::CmdAllocate, &CommandSteps::allocate },
        { qv::CmdWaveInversion, &CommandSteps::waveInversion },
        { qv::CmdViewScript, &CommandSteps::scriptList },
    };
    // The lambdas keep the pointer to the member, not the function it holds. The step is therefore
    // looked up on every call, and one set or cleared after registration takes effect at once.
    for (const auto& [id, step] : plain) {
        RegisterCommand(
            id,
            [this, step] {
                if (steps.*step)
                    (steps.*step)();
            },
            [this, step] {
                return CommandState { static_cast<bool>(steps.*step), false, false };
            });
    }
    RegisterCommand(
        qv::CmdViewDesktop,
        [this] {
            if (steps.toggleDesktop)
                steps.toggleDesktop();
        },
        [this] {
            // The second value is the shown state, which is false when no desktopShown query is
            // set.
            return CommandState { static_cast<bool>(steps.toggleDesktop),
                steps.desktopShown && steps.desktopShown(), true };
        });

    for (const ToolOpener& t : kToolOpeners) {
        const ToolOpener opener = t;
        RegisterCommand(
            opener.id,
            [opener] {
                // The slot is looked up when the command runs, not when it is registered, so a
                // tool may be put into its slot later. An empty slot makes the command do nothing.
                auto open = [&] {
                    if (CMfi* tool = qv::ToolSlot(opener.tool))
                        tool->OpenTool();
                };
                // Only the CWaveDir row has a null location; its tool opens outside the guard.
                if (opener.location)
                    qv::Guarded(opener.location, open);
                else
                    open();
            },
            [opener] {
                return CommandState { qv::ToolSlot(opener.tool) != nullptr, false, false };
            });
    }

    for (const DisplayForm& f : kDisplayForms) {
        const DisplayForm form = f;
        RegisterCommand(
            form.id,
            [this, form] {
                // A kind without an entry and an entry with an empty function are treated alike.
                // For example, CmdOptionsXyAxis calls the function stored under kKindXy with page
                // 5.
                if (auto it = steps.newDisplay.find(form.kind);
                    it != steps.newDisplay.end() && it->second)
                    it->second(form.page);
            },
            [this, form] {
                auto it = steps.newDisplay.find(form.kind);
                return CommandState { it != steps.newDisplay.end() && it->second, false, false };
            });
    }

    for (const auto& [id, k] : kSelectAll) {
        const int kind = k;
        RegisterCommand(
            id,
            [this, kind] {
                // The selection is already changed when the loop starts; the returned items serve
                // only to repaint their frames. FrameOf may find no frame for an item, hence the
                // test.
                for (WindowItem* item : qv::SelectAllOfKind(kind)) {
                    if (QMdiSubWindow* frame = FrameOf(item->view))
                        frame->update(); // the caption shows the selection
                }
                UpdateViews();
                // Pointing the tools at the windows comes last, after the selection is made and
                // the views are refreshed.
                SetToolSource(CMfi::kSourceWindows, 0);
            },
            [kind] {
                // Enabled while a window of the kind exists, even if all of them are selected
                // already.
                return CommandState { anyWindowOfKind(kind), false, false };
            });
    }

    RegisterCommand(
        qv::CmdEditUndo, [] { qv::UndoTargets(); },
        [] {
            return CommandState { qv::TargetsHaveUndo(), false, false };
        });
    // Neither align command is given a state query, so a selection without frames is handled in
    // alignSelected, which then returns before placing anything.
    RegisterCommand(qv::CmdWindowAlignTop, [this] { alignSelected(true); });
    RegisterCommand(qv::CmdWindowAlignLeft, [this] { alignSelected(false); });
}

// ---------------------------------------------------------------- data-menu entries

void CMainFrame::addDataCommands()
{
    // Enabled while some target takes them: the active history window, or a chosen window
    // or array that the command acts on.
    for (const qv::ForwardEntry& e : qv::ForwardTable()) {
        // The lambdas copy the command number and not the table entry, so they do not depend on
        // how long the table lives.
        const int command = e.viewCommand;
        RegisterForwarder(
            e.menuId, [this, command] { ForwardToSelected(command); },
            [command] { return CommandState { qv::ForwardIsTaken(command), false, false }; });
    }
    for (const qv::DesktopOperation& op : qv::DesktopOperations()) {
        const int operation = op.operation;
        RegisterForwarder(
            op.menuId, [this, operation] { DoDesktopFunction(operation); },
            [operation] {
                // The query gets the same operation number that the command runs, so both must
                // agree on what counts as work for it.
                return CommandState { qv::DesktopFunctionHasWork(operation), false, false };
            });
    }
    // The colour entries: the colour dialog of the 1-D kind, then the views are told.
    RegisterForwarder(
        qv::CmdBackgroundColor,
        [this] {
            // The step's answer decides whether the views hear of a change: on false, or with no
            // step set, nothing is forwarded.
            if (steps.selectBackgroundColor && steps.selectBackgroundColor())
                ForwardToSelected(qv::CmdBackgroundChanged);
        },
        [this] {
            return CommandState { static_cast<bool>(steps.selectBackgroundColor), false, false };
        });
    RegisterForwarder(
        qv::CmdRoiColor,
        [this] {
            if (steps.selectRoiColor && steps.selectRoiColor())
                ForwardToSelected(qv::CmdRoiColorChanged);
        },
        [this] {
            return CommandState { static_cast<bool>(steps.selectRoiColor), false, false };
        });
}

// ---------------------------------------------------------------- lining windows up

QMdiSubWindow* CMainFrame::FrameOf(const CMdiView* view) const
{
    // A null view must stop here. Further down a failed dynamic_cast also gives null, so it would
    // match the first frame that holds no CMdiView.
    if (!view)
        return nullptr;
    const QList<QMdiSubWindow*> subs = mdi_->subWindowList();
    // All frames are compared by m_window before any is compared by type, so a recorded window
    // takes precedence. The comparison is by address: m_window has to hold the pointer of the
    // QMdiSubWindow itself.
    for (QMdiSubWindow* sub : subs)
        if (static_cast<void*>(sub) == view->m_window)
            return sub;
    for (QMdiSubWindow* sub : subs) {
        // The view may be the widget inside the frame or the frame object itself, so both are
        // tried.
        if (dynamic_cast<const CMdiView*>(sub->widget()) == view
            || dynamic_cast<const CMdiView*>(sub) == view)
            return sub;
    }
    return nullptr;
}

void CMainFrame::alignSelected(bool row)
{
    try {
        // frames and rects are filled in step, so index k means the same window in both, in the
        // order of the window space.
        std::vector<QMdiSubWindow*> frames;
        std::vector<qv::FrameRect> rects;
        CWindowSpace& windows = qv::globalWindowSpace();
        for (int i = 0; i < windows.GetCount(); ++i) {
            const WindowItem* item = windows.GetData(i);
            // Only bit 2 of the selection counts: a value of 3 passes, a value of 1 does not.
            if (!item || !(item->selection & 2))
                continue;
            QMdiSubWindow* frame = FrameOf(item->view);
            if (!frame)
                continue;
            // geometry() is relative to the frame's parent, as move() expects, so the placed
            // positions can be applied unconverted.
            const QRect g = frame->geometry();
            frames.push_back(frame);
            rects.push_back({ g.left(), g.top(), g.width(), g.height() });
        }
        if (frames.empty())
            return;
        // The client area is the multiple-document area, the bars lie outside it.
        const QSize client = mdi_->viewport()->size();
        // The top alignment works with the client width, the left one with its height. Either must
        // return one rectangle per input in the same order, since the loop below pairs them by
        // index.
        const std::vector<qv::FrameRect> placed
            = row ? qv::AlignTop(rects, client.width()) : qv::AlignLeft(rects, client.height());
        for (size_t k = 0; k < frames.size(); ++k) {
            // Frames whose rectangle is unchanged are left alone. Only the position is applied; a
            // width or height in the result has no effect.
            if (!(placed[k] == rects[k]))
                frames[k]->move(placed[k].left, placed[k].top);
        }
    } catch (...) {
        // Any exception ends the alignment with a line in the history and goes no further. Frames
        // moved before it stay where they were put.
        CHistory::PrintText(row ? "error caught in CMainFrame::OnAlignTop()\r\n"
                                : "error caught in CMainFrame::OnAlignLeft()\r\n",
            1);
    }
}

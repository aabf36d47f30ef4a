// command_probe KIND [choose]
//
// Starts the whole program on the offscreen platform against a temporary data folder, makes
// the arrays a (r4, 64 x 48 x 4) and b (r4, 64 x 48), and r, g, b planes for an RGB window,
// opens a window of KIND (none, 1d, 2d, rgb, xy, edit, desktop, history) and makes it active.
// It then prints one line per item of the menus shown (the main menu or the window's), of
// the window's popup menu, of the toolbar and of the keys of the resource shown:
//
//     item ID enabled|disabled handler|none "TEXT"
//
// where handler says that some target along the main frame's routing runs the command. With
// "choose", every enabled item that opens no modal dialog is then chosen the way the user
// does (a menu or toolbar action triggered, a popup item run through the routing) with the
// window made active again first, and a line "chose ID reached|missed" says whether a
// handler performed it: a window's own command, the main frame's own action, a tool opening
// or a desktop function's worker; a forwarded command that no window takes is missed. Modal dialogs and questions are answered "cancel" and "no"; the program exits 0.

#include "app/program_wiring.h"
#include "core/data_space.h"
#include "core/element_type.h"
#include "core/ost_data.h"
#include "resources/command_ids.h"
#include "shell/app.h"
#include "shell/app_globals.h"
#include "shell/controls/controls.h"
#include "shell/help_opener.h"
#include "shell/history.h"
#include "shell/command_target.h"
#include "shell/main_frame.h"
#include "shell/modal.h"
#include "views/base/view_base.h"
#include "views/edit/view_edit.h"
#include "views/oned/view1d.h"
#include "views/rgb/viewrgb.h"
#include "views/twod/view2d.h"
#include "views/xy/viewxy.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolBar>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// Commands that open a modal dialog, a question or a browser: listed, never chosen.
const std::set<int> kModal = { qv::CmdFileOpen, qv::CmdFileSave, qv::CmdFilePrintSetup,
    qv::CmdAppExit, qv::CmdHelpQuilvar, qv::CmdHelpFramework, qv::CmdHelpAbout,
    qv::CmdBackgroundColor, qv::CmdRoiColor, qv::CmdSelectRoiColor, qv::CmdViewBackground };

struct Item {
    int id;
    QString text;
    QPointer<QAction> action; // menu entries and toolbar buttons; null for popup items
};

COstData* makeArray(const char* name, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
    float scale)
{
    COstData* a = qv::globalDataSpace().FindOrNewData(name);
    if (!a)
        return nullptr;
    a->SetTypeRes(qv::kTypeR4, nx, ny, nz, 1, 1, 1);
    auto* p = static_cast<float*>(a->Allocate());
    if (!p)
        return nullptr;
    for (std::uint64_t i = 0; i < nx * ny * nz; ++i)
        p[i] = scale * static_cast<float>(i % 97);
    return a;
}

// Opens the window of the kind and answers its frame (null for "none" or on failure).
QMdiSubWindow* openWindow(const std::string& kind)
{
    CMainFrame& frame = *CMainFrame::Instance();
    COstData* a = qv::globalDataSpace().FindData("a");
    COstData* b = qv::globalDataSpace().FindData("b");
    if (kind == "1d")
        return C1d::DisplayWindow(a, 0, 1);
    if (kind == "2d")
        return C2d::DisplayWindow(a, 0, 100.0f, 0);
    if (kind == "rgb")
        return CRgb::DisplayWindow(qv::globalDataSpace().FindData("r"),
            qv::globalDataSpace().FindData("g"), qv::globalDataSpace().FindData("bl"), "rgb");
    if (kind == "xy")
        return CXy::DisplayWindow(b, a, 0, "xy");
    if (kind == "edit")
        return CMdiEdit::DisplayWindow(b);
    if (kind == "desktop") {
        if (!(frame.steps.desktopShown && frame.steps.desktopShown()) && frame.steps.toggleDesktop)
            frame.steps.toggleDesktop();
        for (QMdiSubWindow* w : frame.MdiArea()->subWindowList())
            if (w->objectName() == QStringLiteral("desktop_frame"))
                return w;
        return nullptr;
    }
    if (kind == "history") {
        CHistory* h = CHistory::Instance();
        if (h && !h->IsDisplayed())
            h->ToggleWindow();
        return h ? h->Frame() : nullptr;
    }
    return nullptr;
}

// Closes every other child window (the history opened at start-up, tools and forms that an
// earlier choice opened) and makes the window active: each item is listed and chosen in the
// same context.
void activate(QMdiSubWindow* window)
{
    CMainFrame& frame = *CMainFrame::Instance();
    for (QMdiSubWindow* other : frame.MdiArea()->subWindowList())
        if (other != window)
            other->close();
    QApplication::processEvents();
    if (window) {
        frame.MdiArea()->setActiveSubWindow(window);
        window->setFocus();
        if (window->widget())
            window->widget()->setFocus();
    }
    QApplication::processEvents();
    frame.UpdateCommandStates();
}

void collectMenu(const QList<QAction*>& actions, const QString& path, std::vector<Item>& items)
{
    for (QAction* a : actions) {
        if (a->isSeparator())
            continue;
        const QString text = path.isEmpty() ? a->text() : path + "/" + a->text();
        if (QMenu* sub = a->menu()) {
            collectMenu(sub->actions(), text, items);
            continue;
        }
        // Ids below 20000 are the run-time items of the concatenate and append submenus:
        // they carry array indexes and run in the view that built them.
        if (const int id = a->data().toInt(); id >= 20000)
            items.push_back({ id, text, a });
    }
}

// The popup of the window's view: the items of a menu run by the popup runner (which chooses
// none) or left open by the view.
std::vector<Item> popupItems(QMdiSubWindow* window)
{
    std::vector<Item> items;
    auto* view = window ? dynamic_cast<CViewBase*>(window->widget()) : nullptr;
    if (!view)
        return items;
    auto add = [&](QMenu& menu) {
        std::vector<Item> found;
        collectMenu(menu.actions(), "popup", found);
        for (Item& it : found)
            it.action = nullptr;
        items.insert(items.end(), found.begin(), found.end());
    };
    const auto old = qv::controls::SetMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
        add(menu);
        return nullptr;
    });
    const QPoint at(4, 4);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
    QApplication::sendEvent(view, &event);
    for (QMenu* menu : view->findChildren<QMenu*>()) {
        if (!menu->isVisible())
            continue;
        add(*menu);
        menu->close();
    }
    qv::controls::SetMenuRunner(old);
    QApplication::processEvents();
    return items;
}

std::vector<Item> listItems(QMdiSubWindow* window)
{
    CMainFrame& frame = *CMainFrame::Instance();
    std::vector<Item> items;
    // The menus run their state update as they open.
    for (QAction* top : frame.menuBar()->actions())
        if (QMenu* m = top->menu())
            emit m->aboutToShow();
    collectMenu(frame.menuBar()->actions(), QString(), items);
    const std::vector<Item> popup = popupItems(window);
    items.insert(items.end(), popup.begin(), popup.end());
    if (QToolBar* bar = frame.ToolBar())
        for (QAction* a : bar->actions())
            if (!a->isSeparator() && a->data().toInt() > 0)
                items.push_back({ a->data().toInt(), "toolbar", a });
    // The keys of the resource shown.
    for (QAction* a : frame.actions())
        if (a->data().toInt() > 0 && !a->shortcut().isEmpty())
            items.push_back({ a->data().toInt(), "key " + a->shortcut().toString(), a });
    return items;
}

void print(const Item& it, bool enabled, bool handler)
{
    QString text = it.text;
    text.replace('\t', "\\t");
    std::printf("item %d %s %s \"%s\"\n", it.id, enabled ? "enabled" : "disabled",
        handler ? "handler" : "none", text.toUtf8().constData());
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: command_probe KIND [choose]\n");
        return 2;
    }
    const std::string kind = argv[1];
    const bool choose = argc > 2 && std::string(argv[2]) == "choose";
    static const std::set<std::string> kKinds
        = { "none", "1d", "2d", "rgb", "xy", "edit", "desktop", "history" };
    if (!kKinds.count(kind)) {
        std::fprintf(stderr, "command_probe: unknown kind %s\n", kind.c_str());
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication::setApplicationName("quilvar");
    QTemporaryDir data;
    COstrelApp::SetDataFolderOverride(QDir(data.path()).filePath("data").toStdString());
    qv::ModalHooks hooks;
    hooks.dialog = [](QDialog&) { return 0; };
    hooks.question = [](const QString&) { return false; };
    hooks.message = [](const QString&) { };
    qv::setModalHooks(hooks);
    // No help page may start a browser from the probe.
    qv::setFileOpener([](const QString&) { return false; });

    int result = 0;
    {
        qv::AppGlobals globals;
        qv::WireProgram(globals);
        QApplication app(argc, argv);
        if (!globals.app.InitInstance()) {
            std::fprintf(stderr, "command_probe: start-up failed\n");
            return 1;
        }
        qv::WireAfterStart();
        if (!makeArray("a", 64, 48, 4, 1.0f) || !makeArray("b", 64, 48, 1, 2.0f)
            || !makeArray("r", 64, 48, 1, 1.0f) || !makeArray("g", 64, 48, 1, 3.0f)
            || !makeArray("bl", 64, 48, 1, 5.0f)) {
            std::fprintf(stderr, "command_probe: arrays failed\n");
            result = 1;
        }
        QPointer<QMdiSubWindow> window = result == 0 ? openWindow(kind) : nullptr;
        if (result == 0 && kind != "none" && !window) {
            std::fprintf(stderr, "command_probe: no %s window\n", kind.c_str());
            result = 1;
        }
        CMainFrame& frame = *CMainFrame::Instance();
        if (result == 0) {
            activate(window);
            const std::vector<Item> items = listItems(window);
            std::vector<Item> chosen;
            for (const Item& it : items) {
                const bool enabled
                    = it.action ? it.action->isEnabled() : frame.CommandStateOf(it.id).enabled;
                print(it, enabled, frame.CommandRuns(it.id));
                if (enabled && !kModal.count(it.id))
                    chosen.push_back(it);
            }
            std::fflush(stdout);
            for (const Item& it : choose ? chosen : std::vector<Item> {}) {
                // A command may close the window or open another: the window of the kind is
                // made (again) and the context restored before each.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                if (kind != "none" && (!window || window->isHidden()))
                    window = openWindow(kind);
                activate(window);
                const unsigned before = qv::CommandsPerformed();
                if (it.action)
                    it.action->trigger();
                else if (auto* view = window ? dynamic_cast<CViewBase*>(window->widget()) : nullptr)
                    view->RunPopupCommand(it.id);
                QApplication::processEvents();
                // Reached: the routing ran the item and some handler performed it (a
                // forwarder alone, with no window taking its command, does not count).
                const bool reached
                    = frame.LastRunCommand() == it.id && qv::CommandsPerformed() != before;
                std::printf("chose %d %s\n", it.id, reached ? "reached" : "missed");
                std::fflush(stdout);
            }
        }
        globals.app.ExitInstance();
    }
    qv::setModalHooks({});
    COstrelApp::SetDataFolderOverride("");
    return result;
}

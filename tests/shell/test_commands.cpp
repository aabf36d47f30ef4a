// The main frame's command routing, its own commands, the tool windows and the menus of
// the active window's resource, with fake data windows on core's CMdiView.

#include "tests/shell/shell_fixture.h"

#include "core/data_space.h"
#include "core/element_type.h"
#include "core/ost_data.h"
#include "core/window_space.h"
#include "resources/command_ids.h"
#include "resources/menu_tables.h"
#include "shell/desk/desk_install.h"
#include "shell/desk/desktop.h"
#include "shell/history.h"
#include "shell/mfi_window.h"
#include "shell/model/tool_slots.h"
#include "tests/support/main_window.h"
#include "tests/support/title_bar.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QToolBar>

#include <set>

namespace qv::test {
namespace {

// A data window: the view widget (CMdiView and command target) in its frame.
class FakeViewWidget : public QWidget, public CMdiView, public CommandTarget {
public:
    FakeViewWidget(int kind, int resource)
        : CMdiView(kind)
        , resource_(resource)
    {
        setMinimumSize(120, 80);
    }
    void HandleCommand(int id) override { received.push_back(id); }
    bool handle(int id) override
    {
        handled.push_back(id);
        return true;
    }
    // The three answers steer the routing: a disabled state ends the search, a default
    // CommandState offers the command, and nullopt passes the question on to the next target. The
    // disabled set is looked at first, so an id in both sets counts as disabled.
    std::optional<CommandState> state(int id) const override
    {
        if (disabled.count(id))
            return CommandState { false, false, false };
        if (offered.count(id))
            return CommandState {};
        return std::nullopt;
    }
    int MenuResource() const override { return resource_; }

    std::vector<int> received; // sent by the frame to the view
    std::vector<int> handled; // routed to the view as the active window
    std::set<int> offered;
    std::set<int> disabled;

private:
    int resource_;
};

// The sub-window around a view, itself a command target, so that a test can see whether a command
// the view does not answer goes on to the frame. It can offer a command but, unlike the view,
// never disables one.
class FakeFrame : public QMdiSubWindow, public CommandTarget {
public:
    bool handle(int id) override
    {
        handled.push_back(id);
        return true;
    }
    std::optional<CommandState> state(int id) const override
    {
        return offered.count(id) ? std::optional<CommandState>(CommandState {}) : std::nullopt;
    }
    std::vector<int> handled;
    std::set<int> offered;
};

// A tool form that records its draws. It copies drawMode during OnDraw because the mode is back at
// 0 once a refresh has returned, too late for a test to read it.
class TestForm : public CMfiForm {
public:
    explicit TestForm(CMfi* tool)
        : CMfiForm(tool)
    {
        auto* label = new QLabel("zoom form", this);
        label->setGeometry(10, 10, 150, 20);
        setMinimumSize(200, 90);
    }
    void OnDraw() override
    {
        ++draws;
        lastDrawMode = drawMode;
    }
    int draws = 0;
    int lastDrawMode = -1;
};

class TestTool : public CMfiTool {
public:
    TestTool()
        : CMfiTool(0xA0000, "zoom", "CZoom")
    {
    }
    // Null until the tool first creates its form, and replaced at each creation. Nothing here
    // resets it when the tool window closes.
    TestForm* form = nullptr;

protected:
    CMfiForm* CreateForm() override { return form = new TestForm(this); }
};

class Commands : public ShellFixture {
protected:
    // A failed start is a fatal failure, so the test body is skipped and no test works on a frame
    // that is not up.
    void SetUp() override { ASSERT_TRUE(start()); }
    void TearDown() override
    {
        // Tests fill the slots and menu resources with addresses of objects local to their bodies,
        // so these are emptied before the next test can reach them. This also runs when a failed
        // ASSERT ended the body early. A test that sets a further resource must have it cleared
        // here too.
        for (std::string_view name : kToolSlotNames)
            FillToolSlot(name, nullptr);
        SetMenuResource(kView2dResource, nullptr);
        SetMenuResource(kXyResource, nullptr);
    }

    // Opens a window as the shell knows it: a view with its arrays, inside a frame in the MDI
    // area, and an item in the window space that ties the two lists together. The list is sorted
    // last, when the item has its name and selection. A selection of 2 makes the window one that
    // the commands act on, while 0 leaves it out. The arrays must fit into the view's m_data.
    FakeViewWidget& openWindow(int kind, const char* name, int selection,
        std::vector<COstData*> arrays, int resource = kView2dResource)
    {
        auto* view = new FakeViewWidget(kind, resource);
        for (size_t s = 0; s < arrays.size(); ++s)
            view->m_data[s] = arrays[s];
        auto* sub = new FakeFrame;
        sub->setWidget(view);
        sub->setWindowTitle(name);
        frame().MdiArea()->addSubWindow(sub);
        sub->show();
        WindowItem* item = globalWindowSpace().NewData();
        std::snprintf(item->name, sizeof item->name, "%s", name);
        item->selection = selection;
        view->AttachItem(item);
        globalWindowSpace().SortList();
        return *view;
    }
    // setWidget made the frame the view's parent, which is what this relies on; a view without
    // such a frame gives null.
    static QMdiSubWindow* frameOf(QWidget* view)
    {
        return qobject_cast<QMdiSubWindow*>(view->parentWidget());
    }
    void activate(QMdiSubWindow* w) { frame().MdiArea()->setActiveSubWindow(w); }
    // Element i holds i + 0.25, so a 3 by 2 array runs from 0.25 to 5.25. No two values are alike,
    // so a moved element shows, and for such small numbers the quarter is exact in a float, so
    // tests may compare with ==.
    COstData* floats(const char* name, std::uint64_t nx, std::uint64_t ny)
    {
        COstData* d = globalDataSpace().NewData(kTypeR4, nx, ny, 1, 1, 1, 1, name);
        auto* p = static_cast<float*>(d->GetBuffer());
        for (std::uint64_t i = 0; i < d->GetCount(); ++i)
            p[i] = float(i) + 0.25f;
        return d;
    }
    // Returns a copy, so values taken before a command still hold the old contents after the
    // command has changed the array in place.
    std::vector<float> values(const COstData* d)
    {
        const auto* p = static_cast<const float*>(d->GetBuffer());
        return std::vector<float>(p, p + d->GetCount());
    }
};

TEST_F(Commands, HistoryActiveTakesPlotItAndDelete)
{
    CHistory* h = CHistory::Instance();
    ASSERT_TRUE(h->IsDisplayed());
    COstData* a = floats("a", 4, 3);
    FakeViewWidget& view = openWindow(CMdiView::kKind2d, "image", 2, { a });
    view.offered = { 25020 }; // the image takes "plot it" when it is forwarded
    activate(h->Frame());
    CHistory::PrintText("abcdef", 1);
    QPlainTextEdit* edit = h->Edit().Control();
    QTextCursor c = edit->textCursor();
    // characterCount() includes the final paragraph separator, so one less is the end of the text;
    // three further back puts the cursor between "abc" and "def".
    c.setPosition(edit->document()->characterCount() - 1 - 3);
    edit->setTextCursor(c);
    const std::string before = historyText();

    EXPECT_TRUE(frame().RunCommand(25257)); // "profile/plot it"
    // With the history active the command breaks the line at the cursor and leaves the cursor
    // before "def", which is why the Delete that follows takes the "d".
    EXPECT_EQ(historyText(), before.substr(0, before.size() - 3) + "\n" + "def");
    EXPECT_TRUE(frame().RunCommand(25360)); // Delete of the main keys
    EXPECT_EQ(historyText(), before.substr(0, before.size() - 3) + "\n" + "ef");
    EXPECT_TRUE(view.received.empty());

    // With the image active instead, "plot it" goes to the selected windows.
    activate(frameOf(&view));
    EXPECT_TRUE(frame().RunCommand(25257));
    // The menu's 25257 reaches the view as 25020, and through HandleCommand rather than the
    // routing, so it stands in received and not in handled.
    EXPECT_EQ(view.received, std::vector<int> { 25020 });
}

TEST_F(Commands, RoutingAsksViewFrameMainFrameApplication)
{
    FakeViewWidget& view = openWindow(CMdiView::kKind2d, "image", 0, {});
    auto* sub = static_cast<FakeFrame*>(frameOf(&view));
    activate(sub);
    // The sets overlap on purpose: 25520 is offered by both view and frame, so only the order of
    // asking decides who gets it, while the cascade command is offered by the frame and not by the
    // view.
    view.offered = { 25520, CmdFileOpen };
    sub->offered = { 25520, CmdWindowCascade, CmdHelpAbout };
    view.disabled = { CmdViewToolBar };

    EXPECT_TRUE(frame().RunCommand(25520));
    EXPECT_EQ(view.handled, std::vector<int> { 25520 });
    EXPECT_TRUE(sub->handled.empty());
    // The view offers File Open though the main frame has no open dialog yet.
    EXPECT_TRUE(frame().CommandStateOf(CmdFileOpen).enabled);
    EXPECT_TRUE(frame().RunCommand(CmdWindowCascade));
    EXPECT_EQ(sub->handled, std::vector<int> { CmdWindowCascade });
    // A command the view disables is disabled, whoever else offers it.
    EXPECT_FALSE(frame().CommandStateOf(CmdViewToolBar).enabled);
    EXPECT_FALSE(frame().RunCommand(CmdViewToolBar));
    EXPECT_FALSE(frame().ToolBar()->isHidden());
    // The frame answers before the application.
    dialogs.clear();
    EXPECT_TRUE(frame().RunCommand(CmdHelpAbout));
    EXPECT_TRUE(dialogs.empty());
    // Once the frame no longer offers the command, it goes on to the application, which shows a
    // dialog; the fixture answers that and notes it in dialogs.
    sub->offered.clear();
    EXPECT_TRUE(frame().RunCommand(CmdHelpAbout));
    EXPECT_EQ(dialogs.size(), 1u);
}

TEST_F(Commands, OwnersNotThereLeaveTheirCommandsDisabled)
{
    frame().UpdateCommandStates();
    for (int id : std::initializer_list<int> { CmdToolFilter, CmdToolZoom, CmdEquation,
             CmdViewScript, CmdAllocate, CmdView1d, CmdOptionsXyAxis, CmdViewDesktop, CmdFilePrint,
             CmdWaveInversion, 25238, 25290, CmdSelectAll1d, CmdEditUndo }) {
        EXPECT_FALSE(frame().CommandStateOf(id).enabled) << id;
        EXPECT_FALSE(frame().RunCommand(id)) << id;
    }
    int pages[2] = { -1, -1 };
    // Setting a step gives its commands an owner and so enables them. The display steps are
    // indexed by view kind and are told which page to open; the -1 in pages would show that a step
    // was not called.
    frame().steps.newDisplay[CMdiView::kKindXy] = [&](int page) { pages[0] = page; };
    frame().steps.scriptList = [&] { pages[1] = 1; };
    EXPECT_TRUE(frame().RunCommand(CmdOptionsXyAxis));
    EXPECT_TRUE(frame().RunCommand(CmdViewScript));
    EXPECT_EQ(pages[0], 5);
    EXPECT_EQ(pages[1], 1);
    // Only the xy entry was set, so the 2-D kind's command stays disabled.
    EXPECT_FALSE(frame().CommandStateOf(CmdOptions2dDisplay).enabled);
}

TEST_F(Commands, FileOpenAlwaysRefreshes)
{
    std::vector<std::string> order;
    size_t bufferSize = 0;
    bool zeroed = false;
    frame().steps.recoverCrashFile = [&] { order.push_back("crash"); };
    // The step leaves the name buffer all zero, as if no file had been chosen, and the refresh
    // must follow even so.
    frame().steps.openDialog = [&](std::vector<char>& names) {
        order.push_back("dialog");
        bufferSize = names.size();
        zeroed = std::all_of(names.begin(), names.end(), [](char c) { return c == 0; });
    };
    frame().refreshSteps.desktop = [&] { order.push_back("refresh"); };
    // A disabled QAction ignores trigger(), so the states must be brought up to date after the
    // steps are set and before the action is used.
    frame().UpdateCommandStates();
    EXPECT_TRUE(frame().Action(CmdFileOpen)->isEnabled());
    frame().Action(CmdFileOpen)->trigger();
    EXPECT_EQ(order, (std::vector<std::string> { "crash", "dialog", "refresh" }));
    EXPECT_EQ(bufferSize, 31744u);
    EXPECT_TRUE(zeroed);
}

TEST_F(Commands, DesktopFunctionAndUndoThroughTheMenus)
{
    COstData* a = floats("a", 3, 2);
    const std::vector<float> original = values(a);
    openWindow(CMdiView::kKind2d, "one", 2, { a });
    // Both selected windows show the same array. A flip done once per window would turn it back to
    // its original order, so the values expected below also prove that a shared array is flipped
    // once.
    openWindow(CMdiView::kKindRgb, "two", 2, { a });
    EXPECT_FALSE(frame().CommandStateOf(CmdEditUndo).enabled);
    EXPECT_TRUE(frame().RunCommand(25259)); // flip x
    // Each row of three is reversed by itself: 0.25, 1.25, 2.25 becomes 2.25, 1.25, 0.25, and the
    // second row likewise.
    EXPECT_EQ(values(a), (std::vector<float> { 2.25f, 1.25f, 0.25f, 5.25f, 4.25f, 3.25f }));
    EXPECT_EQ(frame().UndoText().toStdString(), "undo flip x");
    EXPECT_TRUE(frame().CommandStateOf(CmdEditUndo).enabled);
    EXPECT_TRUE(frame().RunCommand(CmdEditUndo));
    EXPECT_EQ(values(a), original);
    EXPECT_FALSE(frame().CommandStateOf(CmdEditUndo).enabled);
}

// The shell with the data desktop, which opens at start as in the program.
class CommandsWithDesktop : public Commands {
protected:
    // Takes the place of Commands::SetUp, since the desk must be registered after the globals
    // exist but before InitInstance, which opens the desktop. The settings are reset first so that
    // none from an earlier test carry over.
    void SetUp() override
    {
        qv::desktop().settings = {};
        globals = std::make_unique<AppGlobals>();
        RegisterDesk(globals->app);
        ASSERT_EQ(globals->app.InitInstance(), 1);
        ShowMainWindow(frame(), QSize(1200, 900));
    }
};

TEST_F(CommandsWithDesktop, SelectAll2dKeepsOtherSelectionsAndTellsTheTools)
{
    TestTool zoom;
    FillToolSlot("CZoom", &zoom);
    // The three windows start with different selections, 2, 0 and 1, so that the test can tell a
    // selection that was kept from one that was set: only the 2-D window may change.
    FakeViewWidget& plot = openWindow(CMdiView::kKind1d, "1 plot", 2, {}, kView1dResource);
    FakeViewWidget& image = openWindow(CMdiView::kKind2d, "2 image", 0, {});
    FakeViewWidget& rgb = openWindow(CMdiView::kKindRgb, "3 rgb", 1, {}, kRgbResource);
    // The tool opened with the desktop active (a click on its title bar) takes the desktop.
    ASSERT_NE(qv::desktop().Frame(), nullptr);
    ClickTitleBar(qv::desktop().Frame());
    ASSERT_TRUE(qv::desktop().IsActive());
    ASSERT_TRUE(frame().RunCommand(CmdToolZoom));
    ASSERT_EQ(zoom.SourceKind(), CMfi::kSourceDesktop);
    EXPECT_TRUE(frame().RunCommand(CmdSelectAll2d));
    EXPECT_EQ(plot.m_item->selection, 2);
    EXPECT_EQ(image.m_item->selection, 2);
    EXPECT_EQ(rgb.m_item->selection, 1);
    // Selecting windows moves the open tool from the desktop to the windows as its source, and it
    // takes the 2-D image as its current one.
    EXPECT_EQ(zoom.SourceKind(), CMfi::kSourceWindows);
    EXPECT_EQ(zoom.CurrentWindow(), image.m_item);
    // No xy window is open, so there is nothing for this command to select.
    EXPECT_FALSE(frame().CommandStateOf(CmdSelectAllXy).enabled);
}

TEST_F(Commands, AlignTopLinesUpTheSelectedWindows)
{
    frame().resize(900, 700);
    FakeViewWidget& a = openWindow(CMdiView::kKind2d, "a", 2, {});
    FakeViewWidget& b = openWindow(CMdiView::kKind2d, "b", 2, {});
    FakeViewWidget& c = openWindow(CMdiView::kKind2d, "c", 0, {});
    frameOf(&a)->setGeometry(20, 50, 200, 150);
    frameOf(&b)->setGeometry(100, 300, 180, 120);
    frameOf(&c)->setGeometry(5, 400, 100, 100);
    EXPECT_TRUE(frame().RunCommand(CmdWindowAlignTop));
    EXPECT_EQ(frameOf(&a)->geometry(), QRect(20, 50, 200, 150));
    // The windows are lined up side by side from the first: b takes a's top of 50 and starts at
    // a's right edge, 20 + 200 = 220. Sizes stay as they are, and c, which is not selected, does
    // not move.
    EXPECT_EQ(frameOf(&b)->geometry(), QRect(220, 50, 180, 120));
    EXPECT_EQ(frameOf(&c)->geometry(), QRect(5, 400, 100, 100));
    EXPECT_TRUE(frame().RunCommand(CmdWindowAlignLeft));
    // Aligning left stacks them instead: b takes a's left of 20 and starts below it, at 50 + 150 =
    // 200.
    EXPECT_EQ(frameOf(&b)->geometry(), QRect(20, 200, 180, 120));
}

TEST_F(Commands, ToolWindowOpensOnceFixedAndItsCloseEndsWindowLevelMode)
{
    TestTool zoom;
    FillToolSlot("CZoom", &zoom);
    COstData* a = floats("a", 4, 3);
    FakeViewWidget& image = openWindow(CMdiView::kKind2d, "image", 2, { a });
    activate(frameOf(&image));
    frame().UpdateCommandStates();
    EXPECT_TRUE(frame().Action(CmdToolZoom)->isEnabled());
    const qsizetype before = frame().MdiArea()->subWindowList().size();
    EXPECT_TRUE(frame().RunCommand(CmdToolZoom));
    EXPECT_TRUE(frame().RunCommand(CmdToolZoom));
    // The second command found the tool already open, so only one sub-window was added.
    ASSERT_EQ(frame().MdiArea()->subWindowList().size(), before + 1);
    CMfiFrame* tf = zoom.Frame();
    ASSERT_NE(tf, nullptr);
    EXPECT_EQ(tf->windowTitle().toStdString(), "zoom");
    EXPECT_EQ(tf->minimumSize(), tf->maximumSize());
    EXPECT_FALSE(tf->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(zoom.SourceKind(), CMfi::kSourceWindows);
    EXPECT_EQ(zoom.CurrentWindow(), image.m_item);
    EXPECT_EQ(zoom.CurrentData(), nullptr); // a window tool takes no arrays
    EXPECT_GE(zoom.form->draws, 1);
    EXPECT_EQ(zoom.form->currentWindow, image.m_item);
    // The tool window shows the main frame's menus and toolbar.
    EXPECT_EQ(frame().CurrentMenuResource(), kMainResource);

    // A tool window taking the focus brings the main toolbar back.
    activate(frameOf(&image));
    // Puts a one-button toolbar in place, so that the main toolbar's return can be seen when the
    // tool window is activated.
    frame().LoadToolBar({ CmdFileSave });
    activate(tf);
    EXPECT_EQ(frame().ToolBar()->actions().size(), qsizetype(CMainFrame::MainToolBarIds().size()));
    // Refresh draws the form in its refresh mode.
    EXPECT_TRUE(frame().RunCommand(CmdWindowRefresh));
    EXPECT_EQ(zoom.form->lastDrawMode, 2);
    EXPECT_EQ(zoom.form->drawMode, 0);

    // Three kinds get mode 1, but closing the tool may reset only 2-D and RGB; the 1-D mode must
    // survive.
    CMdiView::SetMouseMode(CMdiView::kKind2d, 1);
    CMdiView::SetMouseMode(CMdiView::kKindRgb, 1);
    CMdiView::SetMouseMode(CMdiView::kKind1d, 1);
    EXPECT_TRUE(zoom.form->handle(20382)); // the form's "close" button
    // No event loop runs in the test, so deletions put off with deleteLater have to be carried out
    // by hand before the frame pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(zoom.IsDisplayed(), 0);
    EXPECT_EQ(zoom.Frame(), nullptr);
    EXPECT_EQ(CMdiView::MouseMode(CMdiView::kKind2d), 0);
    EXPECT_EQ(CMdiView::MouseMode(CMdiView::kKindRgb), 0);
    EXPECT_EQ(CMdiView::MouseMode(CMdiView::kKind1d), 1);
    // The mouse mode belongs to the kind and not to a window, so the one left at 1 is put back for
    // later tests.
    CMdiView::SetMouseMode(CMdiView::kKind1d, 0);
    // The source stays for the next opening; the window is dropped.
    EXPECT_EQ(zoom.SourceKind(), CMfi::kSourceWindows);
    EXPECT_EQ(zoom.CurrentWindow(), nullptr);
}

TEST_F(Commands, AToolWindowNearTheAreasCornerMovesToShowItWhole)
{
    TestTool zoom;
    FillToolSlot("CZoom", &zoom);
    EXPECT_TRUE(frame().RunCommand(CmdToolZoom));
    CMfiFrame* tf = zoom.Frame();
    ASSERT_NE(tf, nullptr);
    const QSize room = frame().MdiArea()->viewport()->size();
    // The frame can only be shown whole if it is smaller than the area, so the checks below need
    // this first.
    ASSERT_LT(tf->width(), room.width());
    ASSERT_LT(tf->height(), room.height());
    tf->move(room.width() - 30, room.height() - 20);
    tf->KeepInsideArea();
    // QRect::right() is left + width - 1, so a frame flush with the area's edge ends at width - 1;
    // the same goes for bottom().
    EXPECT_EQ(tf->geometry().right(), room.width() - 1);
    EXPECT_EQ(tf->geometry().bottom(), room.height() - 1);
    // A frame already inside stays where it is.
    tf->move(7, 5);
    tf->KeepInsideArea();
    EXPECT_EQ(tf->pos(), QPoint(7, 5));
}

TEST_F(Commands, MenusKeysAndToolbarFollowTheActiveWindow)
{
    const int save = CmdFileSave;
    // The slashes in an entry's path separate the menu bar title, any submenus and the item, so
    // the first entry puts "flip x" in the submenu "flip" of "&2d functions". The key list and the
    // toolbar list follow, and a 0 in the toolbar stands for a separator.
    MenuResourceTable images {
        { { "&2d functions/flip/flip x", 25259 }, { "&2d functions/flip/", 0 },
            { "&2d functions/roi/zero inside/this slice\tdel", 25230 },
            { "&window/&tile", CmdWindowTile } },
        { { "Del", 25230 } },
        { save, 0, CmdEditUndo },
    };
    SetMenuResource(kView2dResource, &images);
    static const MenuResourceTable none {};
    SetMenuResource(kXyResource, &none);
    // The image shows an array for "flip x" to act on.
    FakeViewWidget& image = openWindow(CMdiView::kKind2d, "image", 2, { floats("a", 4, 3) });
    FakeViewWidget& plot = openWindow(CMdiView::kKindXy, "plot", 2, {}, kXyResource);
    auto menuTitles = [&] {
        QStringList titles;
        for (QAction* a : frame().menuBar()->actions())
            titles << a->text();
        return titles.join("|").toStdString();
    };
    // Gives separators as 0, the same form as the resource table, so the two lists compare
    // directly.
    auto toolbarIds = [&] {
        std::vector<int> ids;
        for (QAction* a : frame().ToolBar()->actions())
            ids.push_back(a->isSeparator() ? 0 : a->data().toInt());
        return ids;
    };
    activate(frameOf(&image));
    EXPECT_EQ(frame().CurrentMenuResource(), kView2dResource);
    EXPECT_EQ(menuTitles(), "&2d functions|&window");
    EXPECT_EQ(toolbarIds(), (std::vector<int> { save, 0, CmdEditUndo }));
    ASSERT_NE(frame().Action(25259), nullptr);
    EXPECT_TRUE(frame().Action(25259)->isEnabled());
    QMenu* functions = frame().menuBar()->actions()[0]->menu();
    ASSERT_NE(functions, nullptr);
    EXPECT_EQ(functions->actions()[0]->text().toStdString(), "flip");
    EXPECT_EQ(functions->actions()[1]->text().toStdString(), "roi");
    // The key gives the window's command: Delete zeroes this slice, not a history character.
    auto keyOf = [&](const char* key) {
        for (QAction* a : frame().actions())
            if (a->shortcut() == QKeySequence(key))
                return a->data().toInt();
        return 0;
    };
    EXPECT_EQ(keyOf("Del"), 25230);
    // The image's table does not list Ctrl+O, so the main frame's key must be gone while the image
    // is active, not merely hidden behind the new ones.
    EXPECT_EQ(keyOf("Ctrl+O"), 0);

    // A view kind whose tables are empty shows the main frame's.
    activate(frameOf(&plot));
    EXPECT_EQ(frame().CurrentMenuResource(), kMainResource);
    EXPECT_EQ(menuTitles(), "&file|&edit|&view|&data|f&unctions|&options|&window|&help");
    EXPECT_EQ(toolbarIds(), CMainFrame::MainToolBarIds());
    EXPECT_EQ(keyOf("Del"), CmdDeleteKey);
    EXPECT_EQ(keyOf("Ctrl+O"), CmdFileOpen);
    // Going back to the image must bring its own menus again after the fallback to the main ones.
    activate(frameOf(&image));
    EXPECT_EQ(menuTitles(), "&2d functions|&window");
}

} // namespace
} // namespace qv::test

/*
 * Runs the application through the shell fixture and checks the main window from outside:
 * tooltips, menus, status panes, command states and window arrangement. Input enters through the
 * host, the frame's commands or core data objects, and results are read back from the frame and
 * its Qt widgets. Several tests replace a hook, such as refreshSteps.desktop or isDesktopActive,
 * to count calls or steer a path. The global data and window spaces are state that the tests share
 * with the frame, so arrays made there are what its refresh and queries work on.
 */
#include "tests/shell/shell_fixture.h"

#include "core/data_space.h"
#include "core/ost_data.h"
#include "core/window_space.h"
#include "resources/command_ids.h"
#include "shell/history.h"
#include "tests/support/toolbar_pictures.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <algorithm>
#include <map>

namespace qv::test {
namespace {

// Starts the application before the test body. The assertion is fatal, so when start() fails
// googletest skips the body and nothing works on a missing frame.
class MainFrame : public ShellFixture {
protected:
    void SetUp() override { ASSERT_TRUE(start()); }
};

TEST_F(MainFrame, UndoTooltipFollowsTheUndoText)
{
    EXPECT_EQ(frame().UndoText().toStdString(), "");
    host().undoText("undo flip x");
    EXPECT_EQ(frame().UndoText().toStdString(), "undo flip x");
    EXPECT_EQ(frame().Action(CmdEditUndo)->toolTip().toStdString(), "undo flip x");
    // A window that shows the undo button later shows the current label.
    frame().LoadToolBar({ CmdEditUndo, 0, CmdFileOpen });
    EXPECT_EQ(frame().Action(CmdEditUndo)->toolTip().toStdString(), "undo flip x");
    host().undoText("undo chop t");
    EXPECT_EQ(frame().Action(CmdEditUndo)->toolTip().toStdString(), "undo chop t");
    // The history takes the focus: main toolbar back, no undo label.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::OtherFocusReason);
    // sendEvent delivers straight to the control and returns once the event is handled, so no real
    // window focus is needed and the result can be checked at once.
    QApplication::sendEvent(CHistory::Instance()->Edit().Control(), &focusIn);
    EXPECT_EQ(frame().UndoText().toStdString(), "");
    // The count includes separators. Twelve actions in place of the three entries loaded above
    // show that the main toolbar is back.
    EXPECT_EQ(frame().ToolBar()->actions().size(), 12);
}

TEST_F(MainFrame, UndoTooltipFollowsTheArrayUndo)
{
    COstData a;
    auto* source = new COstData;
    source->SetTypeRes(4, 8, 1, 1, 1, 1, 1);
    source->Allocate();
    // The name goes in bare and reaches the frame as "undo flip x", so the prefix is added on the
    // way. The test still owns source and deletes it before the label is read.
    a.NewUndo("flip x", source);
    delete source;
    EXPECT_EQ(frame().UndoText().toStdString(), "undo flip x");
    EXPECT_EQ(frame().Action(CmdEditUndo)->toolTip().toStdString(), "undo flip x");

    frame().SetStatusData(2, &a);
    std::string dims;
    a.GetTypeDims(dims);
    EXPECT_EQ(frame().StatusPaneText(1).toStdString(), "scroll z");
    EXPECT_EQ(frame().StatusPaneText(2).toStdString(), dims);
}

TEST_F(MainFrame, UpdateViewsClearsTheChangeMarks)
{
    COstData* d = globalDataSpace().NewData(8, 4, 4, 1, 1, 1, 1, "wave");
    ASSERT_NE(d, nullptr);
    d->SetModified(1);
    d->SetSizesChanged(1);
    d->SetRescaleRequest(1);
    int desktopRefreshes = 0;
    frame().refreshSteps.desktop = [&] { ++desktopRefreshes; };
    host().updateViews();
    EXPECT_EQ(desktopRefreshes, 1);
    EXPECT_EQ(d->IsModified(), 0);
    EXPECT_EQ(d->IsSizesChanged(), 0);
    EXPECT_EQ(d->IsRescaleRequested(), 0);
}

TEST_F(MainFrame, ColourDialogWithTheCustomColours)
{
    frame().customColors[2] = 0x0000ff; // red, stored with red in the low byte
    // Runs while the dialog is open. Slot 2 must already read red here, so ChooseColor has to copy
    // the frame's custom colours into Qt's static table before opening it.
    onDialog = [](QDialog& d) {
        auto& dialog = static_cast<QColorDialog&>(d);
        EXPECT_EQ(QColorDialog::customColor(2), QColor(255, 0, 0));
        dialog.setCurrentColor(QColor(0, 128, 255));
        QColorDialog::setCustomColor(5, QColor(1, 2, 3));
    };
    std::uint32_t colour = 7;
    QWidget button;
    EXPECT_TRUE(frame().ChooseColor(colour, &button, true));
    // Blue 255, green 128 and red 0 pack to 0xff8000 with red in the low byte. In the same way (1,
    // 2, 3) becomes 0x030201 in slot 5.
    EXPECT_EQ(colour, 0xff8000u);
    EXPECT_EQ(frame().customColors[5], 0x030201u);
    EXPECT_EQ(button.palette().color(QPalette::Button), QColor(0, 128, 255));

    // Cancelled: nothing changes.
    dialogResult = QDialog::Rejected;
    // The accepted run left 0xff8000 here. Starting from 7 again makes a write after Rejected
    // visible.
    colour = 7;
    EXPECT_FALSE(frame().ChooseColor(colour, nullptr, true));
    EXPECT_EQ(colour, 7u);
}

TEST_F(MainFrame, WindowMenuListsTheOpenWindows)
{
    QMenu* windows = nullptr;
    for (QAction* a : frame().menuBar()->actions()) {
        if (a->text() == "&window")
            windows = a->menu();
    }
    ASSERT_NE(windows, nullptr);
    // The list is built when the menu is about to show, so emitting the signal fills it without
    // opening a popup.
    emit windows->aboutToShow();
    emit windows->aboutToShow(); // rebuilt, not appended
    QStringList texts;
    for (QAction* a : windows->actions()) {
        if (!a->isSeparator())
            texts << a->text();
    }
    // Appending on the second signal would list the entries twice. Open windows come after the
    // fixed commands, numbered from 1.
    EXPECT_EQ(texts.join("|").toStdString(), "&arrange icons|&cascade|&tile|&refresh|&1 history");
}

// The key shown beside a file-menu entry is a key name, and the key it names gives that
// entry's command.
TEST_F(MainFrame, FileMenuShowsTheKeysThatGiveItsCommands)
{
    QMenu* file = nullptr;
    for (QAction* a : frame().menuBar()->actions())
        if (a->text() == "&file")
            file = a->menu();
    ASSERT_NE(file, nullptr);
    // Answers the command id behind a key, or 0 when no frame action has it. Without the isEmpty
    // test an empty key would match an action that has no shortcut.
    auto commandOfKey = [&](const QKeySequence& key) {
        for (QAction* a : frame().actions())
            if (!key.isEmpty() && a->shortcut() == key)
                return a->data().toInt();
        return 0;
    };
    QStringList shown;
    for (QAction* a : file->actions()) {
        // The part after the first tab is the key shown: "x\tctrl+o" gives "ctrl+o". Without a tab
        // the result is empty and the entry is skipped.
        const QString key = a->text().section('\t', 1);
        if (key.isEmpty())
            continue;
        shown << key;
        EXPECT_EQ(commandOfKey(QKeySequence(key)), a->data().toInt()) << key.toStdString();
    }
    EXPECT_EQ(shown.join("|").toStdString(), "ctrl+o|ctrl+s|ctrl+p");
}

namespace {
struct CountingView : CMdiView {
    explicit CountingView(int kind)
        : CMdiView(kind)
    {
    }
    void ResizeDraw() override { ++redraws; }
    int redraws = 0;
};
} // namespace

TEST_F(MainFrame, SelectedWindowsGiveTheirArrays)
{
    COstData* a = globalDataSpace().NewData(8, 4, 4, 1, 1, 1, 1, "a");
    COstData* b = globalDataSpace().NewData(8, 4, 1, 1, 1, 1, 1, "b");
    COstData* c = globalDataSpace().NewData(8, 4, 1, 1, 1, 1, 1, "c");
    CountingView image(CMdiView::kKind2d), plot(CMdiView::kKindXy), rgb(CMdiView::kKindRgb),
        edit(CMdiView::kKindEdit);
    image.m_data[0] = a;
    image.m_scrollAxis = CMdiView::kScrollT;
    plot.m_data[0] = b;
    plot.m_data[1] = c;
    rgb.m_data[0] = a;
    rgb.m_data[1] = b;
    rgb.m_data[2] = c;
    edit.m_data[0] = c;
    struct Entry {
        CountingView* view;
        const char* name;
        int selection;
    } entries[] = { { &image, "1 image", 2 }, { &plot, "2 plot", 3 }, { &rgb, "3 rgb", 1 },
        { &edit, "4 edit", 2 } };
    for (const Entry& e : entries) {
        WindowItem* item = globalWindowSpace().NewData();
        std::snprintf(item->name, sizeof item->name, "%s", e.name);
        item->selection = e.selection;
        e.view->AttachItem(item);
    }
    globalWindowSpace().SortList();

    // The three arrays are a from the image window and b and c from the plot. Neither the rgb
    // window, with selection 1, nor the edit window adds a fourth entry.
    EXPECT_EQ(frame().GetSelDataCount(0xF0000), 3);
    EXPECT_EQ(frame().GetSelData(0xF0000, 0), a);
    EXPECT_EQ(frame().GetSelData(0xF0000, 1), b);
    EXPECT_EQ(frame().GetSelData(0xF0000, 2), c);
    EXPECT_EQ(frame().GetSelData(0xF0000, 3), nullptr);
    EXPECT_EQ(frame().GetSelDataCount(CMdiView::kKindXy), 2);
    EXPECT_EQ(frame().GetSelData(CMdiView::kKindXy, 0), b);

    // The refresh redraws every window and shows the first selected window's status.
    frame().UpdateViews();
    // Exactly 1 also means that attaching, sorting and the queries above caused no redraw.
    for (const Entry& e : entries)
        EXPECT_EQ(e.view->redraws, 1) << e.name;
    std::string dims;
    a->GetTypeDims(dims);
    EXPECT_EQ(frame().StatusPaneText(1).toStdString(), "scroll t");
    EXPECT_EQ(frame().StatusPaneText(2).toStdString(), dims);
    // With the data desktop active the panes are cleared.
    frame().isDesktopActive = [] { return true; };
    frame().UpdateViews();
    EXPECT_EQ(frame().StatusPaneText(2).toStdString(), "");
}

TEST_F(MainFrame, StatusPanes)
{
    host().statusText("reading file");
    EXPECT_EQ(frame().StatusPaneText(0).toStdString(), "reading file");
    frame().SetStatusData(3, { "r4 64x64", "", "complex r4 8x8x2" });
    EXPECT_EQ(frame().StatusPaneText(1).toStdString(), "scroll t");
    EXPECT_EQ(frame().StatusPaneText(2).toStdString(), "r4 64x64, complex r4 8x8x2");
    const int wide = frame().StatusPaneWidth(2);
    // Axis 9 has no name, so pane 1 holds a single blank. Pane 2 follows the length of its text:
    // "n1 2" must make it narrower than the two joined descriptions did.
    frame().SetStatusData(9, { "n1 2" });
    EXPECT_EQ(frame().StatusPaneText(1).toStdString(), " ");
    EXPECT_LT(frame().StatusPaneWidth(2), wide);
    frame().SetStatusData(-1, {});
    EXPECT_EQ(frame().StatusPaneText(2).toStdString(), "");
}

TEST_F(MainFrame, CommandsWithoutTheirWindowAreDisabled)
{
    frame().UpdateCommandStates();
    for (int id : { CmdFileOpen, CmdFileSave, CmdFilePrint, CmdViewDesktop, CmdView1d, CmdView2d,
             CmdWaveInversion, CmdToolZoom, CmdToolAxis, CmdOptions1dDisplay, CmdEditUndo,
             CmdWindowRefresh, CmdViewEquationBar, CmdViewScript, CmdSelectAll2d }) {
        EXPECT_FALSE(frame().Action(id)->isEnabled()) << id;
        EXPECT_FALSE(frame().RunCommand(id)) << id;
    }
    for (int id : { CmdAppExit, CmdViewHistory, CmdViewStatusBar, CmdViewToolBar, CmdHelpAbout,
             CmdFilePrintSetup, CmdWindowCascade, CmdWindowTile })
        EXPECT_TRUE(frame().Action(id)->isEnabled()) << id;

    // A part that lands offers its command with one registration.
    int opened = 0;
    // Registration alone enables the action, with no UpdateCommandStates call in between. Qt
    // ignores trigger() on a disabled action, so the count of 1 depends on that.
    frame().RegisterCommand(CmdToolZoom, [&] { ++opened; });
    EXPECT_TRUE(frame().Action(CmdToolZoom)->isEnabled());
    frame().Action(CmdToolZoom)->trigger();
    EXPECT_EQ(opened, 1);
}

TEST_F(MainFrame, MenusAndToolbar)
{
    QStringList titles;
    for (QAction* a : frame().menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles.join("|").toStdString(),
        "&file|&edit|&view|&data|f&unctions|&options|&window|&help");
    EXPECT_EQ(frame().Action(CmdHelpAbout)->text().toStdString(), "about  quilvar...");
    std::vector<int> ids;
    // A separator becomes 0, the marker used in the id list given to LoadToolBar, so the whole bar
    // compares with MainToolBarIds() in one step.
    for (QAction* a : frame().ToolBar()->actions())
        ids.push_back(a->isSeparator() ? 0 : a->data().toInt());
    EXPECT_EQ(ids, CMainFrame::MainToolBarIds());
    // Button tips name the command without its key, mnemonic or ellipsis.
    const std::map<int, std::string> tips = { { CmdFileOpen, "open" }, { CmdFileSave, "save" },
        { CmdFilePrint, "print" }, { CmdEditCopy, "copy" }, { CmdEditPaste, "paste" } };
    for (const auto& [id, tip] : tips)
        EXPECT_EQ(frame().Action(id)->toolTip().toStdString(), tip) << id;
    for (QAction* a : frame().ToolBar()->actions()) {
        EXPECT_FALSE(a->toolTip().contains('\t')) << a->toolTip().toStdString();
        EXPECT_FALSE(a->toolTip().contains('&')) << a->toolTip().toStdString();
    }
    qv::test::ExpectPicturedToolBar(*frame().ToolBar());
}

TEST_F(MainFrame, AboutCommandShowsTheBoxAgain)
{
    // Startup has already recorded one about box; without the clear the count below would be 2.
    dialogs.clear();
    EXPECT_TRUE(frame().RunCommand(CmdHelpAbout));
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0], "about_box");
}

TEST_F(MainFrame, TemplatesRegisterInTheirOrder)
{
    const auto& order = DocTemplateRegistry::order();
    ASSERT_EQ(order.size(), 34u);
    EXPECT_EQ(order[0], "CAlloc");
    EXPECT_EQ(order[17], "CHistory");
    EXPECT_EQ(order[33], "CWaveDir");
    ASSERT_NE(globals->app.templates.find("CHistory"), nullptr);
    EXPECT_EQ(globals->app.templates.find("CHistory")->title, "history");

    DocTemplateRegistry registry;
    DocTemplate zoom { "CZoom", 102, "zoom" };
    DocTemplate alloc { "CAlloc", 102, "allocate" };
    // CZoom is provided before CAlloc, yet registerAll follows the fixed order, where CAlloc
    // stands first. A name outside that order is refused, so two templates are registered and not
    // three.
    EXPECT_TRUE(registry.provide("CZoom", [&] { return &zoom; }));
    EXPECT_TRUE(registry.provide("CAlloc", [&] { return &alloc; }));
    EXPECT_FALSE(registry.provide("CNoSuchTool", [&] { return &alloc; }));
    registry.registerAll();
    ASSERT_EQ(registry.registered().size(), 2u);
    EXPECT_EQ(registry.registered()[0], &alloc);
    EXPECT_EQ(registry.registered()[1], &zoom);
}

TEST_F(MainFrame, CascadeKeepsTheHistoryInPlace)
{
    CHistory* h = CHistory::Instance();
    h->Frame()->setGeometry(50, 60, 300, 150);
    const QRect before = h->Frame()->geometry();
    EXPECT_TRUE(frame().RunCommand(CmdWindowCascade));
    EXPECT_EQ(h->Frame()->geometry(), before);
    EXPECT_TRUE(h->Frame()->isEnabled());
    EXPECT_EQ(frame().arranging, 0);
}

TEST_F(MainFrame, CascadeAndTileKeepTheFrameSizeAndTheWindowsMinimum)
{
    // Four windows whose minimum sizes do not fit a 2 x 2 grid of the client area, and a
    // small one whose size hint is smaller than its size.
    frame().resize(900, 700);
    QApplication::processEvents();
    QMdiArea* area = frame().MdiArea();
    std::vector<QMdiSubWindow*> windows;
    for (int i = 0; i < 4; ++i) {
        auto* inner = new QWidget;
        // Two of these side by side need 1040 pixels and two stacked need 760, more than a 900 x
        // 700 frame has.
        inner->setMinimumSize(520, 380);
        windows.push_back(area->addSubWindow(inner));
        windows.back()->show();
    }
    auto* small = area->addSubWindow(new QLabel("list"));
    small->setGeometry(40, 50, 260, 180);
    small->show();
    CHistory* h = CHistory::Instance();
    h->Frame()->setGeometry(50, 60, 300, 150);
    const QRect history = h->Frame()->geometry();
    struct Case {
        const char* name;
        int command;
    };
    for (const Case& c : { Case { "tile", CmdWindowTile }, Case { "cascade", CmdWindowCascade } }) {
        // Set back for each command: tile runs first and may resize the window that cascade must
        // leave at 260 x 180.
        small->setGeometry(40, 50, 260, 180);
        const QSize before = frame().size();
        EXPECT_TRUE(frame().RunCommand(c.command)) << c.name;
        // Pending layout work runs here, so a frame that grows to fit its windows would do so
        // before the size check below.
        QApplication::processEvents();
        EXPECT_EQ(frame().size(), before) << c.name;
        EXPECT_EQ(h->Frame()->geometry(), history) << c.name;
        const QSize room = area->viewport()->size();
        for (QMdiSubWindow* w : windows) {
            // The larger of hint and minimum in each dimension is the least size allowed. The
            // upper limit is the client area unless the least size exceeds it: with 400 pixels of
            // room and a least width of 530, the limit is 530.
            const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
            EXPECT_GE(w->width(), least.width()) << c.name;
            EXPECT_GE(w->height(), least.height()) << c.name;
            EXPECT_LE(w->width(), std::max(room.width(), least.width())) << c.name;
            EXPECT_LE(w->height(), std::max(room.height(), least.height())) << c.name;
        }
        if (c.command == CmdWindowCascade) {
            EXPECT_EQ(small->size(), QSize(260, 180)) << "cascade keeps a size that fits";
        }
    }
}

} // namespace
} // namespace qv::test

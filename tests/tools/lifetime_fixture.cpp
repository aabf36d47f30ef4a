/*
 * Drives the whole program through typed lines, mouse clicks and menu commands, so that a test
 * case can open a window on new arrays, make the window or its arrays go, and work the controls of
 * whatever is left. show() returns the array names and the frame, and makeGo(), command() and
 * viewOf() take these up. The global data space and window space are the shared state, and they
 * are searched again at each call. SetUp() must have brought up the desktop form and the equation
 * bar, because desktopCommand() and type() work through them. settle() runs between steps so that
 * deferred deletions are done before the next look-up.
 */
#include "tests/tools/lifetime_fixture.h"

#include "core/window_space.h"
#include "fileio/dialogs/open_dialog.h"
#include "resources/command_ids.h"
#include "shell/controls/controls.h"
#include "shell/desk/desktop.h"
#include "shell/model/tool_slots.h"
#include "tests/support/desktop_row.h"
#include "tools/processing/direction/form_wavedir.h"
#include "tools/processing/equation/bar_equ.h"
#include "views/base/view_base.h"
#include "views/rgb/viewrgb.h"
#include "views/xy/viewxy.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>

namespace qv::test {

// show() compares the result for equality with the kind of a registered window item, so each kind
// maps to exactly one constant. A value outside the enumeration gives 0.
int KindBit(WindowKind kind)
{
    switch (kind) {
    case WindowKind::k1d:
        return CMdiView::kKind1d;
    case WindowKind::k2d:
        return CMdiView::kKind2d;
    case WindowKind::kXy:
        return CMdiView::kKindXy;
    case WindowKind::kRgb:
        return CMdiView::kKindRgb;
    case WindowKind::kEdit:
        return CMdiView::kKindEdit;
    }
    return 0;
}

const char* KindName(WindowKind kind)
{
    switch (kind) {
    case WindowKind::k1d:
        return "oned";
    case WindowKind::k2d:
        return "twod";
    case WindowKind::kXy:
        return "xy";
    case WindowKind::kRgb:
        return "rgb";
    case WindowKind::kEdit:
        return "edit";
    }
    return "";
}

const char* GoingName(Going going)
{
    switch (going) {
    case Going::kTickClose:
        return "tick close";
    case Going::kDeleteAndClose:
        return "delete data and close";
    case Going::kFrameClose:
        return "the frame's close";
    case Going::kFree:
        return "free";
    case Going::kDesktopDelete:
        return "desktop delete";
    case Going::kTypedLine:
        return "a typed line replacing the array";
    }
    return "";
}

void LifetimeProgram::SetUp()
{
    WholeProgram::SetUp();
    // Dialogs are cancelled (no file is written, no colour changed); menus answer with their
    // first entry.
    dialogResult = 0;
    // The signal is emitted by hand because the menu is never really popped up; entries that are
    // filled in or enabled on aboutToShow are then ready for the search. Submenus, separators and
    // disabled entries are passed over, and a menu with nothing else answers null, as if
    // dismissed.
    controls::SetMenuRunner([](QMenu& menu, const QPoint&) -> QAction* {
        emit menu.aboutToShow();
        for (QAction* a : menu.actions())
            if (a->isEnabled() && !a->isSeparator() && !a->menu())
                return a;
        return nullptr;
    });
    if (!qv::desktop().Form() || !qv::desktop().Form()->isVisible()) {
        ASSERT_TRUE(frame().RunCommand(CmdViewDesktop));
    }
    if (!CBarEqu::IsShown()) {
        ASSERT_TRUE(frame().RunCommand(CmdViewEquationBar));
    }
    settle();
}

void LifetimeProgram::TearDown()
{
    controls::SetMenuRunner({});
    WholeProgram::TearDown();
    // The tool objects outlive the program that each case starts: the next case starts from
    // a fresh run's wave-direction options, channels and cursor, not from what a case typed
    // or pressed.
    CWaveDir& waveDir = waveDirTool();
    waveDir.options = proc::WaveDirOptions();
    waveDir.phaseChannel = waveDir.maskChannel = 0;
    waveDir.cursorX = waveDir.cursorY = 0;
}

// The explicit sendPostedEvents is needed because processEvents alone does not reliably carry out
// deleteLater() outside a running event loop. The first pass lets pending events ask for
// deletions, the middle call performs them, and the last pass handles what the destructors posted.
void LifetimeProgram::settle()
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// Makes the arrays, opens the window on them, then finds its frame by kind and first array. names
// keeps the order of creation, so names[0] is the x array of an xy window and the red one of an
// rgb window. If no window matches, the test fails but goes on with a null frame.
LifetimeProgram::Shown LifetimeProgram::show(WindowKind kind, const std::string& base)
{
    Shown s;
    // The arrays come from lines typed into the equation bar.
    auto make = [&](const std::string& name, int nx, int ny, int nz) {
        // For example, make("a", 16, 3, 2) types a=(r4)rand({16,3,2}).
        type(name + "=(r4)rand({" + std::to_string(nx) + "," + std::to_string(ny) + ","
            + std::to_string(nz) + "})");
        COstData* a = globalDataSpace().FindData(name.c_str());
        EXPECT_NE(a, nullptr) << name;
        s.names.push_back(name);
        return a;
    };
    switch (kind) {
    case WindowKind::k1d:
        make(base, 16, 3, 2);
        // The number is looked up among the data of the desktop toolbar's actions, so it must
        // agree with the id stored there.
        desktopCommand(s.names[0], 25186);
        break;
    case WindowKind::k2d:
        make(base, 12, 8, 3);
        desktopCommand(s.names[0], 25187);
        break;
    case WindowKind::kEdit:
        make(base, 6, 4, 2);
        desktopCommand(s.names[0], 25178);
        break;
    case WindowKind::kXy: {
        COstData* x = make(base + "_x", 16, 1, 2);
        COstData* y = make(base + "_y", 16, 1, 2);
        EXPECT_NE(CXy::DisplayWindow(x, y, 0, base), nullptr);
        break;
    }
    case WindowKind::kRgb: {
        COstData* r = make(base + "_r", 12, 8, 2);
        COstData* g = make(base + "_g", 12, 8, 2);
        COstData* b = make(base + "_b", 12, 8, 2);
        EXPECT_NE(CRgb::DisplayWindow(r, g, b, base), nullptr);
        break;
    }
    }
    settle();
    const COstData* first = globalDataSpace().FindData(s.names[0].c_str());
    CWindowSpace& windows = globalWindowSpace();
    for (int i = 0; i < windows.GetCount(); ++i) {
        WindowItem* item = windows.GetData(i);
        auto* view = item ? dynamic_cast<CViewBase*>(item->view) : nullptr;
        if (view && item->kind == KindBit(kind) && view->m_data[0] == first)
            s.frame = view->Frame();
    }
    EXPECT_TRUE(s.frame) << KindName(kind) << " window of " << base;
    return s;
}

// Gives null when the frame is gone or when its widget is no longer registered in the window
// space, so a caller can ask after the window was made to go.
CViewBase* LifetimeProgram::viewOf(const Shown& shown)
{
    if (!shown.frame)
        return nullptr;
    auto* view = qobject_cast<CViewBase*>(shown.frame->widget());
    return globalWindowSpace().HasView(view) ? view : nullptr;
}

// Replaces whatever the bar's edit holds and presses Return. check runs before settle(), so it
// sees the program right after the line was carried out, with this function's flush of deferred
// deletions still to come.
void LifetimeProgram::type(const std::string& line, const std::function<void()>& check)
{
    CBarEqu* bar = CBarEqu::Instance();
    ASSERT_NE(bar, nullptr);
    bar->edit->setFocus();
    bar->edit->selectAll();
    QTest::keyClicks(bar->edit, QString::fromStdString(line));
    QTest::keyClick(bar->edit, Qt::Key_Return);
    if (check)
        check();
    settle();
}

void LifetimeProgram::desktopSelect(const std::string& name)
{
    ClickDesktopRow(name);
}

void LifetimeProgram::fileOpen(const std::string& path)
{
    // The path is handed to the open dialog while it is up, so the dialog itself can still end as
    // cancelled. The hook holds path by reference and has to be cleared before this function
    // returns.
    onDialog = [&](QDialog& d) {
        if (auto* open = dynamic_cast<CDialogOpen*>(&d)) {
            open->SelectType(6);
            open->OnFileNameOK({ QString::fromStdString(path) });
        }
    };
    dialogResult = 0;
    EXPECT_TRUE(frame().RunCommand(CmdFileOpen));
    settle();
    onDialog = {};
}

void LifetimeProgram::desktopCommand(const std::string& name, int id)
{
    desktopSelect(name);
    // A fatal assertion in a helper only leaves that helper, so the failure is checked here before
    // a button is pressed on the wrong selection.
    if (::testing::Test::HasFatalFailure())
        return;
    CFormDesktop* form = qv::desktop().Form();
    QAction* action = nullptr;
    for (QAction* a : form->ToolBar()->actions())
        if (a->data().toInt() == id)
            action = a;
    ASSERT_NE(action, nullptr) << "desktop button " << id;
    QWidget* button = form->ToolBar()->widgetForAction(action);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
}

bool LifetimeProgram::command(QMdiSubWindow* window, int id)
{
    // After a dialog the main window takes the activation back, as the user's click on it
    // gives it.
    if (QApplication::activeWindow() != &frame()) {
        frame().activateWindow();
        QApplication::setActiveWindow(&frame());
        settle();
    }
    // The click comes first so that the command acts on this window; with a null window it goes to
    // whichever one is active.
    if (window)
        click(window);
    const bool ran = frame().RunCommand(id);
    settle();
    return ran;
}

QMdiSubWindow* LifetimeProgram::toolWindow(const char* slot)
{
    auto* tool = dynamic_cast<CMfiTool*>(ToolSlot(slot));
    return tool && tool->IsDisplayed() ? tool->Frame() : nullptr;
}

// The first three ways act on the frame and the other three on the array names[pick]. The name is
// fetched with at() for all of them, so pick must be in range even when only the frame is used.
void LifetimeProgram::makeGo(const Shown& shown, Going going, std::size_t pick)
{
    const std::string& name = shown.names.at(pick);
    switch (going) {
    case Going::kTickClose:
        EXPECT_TRUE(command(shown.frame, CmdCloseKeepData));
        break;
    case Going::kDeleteAndClose:
        EXPECT_TRUE(command(shown.frame, CmdCloseDeleteData));
        break;
    case Going::kFrameClose:
        if (shown.frame)
            shown.frame->close();
        settle();
        break;
    case Going::kFree:
        type("free(" + name + ")");
        break;
    case Going::kDesktopDelete:
        desktopCommand(name, 25179);
        break;
    case Going::kTypedLine:
        // The new 5 x 3 array differs in shape from every array show() makes, so a window still
        // relying on the old dimensions meets a real change.
        type(name + "=(r4)rand({5,3})");
        break;
    }
}

// Works each control that existed at the start; those created along the way are not visited. Any
// click or key may delete widgets, the window included, hence the guarded pointers and the
// repeated tests.
void LifetimeProgram::driveControls(QWidget* window)
{
    QPointer<QWidget> root(window);
    std::vector<QPointer<QWidget>> controls;
    for (QWidget* w : window->findChildren<QWidget*>())
        controls.emplace_back(w);
    auto usable = [&](QWidget* w) { return root && w && w->isVisible() && w->isEnabled(); };
    QPointer<QAbstractButton> close;
    for (const QPointer<QWidget>& p : controls) {
        QWidget* w = p.data();
        if (!usable(w))
            continue;
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            QWidget* parent = edit->parentWidget();
            // The edits inside combo and spin boxes belong to their owners and are left out.
            if (edit->isReadOnly() || qobject_cast<QComboBox*>(parent)
                || qobject_cast<QAbstractSpinBox*>(parent))
                continue;
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, "3");
            if (p)
                QTest::keyClick(edit, Qt::Key_Return);
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (button->text() == "close") {
                // Kept for the end, since closing now would leave the remaining controls untried.
                close = button;
                continue;
            }
            QTest::mouseClick(button, Qt::LeftButton);
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            if (combo->count() > 1)
                QTest::keyClick(combo, Qt::Key_Down);
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            // Both the guard and the count are read again each round, because switching tabs can
            // remove tabs or the whole bar.
            for (int i = 0; p && i < tabs->count(); ++i)
                QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(i).center());
        }
        QApplication::processEvents();
    }
    if (root) {
        for (int key : { Qt::Key_Return, Qt::Key_F7, Qt::Key_PageDown, Qt::Key_PageUp })
            if (root)
                QTest::keyClick(root, Qt::Key(key));
    }
    if (usable(close))
        QTest::mouseClick(close, Qt::LeftButton);
    settle();
}

// Returns false if there is no such button. It does not settle, so the caller sees the state
// straight after the click.
bool LifetimeProgram::clickClose(QWidget* window)
{
    QPushButton* close = nullptr;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == "close")
            close = b;
    if (!close)
        return false;
    QTest::mouseClick(close, Qt::LeftButton);
    return true;
}

bool LifetimeProgram::shownAnywhere(const std::string& name)
{
    return shownAnywhere(globalDataSpace().FindData(name.c_str()));
}

bool LifetimeProgram::shownAnywhere(const COstData* array)
{
    // The null test matters: a null array would otherwise match any null entry in a view's m_data.
    return array && windowsShowing(array) > 0;
}

// Counts entries rather than windows: a view holding the array in two entries of m_data adds 2.
int LifetimeProgram::windowsShowing(const COstData* array)
{
    int n = 0;
    CWindowSpace& windows = globalWindowSpace();
    for (int i = 0; i < windows.GetCount(); ++i)
        if (const WindowItem* item = windows.GetData(i); item && item->view)
            for (const COstData* a : item->view->m_data)
                n += a == array;
    return n;
}

void LifetimeProgram::closeEverything()
{
    // Windows go before the data, so the arrays are deleted with no views left open on them; the
    // desktop's own frame stays.
    for (QMdiSubWindow* w : frame().MdiArea()->subWindowList())
        if (w != qv::desktop().Frame())
            w->close();
    settle();
    CDataSpace& data = globalDataSpace();
    // Runs from the last index down, so that a removal does not shift the entries still to be
    // deleted.
    for (int i = data.GetCount() - 1; i >= 0; --i)
        data.DelData(i);
    settle();
}

} // namespace qv::test

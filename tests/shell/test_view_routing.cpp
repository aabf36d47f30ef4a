// The data windows' commands through the main frame's routing, in the whole program: the
// menu entry, key or popup item reaches the window's row and then the main frame as its
// row says.

#include "tests/shell/program_fixture.h"
#include "core/data_space.h"
#include "core/element_type.h"
#include "core/ost_data.h"
#include "core/window_space.h"
#include "resources/command_ids.h"
#include "shell/app.h"
#include "shell/app_globals.h"
#include "shell/command_target.h"
#include "shell/main_frame.h"
#include "shell/modal.h"
#include "shell/model/routing.h"
#include "shell/model/mfi.h"
#include "shell/model/tool_slots.h"
#include "tests/support/peer.h"
#include "views/model/look.h"
#include "views/model/twod_model.h"
#include "shell/controls/controls.h"
#include "shell/controls/plot_controls.h"
#include "tools/display/axis.h"
#include "views/edit/view_edit.h"
#include "views/oned/view1d.h"
#include "views/rgb/viewrgb.h"
#include "views/twod/view2d.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <complex>
#include <memory>
#include <string>
#include <vector>

namespace {

class ViewRoutingTest : public qv::test::ProgramTest {
protected:
    // No modifier key is left down from an earlier key: a window activated with ctrl held
    // toggles its selection.
    void releaseModifiers()
    {
        for (Qt::Key key : { Qt::Key_Control, Qt::Key_Shift, Qt::Key_Alt })
            QTest::keyRelease(&frame(), key);
    }

    // A 4 x 3 array with values 0..11 in a 2-D window, made active.
    CView2d* openImage(COstData*& a)
    {
        releaseModifiers();
        a = qv::globalDataSpace().FindOrNewData("img");
        a->SetTypeRes(qv::kTypeR4, 4, 3, 1, 1, 1, 1);
        auto* p = static_cast<float*>(a->Allocate());
        for (int i = 0; i < 12; ++i)
            p[i] = float(i);
        CFrame2d* f = C2d::DisplayWindow(a, 0, 100.0f, 0);
        if (!f)
            return nullptr;
        frame().MdiArea()->setActiveSubWindow(f);
        QApplication::processEvents();
        frame().UpdateCommandStates();
        return static_cast<CView2d*>(f->widget());
    }

    // Gives the main window the keyboard with the view focused, as a click on it does.
    void focus(QWidget* view)
    {
        frame().show();
        frame().activateWindow();
        QApplication::setActiveWindow(&frame());
        view->setFocus();
        QApplication::processEvents();
    }

    // An array of the given sizes with values scale * (index + 1).
    static COstData* makeArray(const char* name, std::uint64_t nx, std::uint64_t ny, float scale)
    {
        COstData* a = qv::globalDataSpace().FindOrNewData(name);
        a->SetTypeRes(qv::kTypeR4, nx, ny, 1, 1, 1, 1);
        auto* p = static_cast<float*>(a->Allocate());
        for (std::uint64_t i = 0; i < nx * ny; ++i)
            p[i] = scale * float(i + 1);
        return a;
    }

    // The windows of a kind that show the array first.
    static int windowsShowing(const COstData* a, int kind)
    {
        int n = 0;
        CWindowSpace& windows = qv::globalWindowSpace();
        for (int i = 0; i < windows.GetCount(); ++i)
            if (const WindowItem* w = windows.GetData(i);
                w && (w->kind & kind) && w->view && w->view->m_data[0] == a)
                ++n;
        return n;
    }

    // The top-level menu of the menu bar with the title, opened as a click opens it.
    QMenu* openMenu(const QString& title)
    {
        for (QAction* top : frame().menuBar()->actions())
            if (top->text() == title && top->menu()) {
                emit top->menu()->aboutToShow();
                return top->menu();
            }
        return nullptr;
    }

    static QMenu* submenu(QMenu* menu, const QString& title)
    {
        for (QAction* a : menu ? menu->actions() : QList<QAction*> {})
            if (a->text() == title)
                return a->menu();
        return nullptr;
    }

    static std::vector<float> values(const COstData& a)
    {
        const auto* p = static_cast<const float*>(a.GetBuffer());
        return std::vector<float>(p, p + a.GetCount());
    }
};

TEST_F(ViewRoutingTest, UndoWithATwoDWindowActiveUndoesItsLastChange)
{
    ASSERT_TRUE(started);
    COstData* a = nullptr;
    ASSERT_TRUE(openImage(a));
    const std::vector<float> before = values(*a);
    // The view gives the state (its array has no undo step yet); the main frame undoes.
    EXPECT_FALSE(frame().CommandStateOf(qv::CmdEditUndo).enabled);
    ASSERT_TRUE(frame().RunCommand(25259)); // "flip/flip x" on the selected window's array
    const std::vector<float> flipped = values(*a);
    ASSERT_NE(flipped, before);
    EXPECT_EQ(flipped[0], 3.0f);
    // Every menu entry, key and button of undo that the 2-D window shows follows the state.
    QList<QAction*> shown = frame().actions() + frame().ToolBar()->actions();
    for (QAction* top : frame().menuBar()->actions())
        if (top->menu())
            shown += top->menu()->actions();
    int undoItems = 0;
    for (QAction* act : shown) {
        if (act->data().toInt() == qv::CmdEditUndo) {
            ++undoItems;
            EXPECT_TRUE(act->isEnabled()) << act->text().toStdString();
        }
    }
    EXPECT_GE(undoItems, 3); // the edit menu entry, the keys ctrl+z and alt+backspace
    ASSERT_TRUE(frame().RunCommand(qv::CmdEditUndo));
    EXPECT_EQ(frame().LastRunCommand(), qv::CmdEditUndo);
    EXPECT_EQ(values(*a), before);
}

TEST_F(ViewRoutingTest, PopupWindowLevelSetsTheModeAndOpensTheTool)
{
    ASSERT_TRUE(started);
    COstData* a = nullptr;
    CView2d* view = openImage(a);
    ASSERT_TRUE(view);
    CMfi* tool = qv::ToolSlot("GWinLev");
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->IsDisplayed(), 0);
    view->RunPopupCommand(qv::CmdToolWindow);
    EXPECT_EQ(qv::views::GetOverlay2d(true), 1);
    EXPECT_EQ(tool->IsDisplayed(), 1);
    // The tool's window is active now; the toolbar button of the mode shows pressed once the
    // view is active again.
    frame().MdiArea()->setActiveSubWindow(view->Frame());
    QApplication::processEvents();
    frame().UpdateCommandStates();
    const qv::CommandState s = frame().CommandStateOf(qv::CmdToolWindow);
    EXPECT_TRUE(s.checkable && s.checked);
    EXPECT_FALSE(frame().CommandStateOf(qv::CmdPointer).checked);
}

TEST_F(ViewRoutingTest, CtrlAInATwoDWindowSelectsItsWholeImage)
{
    ASSERT_TRUE(started);
    COstData* a = nullptr;
    CView2d* view = openImage(a);
    ASSERT_TRUE(view);
    frame().show();
    frame().activateWindow();
    QApplication::setActiveWindow(&frame());
    view->setFocus();
    QApplication::processEvents();
    // The 2-D kind's keys replace the main frame's: ctrl+A is its "select all", not the
    // main frame's selection of every window.
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(frame().LastRunCommand(), 25430);
}

TEST_F(ViewRoutingTest, DeleteAndF9InATwoDWindowZeroInsideAndOutsideItsRoi)
{
    ASSERT_TRUE(started);
    COstData* a = nullptr;
    CView2d* view = openImage(a);
    ASSERT_TRUE(view);
    focus(view);
    // Without a ROI the keys are disabled and leave the image as it was.
    EXPECT_FALSE(frame().CommandStateOf(qv::CmdDeleteKey).enabled);
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(values(*a)[5], 5.0f);

    // ctrl+A selects the whole image as a rectangle; narrowed to columns 1..2 of rows
    // 0..1, F9 zeroes everything outside it.
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    COstData* rect = qv::globalDataSpace().FindData("roi_rect");
    ASSERT_TRUE(rect && rect->GetBuffer());
    auto* corners = static_cast<std::int32_t*>(rect->GetBuffer());
    corners[0] = 1;
    corners[1] = 0;
    corners[2] = 2;
    corners[3] = 1;
    frame().UpdateCommandStates();
    QTest::keyClick(view, Qt::Key_F9);
    EXPECT_EQ(values(*a), (std::vector<float> { 0, 1, 2, 0, 0, 5, 6, 0, 0, 0, 0, 0 }));

    // With the whole image selected again, Del zeroes inside it: every pixel.
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(values(*a), std::vector<float>(12, 0.0f));
    EXPECT_EQ(frame().LastRunCommand(), qv::CmdDeleteKey);
}

TEST_F(ViewRoutingTest, TwoDZoomKeysWithAndWithoutCtrlAndTheNumericPad)
{
    ASSERT_TRUE(started);
    COstData* a = nullptr;
    CView2d* view = openImage(a);
    ASSERT_TRUE(view && view->Look());
    focus(view);
    const CLookPlane& plane = view->Look()->PalPlane();
    // Each key doubles or halves both zooms, starting from 100%.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        float zoom;
    } kCases[] = {
        { Qt::Key_Plus, Qt::NoModifier, 200.0f },
        { Qt::Key_Plus, Qt::KeypadModifier, 400.0f },
        { Qt::Key_Plus, Qt::KeypadModifier | Qt::ControlModifier, 800.0f },
        { Qt::Key_Minus, Qt::KeypadModifier | Qt::ControlModifier, 400.0f },
        { Qt::Key_Minus, Qt::KeypadModifier, 200.0f },
        { Qt::Key_Minus, Qt::NoModifier, 100.0f },
        { Qt::Key_Minus, Qt::NoModifier, 50.0f },
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(QKeySequence(int(c.key) | int(c.modifiers)).toString().toStdString());
        QTest::keyClick(view, c.key, c.modifiers);
        QApplication::processEvents();
        EXPECT_EQ(plane.zoomX, c.zoom);
        EXPECT_EQ(plane.zoomY, c.zoom);
    }
}

TEST_F(ViewRoutingTest, TwoDConcatenateSubmenuListsTheArraysThatFitAndJoinsTheChosenOne)
{
    ASSERT_TRUE(started);
    COstData* a = nullptr;
    CView2d* view = openImage(a); // 4 x 3, values 0..11
    ASSERT_TRUE(view);
    makeArray("tall", 4, 2, 100.0f); // fits on top and bottom only
    makeArray("wide", 2, 3, 10.0f); // fits left and right only
    QMenu* functions = openMenu("&2d functions");
    QMenu* concatenate = submenu(functions, "concatenate");
    ASSERT_TRUE(concatenate);
    auto names = [&](const char* side) {
        std::vector<std::string> list;
        if (QMenu* m = submenu(concatenate, side))
            for (QAction* item : m->actions())
                list.push_back(item->text().toStdString());
        return list;
    };
    EXPECT_EQ(names("right"), (std::vector<std::string> { "img", "wide" }));
    EXPECT_EQ(names("bottom"), (std::vector<std::string> { "img", "tall" }));
    EXPECT_EQ(names("front"), (std::vector<std::string> { "img" }));
    // Opening the menu again lists each array once.
    functions = openMenu("&2d functions");
    EXPECT_EQ(names("right"), (std::vector<std::string> { "img", "wide" }));

    // "right/wide": the image gets the two columns of "wide" on its right.
    for (QAction* item : submenu(concatenate, "right")->actions())
        if (item->text() == "wide")
            item->trigger();
    QApplication::processEvents();
    ASSERT_EQ(a->GetRes(0), 6u);
    ASSERT_EQ(a->GetRes(1), 3u);
    EXPECT_EQ(values(*a), (std::vector<float> { 0, 1, 2, 3, 10, 20, 4, 5, 6, 7, 30, 40, 8, 9,
                              10, 11, 50, 60 }));
}

TEST_F(ViewRoutingTest, AlignZeroKeyMovesTheActiveWindowToTheAreaCorner)
{
    ASSERT_TRUE(started);
    COstData* a = nullptr;
    CView2d* view = openImage(a);
    ASSERT_TRUE(view);
    QWidget* window = view->Frame();
    window->move(37, 21);
    const QSize size = window->size();
    focus(view);
    QTest::keyClick(view, Qt::Key_0, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(frame().LastRunCommand(), qv::CmdWindowAlignZero);
    EXPECT_EQ(window->pos(), QPoint(0, 0));
    EXPECT_EQ(window->size(), size);
}

TEST_F(ViewRoutingTest, OneDKeysOpenTheEditGridAndTheHistograms)
{
    ASSERT_TRUE(started);
    releaseModifiers();
    COstData* p = makeArray("line", 16, 1, 0.5f);
    QMdiSubWindow* w = C1d::DisplayWindow(p, 0, 1);
    ASSERT_TRUE(w);
    frame().MdiArea()->setActiveSubWindow(w);
    focus(w->widget());
    // ctrl+E: the edit grid of the window's array.
    EXPECT_EQ(windowsShowing(p, CMdiView::kKindEdit), 0);
    QTest::keyClick(w->widget(), Qt::Key_E, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(windowsShowing(p, CMdiView::kKindEdit), 1);

    // F11 in the 1-D window: the histogram of its plane in an x-y window.
    frame().MdiArea()->setActiveSubWindow(w);
    focus(w->widget());
    const int before = qv::globalWindowSpace().GetCount();
    QTest::keyClick(w->widget(), Qt::Key_F11);
    QApplication::processEvents();
    EXPECT_EQ(frame().LastRunCommand(), qv::CmdMenuHistogramPlane);
    int plots = 0;
    for (int i = 0; i < qv::globalWindowSpace().GetCount(); ++i)
        if (const WindowItem* item = qv::globalWindowSpace().GetData(i);
            item && (item->kind & CMdiView::kKindXy))
            ++plots;
    EXPECT_EQ(plots, 1);
    EXPECT_GT(qv::globalWindowSpace().GetCount(), before);
}

TEST_F(ViewRoutingTest, RgbAxisDataFlipsTakeTheirChannels)
{
    ASSERT_TRUE(started);
    releaseModifiers();
    COstData* r = makeArray("r", 3, 2, 1.0f);
    COstData* g = makeArray("g", 3, 2, 10.0f);
    COstData* b = makeArray("b", 3, 2, 100.0f);
    QMdiSubWindow* w = CRgb::DisplayWindow(r, g, b, "rgb");
    ASSERT_TRUE(w);
    frame().MdiArea()->setActiveSubWindow(w);
    QApplication::processEvents();
    frame().UpdateCommandStates();
    // "&rgb functions/<channel> axis data/flip/flip x" through its menu entry.
    auto flipX = [&](const char* channel) {
        QMenu* flip = submenu(submenu(openMenu("&rgb functions"), channel), "flip");
        for (QAction* act : flip ? flip->actions() : QList<QAction*> {})
            if (act->text() == "flip x" && act->isEnabled()) {
                act->trigger();
                return true;
            }
        return false;
    };
    const std::vector<float> red { 1, 2, 3, 4, 5, 6 }, redFlipped { 3, 2, 1, 6, 5, 4 };
    const std::vector<float> green { 10, 20, 30, 40, 50, 60 }, greenFlipped { 30, 20, 10, 60, 50, 40 };
    const std::vector<float> blue { 100, 200, 300, 400, 500, 600 },
        blueFlipped { 300, 200, 100, 600, 500, 400 };
    ASSERT_TRUE(flipX("r axis data"));
    EXPECT_EQ(values(*r), redFlipped);
    EXPECT_EQ(values(*g), green);
    EXPECT_EQ(values(*b), blue);
    // The green entry of the flips takes the second and the third arrays.
    ASSERT_TRUE(flipX("g axis data"));
    EXPECT_EQ(values(*r), redFlipped);
    EXPECT_EQ(values(*g), greenFlipped);
    EXPECT_EQ(values(*b), blueFlipped);
    ASSERT_TRUE(flipX("b axis data"));
    EXPECT_EQ(values(*r), redFlipped);
    EXPECT_EQ(values(*g), greenFlipped);
    EXPECT_EQ(values(*b), blue);
}

// Windows open, and come back from an icon, whole inside the multiple-document area of the
// main window at its default size.
TEST_F(ViewRoutingTest, WindowsOpenAndComeBackWholeInsideTheArea)
{
    ASSERT_TRUE(started);
    releaseModifiers();
    frame().resize(1024, 768);
    frame().show();
    QApplication::processEvents();
    const QRect area(QPoint(0, 0), frame().MdiArea()->viewport()->size());
    ASSERT_GT(area.width(), 600);
    auto inside = [&](QWidget* w) {
        return w && area.contains(w->geometry()) && w->width() > 0 && w->height() > 0;
    };
    auto frameTitled = [&](const QString& title) -> QMdiSubWindow* {
        for (QMdiSubWindow* w : frame().MdiArea()->subWindowList())
            if (w->windowTitle() == title)
                return w;
        return nullptr;
    };
    // The data desktop first, as at start-up: the windows after it are placed beside it.
    if (!(frame().steps.desktopShown && frame().steps.desktopShown()) && frame().steps.toggleDesktop)
        frame().steps.toggleDesktop();
    for (const auto& [command, title] :
        { std::pair { qv::CmdWaveInversion, "wave inversion" }, std::pair { qv::CmdAllocate, "data allocation" } }) {
        SCOPED_TRACE(title);
        ASSERT_TRUE(frame().RunCommand(command));
        QApplication::processEvents();
        QMdiSubWindow* w = frameTitled(title);
        ASSERT_TRUE(w);
        EXPECT_TRUE(inside(w)) << w->geometry().x() << "," << w->geometry().y() << " "
                               << w->width() << "x" << w->height();
        // Its buttons ("continue>>" of the inversion) show whole.
        for (QPushButton* button : w->findChildren<QPushButton*>()) {
            if (!button->isVisible())
                continue;
            const QPoint at = button->mapTo(frame().MdiArea()->viewport(), QPoint(0, 0));
            EXPECT_TRUE(area.contains(QRect(at, button->size()))) << button->text().toStdString();
        }
        // Moved partly out, made an icon and restored: whole inside again.
        w->move(area.width() - w->width() / 3, 10);
        w->showMinimized();
        QApplication::processEvents();
        w->showNormal();
        QApplication::processEvents();
        EXPECT_TRUE(inside(w)) << w->geometry().x() << "," << w->geometry().y();
    }

    // A 2-D window restored after being an icon shows its image again.
    COstData* a = nullptr;
    CView2d* view = openImage(a);
    ASSERT_TRUE(view);
    QApplication::processEvents();
    const QSize shown = view->size();
    ASSERT_GT(shown.width(), 0);
    ASSERT_GT(shown.height(), 0);
    QMdiSubWindow* w = view->Frame();
    w->showMinimized();
    QApplication::processEvents();
    w->showNormal();
    QApplication::processEvents();
    EXPECT_TRUE(inside(w));
    EXPECT_EQ(view->size(), shown);
    EXPECT_TRUE(view->isVisible());
}

// The popup items that open a tool on what was clicked reach it through the program's link:
// "format..." of an edit grid opens the number-format tool, "axis..." of a tool's plot the
// axis tool with that plot as its target.
TEST_F(ViewRoutingTest, FormatAndAxisPopupItemsOpenTheirToolsOnTheClickedWindow)
{
    ASSERT_TRUE(started);
    releaseModifiers();
    std::string pick;
    std::vector<std::vector<std::string>> menus;
    qv::controls::SetMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
        QAction* chosen = nullptr;
        menus.emplace_back();
        for (QAction* a : menu.actions()) {
            menus.back().push_back(a->text().toStdString());
            if (!chosen && menus.back().back() == pick)
                chosen = a;
        }
        return chosen;
    });
    struct RestoreRunner {
        ~RestoreRunner() { qv::controls::SetMenuRunner(nullptr); }
    } restore;

    // The edit grid of a 1-D window's array (ctrl+E), then "format..." of its popup.
    COstData* p = makeArray("line", 5, 1, 0.25f);
    QMdiSubWindow* w = C1d::DisplayWindow(p, 0, 1);
    ASSERT_TRUE(w);
    frame().MdiArea()->setActiveSubWindow(w);
    focus(w->widget());
    QTest::keyClick(w->widget(), Qt::Key_E, Qt::ControlModifier);
    QApplication::processEvents();
    CViewEdit* grid = nullptr;
    CWindowSpace& windows = qv::globalWindowSpace();
    for (int i = 0; i < windows.GetCount(); ++i)
        if (const WindowItem* item = windows.GetData(i);
            item && (item->kind & CMdiView::kKindEdit) && item->view && item->view->m_data[0] == p)
            grid = static_cast<CViewEdit*>(item->view);
    ASSERT_TRUE(grid);
    CMfi* format = qv::ToolSlot("CFormat");
    ASSERT_TRUE(format);
    EXPECT_EQ(format->IsDisplayed(), 0);
    pick = "format...";
    QTest::mouseClick(grid->GridArea(), Qt::RightButton, {}, QPoint(5, 5));
    ASSERT_FALSE(menus.empty());
    EXPECT_EQ(menus.back(), std::vector<std::string> { "format..." });
    EXPECT_EQ(format->IsDisplayed(), 1);

    // The window/level tool on a 2-D window, then "axis..." of the popup of its plot.
    COstData* a = nullptr;
    CView2d* view = openImage(a);
    ASSERT_TRUE(view);
    view->RunPopupCommand(qv::CmdToolWindow);
    QApplication::processEvents();
    CStaticPlot* plot = nullptr;
    pick.clear();
    for (CStaticPlot* candidate : frame().MdiArea()->findChildren<CStaticPlot*>()) {
        menus.clear();
        QTest::mouseClick(candidate, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
        if (!menus.empty() && !menus.back().empty() && menus.back().front() == "axis...") {
            plot = candidate;
            break;
        }
    }
    ASSERT_TRUE(plot);
    CMfi* axis = qv::ToolSlot("GAxis");
    ASSERT_TRUE(axis);
    EXPECT_EQ(axis->IsDisplayed(), 0);
    EXPECT_EQ(axisTool().Plot(), nullptr);
    pick = "axis...";
    QTest::mouseClick(plot, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(axisTool().Plot(), plot);
    EXPECT_EQ(axis->IsDisplayed(), 1);
    axisTool().SetPlot(nullptr);
}

} // namespace



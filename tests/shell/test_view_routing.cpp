// The data windows' commands through the main frame's routing, in the whole program: the
// menu entry, key or popup item reaches the window's row and then the main frame as its
// row says.

#include "tests/shell/program_fixture.h"
#include "core/data_space.h"
#include "core/element_type.h"
#include "core/ost_data.h"
#include "resources/command_ids.h"
#include "shell/app.h"
#include "shell/app_globals.h"
#include "shell/main_frame.h"
#include "shell/modal.h"
#include "shell/model/mfi.h"
#include "shell/model/tool_slots.h"
#include "tests/support/peer.h"
#include "views/model/twod_model.h"
#include "views/twod/view2d.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class ViewRoutingTest : public qv::test::ProgramTest {
protected:
    // A 4 x 3 array with values 0..11 in a 2-D window, made active.
    CView2d* openImage(COstData*& a)
    {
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

} // namespace

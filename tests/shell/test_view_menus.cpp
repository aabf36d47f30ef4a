// What the data windows' menus, keys and toolbars reach in the whole program: an edit grid
// opened from the data desktop steps through its planes from the main toolbar and the page
// keys; the RGB window opens the equation and Fourier-transform tools on its arrays and the
// zoom tool from its zoom menu, and steps and scrolls its stack from its scroll menu and keys;
// the unwrap tool sits in "f&unctions" wherever that menu shows.

#include "tests/shell/program_fixture.h"
#include "tests/support/menu_path.h"

#include "core/data_space.h"
#include "core/element_type.h"
#include "core/ost_data.h"
#include "core/window_space.h"
#include "resources/command_ids.h"
#include "resources/menu_tables.h"
#include "shell/desk/desktop.h"
#include "shell/history.h"
#include "shell/main_frame.h"
#include "shell/mfi_window.h"
#include "shell/model/tool_slots.h"
#include "tools/processing/equation/form_equ.h"
#include "tools/processing/ft/form_ft.h"
#include "views/edit/view_edit.h"
#include "views/rgb/viewrgb.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QCheckBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

class ViewMenusTest : public qv::test::ProgramTest {
protected:
    ViewMenusTest()
    {
        if (!started)
            return;
        frame().resize(1200, 900);
        frame().show();
        frame().activateWindow();
        QApplication::setActiveWindow(&frame());
        (void)QTest::qWaitForWindowActive(&frame());
        releaseModifiers();
    }

    // No modifier is left down: a window activated with ctrl held toggles its selection.
    void releaseModifiers()
    {
        for (Qt::Key key : { Qt::Key_Control, Qt::Key_Shift, Qt::Key_Alt })
            QTest::keyRelease(&frame(), key);
    }
    // A key pressed and let go, with its modifiers, where the keyboard is.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        releaseModifiers();
        flush();
    }

    static void flush() { QApplication::processEvents(); }

    // A float array with values 100 z + 10 y + x (its name as given).
    static COstData* counted(const char* name, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
    {
        COstData* a = qv::globalDataSpace().NewData(qv::kTypeR4, nx, ny, nz, 1, 1, 1, name);
        auto* p = static_cast<float*>(a->GetBuffer());
        for (std::uint64_t z = 0; z < nz; ++z)
            for (std::uint64_t y = 0; y < ny; ++y)
                for (std::uint64_t x = 0; x < nx; ++x)
                    p[x + nx * (y + ny * z)] = float(100 * z + 10 * y + x);
        return a;
    }
    static std::vector<float> values(const COstData& a)
    {
        const auto* p = static_cast<const float*>(a.GetBuffer());
        return std::vector<float>(p, p + a.GetCount());
    }

    // The window activated as a click activates it; its view gets the keys.
    void click(QMdiSubWindow* w)
    {
        frame().MdiArea()->setActiveSubWindow(w);
        w->widget()->setFocus();
        flush();
        frame().UpdateCommandStates();
    }

    // The action of a menu bar path ("&rgb functions/ft...\tctrl f"), its menus opened as a
    // click opens them.
    QAction* menuItem(const std::string& path) { return qv::test::MenuBarItem(frame().menuBar(), path); }

    // The main window's toolbar button of a command.
    QAction* toolButton(int id)
    {
        for (QAction* a : frame().ToolBar()->actions())
            if (a->data().toInt() == id)
                return a;
        return nullptr;
    }
};

// The texts an edit grid shows of rows of three cells (x 0..2) holding base + step row + x.
std::vector<std::vector<std::string>> cells(int rows, int base, int step)
{
    std::vector<std::vector<std::string>> shown;
    for (int r = 0; r < rows; ++r) {
        auto& row = shown.emplace_back();
        for (int x = 0; x < 3; ++x)
            row.push_back(std::to_string(base + step * r + x));
    }
    return shown;
}
// The x-y plane z of an array counted as above (3 x 2 x 5).
std::vector<std::vector<std::string>> plane(int z)
{
    return cells(2, 100 * z, 10);
}

TEST_F(ViewMenusTest, EditGridFromTheDesktopStepsThroughItsPlanes)
{
    ASSERT_TRUE(started);
    COstData* a = counted("stack", 3, 2, 5);
    qv::desktop().DisplayWindow();
    CFormDesktop* desk = qv::desktop().Form();
    ASSERT_TRUE(desk);
    desk->UpdateDesktop();
    const QList<QTreeWidgetItem*> rows = desk->List()->findItems("stack", Qt::MatchExactly);
    ASSERT_EQ(rows.size(), 1);
    QTest::mouseClick(desk->List()->viewport(), Qt::LeftButton, Qt::NoModifier,
        desk->List()->visualItemRect(rows[0]).center());
    QAction* editData = nullptr;
    for (QAction* act : desk->ToolBar()->actions())
        if (act->data().toInt() == 25178)
            editData = act;
    ASSERT_TRUE(editData);
    editData->trigger();
    flush();
    CMdiView* found = qv::globalWindowSpace().FindView(a, CMdiView::kKindEdit);
    auto* grid = dynamic_cast<CViewEdit*>(found);
    ASSERT_TRUE(grid);
    click(grid->Frame());
    ASSERT_EQ(frame().CurrentMenuResource(), qv::kEditResource);
    EXPECT_EQ(grid->ShownCells(), plane(0));

    // The main toolbar's next and prior, and the page keys, wrapping at either end.
    constexpr int kNextButton = 25322, kPriorButton = 25324;
    enum Step { kNext, kPrior, kPageDown, kPageUp };
    const struct {
        Step step;
        int z;
    } steps[] = { { kNext, 1 }, { kPageDown, 2 }, { kPageUp, 1 }, { kPrior, 0 }, { kPrior, 4 },
        { kPageDown, 0 }, { kPageDown, 1 }, { kNext, 2 }, { kNext, 3 } };
    for (const auto& s : steps) {
        SCOPED_TRACE(int(s.step));
        switch (s.step) {
        case kNext:
        case kPrior: {
            QAction* button = toolButton(s.step == kNext ? kNextButton : kPriorButton);
            ASSERT_TRUE(button);
            button->trigger();
            break;
        }
        case kPageDown:
        case kPageUp:
            press(s.step == kPageDown ? Qt::Key_PageDown : Qt::Key_PageUp);
            break;
        }
        flush();
        EXPECT_EQ(grid->m_position[0], std::uint64_t(s.z));
        EXPECT_EQ(grid->ShownCells(), plane(s.z));
        const auto* status = grid->findChild<QLabel*>("grid_status");
        ASSERT_TRUE(status);
        EXPECT_EQ(status->text().toStdString(), "[" + std::to_string(s.z) + "] i:");
    }

    // Shown as x and z planes (the toolbar's x,z orientation), the grid steps through the
    // array's two y rows, from the row its position falls on (3 wraps to 1).
    QAction* xz = toolButton(25357);
    ASSERT_TRUE(xz);
    xz->trigger();
    flush();
    // The x-z plane at y: five rows of z.
    const auto xzPlane = [](int y) { return cells(5, 10 * y, 100); };
    const auto* status = grid->findChild<QLabel*>("grid_status");
    ASSERT_TRUE(status);
    EXPECT_EQ(grid->ShownCells(), xzPlane(1));
    EXPECT_EQ(status->text().toStdString(), "[1] i:");
    QAction* next = toolButton(kNextButton);
    ASSERT_TRUE(next);
    for (int y : { 0, 1, 0 }) {
        next->trigger();
        flush();
        EXPECT_EQ(grid->ShownCells(), xzPlane(y)) << y;
        EXPECT_EQ(status->text().toStdString(), "[" + std::to_string(y) + "] i:");
    }
}

TEST_F(ViewMenusTest, RgbWindowOpensTheEquationAndFtToolsOnItsArrays)
{
    ASSERT_TRUE(started);
    COstData* r = counted("r", 4, 3, 1);
    COstData* g = counted("g", 4, 3, 1);
    COstData* b = counted("b", 4, 3, 1);
    COstData* other = counted("other", 4, 3, 1);
    const std::vector<float> start = values(*r);
    QMdiSubWindow* w = CRgb::DisplayWindow(r, g, b, "rgb");
    ASSERT_TRUE(w);
    click(w);
    ASSERT_EQ(frame().CurrentMenuResource(), qv::kRgbResource);

    // "equation..." from the RGB menu: "this*2" doubles the three arrays.
    QAction* equation = menuItem("&rgb functions/equation...");
    ASSERT_TRUE(equation);
    ASSERT_TRUE(equation->isEnabled());
    equation->trigger();
    flush();
    ASSERT_TRUE(equTool().Frame());
    auto* equ = qobject_cast<CFormEqu*>(equTool().Frame()->widget());
    ASSERT_TRUE(equ);
    equ->OnDraw();
    ASSERT_TRUE(equ->evaluateButton->isEnabled());
    equ->edit->setText("this*2");
    QTest::mouseClick(equ->evaluateButton, Qt::LeftButton);
    std::vector<float> doubled = start;
    for (float& v : doubled)
        v *= 2;
    EXPECT_EQ(values(*r), doubled);
    EXPECT_EQ(values(*g), doubled);
    EXPECT_EQ(values(*b), doubled);
    EXPECT_EQ(values(*other), start);
    equTool().Frame()->close();
    flush();

    // Ctrl+Q in the RGB window opens the equation tool too.
    click(w);
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(frame().LastRunCommand(), qv::CmdEquation);
    ASSERT_TRUE(equTool().Frame());
    equTool().Frame()->close();
    flush();

    // Ctrl+F ("ft...\tctrl f" of the RGB menu) opens the Fourier transform on them.
    click(w);
    QAction* ft = menuItem("&rgb functions/ft...\tctrl f");
    ASSERT_TRUE(ft);
    EXPECT_TRUE(ft->isEnabled());
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(frame().LastRunCommand(), qv::CmdToolFt);
    ASSERT_TRUE(ftTool().Frame());
    auto* form = qobject_cast<CFormFt*>(ftTool().Frame()->widget());
    ASSERT_TRUE(form);
    form->OnDraw();
    form->pages[0]->ftBox->setChecked(true);
    ASSERT_TRUE(form->applyButton->isEnabled());
    QTest::mouseClick(form->applyButton, Qt::LeftButton);
    EXPECT_EQ(r->GetType(), qv::kTypeComplexR4);
    EXPECT_EQ(g->GetType(), qv::kTypeComplexR4);
    EXPECT_EQ(b->GetType(), qv::kTypeComplexR4);
    EXPECT_EQ(other->GetType(), qv::kTypeR4);
    ftTool().Frame()->close();
    flush();
}

TEST_F(ViewMenusTest, RgbMenuAndKeysZoomAndScrollTheStack)
{
    ASSERT_TRUE(started);
    // Three planes along z, two along t.
    auto stack = [](const char* name) {
        COstData* a = qv::globalDataSpace().NewData(qv::kTypeR4, 5, 4, 3, 2, 1, 1, name);
        std::fill_n(static_cast<float*>(a->GetBuffer()), a->GetCount(), 1.0f);
        return a;
    };
    QMdiSubWindow* w = CRgb::DisplayWindow(stack("r"), stack("g"), stack("b"), "rgb");
    ASSERT_TRUE(w);
    auto* view = static_cast<CViewRgb*>(w->widget());
    click(w);
    ASSERT_EQ(frame().CurrentMenuResource(), qv::kRgbResource);

    // "zoom/zoom..." opens the zoom tool.
    QAction* zoom = menuItem("&rgb functions/zoom/zoom...");
    ASSERT_TRUE(zoom);
    ASSERT_TRUE(zoom->isEnabled());
    zoom->trigger();
    flush();
    CMfi* zoomTool = qv::ToolSlot("CZoom");
    ASSERT_TRUE(zoomTool);
    EXPECT_TRUE(zoomTool->IsDisplayed());
    if (QMdiSubWindow* tool = frame().MdiArea()->activeSubWindow(); tool && tool != w)
        tool->close();
    flush();

    // The scroll keys choose the axis, as in 2-D windows; the scroll menu steps along it.
    struct Key {
        Qt::Key key;
        int axis;
        const char* pane;
    };
    const Key keys[] = { { Qt::Key_T, CMdiView::kScrollT, "scroll t" },
        { Qt::Key_A, CMdiView::kScrollAll, "scroll all" }, { Qt::Key_Z, CMdiView::kScrollZ, "scroll z" } };
    for (const Key& k : keys) {
        click(w);
        press(k.key, Qt::AltModifier);
        EXPECT_EQ(view->m_scrollAxis, k.axis) << k.pane;
        EXPECT_EQ(frame().StatusPaneText(1).toStdString(), k.pane);
    }
    for (const char* item : { "&rgb functions/scroll/next\tpage down", "&rgb functions/scroll/next\tpage down",
             "&rgb functions/scroll/prior\tpage up" }) {
        click(w);
        QAction* a = menuItem(item);
        ASSERT_TRUE(a) << item;
        ASSERT_TRUE(a->isEnabled()) << item;
        a->trigger();
        flush();
    }
    EXPECT_EQ(view->m_position[0], 1u);
    EXPECT_EQ(view->m_position[1], 0u);
    for (const char* item : { "&rgb functions/scroll/scroll in t\talt t", "&rgb functions/scroll/scroll all\talt a",
             "&rgb functions/scroll/scroll in z\talt z", "&rgb functions/scroll/backward\tctrl page up",
             "&rgb functions/scroll/forward\tctrl page down", "&rgb functions/scroll/stop\tesc",
             "&rgb functions/scroll/50ms", "&rgb functions/scroll/10s" })
        EXPECT_TRUE(menuItem(item)) << item;
}

// The main frame's "f&unctions" and every window menu that repeats it hold unwrap with its key,
// beside the main frame's other functions.
TEST_F(ViewMenusTest, EquationToolPassesOverAnArrayItsStatementFreed)
{
    ASSERT_TRUE(started);
    COstData* a = counted("a", 3, 2, 1);
    counted("b", 2, 1, 1);
    // Both arrays chosen on the data desktop (a click, then a ctrl+click), and the tool
    // opened from it.
    qv::desktop().DisplayWindow();
    CFormDesktop* desk = qv::desktop().Form();
    ASSERT_TRUE(desk);
    desk->UpdateDesktop();
    for (const char* name : { "a", "b" }) {
        const QList<QTreeWidgetItem*> rows = desk->List()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1);
        QTest::mouseClick(desk->List()->viewport(), Qt::LeftButton,
            *name == 'a' ? Qt::NoModifier : Qt::ControlModifier,
            desk->List()->visualItemRect(rows[0]).center());
    }
    releaseModifiers();
    click(qv::desktop().Frame());
    ASSERT_TRUE(frame().RunCommand(qv::CmdEquation));
    flush();
    ASSERT_TRUE(equTool().Frame());
    auto* form = qobject_cast<CFormEqu*>(equTool().Frame()->widget());
    ASSERT_TRUE(form);
    ASSERT_EQ(equTool().GetDataCount(), 2);

    // For "a" the statement frees "b"; for "b" it would free the array it works on.
    form->edit->setText("free(b);this=this*3;");
    QTest::mouseClick(form->evaluateButton, Qt::LeftButton);
    flush();
    EXPECT_EQ(qv::globalDataSpace().FindData("b"), nullptr);
    ASSERT_EQ(qv::globalDataSpace().FindData("a"), a);
    CHistory* history = CHistory::Instance();
    const std::string log = history && history->Edit().Control()
        ? history->Edit().Control()->toPlainText().toStdString()
        : std::string();
    EXPECT_EQ(values(*a), (std::vector<float> { 0, 3, 6, 30, 33, 36 })) << log;
    // Nothing was tried on the freed array: no line for it, no failure left on the status.
    EXPECT_EQ(log.find("b=free(b)"), std::string::npos) << log;
    EXPECT_EQ(form->statusLabel->text().toStdString(), "");
    equTool().Frame()->close();
}

TEST(ViewMenuTables, FunctionsMenusHoldUnwrapAndItsKey)
{
    const std::string item = "f&unctions/unwrap...\tctrl u";
    std::vector<std::string> mainItems;
    for (const qv::MenuEntry& e : qv::MainFrameResource().menu)
        if (std::string_view(e.path).starts_with("f&unctions/"))
            mainItems.push_back(e.path);
    EXPECT_EQ(mainItems,
        (std::vector<std::string> { "f&unctions/axis...", "f&unctions/filter...", "f&unctions/format...",
            "f&unctions/lines...", "f&unctions/pipe...", "f&unctions/resolution...", "f&unctions/shift...",
            "f&unctions/scroll...", "f&unctions/zoom...", "f&unctions/units...", item,
            "f&unctions/window...\tctrl l" }));
    for (int resource : { qv::kMainResource, qv::kDesktopResource, qv::kView1dResource, qv::kView2dResource,
             qv::kEditResource, qv::kRgbResource }) {
        SCOPED_TRACE(resource);
        const qv::MenuResourceTable& table = qv::MenuResource(resource);
        int shown = 0;
        for (const qv::MenuEntry& e : table.menu)
            if (e.path == item) {
                ++shown;
                EXPECT_EQ(e.id, qv::CmdToolUnwrap);
            }
        EXPECT_EQ(shown, 1);
        int keys = 0;
        for (const qv::KeyEntry& k : table.keys)
            if (std::string_view(k.key) == "Ctrl+U") {
                ++keys;
                EXPECT_EQ(k.id, qv::CmdToolUnwrap);
            }
        EXPECT_EQ(keys, 1);
    }
}

TEST_F(ViewMenusTest, UnwrapOpensFromTheFunctionsMenu)
{
    ASSERT_TRUE(started);
    QAction* unwrap = menuItem("f&unctions/unwrap...\tctrl u");
    ASSERT_TRUE(unwrap);
    ASSERT_TRUE(unwrap->isEnabled());
    CMfi* tool = qv::ToolSlot("CUnwrap");
    ASSERT_TRUE(tool);
    EXPECT_FALSE(tool->IsDisplayed());
    unwrap->trigger();
    flush();
    EXPECT_TRUE(tool->IsDisplayed());
}

} // namespace

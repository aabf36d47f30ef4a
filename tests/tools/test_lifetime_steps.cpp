// The users' steps that used to end in a crash or in reading freed memory, each replayed
// through the program's wiring: free of an array that two windows show, windows whose arrays
// go while they close, the wave-direction and unwrap tools after their window closed (the
// unwrap tool still closing by its own "close"), the axis page of a plot whose window closed,
// and a tool opened again after its display-type bar narrowed its kinds. Each ends with nothing
// left that shows what went, and the tool inactive or taking what it takes.

#include "tests/tools/lifetime_fixture.h"

#include "core/window_space.h"
#include "resources/command_ids.h"
#include "shell/controls/control_model.h"
#include "shell/controls/controls.h"
#include "shell/controls/plot_controls.h"
#include "shell/model/tool_slots.h"
#include "tools/display/axis.h"
#include "tools/display/winlev.h"
#include "tools/processing/direction/form_wavedir.h"
#include "tools/processing/equation/bar_equ.h"
#include "tools/processing/filter/form_filter.h"
#include "tools/processing/unwrap/form_unwrap.h"
#include "views/base/view_base.h"
#include "views/rgb/viewrgb.h"
#include "views/xy/viewxy.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include <functional>
#include <string>

namespace qv::test {
namespace {

class LifetimeSteps : public LifetimeProgram {
protected:
    // An array made in the data space under a name no line can make (the new-display forms'
    // "xy00.x"), shown on the desktop.
    COstData* named(const char* name, std::uint64_t nx, std::uint64_t ny)
    {
        COstData* a = ramp(name, nx, ny);
        frame().UpdateViews();
        settle();
        return a;
    }
};

TEST_F(LifetimeSteps, FreeOfAnArrayThatTwoWindowsShowClosesBoth)
{
    type("g = (r4)rand({90,70,5})");
    COstData* g = globalDataSpace().FindData("g");
    ASSERT_NE(g, nullptr);
    desktopCommand("g", 25187); // display as 2d image
    ASSERT_EQ(windowsShowing(g), 1);
    CViewBase* image = nullptr;
    for (QMdiSubWindow* w : frame().MdiArea()->subWindowList())
        if (auto* v = qobject_cast<CViewBase*>(w->widget()); v && v->m_kind == CMdiView::kKind2d)
            image = v;
    ASSERT_NE(image, nullptr);
    QPointer<QMdiSubWindow> imageFrame = image->Frame();
    click(imageFrame);
    QTest::keyClick(image, Qt::Key_E, Qt::ControlModifier); // edit grid
    settle();
    ASSERT_EQ(windowsShowing(g), 2) << "the image and its edit grid";

    type("free(g)", [&] {
        EXPECT_EQ(windowsShowing(g), 0) << "both windows have left the window space";
        EXPECT_EQ(globalDataSpace().FindData("g"), nullptr);
    });
    EXPECT_FALSE(imageFrame) << "the image window has gone";
    // The user clicks where the image was and pages on: the main window takes the key.
    QTest::keyClick(&frame(), Qt::Key_PageDown);
    frame().UpdateViews();
    settle();
}

// The windows that close because an array goes have left the window space when the step
// returns, before Qt deletes them, so the refresh that follows reads none of them.
TEST_F(LifetimeSteps, AClosingWindowIsNotReadAfterItsArraysWent)
{
    struct Case {
        const char* what;
        std::function<void()> open;
        std::string line; // typed; empty: the step below
        std::function<void()> step;
        std::vector<std::string> gone; // arrays that must be shown nowhere afterwards
    } cases[] = {
        { "free of an array shown only in an edit grid",
            [&] {
                named("e1", 6, 4);
                desktopCommand("e1", 25178);
            },
            "free(e1)", nullptr, { "e1" } },
        { "free of the x of an x-y plot",
            [&] {
                EXPECT_NE(
                    CXy::DisplayWindow(named("xy00.x", 16, 1), named("xy00.y", 16, 1), 0, "xy00"),
                    nullptr);
            },
            "free(xy00.x)", nullptr, { "xy00.x" } },
        { "free of the blue of an RGB image",
            [&] {
                EXPECT_NE(CRgb::DisplayWindow(named("rgb00.r", 8, 6), named("rgb00.g", 8, 6),
                              named("rgb00.b", 8, 6), "rgb00"),
                    nullptr);
            },
            "free(rgb00.b)", nullptr, { "rgb00.b" } },
        { "an x-y plot's delete data and close with edit grids on its x and y",
            [&] {
                EXPECT_NE(
                    CXy::DisplayWindow(named("xy01.x", 16, 1), named("xy01.y", 16, 1), 0, "xy01"),
                    nullptr);
                settle();
                for (QMdiSubWindow* w : frame().MdiArea()->subWindowList()) {
                    auto* v = qobject_cast<CViewBase*>(w->widget());
                    if (v && v->m_kind == CMdiView::kKindXy) {
                        EXPECT_TRUE(command(w, CmdEditData));
                        break;
                    }
                }
            },
            "",
            [&] {
                for (QMdiSubWindow* w : frame().MdiArea()->subWindowList())
                    if (auto* v = qobject_cast<CViewBase*>(w->widget());
                        v && v->m_kind == CMdiView::kKindXy) {
                        click(w);
                        EXPECT_TRUE(frame().RunCommand(CmdCloseDeleteData));
                        break;
                    }
            },
            { "xy01.x", "xy01.y" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        settle();
        std::vector<const COstData*> records;
        for (const std::string& n : c.gone) {
            records.push_back(globalDataSpace().FindData(n.c_str()));
            ASSERT_NE(records.back(), nullptr) << n;
            EXPECT_GE(windowsShowing(records.back()), 1) << n;
        }
        auto check = [&] {
            for (const COstData* r : records)
                EXPECT_EQ(windowsShowing(r), 0);
            for (const std::string& n : c.gone)
                EXPECT_EQ(globalDataSpace().FindData(n.c_str()), nullptr) << n;
            // The refresh after the change reads only what is left.
            frame().UpdateViews();
        };
        if (!c.line.empty()) {
            type(c.line, check);
        } else {
            c.step();
            check();
            settle();
        }
        closeEverything();
    }
}

TEST_F(LifetimeSteps, WaveDirectionToolIsInactiveAfterItsWindowClosed)
{
    const Shown shown = show(WindowKind::k2d, "wave");
    ASSERT_TRUE(command(shown.frame, CmdToolWaveDir));
    auto* form = qobject_cast<CFormWaveDir*>(toolWindow("CWaveDir")->widget());
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->phaseLabel->text(), "inactive");
    ASSERT_TRUE(form->cursorXEdit->isEnabled());

    ASSERT_TRUE(command(shown.frame, CmdCloseKeepData)); // the tick: the data stays
    ASSERT_NE(globalDataSpace().FindData("wave"), nullptr);
    EXPECT_EQ(form->phaseLabel->text(), "inactive");
    EXPECT_FALSE(form->cursorXEdit->isEnabled());
    // The user types 3 into "cursor" x and presses Enter all the same.
    form->cursorXEdit->setFocus();
    QTest::keyClicks(form->cursorXEdit, "3");
    QTest::keyClick(form->cursorXEdit, Qt::Key_Return);
    settle();
    EXPECT_EQ(form->phaseLabel->text(), "inactive");
}

TEST_F(LifetimeSteps, UnwrapToolDoesNothingAfterItsWindowClosed)
{
    const Shown shown = show(WindowKind::k2d, "ph");
    click(shown.frame);
    QTest::keyClick(shown.frame->widget(), Qt::Key_U, Qt::ControlModifier);
    settle();
    ASSERT_NE(toolWindow("CUnwrap"), nullptr) << "Ctrl+U opened the unwrap tool";
    auto* form = qobject_cast<CFormUnwrap*>(toolWindow("CUnwrap")->widget());
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->unwrapButton->isEnabled());

    shown.frame->close(); // the frame's close
    settle();
    EXPECT_EQ(form->phaseLabel->text(), "inactive");
    EXPECT_FALSE(form->unwrapButton->isEnabled());
    EXPECT_FALSE(form->allPlanesBox->isEnabled());
    // "all planes" unticked and "unwrap" pressed all the same.
    QTest::mouseClick(form->allPlanesBox, Qt::LeftButton);
    QTest::mouseClick(form->unwrapButton, Qt::LeftButton);
    settle();
    EXPECT_NE(form->statusLabel->text(), "complete");
}

// The unwrap tool made inactive by each way its input window or array goes: its own "close"
// still closes it.
TEST_F(LifetimeSteps, UnwrapToolClosesByItsOwnButtonOnceInactive)
{
    for (const Going going : { Going::kTickClose, Going::kFrameClose, Going::kFree }) {
        SCOPED_TRACE(GoingName(going));
        const Shown shown = show(WindowKind::k2d, "ph");
        click(shown.frame);
        QTest::keyClick(shown.frame->widget(), Qt::Key_U, Qt::ControlModifier);
        settle();
        QPointer<QMdiSubWindow> tool = toolWindow("CUnwrap");
        ASSERT_TRUE(tool) << "Ctrl+U opened the unwrap tool";
        auto* form = qobject_cast<CFormUnwrap*>(tool->widget());
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->closeButton->isEnabled());

        makeGo(shown, going, 0);
        ASSERT_EQ(form->phaseLabel->text(), "inactive");
        EXPECT_TRUE(form->closeButton->isEnabled());
        QTest::mouseClick(form->closeButton, Qt::LeftButton);
        settle();
        EXPECT_FALSE(tool) << "the tool's window closed";
        EXPECT_EQ(toolWindow("CUnwrap"), nullptr);
        closeEverything();
    }
}

// The axis page of a plot, the plot's window closed by its "close" button or its frame, then
// a range typed into the page: nothing is written, and the axis tool shows no source.
TEST_F(LifetimeSteps, AxisPageOfAPlotWhoseWindowClosed)
{
    struct Case {
        const char* tool;
        const char* slot;
        int opener;
        std::function<CStaticPlot*(QWidget*)> plot;
    } cases[] = {
        { "filter", "CFilter", CmdToolFilter,
            [](QWidget* w) { return qobject_cast<CFormFilter*>(w)->plot; } },
        { "window/level, bottom plot", "GWinLev", CmdToolWindow,
            [](QWidget* w) { return qobject_cast<CFormWL*>(w)->plotArea; } },
        { "window/level, colour bar", "GWinLev", CmdToolWindow,
            [](QWidget* w) { return qobject_cast<CFormWL*>(w)->plotAreaV; } },
    };
    // The plot's menu: "axis...".
    controls::SetMenuRunner([](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* a : menu.actions())
            if (a->text() == "axis...")
                return a;
        return nullptr;
    });
    for (const Case& c : cases)
        for (bool byButton : { true, false }) {
            SCOPED_TRACE(std::string(c.tool) + (byButton ? ", its close button" : ", its frame"));
            const Shown shown = show(WindowKind::k2d, "plotted");
            ASSERT_TRUE(command(shown.frame, c.opener));
            QPointer<QMdiSubWindow> owner = toolWindow(c.slot);
            ASSERT_TRUE(owner);
            CStaticPlot* plot = c.plot(owner->widget());
            ASSERT_NE(plot, nullptr);
            QTest::mouseClick(plot, Qt::RightButton, Qt::NoModifier, plot->rect().center());
            settle();
            QMdiSubWindow* axisWindow = toolWindow("GAxis");
            ASSERT_NE(axisWindow, nullptr) << "axis... opened the axis tool";
            auto* axis = qobject_cast<CFormAxis*>(axisWindow->widget());
            ASSERT_NE(axis, nullptr);
            ASSERT_EQ(axis->tabs->tabText(0), "left") << "the pages edit the plot";

            if (byButton) {
                ASSERT_TRUE(clickClose(owner->widget()));
            } else {
                owner->close();
            }
            settle();
            EXPECT_FALSE(owner);
            CPageAxis* page = axis->ActivePage();
            ASSERT_NE(page, nullptr);
            page->range->setFocus();
            page->range->selectAll();
            QTest::keyClicks(page->range, "0, 10");
            settle();
            EXPECT_FALSE(page->HasSource());
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(axis->tabs->tabText(i), "inactive");
            closeEverything();
        }
    controls::SetMenuRunner({});
}

// A tool whose display-type bar the user narrowed, closed and opened again from the menu: the
// new window takes every kind the tool takes (the bar's "select all display types" gives them
// all back), and the tool shows the active window's array whatever the narrowing was.
TEST_F(LifetimeSteps, AToolOpenedAgainTakesEveryKindAfterItsBarNarrowedThem)
{
    struct Case {
        const char* slot;
        int opener;
        std::uint32_t kinds; // every kind the tool takes
        WindowKind first; // the window the tool is first opened on
        WindowKind then; // the window it is opened on again, of a kind the narrowing dropped
    } cases[] = {
        { "GAxis", CmdToolAxis, 0x50000, WindowKind::k1d, WindowKind::kXy },
        { "CScroll", CmdToolScroll, 0x1F0000, WindowKind::k1d, WindowKind::k2d },
        { "CEqu", CmdEquation, 0x1FF, WindowKind::k2d, WindowKind::k2d },
        { "CFilter", CmdToolFilter, 0x1FF, WindowKind::k2d, WindowKind::k2d },
        { "CFt", CmdToolFt, 0x1FF, WindowKind::k2d, WindowKind::k2d },
        { "CRes", CmdToolResolution, 0x1FF, WindowKind::k2d, WindowKind::k2d },
        { "CShift", CmdToolShift, 0x1FF, WindowKind::k2d, WindowKind::k2d },
    };
    // The bar's menus answer with their first item: "binary" for a data tool, "1d" for a
    // window tool. Either way the kind of the window the tool opens on again is left out.
    controls::SetMenuRunner([](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* a : menu.actions())
            if (a->isEnabled() && !a->isSeparator())
                return a;
        return nullptr;
    });
    auto press = [](CSift* bar, int id) {
        QWidget* button = bar->widgetForAction(bar->Button(id));
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    };
    for (const Case& c : cases) {
        CMfi* tool = ToolSlot(c.slot);
        ASSERT_NE(tool, nullptr) << c.slot;
        const std::uint32_t full = c.kinds;
        for (bool toNone : { false, true })
            for (bool byButton : { true, false }) {
                SCOPED_TRACE(std::string(c.slot)
                    + (toNone ? ", every kind toggled off" : ", one kind")
                    + (byButton ? ", its close button" : ", its frame"));
                const Shown first = show(c.first, "a" + std::to_string(++serial));
                ASSERT_TRUE(command(first.frame, c.opener));
                QPointer<QMdiSubWindow> window = toolWindow(c.slot);
                ASSERT_TRUE(window);
                auto* bar = window->widget()->findChild<CSift*>();
                ASSERT_NE(bar, nullptr) << "the tool's display-type bar";
                EXPECT_EQ(bar->FullMask(), full) << "the bar starts from every kind";
                press(bar, controls::kSiftOne); // "select 1 display type", its first item
                if (toNone)
                    press(bar, controls::kSiftToggle); // "toggle display type", the same item
                ASSERT_NE(tool->KindMask(), full) << "the bar narrowed the kinds";

                if (byButton) {
                    ASSERT_TRUE(clickClose(window->widget()));
                } else {
                    window->close();
                }
                settle();
                ASSERT_FALSE(window) << "the tool's window closed";

                const std::string base = "b" + std::to_string(serial) + "q";
                const Shown then = show(c.then, base);
                ASSERT_TRUE(command(then.frame, c.opener));
                window = toolWindow(c.slot);
                ASSERT_TRUE(window) << "the tool opened again";
                EXPECT_EQ(tool->KindMask(), full);
                bar = window->widget()->findChild<CSift*>();
                ASSERT_NE(bar, nullptr);
                EXPECT_EQ(bar->FullMask(), full) << "\"select all display types\" gives every kind";
                // The tool takes the active window (a data tool its array), and its form
                // names it.
                if (full & CMfi::kWindowBits) {
                    const WindowItem* taken = tool->CurrentWindow();
                    auto* view = taken ? dynamic_cast<CViewBase*>(taken->view) : nullptr;
                    EXPECT_TRUE(view && view->Frame() == then.frame);
                } else {
                    EXPECT_EQ(tool->CurrentData(), globalDataSpace().FindData(base.c_str()));
                }
                bool named = false;
                for (QLabel* label : window->widget()->findChildren<QLabel*>())
                    named = named || label->text().contains(QString::fromStdString(base));
                EXPECT_TRUE(named) << "a label of the tool names " << base;
                closeEverything();
            }
    }
    controls::SetMenuRunner({});
}

} // namespace
} // namespace qv::test

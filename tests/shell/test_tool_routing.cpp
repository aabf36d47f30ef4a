// The tools follow the data windows in the whole program: a window activated by a click
// becomes the input of every tool that takes 2-D windows, opened from the main frame's
// menus; the filter works on that window's array only; a closed window is forgotten.

#include "tests/shell/program_fixture.h"
#include "core/data_space.h"
#include "core/element_type.h"
#include "core/ost_data.h"
#include "core/window_space.h"
#include "resources/command_ids.h"
#include "shell/app.h"
#include "shell/app_globals.h"
#include "shell/controls/control_model.h"
#include "shell/controls/controls.h"
#include "shell/main_frame.h"
#include "shell/mfi_window.h"
#include "shell/modal.h"
#include "shell/model/tool_slots.h"
#include "tests/support/peer.h"
#include "tools/display/scroll.h"
#include "tools/processing/arrival/form_tarrive.h"
#include "tools/processing/filter/form_filter.h"
#include "views/twod/view2d.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class ToolRoutingTest : public qv::test::ProgramTest {
protected:
    ToolRoutingTest()
    {
        if (started) {
            frame().resize(1400, 1000);
            frame().show();
            frame().activateWindow();
            QApplication::setActiveWindow(&frame());
            (void)QTest::qWaitForWindowActive(&frame());
        }
    }
    ~ToolRoutingTest() override { qv::controls::SetMenuRunner(nullptr); }

    // A 2-D window on a new float array; the values differ between the arrays and along x
    // and y, so a filter changes them.
    CFrame2d* image(const char* name, std::uint64_t nx, std::uint64_t ny, float scale)
    {
        COstData* a = qv::globalDataSpace().NewData(qv::kTypeR4, nx, ny, 1, 1, 1, 1, name);
        auto* p = static_cast<float*>(a->GetBuffer());
        for (std::uint64_t i = 0; i < a->GetCount(); ++i)
            p[i] = scale * float((i * 5) % 7) + float(i % nx);
        CFrame2d* f = C2d::DisplayWindow(a, 0, 100.0f, 0);
        QApplication::processEvents();
        return f;
    }
    // A click on the window's title bar, as the user activates it.
    static void click(CFrame2d* f)
    {
        QTest::mouseClick(f, Qt::LeftButton, Qt::NoModifier, QPoint(f->width() / 2, 8));
        QApplication::processEvents();
    }
    static std::vector<float> values(const COstData& a)
    {
        const auto* p = static_cast<const float*>(a.GetBuffer());
        return std::vector<float>(p, p + a.GetCount());
    }
    static CMfiTool* tool(const char* slot) { return dynamic_cast<CMfiTool*>(qv::ToolSlot(slot)); }
    static CMfiForm* form(const char* slot)
    {
        CMfiTool* t = tool(slot);
        CMfiFrame* f = t ? t->Frame() : nullptr;
        return f ? qobject_cast<CMfiForm*>(f->widget()) : nullptr;
    }
    // Every text the form shows in its labels, edits, buttons and lists.
    static std::string shownText(QWidget* form)
    {
        std::string all;
        for (QLabel* l : form->findChildren<QLabel*>())
            all += l->text().toStdString() + "\n";
        for (QLineEdit* e : form->findChildren<QLineEdit*>())
            all += e->text().toStdString() + "\n";
        for (QAbstractButton* b : form->findChildren<QAbstractButton*>())
            all += b->text().toStdString() + "\n";
        for (QComboBox* c : form->findChildren<QComboBox*>())
            all += c->currentText().toStdString() + "\n";
        return all;
    }
    // The user clicks the window and picks the tool's command; the tool's form.
    template <class Form> Form* openFrom(CFrame2d* window, int command, const char* slot)
    {
        click(window);
        if (!frame().RunCommand(command))
            return nullptr;
        QApplication::processEvents();
        return qobject_cast<Form*>(form(slot));
    }
    // The next popup menu answers with its first item that has the text.
    static void pickOnMenus(const QString& text)
    {
        qv::controls::SetMenuRunner([text](QMenu& menu, const QPoint&) -> QAction* {
            for (QAction* a : menu.actions())
                if (a->text() == text)
                    return a;
            return nullptr;
        });
    }
};

struct ToolCase {
    const char* name;
    int command;
    const char* slot;
};

// Every tool that takes 2-D windows, with the command that opens it: the main menu's tools,
// spin and time arrival from the 2-D window's "2d functions".
const ToolCase kTools[] = {
    { "zoom", qv::CmdToolZoom, "CZoom" },
    { "window/level", qv::CmdToolWindow, "GWinLev" },
    { "spin", qv::CmdSpin, "CSpin" },
    { "time arrival", qv::CmdTimeArrival, "CTArrive" },
    { "unwrap", qv::CmdToolUnwrap, "CUnwrap" },
    { "wave direction", qv::CmdToolWaveDir, "CWaveDir" },
    { "caption", qv::CmdToolCaption, "CCaption" },
    { "scroll", qv::CmdToolScroll, "CScroll" },
    { "pipe", qv::CmdToolPipe, "CPipe" },
    { "filter", qv::CmdToolFilter, "CFilter" },
    { "resolution", qv::CmdToolResolution, "CRes" },
};

TEST_F(ToolRoutingTest, ToolsTakeTheClickedWindowWorkOnItsArrayAndForgetItWhenItCloses)
{
    ASSERT_TRUE(started);
    CFrame2d* tibiaFrame = image("tibia", 6, 4, 1.0f);
    CFrame2d* femurFrame = image("femur", 7, 5, 3.0f);
    ASSERT_TRUE(tibiaFrame && femurFrame);
    COstData* tibia = qv::globalDataSpace().FindData("tibia");
    COstData* femur = qv::globalDataSpace().FindData("femur");
    click(tibiaFrame);
    click(femurFrame);
    ASSERT_EQ(frame().MdiArea()->activeSubWindow(), femurFrame);

    for (const ToolCase& c : kTools) {
        // The user goes back to the image window and picks the tool.
        click(femurFrame);
        ASSERT_TRUE(frame().RunCommand(c.command)) << c.name;
        QApplication::processEvents();
        CMfiTool* t = tool(c.slot);
        ASSERT_TRUE(t && t->IsDisplayed()) << c.name;
        EXPECT_EQ(t->SourceKind(), CMfi::kSourceWindows) << c.name;
        CMfiForm* f = form(c.slot);
        ASSERT_TRUE(f) << c.name;
        const std::string text = shownText(f);
        EXPECT_NE(text.find("femur"), std::string::npos) << c.name << ":\n" << text;
        EXPECT_EQ(text.find("tibia"), std::string::npos) << c.name << ":\n" << text;
    }

    // A click on the other window moves the tools that hear the selection to it. Unwrap and
    // wave direction hear none (they follow when opened again); the forms of spin and time
    // arrival keep the input they were opened on; window/level keeps its window itself.
    click(tibiaFrame);
    for (const ToolCase& c : kTools) {
        const std::string slot = c.slot;
        if (slot == "CUnwrap" || slot == "CWaveDir")
            continue;
        // A tool that takes windows holds the window, a tool that takes arrays its array.
        CMfiTool* t = tool(c.slot);
        if (!(t->KindMask() & CMfi::kWindowBits)) {
            EXPECT_EQ(t->CurrentData(), tibia) << c.name;
        } else if (slot != "GWinLev") {
            EXPECT_EQ(t->CurrentWindow(), tibiaFrame->m_item) << c.name;
        }
        if (slot == "CSpin" || slot == "CTArrive")
            continue;
        const std::string text = shownText(form(c.slot));
        EXPECT_NE(text.find("tibia"), std::string::npos) << c.name << ":\n" << text;
        EXPECT_EQ(text.find("femur"), std::string::npos) << c.name << ":\n" << text;
    }
    click(femurFrame);

    // "apply to data" filters the shown window's array and leaves the other as it was.
    const std::vector<float> tibiaBefore = values(*tibia);
    const std::vector<float> femurBefore = values(*femur);
    auto* filter = qobject_cast<CFormFilter*>(form("CFilter"));
    ASSERT_TRUE(filter);
    EXPECT_NE(filter->nameLabel->text().indexOf("femur"), -1);
    // A three-point mean along x.
    filter->methodCombo->setCurrentIndex(3);
    emit filter->methodCombo->activated(3);
    filter->edits[0][0]->setText("3");
    QTest::mouseClick(filter->applyButton, Qt::LeftButton);
    EXPECT_NE(values(*femur), femurBefore);
    EXPECT_STREQ(femur->GetUndoText(), "undo filter");
    EXPECT_EQ(values(*tibia), tibiaBefore);
    EXPECT_FALSE(tibia->HasUndo());

    // The window closes: no tool names it or its array any more.
    femurFrame->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_EQ(qv::globalDataSpace().FindData("femur"), nullptr);
    for (const ToolCase& c : kTools) {
        CMfiTool* t = tool(c.slot);
        EXPECT_NE(t->CurrentData(), femur) << c.name;
        const std::string text = shownText(form(c.slot));
        EXPECT_EQ(text.find("femur"), std::string::npos) << c.name << ":\n" << text;
    }
}

TEST_F(ToolRoutingTest, DisplayTypeBarRedrawsTheScrollToolAtOnce)
{
    ASSERT_TRUE(started);
    CFrame2d* f2 = image("plane", 6, 4, 1.0f);
    ASSERT_TRUE(f2);
    auto* scroll = openFrom<CFormScroll>(f2, qv::CmdToolScroll, "CScroll");
    ASSERT_TRUE(scroll && scroll->sift);
    EXPECT_TRUE(scroll->nameLabel->text().contains("plane"));
    // "select 1 display type", then "1d": the form at once stops showing the 2-D window.
    const auto press = [scroll](int id) {
        QWidget* button = scroll->sift->widgetForAction(scroll->sift->Button(id));
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    };
    pickOnMenus("1d");
    press(qv::controls::kSiftOne);
    EXPECT_EQ(tool("CScroll")->KindMask(), 0x10000u);
    EXPECT_EQ(scroll->nameLabel->text(), "");
    // "select all display types" brings it back.
    press(qv::controls::kSiftAll);
    EXPECT_TRUE(scroll->nameLabel->text().contains("plane"));
}

TEST_F(ToolRoutingTest, TimeArrivalFromTheWindowMenuTakesTheWindowAndAPickedInputEnablesIt)
{
    ASSERT_TRUE(started);
    CFrame2d* series = image("series", 5, 4, 1.0f);
    ASSERT_TRUE(series);
    auto* arrive = openFrom<CFormTArrive>(series, qv::CmdTimeArrival, "CTArrive");
    ASSERT_TRUE(arrive);
    EXPECT_TRUE(arrive->outputEdit->isEnabled());
    EXPECT_TRUE(arrive->inputLabel->text().contains("series"));

    // With the window gone the form has no input; picking one from its menu enables it.
    series->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    arrive->OnDraw();
    EXPECT_FALSE(arrive->outputEdit->isEnabled());
    COstData* other = qv::globalDataSpace().NewData(qv::kTypeR4, 3, 3, 4, 1, 1, 1, "other");
    ASSERT_TRUE(other);
    pickOnMenus("other");
    QTest::mouseClick(arrive->inputButton, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(arrive->inputLabel->text().contains("other"));
    EXPECT_TRUE(arrive->outputEdit->isEnabled());
    EXPECT_TRUE(arrive->typeCombo->isEnabled());
}

} // namespace

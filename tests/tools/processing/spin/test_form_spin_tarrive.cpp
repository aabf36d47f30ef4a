// The spin and time-arrival tools' windows on the offscreen platform: the early stops, a run
// into a new output shown in a 2-D window, the spin's cancel button served alone while other
// input waits, undo, and the arrival map's messages and placement.

#include "tools/processing/arrival/form_tarrive.h"
#include "tools/processing/processing_install.h"
#include "tools/processing/spin/form_spin.h"

#include "core/data_space.h"
#include "core/window_space.h"
#include "resources/command_ids.h"
#include "shell/controls/controls.h"
#include "shell/history.h"
#include "shell/model/tool_slots.h"
#include "tests/shell/program_link.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/main_window.h"
#include "tests/support/menu_choice.h"
#include "tests/support/title_bar.h"
#include "tests/support/window_input.h"
#include "tests/tools/processing/model/model_arrays.h"
#include "views/twod/view2d.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace qv::test {
namespace {

class SpinArrivalWindow : public ProgramShellFixture {
protected:
    void SetUp() override
    {
        globals = std::make_unique<AppGlobals>();
        RegisterProcessingTools(globals->app);
        ASSERT_EQ(globals->app.InitInstance(), 1);
        // Shown and active as the program's main window is, so clicks activate its windows.
        ShowMainWindow(frame(), QSize(1200, 900));
    }
    void TearDown() override
    {
        controls::SetMenuRunner(nullptr);
        for (CMfiTool* t : std::initializer_list<CMfiTool*> { &spinTool(), &tarriveTool() })
            if (CMfiFrame* f = t->Frame())
                f->close();
        QApplication::processEvents();
        for (const char* slot : { "CFilter", "CFt", "CRes", "CShift", "CSpin", "CTArrive" })
            FillToolSlot(slot, nullptr);
    }
    COstData* volume(const char* name, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
    {
        COstData* d = globalDataSpace().NewData(kTypeR4, nx, ny, nz, 1, 1, 1, name);
        d->SetSpacing(1, 1, 1, 1, 1, 1);
        auto* p = static_cast<float*>(d->GetBuffer());
        for (std::uint64_t i = 0; i < d->GetCount(); ++i)
            p[i] = float((i * 7) % 11);
        return d;
    }
    // The tool opened as the user does, from a 2-D window of the input that no window choice
    // holds: the history's title bar clicked, then the window's with Ctrl held (it becomes the
    // active window and leaves the choice), then the main frame's command (the view's "2d
    // functions" item).
    template <class Form> Form* open(CMfiTool& tool, COstData* input, int command)
    {
        CFrame2d* window = C2d::DisplayWindow(input, 0, 100, 0);
        EXPECT_NE(window, nullptr);
        if (!window)
            return nullptr;
        QApplication::processEvents();
        CHistory* history = CHistory::Instance();
        EXPECT_TRUE(history && history->Frame());
        if (!history || !history->Frame())
            return nullptr;
        ClickTitleBar(history->Frame());
        CtrlClickTitleBar(window);
        EXPECT_EQ(frame().MdiArea()->activeSubWindow(), window);
        const CMdiView* shown = globalWindowSpace().FindView(input, 0x200000);
        EXPECT_TRUE(shown && shown->m_item && (shown->m_item->selection & 2) == 0);
        EXPECT_TRUE(frame().RunCommand(command));
        QApplication::processEvents();
        if (!tool.Frame())
            return nullptr;
        return qobject_cast<Form*>(tool.Frame()->widget());
    }
};

TEST_F(SpinArrivalWindow, SpinRunsCancelsAndUndoes)
{
    COstData* in = volume("vol", 12, 5, 6);
    auto* form = open<CFormSpin>(spinTool(), in, CmdSpin);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(spinTool().Frame()->windowTitle(), "spin");
    form->OnDraw();
    EXPECT_EQ(form->inputLabel->text(), "inactive"); // no 2-D window chose it
    form->OnSpin();
    EXPECT_EQ(form->statusLabel->text(), "no input data");

    // The input menu lists the arrays; choosing one takes it.
    controls::SetMenuRunner([](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* a : menu.actions())
            if (a->text() == "vol")
                return a;
        return nullptr;
    });
    QTest::mouseClick(form->inputButton, Qt::LeftButton);
    ASSERT_EQ(form->input, in);
    EXPECT_TRUE(form->spinButton->isEnabled());
    EXPECT_EQ(form->spacingEdits[2]->text(), "1.");
    EXPECT_EQ(form->outputLabel->text(), "spin (NULL)");

    form->outputEdit->setText("");
    form->OnOutputNameChanged();
    form->OnSpin();
    EXPECT_EQ(form->statusLabel->text(), "specify output data");

    form->outputEdit->setText("spun");
    form->stepsEdit->setText("4");
    QTest::mouseClick(form->spinButton, Qt::LeftButton);
    EXPECT_EQ(form->statusLabel->text(), "spin is completed");
    COstData* out = globalDataSpace().FindData("spun");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetType(), kTypeR4); // whatever the "data type" box says
    EXPECT_EQ(out->GetRes(1), 5u);
    EXPECT_EQ(out->GetRes(2), 4u);
    EXPECT_NE(globalWindowSpace().FindView(out, 0x200000), nullptr);
    const std::vector<float> first(static_cast<float*>(out->GetBuffer()),
        static_cast<float*>(out->GetBuffer()) + out->GetCount());

    // "cancel" clicked through the window while the spin serves its input after the third
    // step ends the spin there; a click on another button just before it waits until the
    // spin has ended.
    QPushButton other("other");
    other.show();
    int otherClicks = 0;
    QObject::connect(&other, &QPushButton::clicked, [&] { ++otherClicks; });
    ClickThroughWindow(&other); // outside a spin a click is served at once
    ASSERT_EQ(otherClicks, 1);
    form->stepsEdit->setText("6");
    int steps = 0, clicksDuringSpin = -1;
    form->stepHook = [&](int s) {
        ++steps;
        EXPECT_FALSE(form->spinButton->isEnabled());
        EXPECT_TRUE(form->cancelButton->isEnabled());
        if (s == 2)
            QTimer::singleShot(0, form, [&] {
                ClickThroughWindow(&other);
                ClickThroughWindow(form->cancelButton);
                clicksDuringSpin = otherClicks;
            });
    };
    ClickThroughWindow(form->spinButton); // served to its end, then the waiting input
    form->stepHook = nullptr;
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(form->statusLabel->text(), "spin cancelled");
    EXPECT_EQ(clicksDuringSpin, 1);
    EXPECT_EQ(otherClicks, 2);
    EXPECT_TRUE(form->spinButton->isEnabled());
    EXPECT_FALSE(form->cancelButton->isEnabled());
    EXPECT_EQ(out->GetRes(2), 4u);
    EXPECT_EQ(std::vector<float>(static_cast<float*>(out->GetBuffer()),
                  static_cast<float*>(out->GetBuffer()) + out->GetCount()),
        first);

    // A zero spacing is refused; the spacing belongs to the input.
    form->spacingEdits[2]->setText("0");
    form->OnSpacingChanged();
    EXPECT_EQ(in->GetSpacingOf(2), 0.0f);
    QTest::mouseClick(form->spinButton, Qt::LeftButton);
    EXPECT_EQ(form->statusLabel->text(), "spacing must be > 0");
    form->spacingEdits[2]->setText("2");
    form->OnSpacingChanged();

    form->stepsEdit->setText("2");
    QTest::mouseClick(form->spinButton, Qt::LeftButton);
    EXPECT_EQ(out->GetRes(2), 2u);
    QTest::mouseClick(form->undoButton, Qt::LeftButton);
    EXPECT_EQ(out->GetRes(2), 4u);
}

TEST_F(SpinArrivalWindow, TwoDViewOpensBothTools)
{
    COstData* in = volume("vol", 6, 4, 3);
    CFrame2d* f = C2d::DisplayWindow(in, 0, 100, 0);
    ASSERT_NE(f, nullptr);
    QApplication::processEvents();
    CView2d* view = nullptr;
    CWindowSpace& windows = globalWindowSpace();
    for (int i = 0; i < windows.GetCount(); ++i)
        if (WindowItem* w = windows.GetData(i); w && w->view && w->view->m_data[0] == in)
            view = dynamic_cast<CView2d*>(w->view);
    ASSERT_NE(view, nullptr);
    view->handle(25073);
    view->handle(25075);
    QApplication::processEvents();
    EXPECT_TRUE(spinTool().IsDisplayed());
    EXPECT_TRUE(tarriveTool().IsDisplayed());
}

TEST_F(SpinArrivalWindow, TimeArrivalMapsIntoANewOutput)
{
    COstData* in = ArrivalSeries(globalDataSpace(), "series"); // pixel (2, 1) rises
    auto* form = open<CFormTArrive>(tarriveTool(), in, CmdTimeArrival);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(tarriveTool().Frame()->windowTitle(), "time arrival");
    EXPECT_EQ(form->typeCombo->currentText(), "r4");
    form->OnDraw();
    form->MapArrivalTimes();
    EXPECT_EQ(form->statusLabel->text(), "no input data");

    ChooseFromMenu(form->inputButton, "series");
    ASSERT_EQ(form->input, in);
    EXPECT_EQ(form->outputLabel->text(), "tarrive (NULL)");
    form->outputEdit->setText("");
    form->OnOutputNameChanged();
    QTest::mouseClick(form->applyButton, Qt::LeftButton);
    EXPECT_EQ(form->statusLabel->text(), "specify output data");

    form->outputEdit->setText("times");
    form->startEdit->setText("5");
    form->intervalEdit->setText("2.5");
    form->fromEdit->setText("10");
    form->toEdit->setText("10");
    form->backgroundCombo->setCurrentIndex(1); // zero
    QTest::mouseClick(form->applyButton, Qt::LeftButton);
    EXPECT_EQ(form->statusLabel->text(), "Time mapping is completed");
    COstData* out = globalDataSpace().FindData("times");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetType(), kTypeR4);
    ASSERT_EQ(out->GetRes(0), 3u);
    ASSERT_EQ(out->GetRes(1), 2u);
    EXPECT_EQ(out->GetRes(2), 1u);
    const auto* t = static_cast<const float*>(out->GetBuffer());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(t[i], i == 5 ? 10.0f : 0.0f) << i; // 5 + 2 x 2.5
    EXPECT_NE(globalWindowSpace().FindView(out, 0x200000), nullptr);
    EXPECT_STREQ(out->GetUndoText(), "undo tarrive");
}

} // namespace
} // namespace qv::test

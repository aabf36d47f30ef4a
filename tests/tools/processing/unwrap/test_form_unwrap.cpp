// The phase-unwrap tool's window on the offscreen platform with a 2-D window as its input:
// in place and into an output array, undo of the array the run changed, the shown plane
// alone, and "cancel" served while the run polls.

#include "tools/processing/processing_install.h"
#include "tools/processing/unwrap/form_unwrap.h"

#include "core/data_space.h"
#include "core/window_space.h"
#include "resources/command_ids.h"
#include "shell/model/tool_slots.h"
#include "tests/shell/shell_fixture.h"
#include "tests/shell/program_link.h"
#include "views/twod/view2d.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <cmath>

namespace qv::test {
namespace {

class UnwrapWindow : public ProgramShellFixture {
protected:
    void SetUp() override
    {
        globals = std::make_unique<AppGlobals>();
        RegisterProcessingTools(globals->app);
        ASSERT_EQ(globals->app.InitInstance(), 1);
    }
    void TearDown() override
    {
        if (CMfiFrame* f = unwrapTool().Frame())
            f->close();
        QApplication::processEvents();
        for (const char* slot :
            { "CFilter", "CFt", "CPipe", "CRes", "CShift", "CSpin", "CTArrive", "CUnwrap" })
            FillToolSlot(slot, nullptr);
        unwrapTool().settings = proc::UnwrapSettings();
    }
    // A wrapped ramp of two planes in a 2-D window chosen as the tools' source, and the form.
    CFormUnwrap* openOnRamp()
    {
        phase = globalDataSpace().NewData(kTypeR4, 12, 8, 2, 1, 1, 1, "phase");
        auto* p = static_cast<float*>(phase->GetBuffer());
        for (std::uint64_t i = 0; i < phase->GetCount(); ++i) {
            const double v = 0.6 * double(i % 12) + 0.25 * double((i / 12) % 8) + double(i / 96);
            p[i] = float(v - 2 * M_PI * std::floor((v + M_PI) / (2 * M_PI)));
        }
        wrapped.assign(p, p + phase->GetCount());
        EXPECT_NE(C2d::DisplayWindow(phase, 0, 100, 0), nullptr);
        QApplication::processEvents();
        CWindowSpace& windows = globalWindowSpace();
        for (int i = 0; i < windows.GetCount(); ++i)
            if (WindowItem* w = windows.GetData(i); w && w->view && w->view->m_data[0] == phase)
                w->selection |= 2;
        EXPECT_TRUE(frame().RunCommand(CmdToolUnwrap));
        QApplication::processEvents();
        unwrapTool().SetSource(CMfi::kSourceWindows, 1);
        auto* form = qobject_cast<CFormUnwrap*>(unwrapTool().Frame()->widget());
        if (form)
            form->OnDraw();
        return form;
    }
    std::vector<float> values(const COstData* a) const
    {
        const float* p = static_cast<const float*>(a->GetBuffer());
        return std::vector<float>(p, p + a->GetCount());
    }
    COstData* phase = nullptr;
    std::vector<float> wrapped;
};

TEST_F(UnwrapWindow, InPlaceThenIntoAnOutputAndUndoOfTheChangedArray)
{
    CFormUnwrap* form = openOnRamp();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(unwrapTool().Frame()->windowTitle(), "unwrap");
    EXPECT_EQ(form->statusLabel->text(), "f7 in data window to unwrap");
    EXPECT_EQ(form->magnitudeLabel->text(), "\"uniform quality\"");
    EXPECT_FALSE(form->applyMaskBox->isEnabled());

    // F7 in the 2-D view runs "unwrap" in the tool's window.
    CView2d* view = nullptr;
    CWindowSpace& windows = globalWindowSpace();
    for (int i = 0; i < windows.GetCount(); ++i)
        if (WindowItem* w = windows.GetData(i); w && w->view && w->view->m_data[0] == phase)
            view = dynamic_cast<CView2d*>(w->view);
    ASSERT_NE(view, nullptr);
    view->handle(25513);
    EXPECT_EQ(form->statusLabel->text(), "complete");
    EXPECT_STREQ(phase->GetUndoText(), "undo unwrap");
    const std::vector<float> unwrapped = values(phase);
    // Along a row the unwrapped ramp rises by 0.6 per pixel, with no jumps of 2 pi.
    for (int x = 1; x < 12; ++x)
        EXPECT_NEAR(unwrapped[std::size_t(12 + x)] - unwrapped[std::size_t(12 + x - 1)], 0.6, 1e-4);

    form->outputEdit->setText("new");
    form->OnOptionChange();
    EXPECT_EQ(form->outputInfo->text(), "new (NULL)");
    QTest::mouseClick(form->unwrapButton, Qt::LeftButton);
    COstData* made = globalDataSpace().FindData("new");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetType(), kTypeR4);
    EXPECT_EQ(made->GetRes(2), 2u);

    COstData* uw = globalDataSpace().NewData(kTypeI2, 3, 3, 1, 1, 1, 1, "uw");
    form->outputEdit->setText("uw");
    form->OnOptionChange();
    QTest::mouseClick(form->unwrapButton, Qt::LeftButton);
    EXPECT_EQ(uw->GetType(), kTypeR4);
    EXPECT_EQ(uw->GetRes(0), 12u);
    // Undo takes back the output run only; the input keeps its unwrapped values.
    QTest::mouseClick(form->undoButton, Qt::LeftButton);
    EXPECT_EQ(uw->GetType(), kTypeI2);
    EXPECT_EQ(uw->GetRes(0), 3u);
    EXPECT_EQ(values(phase), unwrapped);
}

TEST_F(UnwrapWindow, ShownPlaneAloneAndCancel)
{
    CFormUnwrap* form = openOnRamp();
    ASSERT_NE(form, nullptr);
    form->allPlanesBox->setChecked(false);
    form->OnOptionChange();
    QTest::mouseClick(form->unwrapButton, Qt::LeftButton);
    EXPECT_EQ(form->statusLabel->text(), "complete");
    const std::vector<float> after = values(phase);
    int changed = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i >= 96) {
            EXPECT_EQ(after[i], wrapped[i]) << i; // plane 1 is not shown
        } else {
            changed += after[i] != wrapped[i];
        }
    }
    EXPECT_GT(changed, 0);
    form->OnUndo();
    EXPECT_EQ(values(phase), wrapped);

    // "cancel" queued during the first plane: the run stops, the data stay.
    form->allPlanesBox->setChecked(true);
    form->OnOptionChange();
    form->stepHook = [&] {
        EXPECT_TRUE(form->cancelButton->isEnabled());
        QPushButton* c = form->cancelButton;
        const QPointF at(c->width() / 2.0, c->height() / 2.0);
        QCoreApplication::postEvent(c, new QMouseEvent(QEvent::MouseButtonPress, at,
                                           c->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                                           Qt::NoModifier));
        QCoreApplication::postEvent(c, new QMouseEvent(QEvent::MouseButtonRelease, at,
                                           c->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                                           Qt::NoModifier));
    };
    QTest::mouseClick(form->unwrapButton, Qt::LeftButton);
    form->stepHook = nullptr;
    EXPECT_EQ(form->statusLabel->text(), "user interupt");
    EXPECT_EQ(values(phase), wrapped);
    EXPECT_TRUE(form->unwrapButton->isEnabled());
}

} // namespace
} // namespace qv::test

// The resolution and shift tools' windows on the offscreen platform: stepping through the
// up-down buttons, refusing a size of 0, resampling with undo, and the eight shift buttons.
// The tools take the arrays chosen on the data desktop, or the active 2-D window's.

#include "tools/processing/resolution/form_res.h"
#include "tools/processing/shift/form_shift.h"

#include "resources/command_ids.h"
#include "shell/controls/controls.h"
#include "shell/model/tool_slots.h"
#include "tests/tools/processing/desk_tools.h"
#include "views/twod/view2d.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <sstream>

namespace qv::test {
namespace {

class ResShiftWindow : public DeskToolsProgram {
protected:
    void TearDown() override
    {
        for (CMfiTool* t : std::initializer_list<CMfiTool*> { &resTool(), &shiftTool() })
            if (CMfiFrame* f = t->Frame())
                f->close();
        QApplication::processEvents();
        for (const char* slot : { "CFilter", "CFt", "CRes", "CShift", "CSpin", "CTArrive" })
            FillToolSlot(slot, nullptr);
    }
    // A ramp, listed on the desktop by the program's refresh and chosen there (added to the
    // arrays chosen before).
    COstData* ramp(const char* name, std::uint64_t nx, std::uint64_t ny)
    {
        COstData* d = globalDataSpace().NewData(kTypeR4, nx, ny, 1, 1, 1, 1, name);
        auto* p = static_cast<float*>(d->GetBuffer());
        for (std::uint64_t i = 0; i < d->GetCount(); ++i)
            p[i] = float(i);
        frame().UpdateViews();
        QApplication::processEvents();
        const bool first = globalDataSpace().CountSel(1) == 0;
        chooseOnDesktop(name, first ? Qt::NoModifier : Qt::ControlModifier);
        return d;
    }
    // The tool opened by the main frame's command while the desktop is active: it takes the
    // arrays chosen there.
    template <class Form> Form* open(int command, CMfiTool& tool)
    {
        if (!qv::desktop().IsActive()) {
            QMdiSubWindow* desk = qv::desktop().Frame();
            QTest::mouseClick(desk, Qt::LeftButton, Qt::NoModifier, QPoint(desk->width() / 2, 8));
            QApplication::processEvents();
        }
        EXPECT_TRUE(qv::desktop().IsActive());
        EXPECT_TRUE(frame().RunCommand(command));
        QApplication::processEvents();
        if (!tool.Frame())
            return nullptr;
        EXPECT_EQ(tool.SourceKind(), CMfi::kSourceDesktop);
        auto* form = qobject_cast<Form*>(tool.Frame()->widget());
        if (form)
            form->OnDraw();
        return form;
    }
    // A click where the user sees the button: whatever control lies on top there gets it.
    static void clickOnForm(QWidget* form, QWidget* button)
    {
        const QPoint at = button->mapTo(form, button->rect().center());
        QWidget* hit = form->childAt(at);
        EXPECT_EQ(hit, button) << "covered by " << (hit ? hit->metaObject()->className() : "nothing");
        QTest::mouseClick(hit ? hit : form, Qt::LeftButton, {}, hit ? hit->mapFrom(form, at) : at);
    }
    static std::vector<float> values(const COstData& a)
    {
        const float* p = static_cast<const float*>(a.GetBuffer());
        return std::vector<float>(p, p + a.GetCount());
    }
};

TEST_F(ResShiftWindow, ResolutionStepsScalesRefusesZeroAndUndoes)
{
    COstData* a = ramp("a", 5, 4);
    CFormRes* form = open<CFormRes>(CmdToolResolution, resTool());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(resTool().Frame()->windowTitle(), "resolution");
    EXPECT_EQ(form->edits[0]->text(), "5");
    EXPECT_EQ(form->methodCombo->currentText(), "linear interpolation");
    clickOnForm(form, form->upButtons[0]);
    EXPECT_EQ(form->edits[0]->text(), "9");
    clickOnForm(form, form->upButtons[0]);
    EXPECT_EQ(form->edits[0]->text(), "13");
    clickOnForm(form, form->downButtons[0]);
    EXPECT_EQ(form->edits[0]->text(), "9");
    form->methodCombo->setCurrentIndex(0);
    form->edits[1]->setText("4");
    clickOnForm(form, form->upButtons[1]);
    EXPECT_EQ(form->edits[1]->text(), "8");

    form->edits[2]->setText("0");
    QTest::mouseClick(form->scaleButton, Qt::LeftButton);
    EXPECT_EQ(form->statusLabel->text(), "resolution must be > 0");
    EXPECT_EQ(a->GetRes(0), 5u);
    EXPECT_FALSE(a->HasUndo());

    form->edits[2]->setText("1");
    form->methodCombo->setCurrentIndex(3); // fft smooth
    form->edits[0]->setText("10");
    form->edits[1]->setText("4");
    QTest::mouseClick(form->scaleButton, Qt::LeftButton);
    EXPECT_EQ(a->GetRes(0), 10u);
    EXPECT_STREQ(a->GetUndoText(), "undo resolution");
    form->OnDraw(); // a refresh takes the array's sizes again
    EXPECT_EQ(form->edits[0]->text(), "10");
    QTest::mouseClick(form->undoButton, Qt::LeftButton);
    EXPECT_EQ(a->GetRes(0), 5u);
    EXPECT_EQ(values(*a)[7], 7.0f);
}

// A volume shown in a 2-D window, resampled in x and y as the user does it: the window
// active, the tool opened from the menu, the sizes typed, "fft smooth" chosen, "do scale"
// clicked. Odd to even and odd to even again, against scipy.signal.resample.
TEST_F(ResShiftWindow, FourierSmoothOfAShownVolumeMatchesScipy)
{
    COstData* a = globalDataSpace().NewData(kTypeR4, 37, 23, 5, 1, 1, 1, "vol");
    auto* p = static_cast<float*>(a->GetBuffer());
    std::uint32_t seed = 99;
    for (std::uint64_t i = 0; i < a->GetCount(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double x = double(i % 37), z = double(i / (37 * 23));
        p[i] = float(seed >> 8) / float(1u << 24) + float(std::cos(2 * M_PI * 18 * x / 37) + z);
    }
    TempDir files;
    writeFileBytes(files / "vol", p, a->GetCount() * sizeof(float));
    const PeerResult want = runPython("import numpy as np, scipy.signal as s\n"
        "a=np.fromfile('" + (files / "vol").string() + "',dtype=np.float32).astype(float)"
        ".reshape(5,23,37)\n"
        "r=s.resample(s.resample(a,64,axis=2),30,axis=1)\n"
        "print(' '.join(repr(float(t)) for t in r.ravel()))\n");
    ASSERT_EQ(want.exitCode, 0) << want.err;

    CFrame2d* shown = C2d::DisplayWindow(a, 0, 100.0f, 0);
    ASSERT_NE(shown, nullptr);
    QApplication::processEvents();
    frame().MdiArea()->setActiveSubWindow(shown);
    QApplication::processEvents();
    ASSERT_TRUE(frame().RunCommand(CmdToolResolution));
    QApplication::processEvents();
    ASSERT_NE(resTool().Frame(), nullptr);
    auto* form = qobject_cast<CFormRes*>(resTool().Frame()->widget());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->edits[0]->text(), "37");
    EXPECT_EQ(form->edits[2]->text(), "5");
    form->methodCombo->setCurrentIndex(form->methodCombo->findText("fft smooth"));
    for (auto [axis, size] : { std::pair { 0, "64" }, std::pair { 1, "30" } }) {
        form->edits[std::size_t(axis)]->selectAll();
        QTest::keyClicks(form->edits[std::size_t(axis)], size);
    }
    clickOnForm(form, form->scaleButton);
    ASSERT_EQ(a->GetRes(0), 64u);
    ASSERT_EQ(a->GetRes(1), 30u);
    ASSERT_EQ(a->GetRes(2), 5u);
    std::istringstream in(want.out);
    const std::vector<float> got = values(*a);
    double worst = 0, largest = 0, w = 0;
    for (float g : got) {
        ASSERT_TRUE(in >> w);
        largest = std::max(largest, std::fabs(w));
        worst = std::max(worst, std::fabs(double(g) - w));
    }
    EXPECT_LE(worst, 1e-5 * largest);
}

TEST_F(ResShiftWindow, ShiftButtonsRollEverySelectedArray)
{
    COstData* a = ramp("a", 5, 1);
    COstData* b = ramp("b", 1, 3);
    CFormShift* form = open<CFormShift>(CmdToolShift, shiftTool());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(shiftTool().Frame()->windowTitle(), "shift");
    form->pixelsEdit->setText("3");
    QTest::mouseClick(form->buttons[1], Qt::LeftButton); // x+
    EXPECT_EQ(values(*a), (std::vector<float> { 2, 3, 4, 0, 1 }));
    EXPECT_STREQ(b->GetUndoText(), "undo shift"); // a 1-sample x axis rolls to itself
    form->handle(21002);
    EXPECT_EQ(values(*a), (std::vector<float> { 0, 1, 2, 3, 4 }));
    form->pixelsEdit->setText("-3"); // a negative count turns the buttons round
    QTest::mouseClick(form->buttons[1], Qt::LeftButton);
    EXPECT_EQ(values(*a), (std::vector<float> { 3, 4, 0, 1, 2 }));
    form->pixelsEdit->setText("4");
    QTest::mouseClick(form->buttons[2], Qt::LeftButton); // y-: 4 = 1 modulo 3
    EXPECT_EQ(values(*b), (std::vector<float> { 1, 2, 0 }));
    form->pixelsEdit->setText("0");
    form->handle(21008); // z+ with 0 pixels: still a step of its own
    EXPECT_STREQ(a->GetUndoText(), "undo shift");
    EXPECT_EQ(values(*a), (std::vector<float> { 3, 4, 0, 1, 2 }));
}

// The display-type bar of both forms sits between the "apply to" and name labels and
// narrows the kinds of arrays the tool works on: an array shown in no window passes as
// "binary" only.
TEST_F(ResShiftWindow, DisplayTypeBarNarrowsTheArraysTheFormsWorkOn)
{
    COstData* a = ramp("a", 5, 1);
    CFormRes* res = open<CFormRes>(CmdToolResolution, resTool());
    CFormShift* shift = open<CFormShift>(CmdToolShift, shiftTool());
    ASSERT_NE(res, nullptr);
    ASSERT_NE(shift, nullptr);
    struct Bar {
        CSift* sift;
        QLabel* applyLabel;
        QLabel* nameLabel;
        CMfiTool& tool;
    } bars[] = { { res->sift, res->applyLabel, res->nameLabel, resTool() },
        { shift->sift, shift->applyLabel, shift->nameLabel, shiftTool() } };
    int pick = 0; // the menu item the popup answers
    controls::SetMenuRunner([&pick](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* item : menu.actions())
            if (item->data().toInt() == pick)
                return item;
        return nullptr;
    });
    for (const Bar& b : bars) {
        ASSERT_NE(b.sift, nullptr);
        EXPECT_GT(b.sift->x(), b.applyLabel->geometry().right());
        EXPECT_GT(b.nameLabel->x(), b.sift->geometry().right());
        EXPECT_EQ(b.sift->FullMask(), 511u);
        pick = 25137; // "2d" alone
        b.sift->ButtonClicked(controls::kSiftOne);
        EXPECT_EQ(b.tool.KindMask(), 0x4u);
    }
    res->OnDraw();
    shift->OnDraw();
    EXPECT_FALSE(res->scaleButton->isEnabled());
    EXPECT_EQ(res->nameLabel->text(), "");
    EXPECT_FALSE(shift->buttons[1]->isEnabled());
    shift->pixelsEdit->setText("1");
    shift->handle(21004); // x+ finds no array of the kinds left
    EXPECT_EQ(values(*a), (std::vector<float> { 0, 1, 2, 3, 4 }));
    EXPECT_FALSE(a->HasUndo());

    for (const Bar& b : bars) {
        pick = 25139; // toggle "binary" on: 2d and binary
        b.sift->ButtonClicked(controls::kSiftToggle);
        EXPECT_EQ(b.tool.KindMask(), 0x5u);
    }
    res->OnDraw();
    shift->OnDraw();
    EXPECT_TRUE(res->scaleButton->isEnabled());
    EXPECT_NE(res->nameLabel->text(), "");
    EXPECT_TRUE(shift->buttons[1]->isEnabled());
    shift->handle(21004);
    EXPECT_EQ(values(*a), (std::vector<float> { 4, 0, 1, 2, 3 }));
    controls::SetMenuRunner({});

    for (const Bar& b : bars) {
        b.sift->ButtonClicked(controls::kSiftAll);
        EXPECT_EQ(b.tool.KindMask(), 511u);
    }
}

} // namespace
} // namespace qv::test

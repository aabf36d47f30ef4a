// The Fourier-transform tool's window on the offscreen platform: opened from the main frame,
// tabs following the "ft" boxes, one page command per click, apply and undo on an array chosen
// on the data desktop.

#include "tools/processing/ft/form_ft.h"

#include "resources/command_ids.h"
#include "shell/controls/controls.h"
#include "shell/model/tool_slots.h"
#include "tests/tools/processing/desk_tools.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace qv::test {
namespace {

class FtWindow : public DeskToolsProgram {
protected:
    void TearDown() override
    {
        if (CMfiFrame* f = ftTool().Frame())
            f->close();
        QApplication::processEvents();
        FillToolSlot("CFt", nullptr);
        FillToolSlot("CFilter", nullptr);
    }
};

TEST_F(FtWindow, TabsFollowTheBoxesAndApplyTransformsWithUndo)
{
    ASSERT_TRUE(frame().RunCommand(CmdToolFt));
    QApplication::processEvents();
    ASSERT_NE(ftTool().Frame(), nullptr);
    auto* form = qobject_cast<CFormFt*>(ftTool().Frame()->widget());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(ftTool().Frame()->windowTitle(), "ft");
    form->OnDraw();
    EXPECT_EQ(form->sheet->tabText(0), "inactive");
    EXPECT_FALSE(form->applyButton->isEnabled());

    // A new array, listed on the desktop by the program's refresh; its row clicked there, the
    // open tool takes it.
    COstData* a = globalDataSpace().NewData(kTypeI2, 6, 4, 1, 1, 1, 1, "a");
    frame().UpdateViews();
    QApplication::processEvents();
    chooseOnDesktop("a");
    ASSERT_EQ(ftTool().SourceKind(), CMfi::kSourceDesktop);
    form->OnDraw();
    EXPECT_EQ(form->sheet->tabText(2), "z ft off");

    int commands = 0;
    CPageFt* z = form->pages[2];
    auto forward = z->sendToOwner;
    z->sendToOwner = [&](int id) {
        ++commands;
        EXPECT_EQ(id, 25381);
        forward(id);
    };
    form->sheet->setCurrentIndex(2);
    QTest::mouseClick(z->ftBox, Qt::LeftButton, {}, QPoint(5, z->ftBox->height() / 2));
    EXPECT_EQ(commands, 1);
    EXPECT_EQ(form->sheet->tabText(2), "z ft on");
    EXPECT_NE(form->sheet->tabBar()->tabTextColor(2), form->sheet->tabBar()->tabTextColor(0));
    z->ftBox->setChecked(false);

    form->pages[0]->ftBox->setChecked(true);
    QTest::mouseClick(form->applyButton, Qt::LeftButton);
    EXPECT_EQ(a->GetType(), kTypeComplexR4);
    EXPECT_STREQ(a->GetUndoText(), "undo ft");
    QTest::mouseClick(form->undoButton, Qt::LeftButton);
    EXPECT_EQ(a->GetType(), kTypeI2);
}

// F1 on an options page opens the help page; the display-type bar sits between the "apply
// to" and name labels and narrows the tool's kinds.
TEST_F(FtWindow, F1OnAPageAndTheDisplayTypeBar)
{
    ASSERT_TRUE(frame().RunCommand(CmdToolFt));
    QApplication::processEvents();
    auto* form = qobject_cast<CFormFt*>(ftTool().Frame()->widget());
    ASSERT_NE(form, nullptr);
    QTest::keyClick(form->pages[1], Qt::Key_F1);
    EXPECT_NE(historyText().find("help/ostrel.htm"), std::string::npos) << historyText();

    ASSERT_NE(form->sift, nullptr);
    EXPECT_GT(form->sift->x(), form->applyLabel->geometry().right());
    EXPECT_GT(form->nameLabel->x(), form->sift->geometry().right());
    EXPECT_LE(form->nameLabel->geometry().right(), form->width());
    controls::SetMenuRunner([](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* a : menu.actions())
            if (a->data().toInt() == 25137) // arrays shown in 2-D windows
                return a;
        return nullptr;
    });
    form->sift->ButtonClicked(controls::kSiftOne);
    controls::SetMenuRunner({});
    EXPECT_EQ(ftTool().KindMask(), 0x4u);
    form->sift->ButtonClicked(controls::kSiftAll);
    EXPECT_EQ(ftTool().KindMask(), 511u);
}

} // namespace
} // namespace qv::test

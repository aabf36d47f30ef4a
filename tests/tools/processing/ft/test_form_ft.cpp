// The Fourier-transform tool's window on the offscreen platform: opened from the main frame,
// tabs following the "ft" boxes, one page command per click, apply and undo.

#include "tools/processing/ft/form_ft.h"
#include "tools/processing/processing_install.h"

#include "core/data_space.h"
#include "resources/command_ids.h"
#include "shell/model/tool_slots.h"
#include "tests/shell/shell_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace qv::test {
namespace {

class FtWindow : public ShellFixture {
protected:
    void SetUp() override
    {
        globals = std::make_unique<AppGlobals>();
        RegisterProcessingTools(globals->app);
        ASSERT_EQ(globals->app.InitInstance(), 1);
    }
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

    COstData* a = globalDataSpace().NewData(kTypeI2, 6, 4, 1, 1, 1, 1, "a");
    a->SetSelection(1);
    ftTool().SetSource(CMfi::kSourceDesktop, 1);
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

} // namespace
} // namespace qv::test

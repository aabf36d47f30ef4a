// File > Save of a data window in the running program, as a user gives it: the save type
// picked in the chooser's list, the window's name typed, the file's name typed and Return.
// The picture and movie writers open names of their own (".bmp" or ".avi" appended, one name
// per plane of "save volume"): a pipe, a device or a kernel file there is refused at once, the
// reason on the dialog's status line and in the warning, nothing written into it, and a volume
// says how far it came. A save that waits on a pipe fails by this program's short time limit
// (tests/tools/CMakeLists.txt).

#include "fileio/dialogs/save_dialog.h"
#include "fileio/formats/save_options.h"
#include "resources/command_ids.h"
#include "shell/controls/controls.h"
#include "tests/support/chooser_input.h"
#include "tests/support/writer_names.h"
#include "tests/tools/lifetime_fixture.h"
#include "views/base/view_base.h"

#include <QCheckBox>
#include <QComboBox>

namespace qv::test {
namespace {

class SaveRefusals : public LifetimeProgram {
protected:
    void SetUp() override
    {
        saved_ = saveOptions();
        LifetimeProgram::SetUp();
    }
    void TearDown() override
    {
        LifetimeProgram::TearDown();
        saveOptions() = saved_;
    }

private:
    CSaveAs saved_;
};

// The chooser's type list stepped with the arrow keys to the entry of the save type.
void pickType(QFileDialog& chooser, int type)
{
    auto* types = chooser.findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    ASSERT_LT(type, types->count());
    types->setFocus();
    for (int steps = types->count(); types->currentIndex() != type && steps > 0; --steps)
        QTest::keyClick(types, types->currentIndex() < type ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(types->currentIndex(), type);
}

TEST_F(SaveRefusals, EveryNameAWriterMakesIsRefusedAtOnceWithItsReason)
{
    const Shown shown = show(WindowKind::k2d, "pic");
    CViewBase* view = viewOf(shown);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->m_item, nullptr);
    const QString window = QString::fromUtf8(view->m_item->name); // the window's title name
    std::filesystem::create_directories(dir / "out");
    WriterNameFolder folder(dir / "out");
    ASSERT_TRUE(folder.Make());

    for (const WriterNameFolder::Case& c : folder.Cases()) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        questions.clear();
        dialogs.clear();
        bool driven = false;
        onDialog = [&](QDialog& d) {
            auto* save = dynamic_cast<CDialogSaveAs*>(&d);
            ASSERT_NE(save, nullptr);
            ASSERT_TRUE(activated(*save));
            // The program's window had the activation set; the dialog takes it, as the
            // user's click on it gives it.
            QApplication::setActiveWindow(save);
            pickType(*save->Chooser(), c.type);
            if (::testing::Test::HasFatalFailure())
                return;
            save->NameEdit()->setFocus();
            save->NameEdit()->selectAll();
            QTest::keyClicks(save->NameEdit(), window);
            if (save->VolumeCheck()->isChecked() != c.volume)
                // The box spans the panel: the click goes on its tick mark.
                QTest::mouseClick(save->VolumeCheck(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(8, save->VolumeCheck()->height() / 2));
            ASSERT_EQ(save->VolumeCheck()->isChecked(), c.volume);
            QLineEdit* box = focusNameBox(*save->Chooser());
            ASSERT_NE(box, nullptr);
            QTest::keyClicks(box, QString::fromStdString(c.typed));
            QTest::keyClick(box, Qt::Key_Return);
            // Refused without the overwrite question, the dialog open with the reason.
            EXPECT_EQ(questions, std::vector<std::string> {});
            EXPECT_EQ(save->StatusText().toStdString(), c.refused);
            EXPECT_TRUE(save->isVisible());
            driven = true;
        };
        ASSERT_TRUE(command(shown.frame, CmdFileSave));
        onDialog = nullptr;
        EXPECT_TRUE(driven);
        EXPECT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(messages, std::vector<std::string> { c.refused });
    }
    folder.ExpectOnlyWritten();
}

} // namespace
} // namespace qv::test

// The rename tool fed by the desktop and by the selected windows.

#include "tests/shell/desk/desk_fixture.h"

#include "resources/command_ids.h"
#include "shell/controls/controls.h"
#include "shell/desk/rename_tool.h"
#include "tests/support/main_window.h"
#include "tests/support/title_bar.h"
#include "views/twod/view2d.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace qv::test {
namespace {

// Fixture for the rename tool. A test picks arrays with chooseOnDesktop(), then openFromDesktop()
// brings up the tool and hands back its form, already drawn.
class Rename : public DeskFixture {
protected:
    CFormRename* renameForm() const
    {
        // Null while the tool has no frame, or when the frame holds some other widget.
        CMfiFrame* f = qv::renameTool().Frame();
        return f ? qobject_cast<CFormRename*>(f->widget()) : nullptr;
    }
    void chooseOnDesktop(const char* name)
    {
        // Arrays made since the last update have to be listed before they can be selected. A name
        // that matches no row leaves the selection empty.
        form()->UpdateDesktop();
        form()->List()->clearSelection();
        for (int r = 0; r < form()->List()->topLevelItemCount(); ++r)
            if (form()->List()->topLevelItem(r)->text(0) == name)
                form()->List()->topLevelItem(r)->setSelected(true);
        // Selecting rows from code involves no mouse click, so the form's click handler is called
        // by hand.
        form()->OnClick();
    }
    CFormRename* openFromDesktop()
    {
        qv::desktop().DisplayWindow(); // the active window: the tool's source is the desktop
        flush();
        form()->handle(25066);
        flush();
        CFormRename* f = renameForm();
        // Draws at once, so that label and edit reflect the source before the test reads them.
        if (f)
            f->OnDraw();
        return f;
    }
};

TEST_F(Rename, TypingRenamesTheDesktopsArrayAtEveryKeystroke)
{
    COstData* a = floats("old", 3, 2);
    floats("taken", 1, 1);
    chooseOnDesktop("old");
    CFormRename* f = openFromDesktop();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Edit()->text(), "old");
    EXPECT_TRUE(f->Edit()->isEnabled());
    f->Edit()->clear();
    QTest::keyClick(f->Edit(), Qt::Key_A);
    EXPECT_STREQ(a->GetName(), "a");
    QTest::keyClick(f->Edit(), Qt::Key_B);
    EXPECT_STREQ(a->GetName(), "ab");
    std::string decl;
    a->GetDeclaration(decl);
    // The label shows the array's declaration and keeps up with the new name.
    EXPECT_EQ(f->Label().toStdString(), decl);
    // Another array's name: this one gets "." after it.
    f->Edit()->selectAll();
    // The keys arrive one by one and each renames the array, so the name first clashes at the
    // final "n".
    QTest::keyClicks(f->Edit(), "taken");
    EXPECT_STREQ(a->GetName(), "taken.");
    EXPECT_TRUE(qv::globalDataSpace().FindData("taken"));
    form()->UpdateDesktop();
    EXPECT_EQ(listed(), (std::vector<std::string> { "taken", "taken." }));
}

TEST_F(Rename, NothingChosenLeavesAnEmptyLabelAndADisabledEdit)
{
    floats("a", 1, 1);
    // No array has this name, so nothing ends up selected.
    chooseOnDesktop("none");
    CFormRename* f = openFromDesktop();
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->Label().isEmpty());
    EXPECT_FALSE(f->Edit()->isEnabled());
}

TEST_F(Rename, WindowsMayShareANameAndLongNamesAreCut)
{
    COstData* a = floats("a", 4, 3);
    COstData* b = floats("b", 5, 2);
    ASSERT_TRUE(C2d::DisplayWindow(a, 2, 100.0f, 1));
    ASSERT_TRUE(C2d::DisplayWindow(b, 2, 100.0f, 1));
    flush();
    CWindowSpace& windows = qv::globalWindowSpace();
    WindowItem* first = windows.FindView(a, 0x200000)->m_item;
    WindowItem* second = windows.FindView(b, 0x200000)->m_item;
    ASSERT_TRUE(first && second);
    // A copy, so that the later checks compare with the name as it was before any renaming.
    const std::string other = second->name;
    // The first window chosen by a click on its title bar, then the main frame's command.
    QMdiSubWindow* firstFrame = frame().FrameOf(windows.FindView(a, 0x200000));
    ASSERT_TRUE(firstFrame);
    ShowMainWindow(frame(), QSize(1200, 900));
    ClickTitleBar(firstFrame);
    // Exactly one window may be selected here; otherwise the check on which window was renamed
    // would mean nothing.
    ASSERT_TRUE(first->selection & 2);
    ASSERT_FALSE(second->selection & 2);
    ASSERT_TRUE(frame().RunCommand(qv::CmdToolRename));
    flush();
    // The same tool takes its source from the windows this time, because a window and not the
    // desktop was used last.
    EXPECT_EQ(qv::renameTool().SourceKind(), CMfi::kSourceWindows);
    CFormRename* f = renameForm();
    ASSERT_TRUE(f);
    f->OnDraw();
    ASSERT_TRUE(f->Edit()->isEnabled());
    f->Edit()->selectAll();
    QTest::keyClicks(f->Edit(), QString::fromStdString(other));
    // Arrays must have distinct names and get a "." on a clash; window names carry no such rule.
    EXPECT_EQ(std::string(first->name), other); // not made unique
    EXPECT_EQ(std::string(second->name), other);
    // 126 letters and a two-byte character: the cut keeps whole characters.
    f->Edit()->setText(QString(126, 'w') + QString::fromUtf8("\xC3\xA9"));
    EXPECT_EQ(std::string(first->name), std::string(126, 'w'));
}

TEST_F(Rename, ScriptRenamesMoveTheFileButNeverLeaveTheFolderOrOverwrite)
{
    // A stand-in script item and folder for the script side.
    std::string scriptName = "s";
    const std::filesystem::path folder = dir / "scripts";
    std::filesystem::create_directories(folder);
    // "s" is the script's own file, and "keep" is the one a rename must not overwrite.
    std::ofstream(folder / "s") << "body";
    std::ofstream(folder / "keep") << "other";
    // The three callbacks read the name, store a new name and give the folder. They refer to
    // locals of this test, so they are emptied before it ends.
    CFormRename::Scripts() = { [&](void*) { return scriptName; },
        [&](void*, const std::string& n) { scriptName = n; },
        [&] { return folder.string(); } };
    CFormRename f(nullptr);
    // Drawn with no tool: point the form at the script through its tool-less draw.
    struct Tool : CMfi {
        Tool(void* s)
            : CMfi(0xF11FF, "rename")
        {
            m_script = s;
        }
        // Nothing to display: the test drives the form directly.
        void DisplayMfi() override { }
    } tool(&scriptName);
    f.tool = &tool;
    f.OnDraw();
    EXPECT_EQ(f.Edit()->text(), "s");
    // The key lands after the existing text, giving "sx", and the file on disk moves along with
    // the name.
    QTest::keyClick(f.Edit(), Qt::Key_X);
    EXPECT_EQ(scriptName, "sx");
    EXPECT_TRUE(std::filesystem::exists(folder / "sx"));
    EXPECT_FALSE(std::filesystem::exists(folder / "s"));
    // Taken literally this would put the file one level up, at dir / "x". Both the name and the
    // file stay as they were.
    f.Edit()->setText("../x");
    EXPECT_EQ(scriptName, "sx");
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));
    f.Edit()->setText("keep");
    EXPECT_EQ(scriptName, "sx"); // the move failed: the old name stays
    std::ifstream in(folder / "keep");
    // The contents tell a refused move from an overwrite, which would leave "body" here.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "other");
    // The refusal also leaves a message on the status line.
    EXPECT_FALSE(frame().StatusPaneText(0).isEmpty());
    CFormRename::Scripts() = {};
}

} // namespace
} // namespace qv::test

// A 2-D view inside the whole shell reaching tools: duplicate opens the rename tool on the
// copy, and F7 sends the open unwrap tool's form its "unwrap".

#include "tests/shell/desk/desk_fixture.h"

#include "shell/desk/rename_tool.h"
#include "shell/mfi_window.h"
#include "shell/model/tool_slots.h"
#include "views/twod/view2d.h"

#include <QAction>
#include <QMdiArea>

namespace qv::test {
namespace {

// An unwrap tool that records the commands its form gets.
class RecordingForm : public CMfiForm {
public:
    RecordingForm(CMfi* tool, std::vector<int>& got)
        : CMfiForm(tool)
        , got_(got)
    {
    }
    // Answers true, so every command counts as handled.
    bool handle(int id) override
    {
        got_.push_back(id);
        return true;
    }

private:
    // The list belongs to the tool, so the record outlives a form that goes away with its window.
    std::vector<int>& got_;
};

class RecordingUnwrap : public CMfiTool {
public:
    RecordingUnwrap()
        : CMfiTool(0x1FF, "unwrap", "CUnwrap")
    {
    }
    std::vector<int> got;
    void UpdateSelection() override { }

protected:
    // Each form made for this tool writes to the same list, so commands add up across openings.
    CMfiForm* CreateForm() override { return new RecordingForm(this, got); }
};

class ViewTools : public DeskFixture {
protected:
    void TearDown() override
    {
        // The slot may still hold the address of a tool local to the test body, so it is emptied
        // before the rest of the shell is taken down.
        FillToolSlot("CUnwrap", nullptr);
        DeskFixture::TearDown();
    }
    QAction* key(const char* text)
    {
        // Finds the main frame's action by its shortcut, so a test triggers what the key is bound
        // to without sending key events. Null if no action has it.
        for (QAction* k : frame().actions())
            if (k->shortcut() == QKeySequence(QString::fromUtf8(text)))
                return k;
        return nullptr;
    }
};

TEST_F(ViewTools, DuplicateOpensTheRenameToolOnTheCopy)
{
    COstData* a = floats("a", 6, 4);
    CFrame2d* f = C2d::DisplayWindow(a, 2, 100.0f, 1);
    ASSERT_TRUE(f);
    flush();
    frame().MdiArea()->setActiveSubWindow(f);
    // The tool must start closed, or its being open at the end would prove nothing.
    ASSERT_FALSE(renameTool().IsDisplayed());
    ASSERT_TRUE(key("Ctrl+D"));
    key("Ctrl+D")->trigger();
    flush();
    // The copy takes the original's name with a "." after it.
    COstData* copy = qv::globalDataSpace().FindData("a.");
    ASSERT_TRUE(copy);
    EXPECT_TRUE(qv::globalWindowSpace().FindView(copy, 0x200000));
    EXPECT_TRUE(renameTool().IsDisplayed());
}

TEST_F(ViewTools, F7SendsUnwrapOnlyWhileTheUnwrapToolIsOpen)
{
    RecordingUnwrap unwrap;
    FillToolSlot("CUnwrap", &unwrap);
    COstData* a = floats("a", 6, 4);
    CFrame2d* f = C2d::DisplayWindow(a, 2, 100.0f, 1);
    ASSERT_TRUE(f);
    flush();
    auto press = [&] {
        // The view is made active before each press, because opening or closing the tool may have
        // moved the activation elsewhere.
        frame().MdiArea()->setActiveSubWindow(f);
        ASSERT_TRUE(key("F7"));
        key("F7")->trigger();
        flush();
    };
    // The tool fills its slot but has no window yet, so F7 must send nothing.
    press();
    EXPECT_TRUE(unwrap.got.empty());
    unwrap.DisplayMfi();
    flush();
    press();
    EXPECT_EQ(unwrap.got, std::vector<int> { 21056 });
    unwrap.Frame()->close();
    flush();
    press();
    // Still a single entry: the press after closing added none, although the slot is still filled.
    EXPECT_EQ(unwrap.got, std::vector<int> { 21056 });
}

} // namespace
} // namespace qv::test

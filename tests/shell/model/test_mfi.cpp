// The tool framework's selection rules and the broadcasts over the tool slots.

#include "tests/shell/model/model_fixture.h"

#include "shell/model/mfi.h"
#include "shell/model/tool_slots.h"

#include <cstring>
#include <map>

namespace qv::test {
namespace {

// A tool without a real window: the display calls only count, so a test can tell exactly how often
// the framework redrew, opened or activated it.
class FakeTool : public CMfi {
public:
    explicit FakeTool(std::uint32_t mask)
        : CMfi(mask, "fake")
    {
    }
    void DisplayMfi() override
    {
        // The framework treats a tool as open only once this flag is set, and no real window is
        // here to set it. Without it, source changes would cause no redraws.
        SetDisplayed(1);
        ++opened;
    }
    int opened = 0;
    int redraws = 0;
    int activations = 0;
    bool iconic = false;

protected:
    void UpdateAllViews() override { ++redraws; }
    void RestoreAndActivate() override { ++activations; }
    bool IsIconic() const override { return iconic; }
};

// A script list with at most one selected entry. The address of item stands for the script, so
// tests compare CurrentScript() with it.
class Scripts : public ScriptSelection {
public:
    int CountSel(int) override { return chosen ? 1 : 0; }
    void* GetSel(int, int n) override { return n == 0 && chosen ? &item : nullptr; }
    bool chosen = true;
    int item = 0;
};

class ToolFramework : public ModelFixture {
protected:
    // The slots and the script selection are shared beyond one test, and they may still point at
    // tools and scripts that were locals of the test body, gone by now. This body runs before the
    // base fixture is torn down, so nothing there can reach them through a slot.
    ~ToolFramework() override
    {
        for (std::string_view name : kToolSlotNames)
            FillToolSlot(name, nullptr);
        CMfi::SetScriptSelection(nullptr);
    }
    std::string declaration(const COstData* d)
    {
        std::string t;
        d->GetDeclaration(t);
        return t;
    }
};

TEST_F(ToolFramework, DescribesThreeArraysAsTheFirstAndMore)
{
    FakeTool tool(0x1FF);
    // The old text shows that DescribeData replaces the string, even when there is nothing to
    // describe.
    std::string text = "stale";
    tool.DescribeData(text);
    EXPECT_EQ(text, "");
    COstData* a = floats("a", 4, 3);
    COstData* b = floats("b", 2, 1);
    COstData* c = floats("c", 5, 1);
    for (COstData* d : { a, b, c })
        d->SetSelection(1);
    tool.SetSource(CMfi::kSourceDesktop, 1);
    tool.DescribeData(text);
    EXPECT_EQ(text, declaration(a) + " and 2 more");
    EXPECT_EQ(declaration(a), "r4 a[4][3]");
    // No SetSource follows the change, so the description has to come from the selection as it is
    // at the call. With one array left, the "and ... more" part goes.
    c->SetSelection(0);
    b->SetSelection(0);
    tool.DescribeData(text);
    EXPECT_EQ(text, "r4 a[4][3]");
}

TEST_F(ToolFramework, WindowOnlyToolSeesNoDesktopData)
{
    // This mask shares no bit with 0x1FF, the mask of the tools here that take desktop arrays, so
    // the selected array is not counted.
    FakeTool axis(0x50000);
    floats("a", 4, 3)->SetSelection(1);
    axis.SetSource(CMfi::kSourceDesktop, 1);
    EXPECT_EQ(axis.GetDataCount(), 0);
    EXPECT_EQ(axis.FindCurrentData(), nullptr);
}

TEST_F(ToolFramework, EmptyFirstArrayGivesNoCurrentData)
{
    FakeTool tool(0x1FF);
    // A new array has no type or size until one is set, which makes it the empty one. It still
    // counts as selected and takes index 0.
    COstData* empty = data.NewData("a empty");
    COstData* full = floats("b full", 4, 3);
    empty->SetSelection(1);
    full->SetSelection(1);
    tool.SetSource(CMfi::kSourceDesktop, 1);
    EXPECT_EQ(tool.GetDataCount(), 2);
    // Only the first array is considered: the search does not move on to the full one, although
    // GetData(1) can reach it.
    EXPECT_EQ(tool.FindCurrentData(), nullptr);
    EXPECT_EQ(tool.GetData(1), full);
}

TEST_F(ToolFramework, SelectedWindowsCountEverySlotTheMaskTakes)
{
    COstData* x = floats("x", 4, 1);
    COstData* y = floats("y", 4, 1);
    COstData* r = floats("r", 4, 3);
    COstData* g = floats("g", 4, 3);
    COstData* b = floats("b", 4, 3);
    COstData* lone = floats("lone", 4, 3);
    window(CMdiView::kKindXy, "1 xy", 2, { x, y });
    window(CMdiView::kKindRgb, "2 rgb", 2, { r, g, b });
    window(CMdiView::kKind2d, "3 image", 1, { lone }); // chosen in the desktop, not selected

    FakeTool tool(0x1FF);
    tool.SetSource(CMfi::kSourceWindows, 1);
    // Two arrays from the xy window and three from the rgb window make 5. The image window has
    // selection 1, so its array stays out.
    EXPECT_EQ(tool.GetDataCount(), 5);
    // Arrays come window by window and, within a window, slot by slot. The last entry is for index
    // 5, one past the end, which gives null.
    const std::vector<COstData*> expect = { x, y, r, g, b, nullptr };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(tool.GetData(i), expect[size_t(i)]) << i;
    EXPECT_EQ(tool.FindCurrentData(), x);

    // A mask of only y and blue slots.
    FakeTool partial(0x10 | 0x80);
    partial.SetSource(CMfi::kSourceWindows, 1);
    // Arrays in slots outside the mask are left out of the numbering too: of x, y, r, g, b only y
    // and b remain, at indices 0 and 1.
    EXPECT_EQ(partial.GetDataCount(), 2);
    EXPECT_EQ(partial.GetData(0), y);
    EXPECT_EQ(partial.GetData(1), b);
    EXPECT_EQ(partial.FindCurrentData(), y);

    // A window tool counts the windows and yields no arrays.
    FakeTool scroll(0x1F0000);
    scroll.SetSource(CMfi::kSourceWindows, 1);
    // Here the count is of windows, 2, not of the 5 arrays they show.
    EXPECT_EQ(scroll.GetDataCount(), 2);
    EXPECT_EQ(scroll.GetWindowCount(), 2);
    EXPECT_EQ(scroll.GetData(0), nullptr);
    std::string count, first, second;
    scroll.DescribeWindowData(count, first, second);
    EXPECT_EQ(count, "2 selected");
    // Both descriptions belong to the first selected window: x and y are its two arrays, and the
    // rgb window adds only to the count.
    EXPECT_EQ(first, declaration(x));
    EXPECT_EQ(second, declaration(y));
    // The desktop is no window source.
    scroll.SetSource(CMfi::kSourceDesktop, 1);
    EXPECT_EQ(scroll.GetWindowCount(), 0);
}

TEST_F(ToolFramework, NotificationsOfADisplayedTool)
{
    Scripts scripts;
    CMfi::SetScriptSelection(&scripts);
    COstData* a = floats("a", 4, 3);
    window(CMdiView::kKind2d, "1", 2, { a });
    window(CMdiView::kKind2d, "2", 0, { a });
    WindowItem* current = windows.GetData(0);
    WindowItem* other = windows.GetData(1);

    FakeTool tool(0x20004);
    // Not displayed: the source changes, nothing else happens.
    tool.SetSource(CMfi::kSourceWindows, 0);
    EXPECT_EQ(tool.SourceKind(), CMfi::kSourceWindows);
    EXPECT_EQ(tool.redraws, 0);
    // Window 1 is selected and shows an array, yet a tool that is not displayed does not pick it
    // up.
    EXPECT_EQ(tool.CurrentData(), nullptr);

    // OpenTool asks this query which source to start with. The query is static, so it is cleared
    // straight after the call and cannot affect later tools.
    CMfi::SetActiveSourceQuery([] { return CMfi::kSourceWindows; });
    tool.OpenTool();
    CMfi::SetActiveSourceQuery({});
    EXPECT_EQ(tool.opened, 1);
    EXPECT_EQ(tool.activations, 1);
    EXPECT_EQ(tool.CurrentWindow(), current);
    EXPECT_EQ(tool.CurrentData(), a);
    EXPECT_EQ(tool.CurrentScript(), &scripts.item);
    // The tool is already displayed, so a second open must not go through DisplayMfi again.
    tool.OpenTool();
    EXPECT_EQ(tool.opened, 1);

    // Forgetting another window changes nothing; forgetting the current one keeps the
    // script.
    const int redraws = tool.redraws;
    tool.ForgetWindow(other);
    EXPECT_EQ(tool.redraws, redraws);
    EXPECT_EQ(tool.CurrentWindow(), current);
    tool.ForgetWindow(current);
    // Losing the current window also clears the array that came from it and resets the source, so
    // the tool keeps no pointer to either.
    EXPECT_EQ(tool.CurrentWindow(), nullptr);
    EXPECT_EQ(tool.CurrentData(), nullptr);
    EXPECT_EQ(tool.SourceKind(), CMfi::kSourceNone);
    EXPECT_EQ(tool.CurrentScript(), &scripts.item);

    // Quiet updates of a minimised tool do not redraw it; the same array neither.
    tool.SetSource(CMfi::kSourceWindows, 1);
    // Taken after SetSource, which made a the current array again; the next two calls are both
    // measured against this count.
    const int before = tool.redraws;
    tool.SetData(a, 1);
    EXPECT_EQ(tool.redraws, before);
    tool.iconic = true;
    tool.SetSource(CMfi::kSourceWindows, 1);
    EXPECT_EQ(tool.redraws, before);

    // Closing the window drops the window, keeps the source and the data.
    tool.SetTarget(&scripts);
    tool.WindowClosed();
    EXPECT_EQ(tool.Target(), nullptr);
    EXPECT_EQ(tool.CurrentWindow(), nullptr);
    EXPECT_EQ(tool.IsDisplayed(), 0);
    EXPECT_EQ(tool.SourceKind(), CMfi::kSourceWindows);
    EXPECT_EQ(tool.CurrentData(), a);
}

// A tool opened on a data window's array (spin and time arrival from the 2-D window's menu)
// takes the selected windows, whatever source it had: the desktop's selection holds
// another array.
TEST_F(ToolFramework, ShowDataTakesTheSelectedWindows)
{
    // The two candidates differ on purpose: the desktop selection holds chosen, the selected
    // window shows shown. Starting from the desktop source makes the switch visible.
    COstData* shown = floats("shown", 4, 3);
    COstData* chosen = floats("chosen", 5, 2);
    chosen->SetSelection(1);
    window(CMdiView::kKind2d, "view", 2, { shown });
    FakeTool tool(0x20000);
    tool.SetSource(CMfi::kSourceDesktop, 1);
    tool.ShowData(shown);
    EXPECT_EQ(tool.opened, 1);
    EXPECT_EQ(tool.SourceKind(), CMfi::kSourceWindows);
    EXPECT_EQ(tool.CurrentWindow(), windows.GetData(0));
}

TEST_F(ToolFramework, BroadcastsVisitTheSlotsTheyReach)
{
    COstData* a = floats("a", 4, 3);
    COstData* b = floats("b", 4, 3);
    window(CMdiView::kKind2d, "w", 2, { a });
    WindowItem* item = windows.GetData(0);
    std::map<std::string_view, std::unique_ptr<FakeTool>> tools;
    for (std::string_view name : kToolSlotNames) {
        // This mask joins the window bits and the array bits used by the tools above, so every
        // broadcast has something to act on in each tool.
        tools[name] = std::make_unique<FakeTool>(0x1F01FF);
        ASSERT_TRUE(FillToolSlot(name, tools[name].get()));
        // Display comes before SetSource, because a tool that is not displayed would take neither
        // window nor array and the forget broadcasts would find nothing to drop.
        tools[name]->DisplayMfi();
        tools[name]->SetSource(CMfi::kSourceWindows, 1);
    }
    // An unknown name is reported by the return value.
    EXPECT_FALSE(FillToolSlot("CNoSuchTool", nullptr));
    EXPECT_EQ(ToolSlot(0), tools["GAxis"].get());
    EXPECT_EQ(ToolSlot(18), tools["CWaveDir"].get());

    // The forget broadcasts reach every tool (a tool passed over would go on using a window
    // or an array that has gone); the selection broadcasts pass over these two.
    const std::set<std::string_view> neither = { "CUnwrap", "CWaveDir" };
    std::set<std::string_view> others(kToolSlotNames.begin(), kToolSlotNames.end());
    for (std::string_view n : neither)
        others.erase(n);
    // The cases run in order and build on each other. ForgetWindow leaves the tools without a
    // source, so SetToolSource, and direct calls for the two it passes over, give the window back
    // before ForgetData is tried.
    struct Case {
        const char* what;
        std::function<void()> run;
        std::set<std::string_view> skipped;
    } cases[] = {
        { "UpdateAll", [] { UpdateAll(); }, {} },
        { "SetToolSource", [] { SetToolSource(2, 1); }, neither },
        { "SetToolData", [&] { SetToolData(b, 1); }, neither },
        { "ForgetWindow", [&] { ForgetWindow(item); }, {} },
        { "UpdateAll again", [] { UpdateAll(); }, {} },
        { "SetToolSource again", [] { SetToolSource(2, 1); }, neither },
        { "the two take the window on their own",
            [&] {
                for (std::string_view n : neither)
                    tools[n]->SetSource(2, 1);
            },
            others },
        { "ForgetData", [&] { ForgetData(a); }, {} },
        { "SetToolSource once more", [] { SetToolSource(2, 1); }, neither },
        { "the two take the window once more",
            [&] {
                for (std::string_view n : neither)
                    tools[n]->SetSource(2, 1);
            },
            others },
        { "ClearToolSource", [] { ClearToolSource(2); }, { "CUnwrap" } },
    };
    for (const Case& c : cases) {
        // The redraw counters keep growing, so each case is judged by its difference: exactly 1
        // for a tool that is reached, 0 for one that is skipped. A tool redrawn twice fails as
        // well.
        std::map<std::string_view, int> before;
        for (auto& [name, t] : tools)
            before[name] = t->redraws;
        c.run();
        for (auto& [name, t] : tools)
            EXPECT_EQ(t->redraws - before[name], c.skipped.count(name) ? 0 : 1)
                << c.what << " " << name;
    }
    // UpdateAll ran twice, and each run has to update the host's views too.
    EXPECT_GE(host->viewUpdates, 2);
}

TEST_F(ToolFramework, SkippedToolsNeverUseWhatWasFreed)
{
    COstData* a = floats("a", 4, 3);
    FakeView& view = window(CMdiView::kKind2d, "w", 2, { a });
    FakeTool unwrap(0x20000), waveDir(0x20000), zoom(0xA0000);
    FillToolSlot("CUnwrap", &unwrap);
    FillToolSlot("CWaveDir", &waveDir);
    FillToolSlot("CZoom", &zoom);
    for (FakeTool* t : { &unwrap, &waveDir, &zoom }) {
        t->DisplayMfi();
        t->SetSource(CMfi::kSourceWindows, 1);
        // Without this check the null results further down could pass simply because the tool
        // never held the window.
        ASSERT_EQ(t->CurrentWindow(), view.m_item);
    }
    // The view closes: the forget broadcasts (as the platform view's release sends them),
    // then its window item and its array go.
    ForgetWindow(view.m_item);
    ForgetData(a);
    view.CloseKeepingData();
    data.DelData(a);
    EXPECT_EQ(zoom.CurrentWindow(), nullptr);
    for (FakeTool* t : { &unwrap, &waveDir }) {
        EXPECT_EQ(t->CurrentWindow(), nullptr);
        EXPECT_EQ(t->CurrentData(), nullptr);
    }
    // A new array may take the old one's place in memory: still not the tool's.
    COstData* later = floats("later", 4, 3);
    EXPECT_EQ(unwrap.CurrentData(), nullptr);
    // These calls would touch the current array if the tool had one. With no source, even an array
    // handed over directly is not taken.
    unwrap.SetData(later, 1);
    unwrap.UndoAll(0);
    UpdateAll();
    EXPECT_EQ(unwrap.CurrentData(), nullptr);
}

TEST_F(ToolFramework, UndoAllUndoesEachArrayOnce)
{
    COstData* a = floats("a", 4, 3);
    const std::vector<float> original = values(a);
    // Stands for the result of an edit: 4 x 3 floats of 4 bytes are the 48 bytes set to zero.
    // NewUndo leaves the passed array with the caller, who deletes it.
    auto* changed = new COstData;
    changed->SetTypeRes(kTypeR4, 4, 3, 1, 1, 1, 1);
    changed->Allocate();
    std::memset(changed->GetBuffer(), 0, 48);
    a->NewUndo("zero", changed);
    delete changed;
    window(CMdiView::kKindXy, "xy", 2, { a, a }); // one array as x and as y

    FakeTool lines(0x50000);
    lines.DisplayMfi();
    lines.SetSource(CMfi::kSourceWindows, 1);
    // The array is found in two slots of the same window but must be undone once, ending at its
    // original values.
    lines.UndoAll(1);
    EXPECT_EQ(values(a), original);
    EXPECT_EQ(a->IsRescaleRequested(), 1);

    // This tool is never displayed and takes arrays rather than windows, so undo is checked along
    // the other path as well.
    FakeTool format(0x1FF);
    COstData* copy = a->Duplicate();
    a->NewUndo("zero", copy);
    delete copy;
    format.SetSource(CMfi::kSourceWindows, 1);
    format.UndoAll(0);
    // The only step has been used up, and the second slot holding the same array must not leave a
    // new one behind.
    EXPECT_FALSE(a->HasUndo());
}

} // namespace
} // namespace qv::test

// Every tool (and the print composer) on every kind of window it takes, for every way that window
// or its array can go (tick close, delete and close, the frame's close, free, desktop delete, a
// typed line that replaces the array), then every control of the tool driven once: nothing reads
// what went, nothing crashes, and the tool has let go of the window (or follows the replaced
// array). Run under the address sanitizer, an invalid access anywhere on the way fails the test.

#include "tests/tools/lifetime_fixture.h"

#include "core/window_space.h"
#include "resources/command_ids.h"
#include "shell/mfi_window.h"
#include "shell/model/tool_slots.h"
#include "tools/display/print/print.h"
#include "views/base/view_base.h"

#include <string>
#include <vector>

namespace qv::test {
namespace {

// A tool: its slot, the main frame's command that opens it and the kind mask it starts with.
struct ToolCase {
    const char* slot;
    int opener;
    std::uint32_t mask;
};
constexpr ToolCase kTools[] = {
    { "GAxis", CmdToolAxis, 0x50000 },
    { "CCaption", CmdToolCaption, 0xF0000 },
    { "CEqu", CmdEquation, 0x1FF },
    { "CFilter", CmdToolFilter, 0x1FF },
    { "CFt", CmdToolFt, 0x1FF },
    { "CFormat", CmdToolFormat, 0x1FF },
    { "CLines", CmdToolLines, 0x50000 },
    { "CPipe", CmdToolPipe, 0x30000 },
    { "CRename", CmdToolRename, 0xF11FF },
    { "CRes", CmdToolResolution, 0x1FF },
    { "CScroll", CmdToolScroll, 0x1F0000 },
    { "CShift", CmdToolShift, 0x1FF },
    { "CSpin", CmdSpin, 0x20000 },
    { "CTArrive", CmdTimeArrival, 0x20000 },
    { "CUnwrap", CmdToolUnwrap, 0x20000 },
    { "GWinLev", CmdToolWindow, 0xA0000 },
    { "CZoom", CmdToolZoom, 0xA0000 },
    { "CUnits", CmdToolUnits, 0x1FF },
    { "CWaveDir", CmdToolWaveDir, 0x20000 },
    // The print composer is no tool of the framework: "&print..." of a 1-D, 2-D, x-y or RGB
    // window opens it with that window in its current cell.
    { "CPrint", CmdFilePrint, 0xF0000 },
};

// The window of a tool or of the print composer while it is open.
QMdiSubWindow* WindowOf(const ToolCase& t)
{
    if (std::string_view(t.slot) == "CPrint")
        return printOwner().displayed ? printOwner().Frame() : nullptr;
    auto* tool = dynamic_cast<CMfiTool*>(ToolSlot(t.slot));
    return tool && tool->IsDisplayed() ? tool->Frame() : nullptr;
}

// Whether a kind mask takes a kind of window: by its window-kind bits, or by the data bit of
// a slot of that kind.
bool Takes(std::uint32_t mask, WindowKind kind)
{
    static constexpr std::uint32_t kDataBits[] = { 0x2, 0x4, 0x18, 0xE0, 0x100 };
    return (mask & std::uint32_t(KindBit(kind))) || (mask & kDataBits[static_cast<int>(kind)]);
}

struct SweepCase {
    ToolCase tool;
    WindowKind kind;
};

void PrintTo(const SweepCase& c, std::ostream* out)
{
    *out << c.tool.slot << " on a " << KindName(c.kind) << " window";
}

std::vector<SweepCase> SweepCases()
{
    std::vector<SweepCase> cases;
    for (const ToolCase& t : kTools)
        for (WindowKind k : kWindowKinds)
            if (Takes(t.mask, k))
                cases.push_back({ t, k });
    return cases;
}

class ToolSweep : public LifetimeProgram, public ::testing::WithParamInterface<SweepCase> { };

TEST_P(ToolSweep, EveryWayTheWindowGoesThenEveryControl)
{
    const SweepCase c = GetParam();
    CMfi* tool = ToolSlot(c.tool.slot);
    if (std::string_view(c.tool.slot) != "CPrint") {
        ASSERT_NE(tool, nullptr) << c.tool.slot << " has its slot filled by the wiring";
        ASSERT_EQ(tool->KindMask(), c.tool.mask) << c.tool.slot;
    }
    for (Going going : kGoings) {
        SCOPED_TRACE(std::string(c.tool.slot) + " on a " + KindName(c.kind) + " window, "
            + GoingName(going));
        const Shown shown = show(c.kind, "w" + std::to_string(++serial));
        ASSERT_TRUE(shown.frame);
        // Free, the desktop and the typed line take the last array of the window (the blue of
        // an RGB window, the y of an x-y plot).
        const std::size_t pick = shown.names.size() - 1;
        const COstData* picked = globalDataSpace().FindData(shown.names[pick].c_str());
        ASSERT_TRUE(command(shown.frame, c.tool.opener)) << "opener " << c.tool.opener;
        QMdiSubWindow* window = WindowOf(c.tool);
        ASSERT_NE(window, nullptr) << "the tool window opened";

        makeGo(shown, going, pick);
        if (going == Going::kTypedLine) {
            // The window follows the new array.
            CViewBase* view = viewOf(shown);
            ASSERT_NE(view, nullptr) << "the window stays open";
            EXPECT_EQ(globalDataSpace().FindData(shown.names[pick].c_str()), picked);
            EXPECT_EQ(picked->GetRes(0), 5u);
        } else {
            EXPECT_EQ(viewOf(shown), nullptr) << "the window has closed";
            if (tool) {
                EXPECT_EQ(tool->CurrentWindow(), nullptr) << "the tool let go of the window";
            }
            // free deletes the array; the desktop's delete closes its window, which deletes
            // it unless the window is an edit grid (a second delete then frees it).
            if (going == Going::kFree
                || (going == Going::kDesktopDelete && c.kind != WindowKind::kEdit)) {
                EXPECT_EQ(globalDataSpace().FindData(shown.names[pick].c_str()), nullptr);
            }
            EXPECT_FALSE(shownAnywhere(shown.names[pick]));
        }
        if ((window = WindowOf(c.tool)))
            driveControls(window);
        closeEverything();
    }
}

std::string SweepName(const ::testing::TestParamInfo<SweepCase>& info)
{
    return std::string(info.param.tool.slot) + "_" + KindName(info.param.kind);
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolSweep, ::testing::ValuesIn(SweepCases()), SweepName);

} // namespace
} // namespace qv::test

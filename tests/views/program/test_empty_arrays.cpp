// Arrays without elements in the whole program: an array with a size of 0 on one axis (the
// others as the user's files bring them, up to 2^31 - 1) read from a workspace whose window
// sections show it, through File > Open and through the crash file's offer, is read, and no
// window of any kind opens on it: the history says "<name> has no elements to show", the other
// windows of the file open, and the program goes on. The desktop's buttons and the x-y and RGB
// windows' display functions refuse it with the same words. A shown array a typed line leaves
// without elements is counted by every statistics command of its 1-D and 2-D windows as no
// element, at once.

#include "tests/tools/lifetime_fixture.h"

#include "core/data_space.h"
#include "core/window_space.h"
#include "resources/command_ids.h"
#include "shell/history.h"
#include "views/base/view_base.h"
#include "views/rgb/viewrgb.h"
#include "views/xy/viewxy.h"

#include <QLabel>
#include <QTest>

#include <fstream>
#include <string>
#include <vector>

namespace qv::test {
namespace {

struct Shape {
    std::uint64_t res[6];
};

// A 0 on every axis in turn, and the empty ones with a huge axis beside the 0.
const Shape kShapes[] = {
    { { 0, 1, 1, 1, 1, 1 } },
    { { 5, 0, 1, 1, 1, 1 } },
    { { 5, 5, 0, 1, 1, 1 } },
    { { 5, 1, 1, 0, 1, 1 } },
    { { 5, 1, 1, 1, 0, 1 } },
    { { 5, 4, 1, 1, 1, 0 } },
    { { 0, 1, 2147483647, 1, 1, 1 } },
    { { 1, 1, 0, 2147483647, 1, 1 } },
};

std::string shapeText(const Shape& s)
{
    std::string t;
    for (std::uint64_t r : s.res)
        t += (t.empty() ? "" : " ") + std::to_string(r);
    return t;
}

// A workspace: the good 6 x 2 line array "good", the array "e" of the shape without data
// bytes, the window section given, then a 1-D window of "good".
std::string workspace(const Shape& s, const std::string& section)
{
    std::string out = "ostrel win99\nnbytes= 48\nncount= 2\nhistory= 0\nend \n";
    out += "view_data= good\ntypen= 2 r4\nres6= 6 2 1 1 1 1\nmm6= 1 1 1 1 1 1\ndata=\n";
    for (int i = 0; i < 12; ++i) {
        const float v = float(i % 5) - 1.5f;
        out.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    out += "view_data= e\ntypen= 2 r4\nres6= " + shapeText(s) + "\nmm6= 1 1 1 1 1 1\ndata=\n";
    out += section;
    out += "DPY1D= good\nend1d \n";
    return out;
}

struct Section {
    const char* what;
    const char* text;
};
const Section kSections[] = {
    { "1-D window", "DPY1D= e\nend1d \n" },
    { "2-D window", "DPY2D= e\nend2d \n" },
    { "x-y window, x", "DPYXY= e\ngood\nendxy \n" },
    { "x-y window, y", "DPYXY= good\ne\nendxy \n" },
    { "RGB window", "DPYRGB= e\ngood\n\nendrgb \n" },
};

const std::string kRefusal = "e has no elements to show";

class EmptyArrays : public LifetimeProgram {
protected:
    void SetUp() override
    {
        LifetimeProgram::SetUp();
        showHistory();
    }
    void showHistory()
    {
        if (!CHistory::Instance() || !CHistory::Instance()->IsDisplayed()) {
            ASSERT_TRUE(frame().RunCommand(CmdViewHistory));
        }
    }
    // Every window closed and every array gone; the history shown again.
    void reset()
    {
        closeEverything();
        showHistory();
    }
    static void writeText(const std::filesystem::path& path, const std::string& text)
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    // The data windows showing the array of that name.
    static int windowsOf(const char* name)
    {
        const COstData* a = globalDataSpace().FindData(name);
        return a ? windowsShowing(a) : 0;
    }
    // The read of a workspace holding "e": it is read and has no window, "good" has its 1-D
    // window, the history holds the refusal (when a window asked for "e").
    void expectRead(std::size_t historyFrom, bool asked)
    {
        const COstData* e = globalDataSpace().FindData("e");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->GetCount(), 0u);
        EXPECT_EQ(windowsOf("e"), 0);
        EXPECT_GE(windowsOf("good"), 1);
        const std::string since = historyText().substr(historyFrom);
        EXPECT_EQ(since.find(kRefusal) != std::string::npos, asked) << since;
    }
};

TEST_F(EmptyArrays, AWorkspaceWindowOfAnArrayWithoutElementsIsRefusedAndTheRestOpens)
{
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(shapeText(s));
        for (const Section& section : kSections) {
            SCOPED_TRACE(section.what);
            const std::string path = (dir / "empty.ost").string();
            writeText(path, workspace(s, section.text));
            const std::size_t from = historyText().size();
            fileOpen(path);
            expectRead(from, true);
            reset();
        }
    }
}

TEST_F(EmptyArrays, TheCrashFilesOfferRefusesTheWindowOfAnArrayWithoutElements)
{
    const std::string crash = (dir / "data" / "quilvar_crash.ost").string();
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(shapeText(s));
        for (const Section& section : kSections) {
            SCOPED_TRACE(section.what);
            writeText(crash, workspace(s, section.text));
            questions.clear();
            answers = { true, true }; // read the crash file, then delete it
            dialogResult = 0;
            const std::size_t from = historyText().size();
            EXPECT_TRUE(frame().RunCommand(CmdFileOpen)); // the open dialog closed at once
            settle();
            ASSERT_EQ(questions.size(), 2u);
            EXPECT_EQ(questions[0].rfind("read crash file\n", 0), 0u) << questions[0];
            expectRead(from, true);
            reset();
        }
    }
}

TEST_F(EmptyArrays, EveryWindowKindsOpenRefusesAnArrayWithoutElementsWithTheSameWords)
{
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(shapeText(s));
        // The arrays come from a workspace without windows of "e".
        const std::string path = (dir / "arrays.ost").string();
        writeText(path, workspace(s, ""));
        fileOpen(path);
        ASSERT_NE(globalDataSpace().FindData("e"), nullptr);
        const struct {
            const char* what;
            int button;
        } buttons[] = { { "desktop's 1d button", 25186 }, { "desktop's 2d button", 25187 },
            { "desktop's edit button", 25178 } };
        for (const auto& b : buttons) {
            SCOPED_TRACE(b.what);
            const std::size_t from = historyText().size();
            desktopCommand("e", b.button);
            settle();
            EXPECT_EQ(windowsOf("e"), 0);
            EXPECT_NE(historyText().find(kRefusal, from), std::string::npos);
            EXPECT_EQ(frame().StatusPaneText(0).toStdString(), kRefusal);
        }
        COstData* e = globalDataSpace().FindData("e");
        COstData* good = globalDataSpace().FindData("good");
        const std::size_t from = historyText().size();
        EXPECT_EQ(CXy::DisplayWindow(e, good, 0, "xy"), nullptr);
        EXPECT_EQ(CXy::DisplayWindow(good, e, 0, "xy"), nullptr);
        EXPECT_EQ(CRgb::DisplayWindow(good, nullptr, e, "rgb"), nullptr);
        settle();
        EXPECT_EQ(windowsOf("e"), 0);
        EXPECT_EQ(windowsOf("good"), 1); // the file's own window only
        std::size_t said = 0;
        for (std::size_t at = historyText().find(kRefusal, from); at != std::string::npos;
             at = historyText().find(kRefusal, at + 1))
            ++said;
        EXPECT_EQ(said, 3u);
        reset();
    }
}

// A shown array that a typed line leaves without elements: every statistics command of its
// 1-D and 2-D windows returns at once, counting no element.
TEST_F(EmptyArrays, EveryStatisticsCommandOfAWindowWhoseArrayLostItsElementsCountsNone)
{
    const struct {
        const char* what;
        WindowKind kind;
        std::vector<int> commands;
        std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
    } windows[] = {
        { "1-D", WindowKind::k1d,
            { CmdMinMaxPlane, CmdMinMaxVolume, CmdMinMaxPlaneLines, CmdMinMaxAllLines, CmdMeanStdPlane,
                CmdMeanStdVolume, CmdMeanStdPlaneLines, CmdMeanStdAllLines },
            { { Qt::Key_Return, Qt::NoModifier }, { Qt::Key_Return, Qt::ControlModifier },
                { Qt::Key_Return, Qt::AltModifier }, { Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier } } },
        { "2-D", WindowKind::k2d, { CmdMinMaxPlane, CmdMinMaxVolume, CmdMinMaxPerSlice },
            { { Qt::Key_Return, Qt::NoModifier }, { Qt::Key_Return, Qt::ControlModifier },
                { Qt::Key_Return, Qt::AltModifier } } },
    };
    const char* lines[] = { "p = ramp(\"x\",0,0,0);", "p = ramp(\"y\",0,0,0);", "p = ramp(\"z\",0,0,0);" };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.what);
        int emptied = 0;
        for (const char* line : lines) {
            SCOPED_TRACE(line);
            const Shown shown = show(w.kind, "p");
            ASSERT_TRUE(shown.frame);
            type(line);
            const COstData* p = globalDataSpace().FindData("p");
            ASSERT_NE(p, nullptr);
            if (p->GetCount() != 0 || !shown.frame) {
                reset();
                continue; // the line did not leave the shown array without elements
            }
            ++emptied;
            for (int id : w.commands) {
                SCOPED_TRACE(id);
                command(shown.frame, id);
                // A count, when one is shown, is 0 (per-line commands over no line show none).
                if (CViewBase* v = viewOf(shown)) {
                    const std::string status = v->StatusText();
                    EXPECT_TRUE(status.find("n=") == std::string::npos || status.find("n=0") != std::string::npos)
                        << status;
                }
            }
            for (const auto& [key, modifiers] : w.keys) {
                SCOPED_TRACE(int(modifiers));
                if (!shown.frame)
                    break;
                click(shown.frame);
                QTest::keyClick(shown.frame->widget(), Qt::Key(key), modifiers);
                settle();
            }
            EXPECT_NE(globalDataSpace().FindData("p"), nullptr);
            reset();
        }
        EXPECT_GE(emptied, 2); // the x and y ramps of no element
    }
}

} // namespace
} // namespace qv::test

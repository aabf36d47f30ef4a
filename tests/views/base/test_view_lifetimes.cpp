// Every kind of data window while another view of its array is open: the array freed from
// the equation bar closes both windows before it goes, a line that replaces it (and the undo
// of that line) leaves both open showing the array as it now is; either way every window left
// takes its keys and redraws without reading what went. Under the address sanitizer an invalid
// access fails the test.

#include "tests/tools/lifetime_fixture.h"

#include "core/window_space.h"
#include "resources/command_ids.h"
#include "views/base/view_base.h"

#include <QMdiArea>

#include <string>
#include <vector>

namespace qv::test {
namespace {

// What becomes of the array: free() deletes it, a typed line replaces it (other sizes), or the
// line is then undone (edit > undo puts the old sizes back).
enum class Fate { kFreed, kReplaced, kUndone };
const char* FateName(Fate f)
{
    return f == Fate::kFreed ? "freed" : f == Fate::kReplaced ? "replaced" : "undone";
}

struct ViewCase {
    WindowKind kind;
    Fate fate;
};

void PrintTo(const ViewCase& c, std::ostream* out)
{
    *out << KindName(c.kind) << ", " << FateName(c.fate);
}

std::vector<ViewCase> ViewCases()
{
    std::vector<ViewCase> cases;
    for (WindowKind k : kWindowKinds)
        for (Fate f : { Fate::kFreed, Fate::kReplaced, Fate::kUndone })
            cases.push_back({ k, f });
    return cases;
}

class ViewLifetimes : public LifetimeProgram, public ::testing::WithParamInterface<ViewCase> {
protected:
    // The open data windows (not the desktop, not the tools).
    std::vector<QPointer<QMdiSubWindow>> dataWindows()
    {
        std::vector<QPointer<QMdiSubWindow>> out;
        for (QMdiSubWindow* w : frame().MdiArea()->subWindowList())
            if (qobject_cast<CViewBase*>(w->widget()))
                out.emplace_back(w);
        return out;
    }
};

TEST_P(ViewLifetimes, FreedOrReplacedWhileAnotherViewIsOpen)
{
    const ViewCase c = GetParam();
    // The other view is the array's edit grid; an edit grid is opened from a 2-D window,
    // which is then the other view.
    const bool edit = c.kind == WindowKind::kEdit;
    Shown shown = show(edit ? WindowKind::k2d : c.kind, "v");
    ASSERT_TRUE(shown.frame);
    const std::string& name = shown.names[0];
    const COstData* array = globalDataSpace().FindData(name.c_str());
    ASSERT_TRUE(command(shown.frame, CmdEditData));
    // Where the user undoes: the window itself, or the 2-D window beside an edit grid (whose
    // undo is the edited cell's).
    const QPointer<QMdiSubWindow> undoIn = shown.frame;
    if (edit) {
        shown.frame = nullptr;
        for (const QPointer<QMdiSubWindow>& w : dataWindows())
            if (auto* v = qobject_cast<CViewBase*>(w->widget());
                v && v->m_kind == CMdiView::kKindEdit)
                shown.frame = w;
        ASSERT_TRUE(shown.frame) << "the edit grid opened";
    }
    std::vector<QPointer<QMdiSubWindow>> windows = dataWindows();
    ASSERT_GE(windows.size(), 2u) << "the window and another view of its array";

    const std::uint64_t nx = array->GetRes(0);
    if (c.fate == Fate::kFreed) {
        type("free(" + name + ")");
        EXPECT_EQ(globalDataSpace().FindData(name.c_str()), nullptr);
        EXPECT_FALSE(shownAnywhere(array)) << "no view holds the freed array";
        EXPECT_EQ(viewOf(shown), nullptr) << "the window has closed";
    } else {
        type(name + "=(r4)rand({5,3})");
        if (c.fate == Fate::kUndone) {
            // The user undoes the line with a window of the array selected.
            ASSERT_TRUE(command(undoIn, CmdEditUndo));
        }
        EXPECT_EQ(globalDataSpace().FindData(name.c_str()), array) << "the same record";
        EXPECT_EQ(array->GetRes(0), c.fate == Fate::kUndone ? nx : 5u);
        EXPECT_EQ(dataWindows().size(), windows.size()) << "every window follows the array";
    }
    // Every window left is driven: keys, a redraw of everything, a repaint.
    for (const QPointer<QMdiSubWindow>& w : dataWindows()) {
        if (!w)
            continue;
        click(w);
        for (int key : { Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Right, Qt::Key_Down,
                 Qt::Key_Home, Qt::Key_End, Qt::Key_Plus, Qt::Key_Minus })
            if (w && w->widget())
                QTest::keyClick(w->widget(), Qt::Key(key));
        if (w)
            w->repaint();
        settle();
    }
    frame().UpdateViews();
    settle();
    closeEverything();
}

std::string ViewCaseName(const ::testing::TestParamInfo<ViewCase>& info)
{
    return std::string(KindName(info.param.kind)) + "_" + FateName(info.param.fate);
}

INSTANTIATE_TEST_SUITE_P(Views, ViewLifetimes, ::testing::ValuesIn(ViewCases()), ViewCaseName);

} // namespace
} // namespace qv::test

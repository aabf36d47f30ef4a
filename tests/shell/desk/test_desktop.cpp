// The data desktop inside the whole shell: listing, icons, units, selection, opening,
// duplicating, declaring and its place in the main frame.

#include "tests/shell/desk/desk_fixture.h"

#include "core/mdi_view.h"
#include "core/ost_data.h"
#include "shell/controls/controls.h"
#include "shell/desk/desktop.h"
#include "shell/desk/rename_tool.h"
#include "tests/support/toolbar_pictures.h"
#include "views/edit/view_edit.h"
#include "views/oned/view1d.h"
#include "views/twod/view2d.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMdiArea>
#include <QTest>
#include <QToolBar>

#include <cmath>
#include <cstring>

namespace qv::test {
namespace {

class Desktop : public DeskFixture {
protected:
    // The icon number is kept as user data in the name column. The result -1 means that the array
    // has no row, which is how the tests see that a filter dropped it.
    int iconOf(const char* name) const
    {
        for (int r = 0; r < form()->List()->topLevelItemCount(); ++r) {
            QTreeWidgetItem* row = form()->List()->topLevelItem(r);
            if (row->text(0) == name)
                return row->data(0, Qt::UserRole).toInt();
        }
        return -1;
    }
    // Counts the windows that have the array in their first data slot; a window that holds it only
    // in another slot is not counted.
    static int viewsOf(const COstData* a)
    {
        int n = 0;
        CWindowSpace& w = qv::globalWindowSpace();
        for (int i = 0; i < w.GetCount(); ++i)
            if (CMdiView* v = w.GetData(i)->view; v && v->m_data[0] == a)
                ++n;
        return n;
    }
};

TEST_F(Desktop, OpensAtStartAndTogglesFromTheMainFrame)
{
    ASSERT_TRUE(form());
    ASSERT_TRUE(frame().steps.desktopShown);
    EXPECT_TRUE(frame().steps.desktopShown());
    qv::desktop().DisplayWindow(); // brings it forward
    flush();
    EXPECT_TRUE(frame().isDesktopActive());
    frame().steps.toggleDesktop();
    flush();
    EXPECT_FALSE(frame().steps.desktopShown());
    // Hiding the desktop destroys its form, so a form pointer from before the toggle must not be
    // used after it.
    EXPECT_EQ(form(), nullptr);
    // Made while no form exists, so the reopened desktop can list it only by reading the data
    // space afresh.
    floats("late", 3, 2);
    frame().steps.toggleDesktop();
    flush();
    ASSERT_TRUE(form());
    EXPECT_EQ(listed(), std::vector<std::string> { "late" });
}

TEST_F(Desktop, ListsRowsWithSizesTypeAndBytesAndTheSpaceText)
{
    // "b" is made first, yet the list below shows "a" before it: rows are ordered by name, not by
    // creation.
    floats("b", 384, 1); // 1536 bytes
    floats("a", 5, 3);
    frame().UpdateViews();
    form()->UpdateDesktop();
    EXPECT_EQ(listed(), (std::vector<std::string> { "a", "b" }));
    QTreeWidgetItem* b = row("b");
    EXPECT_EQ(b->text(2), "r4");
    EXPECT_EQ(b->text(3), "1536");
    EXPECT_EQ(b->text(4), "0");
    // "a" takes 5 * 3 * 4 = 60 bytes, which with the 1536 of "b" makes 1596.
    EXPECT_EQ(form()->StatusText(), "data space 1596; undo space 0; total bytes 1596");
    // A click on "res" keeps the unit; on "bytes" it steps to kbytes.
    form()->OnColumnClick(1);
    EXPECT_EQ(row("b")->text(3), "1536");
    form()->OnColumnClick(3);
    EXPECT_EQ(form()->List()->headerItem()->text(3), "kbytes");
    EXPECT_EQ(form()->List()->headerItem()->text(4), "undo kbytes");
    EXPECT_EQ(row("b")->text(3), "2");
    // The total is rounded from the byte sum: 1596 / 1024 is about 1.56 and shows as 2.
    EXPECT_EQ(form()->StatusText(), "data space 2; undo space 0; total bytes 2");
    // The undo column steps the same unit. Two more clicks go from kbytes to mbytes and around to
    // bytes, which is unit 0.
    form()->OnColumnClick(4);
    form()->OnColumnClick(4);
    EXPECT_EQ(qv::desktop().settings.unit, 0);
}

TEST_F(Desktop, IconsFollowTheViewsAndTheKindFilter)
{
    const auto* bar = form()->findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    qv::test::ExpectPicturedToolBar(*bar);
    COstData* a = floats("a", 16, 12);
    floats("b", 4, 1);
    ASSERT_TRUE(C2d::DisplayWindow(a, 2, 100.0f, 1));
    flush();
    form()->UpdateDesktop();
    EXPECT_EQ(iconOf("a"), 3);
    EXPECT_EQ(iconOf("b"), 1);
    ASSERT_TRUE(C1d::DisplayWindow(a, 2, -1));
    flush();
    // "a" is now in a 2-D and a 1-D window, so its icon changes from 3 to the shared 12.
    form()->UpdateDesktop();
    EXPECT_EQ(iconOf("a"), 12);
    // Only 1-D windows: "a" shows as 1-D, "b" (in no view) drops out.
    // The kind menu answers "1d" in exclusive mode.
    std::vector<QString> offered;
    // The hook stands in for the user: it gets the filled menu and returns the entry to choose, or
    // null for none, so no popup waits for input.
    CFormDesktop::KindMenuHook() = [&](QMenu& menu) -> QAction* {
        QAction* pick = nullptr;
        for (QAction* a : menu.actions()) {
            offered.push_back(a->text());
            if (a->data().toInt() == 25136)
                pick = a;
        }
        return pick;
    };
    form()->handle(25145);
    // The hook outlives this test while its lambda refers to a local vector, so it is cleared as
    // soon as the command is done.
    CFormDesktop::KindMenuHook() = nullptr;
    EXPECT_EQ(offered, (std::vector<QString> { "binary", "1d", "2d" }));
    EXPECT_EQ(form()->KindMask(), 2u);
    EXPECT_EQ(listed(), std::vector<std::string> { "a" });
    // Only the 1-D flag passes the mask, so "a" shows the plain 1-D icon although its 2-D window
    // is still open.
    EXPECT_EQ(iconOf("a"), 2);
    form()->handle(25135);
    // The 2-D view made its working arrays; they show as reserved.
    EXPECT_EQ(listed(), (std::vector<std::string> { "a", "b", "roi_fill", "roi_mask" }));
    EXPECT_EQ(iconOf("roi_mask"), 0);
    // Toggling "binary" off leaves the arrays shown in some view.
    CFormDesktop::KindMenuHook() = [](QMenu& menu) -> QAction* {
        for (QAction* a : menu.actions())
            if (a->data().toInt() == 25139)
                return a;
        return nullptr;
    };
    form()->handle(25144);
    CFormDesktop::KindMenuHook() = nullptr;
    EXPECT_EQ(listed(), std::vector<std::string> { "a" });
}

TEST_F(Desktop, SelectionIsTheToolsSourceAndUpOnTheFirstRowKeepsIt)
{
    COstData* a = floats("a", 2, 1);
    COstData* b = floats("b", 2, 1);
    form()->UpdateDesktop();
    // Choosing a row also sets bit 1 in the array's own selection, which is what the checks read;
    // the highlight in the list alone would not prove it.
    choose({ "a" });
    EXPECT_EQ(a->GetSelection() & 1, 1u);
    EXPECT_EQ(b->GetSelection() & 1, 0u);
    form()->handle(25514); // Up on the first row
    EXPECT_TRUE(row("a")->isSelected());
    EXPECT_EQ(a->GetSelection() & 1, 1u);
    // Down moves the choice instead of extending it: "a" loses both its highlight and its
    // selection bit when "b" gains them.
    form()->handle(25194); // Down
    EXPECT_FALSE(row("a")->isSelected());
    EXPECT_TRUE(row("b")->isSelected());
    EXPECT_EQ(a->GetSelection() & 1, 0u);
    EXPECT_EQ(b->GetSelection() & 1, 1u);
    // With names only, the status shows the chosen array's declaration.
    form()->handle(25182);
    form()->OnClick();
    std::string decl;
    b->GetDeclaration(decl);
    EXPECT_EQ(form()->StatusText().toStdString(), decl);
    form()->handle(25177);
}

TEST_F(Desktop, OpeningPassesOverShownArraysAndEmptyOnes)
{
    COstData* a = floats("a", 8, 6);
    COstData* b = floats("b", 5, 7);
    // An x size of 0 makes an array with a name but no elements to show.
    COstData* empty = qv::globalDataSpace().NewData(qv::kTypeR4, 0, 1, 1, 1, 1, 1, "empty");
    ASSERT_TRUE(C2d::DisplayWindow(a, 2, 100.0f, 1));
    flush();
    form()->UpdateDesktop();
    choose({ "a", "b", "empty" });
    // One command for three chosen arrays: "b" gets a 2-D window, "a" keeps the single one it has,
    // and "empty" gets none. The passed-over rows do not stop the others.
    form()->handle(25187);
    flush();
    EXPECT_EQ(viewsOf(a), 1);
    EXPECT_EQ(viewsOf(b), 1);
    EXPECT_EQ(viewsOf(empty), 0);
    EXPECT_EQ(qv::globalWindowSpace().GetViewFlags(b) & 4, 4);
    COstData* c = floats("c", 9, 1);
    form()->UpdateDesktop();
    choose({ "c" });
    // The channel has to be chosen before the window is opened, because it applies to windows made
    // afterwards.
    form()->handle(25040); // I channel for new windows
    form()->handle(25186);
    flush();
    EXPECT_EQ(qv::globalWindowSpace().GetViewFlags(c) & 2, 2);
    CMdiView* v = qv::globalWindowSpace().FindView(c, 0x200000);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->GetIqmp(0), 0);
    form()->handle(25047);
}

TEST_F(Desktop, EditAndDoubleClick)
{
    COstData* a = floats("a", 3, 2);
    form()->UpdateDesktop();
    choose({ "a" });
    form()->OnDblClick();
    flush();
    // A double click opens the edit window, the kind behind flag 0x100.
    EXPECT_EQ(qv::globalWindowSpace().GetViewFlags(a) & 0x100, 0x100);
    // A second double click brings that window forward instead of opening another.
    form()->OnDblClick();
    flush();
    EXPECT_EQ(viewsOf(a), 1);
}

TEST_F(Desktop, DuplicateAddsAUniqueCopy)
{
    COstData* a = floats("a", 4, 2);
    form()->UpdateDesktop();
    choose({ "a" });
    // The list is checked below without a call to UpdateDesktop, so the command itself has to
    // refresh it.
    form()->handle(25018);
    COstData* copy = qv::globalDataSpace().FindData("a.");
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->GetBytes(), a->GetBytes());
    EXPECT_EQ(std::memcmp(copy->GetBuffer(), a->GetBuffer(), a->GetBytes()), 0);
    // Equal bytes alone would also hold if both arrays shared one buffer; different addresses
    // prove a real copy.
    EXPECT_NE(copy->GetBuffer(), a->GetBuffer());
    EXPECT_EQ(listed(), (std::vector<std::string> { "a", "a." }));
}

TEST_F(Desktop, DeclareKeepsOneArrayWhoseUndoHoldsTheFirstValue)
{
    // Declaring "pi" again must not add a "pi." as making a second array of that name would. The
    // existing array is reused and its former value goes into the undo, which therefore also holds
    // pi.
    form()->handle(25057);
    form()->handle(25057);
    form()->handle(25019);
    CDataSpace& space = qv::globalDataSpace();
    int named = 0;
    for (int i = 0; i < space.GetCount(); ++i)
        named += std::strcmp(space.GetData(i)->GetName(), "pi") == 0;
    EXPECT_EQ(named, 1);
    COstData* pi = space.FindData("pi");
    ASSERT_TRUE(pi);
    EXPECT_EQ(pi->GetType(), qv::kTypeR8);
    double value = 0, undone = 0;
    // The buffer has no type of its own, so its bytes are copied into a double before the
    // comparison.
    std::memcpy(&value, pi->GetBuffer(), sizeof value);
    EXPECT_EQ(value, M_PI);
    ASSERT_TRUE(pi->HasUndo());
    std::memcpy(&undone, pi->GetUndoBuffer(), sizeof undone);
    EXPECT_EQ(undone, M_PI);
    COstData* e = space.FindData("e");
    ASSERT_TRUE(e);
    std::memcpy(&value, e->GetBuffer(), sizeof value);
    EXPECT_EQ(value, std::exp(1.0));
    EXPECT_EQ(listed(), (std::vector<std::string> { "e", "pi" }));
}

TEST_F(Desktop, FreeUndoBuffersEmptiesEveryUndo)
{
    // The second declaration is what creates the undo; the first only makes the array.
    form()->handle(25057);
    form()->handle(25057);
    ASSERT_TRUE(qv::globalDataSpace().FindData("pi")->HasUndo());
    form()->handle(25180);
    EXPECT_FALSE(qv::globalDataSpace().FindData("pi")->HasUndo());
    // Only the undo goes: the array keeps its one 8-byte value.
    EXPECT_EQ(form()->StatusText(), "data space 8; undo space 0; total bytes 8");
}

TEST_F(Desktop, ItsMenuAndKeysReachTheChosenArrays)
{
    COstData* a = floats("a", 3, 2);
    COstData* b = floats("b", 3, 2);
    floats("c", 1, 1);
    qv::desktop().DisplayWindow();
    flush();
    ASSERT_TRUE(frame().isDesktopActive());
    choose({ "a" });
    QStringList tops;
    for (QAction* m : frame().menuBar()->actions())
        tops << m->text();
    EXPECT_TRUE(tops.contains("desk&top functions"));
    // A desktop function on the chosen array only: flip x of 0 1 2 / 3 4 5.
    EXPECT_TRUE(frame().RunCommand(25259));
    const auto* p = static_cast<const float*>(a->GetBuffer());
    EXPECT_EQ(std::vector<float>(p, p + 6), (std::vector<float> { 2, 1, 0, 5, 4, 3 }));
    // A flip that reached "b" as well would have put 2 here.
    EXPECT_EQ(static_cast<const float*>(b->GetBuffer())[0], 0.0f);
    // The desktop's keys as the main window holds them.
    auto key = [&](const char* text) {
        for (QAction* k : frame().actions())
            if (k->shortcut() == QKeySequence(QString::fromUtf8(text)))
                return k;
        // Both returns of the lambda must have the same type, and a bare nullptr would not match
        // QAction*.
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_TRUE(key("Ctrl+D"));
    // "a" is still the chosen array, so the copy is "a." and the other arrays stay as they are.
    key("Ctrl+D")->trigger();
    flush();
    EXPECT_EQ(listed(), (std::vector<std::string> { "a", "a.", "b", "c" }));
    choose({ "c" });
    ASSERT_TRUE(key("Del"));
    key("Del")->trigger();
    flush();
    EXPECT_EQ(qv::globalDataSpace().FindData("c"), nullptr);
    EXPECT_TRUE(qv::globalDataSpace().FindData("b"));
    ASSERT_TRUE(key("Ctrl+R"));
    key("Ctrl+R")->trigger();
    flush();
    EXPECT_TRUE(qv::renameTool().IsDisplayed());
}

// However the highlight moves (a click, a typed letter, Home, End, the arrow keys), the
// highlighted array is the chosen one, and the desktop's menu acts on it.
TEST_F(Desktop, TheChosenArrayFollowsTheHighlightForItsMenu)
{
    COstData* k1 = floats("k1", 3, 2);
    COstData* m2 = floats("m2", 3, 2);
    COstData* r = floats("r", 3, 2);
    qv::desktop().DisplayWindow();
    flush();
    ASSERT_TRUE(frame().isDesktopActive());
    CListBoxCtrl* list = form()->List();
    list->setFocus();
    // A click on the name: a typed letter searches the names.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(30, list->visualItemRect(row("k1")).center().y()));
    // Reads the choice from the data space, not from the list, so a highlight that moved without
    // telling the arrays is caught.
    const auto chosen = [] {
        std::vector<std::string> names;
        CDataSpace& space = qv::globalDataSpace();
        for (int i = 0; i < space.CountSel(1); ++i)
            names.push_back(space.GetSel(1, i)->GetName());
        return names;
    };
    ASSERT_EQ(chosen(), std::vector<std::string> { "k1" });
    // Each move starts from the row the one before it reached: "r" by letter, Home to "k1", End to
    // "r", Up to "m2", and so on. The last one ends on "r", which the menu commands below rely on.
    const struct {
        Qt::Key key;
        const char* highlighted;
    } moves[] = { { Qt::Key_R, "r" }, { Qt::Key_Home, "k1" }, { Qt::Key_End, "r" }, { Qt::Key_Up, "m2" },
        { Qt::Key_K, "k1" }, { Qt::Key_Down, "m2" }, { Qt::Key_R, "r" } };
    // Each typed letter starts a new search: no time is left to join it to the one before.
    const int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(0);
    for (const auto& move : moves) {
        SCOPED_TRACE(move.highlighted);
        const bool letter = move.key >= Qt::Key_A && move.key <= Qt::Key_Z;
        // With the interval at 0, a delay of 2 ms before a letter is enough to start a new search;
        // -1 leaves the other keys at the default delay.
        QTest::keyClick(list, move.key, Qt::NoModifier, letter ? 2 : -1);
        flush();
        ASSERT_EQ(list->selectedItems().size(), 1);
        EXPECT_EQ(list->selectedItems()[0]->text(0).toStdString(), move.highlighted);
        EXPECT_EQ(chosen(), std::vector<std::string> { move.highlighted });
    }
    QApplication::setKeyboardInputInterval(interval);
    // "rotate/+90" of the desktop's menu turns "r" (3 x 2 becomes 2 x 3), not "k1".
    QAction* rotate = menuEntry({ "desk&top functions", "rotate", "+90", "+90" });
    ASSERT_TRUE(rotate);
    ASSERT_TRUE(rotate->isEnabled());
    rotate->trigger();
    flush();
    EXPECT_EQ(r->GetRes(0), 2u);
    EXPECT_EQ(r->GetRes(1), 3u);
    EXPECT_EQ(k1->GetRes(0), 3u);
    EXPECT_EQ(m2->GetRes(0), 3u);
    // Sizes alone could miss a change, so the absence of an undo is checked on "k1" too.
    EXPECT_FALSE(k1->HasUndo());
    // "&duplicate" of its edit menu copies "r" only.
    QAction* duplicate = menuEntry({ "&edit", "&duplicate\tctrl d" });
    ASSERT_TRUE(duplicate);
    ASSERT_TRUE(duplicate->isEnabled());
    duplicate->trigger();
    flush();
    EXPECT_EQ(listed(), (std::vector<std::string> { "k1", "m2", "r", "r." }));
}

TEST_F(Desktop, PreferencesCarryTheBlock)
{
    const std::string text = globals->app.preferences.compose();
    // The leading line break makes sure that the block starts on a line of its own within the
    // complete preferences text. The value 1 matches the desktop that is open after SetUp.
    const auto at = text.find("\n// desktop options\nview_desktop= 1\n");
    EXPECT_NE(at, std::string::npos);
    EXPECT_NE(text.find("desktop_script_editor= "), std::string::npos);
}

} // namespace
} // namespace qv::test

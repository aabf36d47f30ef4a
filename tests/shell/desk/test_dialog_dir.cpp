// The data directory dialog run through the modal hooks: what it lists, what OK and Cancel
// leave on the arrays and windows, and its toolbar.

#include "tests/shell/desk/desk_fixture.h"

#include "core/element_type.h"
#include "core/mdi_view.h"
#include "shell/controls/controls.h"
#include "shell/desk/dialog_dir.h"
#include "shell/modal.h"
#include "tests/support/toolbar_pictures.h"
#include "views/oned/view1d.h"
#include "views/twod/view2d.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <functional>

namespace qv::test {
namespace {

// The selection bit most of these tests hand the dialog as its last argument. OK sets it on what
// was chosen, and the other bits of a selection must survive.
constexpr int kBit = 1024;

// Fixture that drives the real dialog widgets. rows() reads the list in display order, row() and
// click() find an entry by its text, and run() puts a test's step in place of the user while the
// dialog is up.
class DialogDir : public DeskFixture {
protected:
    void TearDown() override
    {
        // The hooks, the menu runner, the size unit and the details flag live outside any one
        // dialog. A test that switches to kbytes or to names only would otherwise change what the
        // next test sees.
        setModalHooks({});
        controls::SetMenuRunner(nullptr);
        CDialogDir::SizeUnit() = 0;
        CDialogDir::DetailsFlag() = 1;
        DeskFixture::TearDown();
    }
    // Runs the dialog; the step acts on it while it is up and answers its result.
    static int run(CDialogDir& dialog, const std::function<int(CDialogDir&)>& step)
    {
        ModalHooks hooks;
        // The cast is unchecked, so a step must not bring up a modal dialog of another class.
        hooks.dialog = [&](QDialog& d) { return step(static_cast<CDialogDir&>(d)); };
        setModalHooks(std::move(hooks));
        const int result = dialog.exec();
        // The hook holds the step by reference, so it has to be gone before run() returns.
        setModalHooks({});
        return result;
    }
    static std::vector<std::string> rows(const CDialogDir& d)
    {
        std::vector<std::string> out;
        for (int r = 0; r < d.List()->topLevelItemCount(); ++r)
            out.push_back(d.List()->topLevelItem(r)->text(0).toStdString());
        return out;
    }
    // The first row with that text, or null. Tests look a row up again after a command that may
    // rebuild the list instead of keeping the pointer.
    static QTreeWidgetItem* row(const CDialogDir& d, const char* name)
    {
        for (int r = 0; r < d.List()->topLevelItemCount(); ++r)
            if (d.List()->topLevelItem(r)->text(0) == name)
                return d.List()->topLevelItem(r);
        return nullptr;
    }
    static void click(CDialogDir& d, const char* name, Qt::KeyboardModifiers mods = {})
    {
        // A failed assertion here ends only this helper; the calling test goes on.
        QTreeWidgetItem* item = row(d, name);
        ASSERT_TRUE(item) << name;
        const QPoint at = d.List()->visualItemRect(item).center();
        // visualItemRect() answers in viewport coordinates, so the event goes to the viewport and
        // not to the list widget itself.
        QTest::mouseClick(d.List()->viewport(), Qt::LeftButton, mods, at);
    }
    static COstData* volume(const char* name, std::uint64_t nx, std::uint64_t ny,
        std::uint64_t nz, std::uint64_t nt)
    {
        // An r4 element takes four bytes, so the array holds nx * ny * nz * nt * 4 bytes.
        return qv::globalDataSpace().NewData(qv::kTypeR4, nx, ny, nz, nt, 1, 1, name);
    }
};

TEST_F(DialogDir, ListsArraysWithSizesTypeBytesAndTheSpaceText)
{
    volume("b", 4, 3, 2, 5); // 480 bytes
    volume("a", 384, 1, 1, 1); // 1536 bytes
    CDialogDir d(&frame(), "mu mag data", 0x1FF, 1, kBit);
    EXPECT_EQ(d.windowTitle(), "mu mag data");
    const auto* bar = d.findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    qv::test::ExpectPicturedToolBar(*bar);
    // "b" was created first, so this order comes from sorting by name and not from creation.
    EXPECT_EQ(rows(d), (std::vector<std::string> { "a", "b" }));
    QTreeWidgetItem* b = row(d, "b");
    EXPECT_EQ(b->text(1), "4x3x2x5");
    EXPECT_EQ(b->text(2), "r4");
    EXPECT_EQ(b->text(3), "480");
    // 480 + 1536 = 2016 bytes, with no undo buffers yet.
    EXPECT_EQ(d.StatusText(), "data space 2016; undo space 0; total space 2016");
    EXPECT_FALSE(d.OkButton()->isEnabled());
    // "res" keeps the unit; "bytes" steps it, and the choice outlives the dialog.
    d.OnColumnClick(1);
    EXPECT_EQ(row(d, "a")->text(3), "1536");
    d.OnColumnClick(3);
    EXPECT_EQ(d.List()->headerItem()->text(3), "kbytes");
    // 1536 / 1024 is 1.5 and shows as 2, so the size is not simply truncated. The total in the
    // status text, 2016 / 1024 or about 1.97, also shows as 2.
    EXPECT_EQ(row(d, "a")->text(3), "2");
    EXPECT_EQ(d.StatusText(), "data space 2; undo space 0; total space 2");
    CDialogDir second(&frame(), "x", 0x1FF, 0, kBit);
    EXPECT_EQ(second.List()->headerItem()->text(3), "kbytes");
    // Names only: the other columns go; the style is shared too.
    d.Command(25182);
    EXPECT_TRUE(d.List()->isColumnHidden(1));
    EXPECT_TRUE(d.List()->isHeaderHidden());
    CDialogDir third(&frame(), "x", 0x1FF, 0, kBit);
    EXPECT_TRUE(third.List()->isColumnHidden(3));
}

TEST_F(DialogDir, OkMarksTheChosenArraysOnlyAndReportsTheFirst)
{
    COstData* a = volume("a", 2, 1, 1, 1);
    COstData* b = volume("b", 3, 1, 1, 1);
    COstData* c = volume("c", 4, 1, 1, 1);
    // This makes 1025. OK must take away 1024 and leave the 1.
    a->SetSelection(kBit | 1); // chosen before; the desktop's bit 1 is not ours
    CDialogDir d(&frame(), "save data", 0x1FF, 0, kBit);
    // Without clearing, earlier choices show selected, yet "ok" waits for a click.
    EXPECT_TRUE(row(d, "a")->isSelected());
    EXPECT_FALSE(d.OkButton()->isEnabled());
    const int result = run(d, [&](CDialogDir& dlg) {
        // A plain click replaces the selection, which drops the preselected "a"; the Ctrl click
        // that follows adds "b" to "c".
        click(dlg, "c");
        EXPECT_TRUE(dlg.OkButton()->isEnabled());
        click(dlg, "b", Qt::ControlModifier);
        QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
        return dlg.result();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(d.ChosenCount(), 2);
    // List order, not click order.
    EXPECT_EQ(d.ChosenName(), "b");
    EXPECT_EQ(d.ChosenData(), b);
    EXPECT_EQ(d.ChosenWindow(), nullptr);
    // "a" was not among the final rows, so it loses 1024 and keeps bit 1.
    EXPECT_EQ(a->GetSelection(), 1u);
    EXPECT_EQ(b->GetSelection(), unsigned(kBit));
    EXPECT_EQ(c->GetSelection(), unsigned(kBit));
}

TEST_F(DialogDir, SingleChoiceClearsAtOnceAndCancelLeavesNothing)
{
    COstData* a = volume("a", 2, 1, 1, 1);
    COstData* b = volume("b", 2, 1, 1, 1);
    a->SetSelection(kBit);
    b->SetSelection(kBit | 2);
    // The fourth argument 1 asks for a single choice. In this mode the bit is taken off the arrays
    // without waiting for OK, so even a cancelled run leaves none of them marked.
    CDialogDir d(&frame(), "mu mag data", 511, 1, kBit);
    EXPECT_EQ(d.List()->selectionMode(), QAbstractItemView::SingleSelection);
    const int result = run(d, [&](CDialogDir& dlg) {
        click(dlg, "a");
        // The button is found by its object name "2"; pressing it ends the dialog as rejected.
        QTest::mouseClick(dlg.findChild<QPushButton*>("2"), Qt::LeftButton);
        return dlg.result();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(d.ChosenCount(), 0);
    EXPECT_EQ(a->GetSelection(), 0u);
    // Only kBit went: 1026 became 2.
    EXPECT_EQ(b->GetSelection(), 2u);
}

TEST_F(DialogDir, DoubleClickEndsWithThatRow)
{
    volume("a", 2, 1, 1, 1);
    COstData* b = volume("b", 2, 1, 1, 1);
    // A bit other than kBit shows that the dialog marks with whatever bit it was given.
    CDialogDir d(&frame(), "phase x data", 511, 1, 2048);
    const int result = run(d, [&](CDialogDir& dlg) {
        QTreeWidgetItem* item = row(dlg, "b");
        const QPoint at = dlg.List()->visualItemRect(item).center();
        QTest::mouseClick(dlg.List()->viewport(), Qt::LeftButton, {}, at);
        // The double click alone ends the dialog as OK would; the OK button is not touched.
        QTest::mouseDClick(dlg.List()->viewport(), Qt::LeftButton, {}, at);
        return dlg.result();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(d.ChosenCount(), 1);
    EXPECT_EQ(d.ChosenData(), b);
    EXPECT_EQ(b->GetSelection(), 2048u);
}

TEST_F(DialogDir, WindowListKeepsToTheMaskAndToItemsWithAView)
{
    COstData* a = volume("a", 6, 4, 3, 1);
    COstData* b = volume("b", 9, 1, 1, 1);
    ASSERT_TRUE(C2d::DisplayWindow(a, 2, 100.0f, 1));
    ASSERT_TRUE(C1d::DisplayWindow(b, 2, -1));
    flush();
    // An entry whose view has not been made yet.
    WindowItem* bare = qv::globalWindowSpace().NewData();
    // Name and kind would pass the mask, so the missing view is the one reason for leaving this
    // entry out.
    std::snprintf(bare->name, sizeof bare->name, "bare");
    bare->kind = CMdiView::kKind2d;

    // Masks in these high bits list windows, while 0x1FF lists arrays. A window list has two
    // columns.
    CDialogDir all(&frame(), "windows", 0xF0000, 0, 4);
    EXPECT_EQ(all.List()->columnCount(), 2);
    EXPECT_EQ(rows(all), (std::vector<std::string> { "a", "b" }));
    // The narrower mask drops the 1-D window of "b" and keeps the 2-D window of "a".
    CDialogDir only2d(&frame(), "windows", 0x20000, 0, 4);
    ASSERT_EQ(rows(only2d), std::vector<std::string> { "a" });
    QTreeWidgetItem* item = only2d.List()->topLevelItem(0);
    EXPECT_EQ(item->data(0, Qt::UserRole).toInt(), 3);
    WindowItem* viewOfA = qv::globalWindowSpace().FindView(a, 0x200000)->m_item;
    // The second column of a window row is the view's axis length as a plain decimal number.
    EXPECT_EQ(item->text(1), QString::number(qulonglong(viewOfA->view->AxisLength())));
    EXPECT_EQ(only2d.StatusText(), "");

    run(all, [&](CDialogDir& dlg) {
        click(dlg, "b");
        QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
        return dlg.result();
    });
    WindowItem* viewOfB = qv::globalWindowSpace().FindView(b, 0x200000)->m_item;
    EXPECT_EQ(all.ChosenCount(), 1);
    // In a window list the choice is reported as a window item and ChosenData() stays null, the
    // reverse of an array list.
    EXPECT_EQ(all.ChosenWindow(), viewOfB);
    EXPECT_EQ(all.ChosenData(), nullptr);
    EXPECT_EQ(all.ChosenName(), "b");
    // The mark goes on the window item. Masking with 4 ignores other selection bits the item may
    // carry.
    EXPECT_EQ(viewOfB->selection & 4, 4);
    EXPECT_EQ(viewOfA->selection & 4, 0);
    // The test put this entry into the global space by hand, so it takes it out again.
    qv::globalWindowSpace().DelData(bare);
}

TEST_F(DialogDir, FreesUndoBuffersAndDataAndFiltersByKind)
{
    COstData* a = volume("a", 8, 1, 1, 1);
    COstData* b = volume("b", 4, 4, 1, 1);
    volume("c", 2, 1, 1, 1);
    for (COstData* target : { a, b }) {
        // A one-element array is enough to give each target an undo buffer.
        COstData fresh;
        fresh.SetTypeRes(qv::kTypeR4, 1, 1, 1, 1, 1, 1);
        ASSERT_TRUE(fresh.Allocate());
        target->NewUndo("t", &fresh);
    }
    // Without an undo buffer at the start, the zero expected after the command would prove
    // nothing.
    ASSERT_GT(a->GetUndoBytes(), 0u);
    ASSERT_TRUE(C2d::DisplayWindow(b, 2, 100.0f, 1));
    flush();
    CDialogDir d(&frame(), "data", 0x1FF, 0, kBit);
    // No row is selected here, yet the undo buffers of both arrays go.
    d.Command(25180);
    EXPECT_EQ(a->GetUndoBytes(), 0u); // the first array of the space too
    EXPECT_EQ(b->GetUndoBytes(), 0u);
    EXPECT_NE(d.StatusText().toStdString().find("; undo space 0; total bytes "), std::string::npos);

    // The kind menu offers the data kinds; "2d" alone leaves the array in a 2-D view.
    std::vector<QString> offered;
    // Stands in for the popup: it notes the entries offered and answers the one whose data is
    // 25137, or null if that is not on the menu.
    controls::SetMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
        QAction* pick = nullptr;
        for (QAction* act : menu.actions()) {
            offered.push_back(act->text());
            if (act->data().toInt() == 25137)
                pick = act;
        }
        return pick;
    });
    d.Command(25145);
    EXPECT_EQ(offered, (std::vector<QString> { "binary", "1d", "2d" }));
    EXPECT_EQ(d.KindMask(), 4u);
    EXPECT_EQ(rows(d), std::vector<std::string> { "b" });
    // Back to the full mask, which lists "c" again. The selection below needs that row, since
    // row() would answer null under the 2-D filter.
    d.Command(25135);
    EXPECT_EQ(d.KindMask(), 0x1FFu);

    // Free data frees the selected rows' arrays and lists again.
    row(d, "c")->setSelected(true);
    d.Command(25179);
    flush();
    EXPECT_EQ(qv::globalDataSpace().FindData("c"), nullptr);
    EXPECT_EQ(row(d, "c"), nullptr);
    // "a" was not selected, so it outlives the free command.
    EXPECT_TRUE(row(d, "a"));
}

} // namespace
} // namespace qv::test

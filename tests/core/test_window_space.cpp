/*
 * Exercises a list of arrays and a list of windows acting on each other: which views show an
 * array, what a closing view does with its arrays, and how an array that leaves closes its views.
 * The fixture makes both lists the global ones; array() and open() fill them, and a view refers to
 * its arrays through raw pointers in its slots. A close runs through the base class into
 * FakeView::CloseWindow, which releases the view at once, so both lists can be checked after the
 * call. The fixture owns the views, so a released one can still be inspected.
 */
#include "core/data_space.h"
#include "core/kept_ref.h"
#include "core/window_space.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A view as the window space sees it: records redraws and commands; closing releases it
// from the spaces at once, as a platform view's destruction does.
class FakeView : public CMdiView {
public:
    explicit FakeView(int kind)
        : CMdiView(kind)
    {
    }
    int redraws = 0;
    bool lastRelayout = false;
    bool lastRescale = false;
    bool closed = false;
    // Makes CloseWindow throw before it releases anything, so the view stays listed.
    bool failOnClose = false;
    // The names of the arrays the view still showed when its close came: read through the
    // slots, so a record already destroyed fails under the address sanitizer.
    std::vector<std::string> shownAtClose;
    std::vector<int> commands;
    void HandleCommand(int id) override { commands.push_back(id); }

protected:
    void Redraw(bool relayout, bool rescale) override
    {
        ++redraws;
        lastRelayout = relayout;
        lastRescale = rescale;
    }
    void CloseWindow() override
    {
        if (failOnClose)
            throw "close failed";
        closed = true;
        // The names are taken before ReleaseFromSpaces, which empties the slots.
        for (const COstData* a : m_data)
            if (a)
                shownAtClose.emplace_back(a->GetName());
        ReleaseFromSpaces();
    }
};

class WindowSpaceTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order: the views go first, while both spaces still exist
    // and are still the global ones.
    CDataSpace data;
    CWindowSpace windows;
    qv::ScopedGlobalDataSpace globalData { data };
    qv::ScopedGlobalWindowSpace globalWindows { windows };
    qv::test::RecordingHostScope rec;
    std::vector<std::unique_ptr<FakeView>> views;

    void SetUp() override
    {
        data.InitReservedData();
        data.SetUniqueNames();
    }

    // Planes are 2 by 2, and nz times nt gives their number.
    COstData* array(const char* name, std::uint64_t nz = 1, std::uint64_t nt = 1)
    {
        return data.NewData(8, 2, 2, nz, nt, 1, 1, name);
    }

    FakeView* open(
        int kind, const char* name, COstData* a, COstData* b = nullptr, COstData* c = nullptr)
    {
        // Growing the vector moves the unique_ptrs, not the views, so earlier pointers from open
        // stay valid.
        views.push_back(std::make_unique<FakeView>(kind));
        FakeView* v = views.back().get();
        v->m_data[0] = a;
        v->m_data[1] = b;
        v->m_data[2] = c;
        WindowItem* item = windows.NewData();
        qv::CopyName(item->name, name);
        v->AttachItem(item);
        // The entry got its name after it was added, so the list is sorted again to put it in its
        // place.
        windows.SortList();
        return v;
    }
};

TEST_F(WindowSpaceTest, ViewFlagsSayWhereAnArrayIsShown)
{
    COstData* a = array("a");
    COstData* b = array("b");
    EXPECT_EQ(windows.GetViewFlags(a), 1); // no windows
    EXPECT_EQ(windows.GetViewFlags(nullptr), 0);
    open(CMdiView::kKindXy, "xy", b, a);
    open(CMdiView::kKind2d, "img", a);
    open(CMdiView::kKindRgb, "rgb", b, b, a);
    // a sits in the second slot of the xy view, the first of the image and the third of the RGB
    // view: one bit for each.
    EXPECT_EQ(windows.GetViewFlags(a), 0x14 | 0x80);
    EXPECT_EQ(windows.GetViewFlags(b), 0x8 | 0x20); // first matching slot of the RGB view only
    COstData* c = array("c");
    EXPECT_EQ(windows.GetViewFlags(c), 1);
    a->SetSelection(1);
    c->SetSelection(1);
    // a and c have the same selection; the flag mask alone tells the unshown c from the shown a.
    EXPECT_EQ(data.CountSelShown(1, 0x1), 1);
    EXPECT_EQ(data.GetSelShown(1, 0x1, 0), c);
    EXPECT_EQ(data.GetSelShown(1, 0x4, 0), a);
}

TEST_F(WindowSpaceTest, FindViewBySlot)
{
    COstData* a = array("a");
    COstData* b = array("b");
    FakeView* xy = open(CMdiView::kKindXy, "1", b, a);
    FakeView* img = open(CMdiView::kKind2d, "2", a);
    EXPECT_EQ(windows.FindView(a, 0x400000), xy);
    EXPECT_EQ(windows.FindView(a, 0x100000), img);
    // Both views of a match this wider mask; the one listed first, under the name "1", is
    // returned.
    EXPECT_EQ(windows.FindView(a, 0xf00000), xy);
    EXPECT_EQ(windows.FindView(b, 0x400000), nullptr);
    EXPECT_EQ(windows.FindView(b, 0x800000), nullptr);
    EXPECT_EQ(windows.FindView(nullptr, 0xf00000), nullptr);
}

TEST_F(WindowSpaceTest, FindDataSkipsUnnamedWindowsAndAnswersTheFirstInOrder)
{
    WindowItem* unnamed = windows.NewData();
    EXPECT_EQ(windows.FindData(""), nullptr);
    EXPECT_EQ(windows.FindData(nullptr), nullptr);
    COstData* a = array("a");
    open(CMdiView::kKind2d, "same", a);
    open(CMdiView::kKind1d, "same", a);
    open(CMdiView::kKind1d, "other", a);
    WindowItem* found = windows.FindData("same");
    ASSERT_NE(found, nullptr);
    // The two windows named "same" tie in the sort, so the test looks up which one is listed first
    // instead of assuming it.
    for (int i = 0; i < windows.GetCount(); ++i)
        if (std::strcmp(windows.GetData(i)->name, "same") == 0) {
            EXPECT_EQ(windows.GetData(i), found);
            break;
        }
    EXPECT_EQ(windows.GetData(0), unnamed); // the empty name sorts first
    EXPECT_EQ(windows.IsDataValid(found), 1);
    EXPECT_EQ(windows.DelData(unnamed), 1);
    // The pointer is no longer listed, so the second call answers 0 and removes nothing.
    EXPECT_EQ(windows.DelData(unnamed), 0);
    found->selection = 4;
    EXPECT_EQ(windows.CountSel(4), 1);
    EXPECT_EQ(windows.GetSel(4, 0), found);
    windows.ClearSel(4);
    EXPECT_EQ(windows.CountSel(4), 0);
}

TEST_F(WindowSpaceTest, DelAllImagesClosesEveryMatchingView)
{
    COstData* a = array("a");
    COstData* b = array("b");
    FakeView* e1 = open(CMdiView::kKindEdit, "e1", a);
    FakeView* img = open(CMdiView::kKind2d, "img", a);
    FakeView* e2 = open(CMdiView::kKindEdit, "e2", a);
    FakeView* eb = open(CMdiView::kKindEdit, "eb", b);
    FakeView* e3 = open(CMdiView::kKindEdit, "e3", a);
    // The list is sorted e1, e2, e3, eb, img, and each close removes an entry during the walk:
    // once e1 goes, e2 takes its position, and a plain step forward would skip it.
    windows.DelAllImages(a, CMdiView::kKindEdit);
    EXPECT_TRUE(e1->closed && e2->closed && e3->closed);
    EXPECT_FALSE(img->closed || eb->closed);
    EXPECT_EQ(windows.GetCount(), 2);
}

TEST_F(WindowSpaceTest, ClosingAnOwningViewRecyclesItsArray)
{
    COstData* a = array("mine");
    std::memset(a->GetBuffer(), 0, a->GetBytes());
    // A marker value that must turn up in the recycle bin's buffer, which shows that the contents
    // arrived there and not only the name.
    static_cast<float*>(a->GetBuffer())[0] = 4.5f;
    FakeView* owner = open(CMdiView::kKind2d, "mine", a);
    FakeView* edit = open(CMdiView::kKindEdit, "mine edit", a);
    // Only the owner is told to close; the edit view of the same array has to follow.
    owner->OnViewCancel();
    EXPECT_TRUE(edit->closed);
    EXPECT_EQ(windows.GetCount(), 0);
    EXPECT_EQ(data.FindData("mine"), nullptr);
    COstData* bin = data.FindData("recycle_bin");
    ASSERT_NE(bin, nullptr);
    EXPECT_EQ(static_cast<float*>(bin->GetBuffer())[0], 4.5f);
    EXPECT_STREQ(bin->GetUndoText(), "undo mine");
    EXPECT_EQ(owner->m_item, nullptr);
}

TEST_F(WindowSpaceTest, AnArrayDeletedWhileItsEditViewsCloseIsNotRecycledAgain)
{
    // The edit view owns the array too: closing it (from the owner's close) recycles and
    // deletes the array, so the owner finds it gone and must not touch it.
    COstData* a = array("shared");
    static_cast<float*>(a->GetBuffer())[0] = 7.0f;
    FakeView* owner = open(CMdiView::kKind2d, "shared", a);
    FakeView* edit = open(CMdiView::kKindEdit, "shared edit", a);
    COstData* other = array("other");
    owner->OnViewCancel();
    EXPECT_TRUE(edit->closed);
    EXPECT_EQ(owner->m_data[0], nullptr);
    EXPECT_EQ(data.FindData("shared"), nullptr);
    COstData* bin = data.FindData("recycle_bin");
    ASSERT_NE(bin, nullptr);
    EXPECT_STREQ(bin->GetUndoText(), "undo shared"); // recycled once, by the edit view
    EXPECT_EQ(static_cast<float*>(bin->GetBuffer())[0], 7.0f);
    EXPECT_EQ(data.FindData("other"), other);
    EXPECT_EQ(windows.GetCount(), 0);
}

TEST_F(WindowSpaceTest, FreeDataClosesTheViewOrDeletes)
{
    COstData* a = array("a");
    COstData* b = array("b");
    FakeView* v = open(CMdiView::kKindEdit, "grid", a);
    // FreeData answers 1 for both outcomes: here it closes the view and the array stays, while b,
    // shown nowhere, is deleted.
    EXPECT_EQ(FreeData(a), 1);
    EXPECT_TRUE(v->closed);
    EXPECT_EQ(data.FindData("a"), a); // an edit grid does not own its array
    EXPECT_EQ(FreeData(b), 1);
    EXPECT_EQ(data.FindData("b"), nullptr);
    // A record the space does not list is refused.
    COstData stranger;
    EXPECT_EQ(FreeData(&stranger), 0);
}

TEST_F(WindowSpaceTest, FreeDataRangeWithoutViewsRemovesAll)
{
    array("a");
    COstData* first = array("b1");
    array("b2");
    COstData* last = array("b3");
    array("c");
    // The ends may come in either order; here b3 precedes b1. The count of 2 also shows that
    // arrays without a view leave no recycle bin entry behind.
    EXPECT_EQ(FreeDataRange(last, first), 1);
    EXPECT_EQ(data.GetCount(), 2);
    EXPECT_NE(data.FindData("a"), nullptr);
    EXPECT_NE(data.FindData("c"), nullptr);
}

TEST_F(WindowSpaceTest, FreeDataRangeFreesTheRangeEvenWhenViewsShiftPositions)
{
    // "recycle_bin" sorts before the range: each owning view that closes inserts or refills
    // it, and positions move while the range is being freed.
    COstData* s1 = array("s1");
    COstData* s2 = array("s2");
    COstData* s3 = array("s3");
    array("t");
    for (COstData* s : { s1, s2, s3 })
        open(CMdiView::kKind2d, s->GetName(), s);
    FakeView* viewer = open(CMdiView::kKind1d, "plot", s2); // shows s2 too
    // A worked case of the shifting: with s1, s2, s3 at 0 to 2, closing s3's view inserts the bin
    // at 0 and pushes s2 from 1 to 2, so a walk down by position would go on to 1 and miss s2.
    EXPECT_EQ(FreeDataRange(s1, s3), 1);
    EXPECT_TRUE(viewer->closed);
    EXPECT_EQ(data.FindData("s1"), nullptr);
    EXPECT_EQ(data.FindData("s2"), nullptr);
    EXPECT_EQ(data.FindData("s3"), nullptr);
    EXPECT_NE(data.FindData("t"), nullptr);
    EXPECT_NE(data.FindData("recycle_bin"), nullptr);
    EXPECT_EQ(windows.GetCount(), 0);
}

TEST_F(WindowSpaceTest, RefreshRedrawsOnlyChangedArrays)
{
    COstData* a = array("a");
    COstData* b = array("b");
    FakeView* va = open(CMdiView::kKind2d, "va", a);
    FakeView* xy = open(CMdiView::kKindXy, "xy", b, a);
    FakeView* vb = open(CMdiView::kKind1d, "vb", b);
    // Only a changes. The xy view has it in the second slot and must still redraw, once; vb shows
    // b alone and stays as it is.
    a->SetModified(1);
    a->SetRescaleRequest(1);
    windows.RefreshViews();
    EXPECT_EQ(va->redraws, 1);
    EXPECT_EQ(xy->redraws, 1);
    EXPECT_EQ(vb->redraws, 0);
    EXPECT_TRUE(va->lastRescale);
    EXPECT_FALSE(va->lastRelayout);
}

TEST_F(WindowSpaceTest, CommandsGoOncePerSlot)
{
    COstData* a = array("a");
    FakeView* rgb = open(CMdiView::kKindRgb, "rgb", a, nullptr, a);
    FakeView* other = open(CMdiView::kKind2d, "other", array("b"));
    // a is in slots 0 and 2, so the view receives the command twice.
    windows.SendCommand(a, 32771);
    EXPECT_EQ(rgb->commands, (std::vector<int> { 32771, 32771 }));
    EXPECT_TRUE(other->commands.empty());
    SendWindowCommand(other->m_item, 5);
    EXPECT_EQ(other->commands, std::vector<int> { 5 });
    // An entry of kind 0 receives no commands: 6 is dropped and the count stays at 1.
    other->m_item->kind = 0;
    SendWindowCommand(other->m_item, 6);
    EXPECT_EQ(other->commands.size(), 1u);
}

TEST_F(WindowSpaceTest, AFailingCloseIsReportedWithItsLocation)
{
    FakeView* v = open(CMdiView::kKind2d, "v", array("a"));
    v->failOnClose = true;
    // Queues the host's reply to the question that the failure raises; the question's text must
    // carry the name of the closing method.
    rec->answers = { false };
    v->OnViewCancel();
    ASSERT_EQ(rec->questions.size(), 1u);
    EXPECT_NE(rec->questions[0].find("\tCMdiView::OnViewCancel\n"), std::string::npos);
    // CloseWindow threw before ReleaseFromSpaces, so the window remains.
    EXPECT_EQ(windows.GetCount(), 1);
}

TEST_F(WindowSpaceTest, CompanionArraysFollowTheWindowName)
{
    COstData* level = array("img.level");
    // No view shows this array, so the window's name is the only link to it.
    array("img.window");
    FakeView* v = open(CMdiView::kKind2d, "img", level);
    EXPECT_EQ(data.FindLevelData(v->m_item), level);
    EXPECT_STREQ(data.FindWindowData(v->m_item)->GetName(), "img.window");
}

TEST_F(WindowSpaceTest, StackPositionsAndScrollLengths)
{
    COstData* a = array("a", 4, 3); // z 4, t 3
    COstData* b = array("b", 6, 2);
    FakeView* xy = open(CMdiView::kKindXy, "xy", a, b);
    // With no scroll axis set the length is 0 and a position passes through unchanged.
    EXPECT_EQ(xy->AxisLength(), 0u);
    EXPECT_EQ(xy->StackIndex(a, 9), 9u);
    xy->m_scrollAxis = CMdiView::kScrollZ;
    // The longer of the two arrays decides: z 6 against 4.
    EXPECT_EQ(xy->AxisLength(), 6u);
    xy->m_position[1] = 1; // t
    // z = 5 mod 4 = 1 in a's own sizes (z 4): 1 + 4 * 1, inside a's 12 planes
    EXPECT_EQ(xy->StackIndex(a, 5), 5u);
    xy->m_scrollAxis = CMdiView::kScrollT;
    xy->m_position[0] = 2;
    // t = 4 mod 2 = 0 in b, z 2 of b's 6: 2 + 6 * 0
    EXPECT_EQ(xy->StackIndex(b, 4), 2u);
    xy->m_scrollAxis = CMdiView::kScrollAll;
    // All planes count as one axis: 4 * 3 and 6 * 2 both make 12, so position 13 wraps to 13 - 12
    // = 1.
    EXPECT_EQ(xy->AxisLength(), 12u);
    EXPECT_EQ(xy->StackIndex(a, 13), 1u);
    FakeView* rgb = open(CMdiView::kKindRgb, "rgb", a, nullptr, nullptr);
    rgb->m_scrollAxis = CMdiView::kScrollT;
    EXPECT_EQ(rgb->AxisLength(), 3u);
    FakeView* edit = open(CMdiView::kKindEdit, "edit", a);
    // The plain record of an edit view steps through its one array's planes.
    edit->m_scrollAxis = CMdiView::kScrollZ;
    EXPECT_EQ(edit->AxisLength(), 4u);
    EXPECT_EQ(edit->GetIqmp(3), 0);
    EXPECT_EQ(edit->m_item->kind, CMdiView::kKindEdit);
    EXPECT_EQ(edit->m_item->view, edit);
}

} // namespace

namespace {

TEST_F(WindowSpaceTest, AnArrayLeavingTheSpaceClosesEveryViewOfItFirst)
{
    // However the array leaves the global space, every view that shows it in any slot closes
    // while the record still exists, keeping its other arrays (even a view that owns its
    // data), and no view holds the array afterwards.
    struct Case {
        const char* how;
        std::function<void(COstData*)> remove;
    } cases[] = {
        { "DelData of the record", [&](COstData* a) { data.DelData(a); } },
        { "DelData by name", [&](COstData* a) { data.DelData(a->GetName()); } },
        { "DelData by position", [&](COstData* a) { data.DelData(data.GetIndex(a->GetName())); } },
    };
    // The rounds share the spaces and reuse the same names, so each must end with both lists
    // empty; hence the close and the delete at its end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        COstData* a = array("gone");
        COstData* keep = array("kept");
        FakeView* image = open(CMdiView::kKind1d, "image", a);
        FakeView* plot = open(CMdiView::kKindXy, "plot", keep, a);
        FakeView* grid = open(CMdiView::kKindEdit, "grid", a);
        FakeView* other = open(CMdiView::kKind2d, "other", keep);
        c.remove(a);
        for (FakeView* v : { image, plot, grid }) {
            EXPECT_TRUE(v->closed);
            EXPECT_EQ(v->m_item, nullptr);
            for (const COstData* slot : v->m_data)
                EXPECT_EQ(slot, nullptr);
        }
        // The names were read through the slots during the close, so the records still existed
        // then.
        EXPECT_EQ(image->shownAtClose, std::vector<std::string> { "gone" });
        EXPECT_EQ(plot->shownAtClose, (std::vector<std::string> { "kept", "gone" }));
        EXPECT_FALSE(other->closed);
        EXPECT_EQ(data.FindData("gone"), nullptr);
        EXPECT_EQ(data.FindData("kept"), keep) << "the closing plot kept its other array";
        EXPECT_EQ(data.FindData("recycle_bin"), nullptr) << "nothing was recycled";
        EXPECT_EQ(windows.GetCount(), 1);
        other->CloseKeepingData();
        data.DelData(keep);
    }
}

TEST_F(WindowSpaceTest, AViewWhoseCloseFailsLetsGoOfTheArrayThatGoes)
{
    COstData* a = array("a");
    FakeView* stuck = open(CMdiView::kKindRgb, "rgb", a, array("b"), a);
    stuck->failOnClose = true;
    rec->answers = { false };
    // a fills two slots and b one. The failed close leaves the view listed, so both pointers to a
    // must be cleared or they would dangle, while b stays.
    data.DelData(a);
    EXPECT_EQ(windows.GetCount(), 1) << "still listed";
    EXPECT_EQ(stuck->m_data[0], nullptr);
    EXPECT_NE(stuck->m_data[1], nullptr);
    EXPECT_EQ(stuck->m_data[2], nullptr);
}

TEST_F(WindowSpaceTest, ReleasingAViewHappensOnceAndEmptiesItsSlots)
{
    COstData* a = array("a");
    FakeView* v = open(CMdiView::kKind2d, "v", a);
    v->OnViewCancel();
    EXPECT_TRUE(v->IsReleased());
    EXPECT_EQ(v->m_data[0], nullptr);
    EXPECT_EQ(windows.GetCount(), 0);
    COstData* bin = data.FindData("recycle_bin");
    ASSERT_NE(bin, nullptr);
    EXPECT_STREQ(bin->GetUndoText(), "undo a");
    // A second close (the frame's deletion after the close) changes nothing.
    COstData* later = array("a");
    // The released view gets a fresh array in its slot, so that a second release would show as
    // that array being recycled.
    v->m_data[0] = later;
    v->OnViewCancel();
    EXPECT_EQ(data.FindData("a"), later);
    EXPECT_STREQ(bin->GetUndoText(), "undo a");
}

TEST_F(WindowSpaceTest, KeptReferencesAnswerNullOnceTheirSubjectHasGone)
{
    COstData* a = array("a");
    COstData* b = array("b");
    FakeView* v = open(CMdiView::kKind2d, "v", a);
    qv::DataRef da(a), db(b);
    qv::ViewRef view(v);
    qv::WindowRef item(v->m_item);
    EXPECT_EQ(da.get(), a);
    EXPECT_EQ(view.get(), v);
    EXPECT_EQ(item.get(), v->m_item);
    qv::ViewRef inputView(v);
    qv::DataRef input(a);
    // The view shows a, so the pair is accepted. The mismatch with b below clears both references.
    EXPECT_TRUE(qv::KeepShownInput(inputView, input));
    qv::DataRef notShown(b);
    EXPECT_FALSE(qv::KeepShownInput(inputView, notShown)) << "the view shows another array";
    EXPECT_EQ(inputView.get(), nullptr);
    EXPECT_EQ(notShown.get(), nullptr);

    // The view's close: the view object lives on, the references do not.
    v->CloseKeepingData();
    EXPECT_EQ(view.get(), nullptr);
    EXPECT_EQ(item.get(), nullptr);
    EXPECT_EQ(da.get(), a) << "the view closed keeping its array";
    data.DelData(a);
    EXPECT_EQ(da.get(), nullptr);
    // Only the reference to the deleted array turns null; db, on b, still answers.
    EXPECT_EQ(db.get(), b);
    // A record that is no entry of the global space is none to keep.
    COstData stranger;
    EXPECT_EQ(qv::DataRef(&stranger).get(), nullptr);
    EXPECT_EQ(qv::DataRef().get(), nullptr);
}

} // namespace

// The frame and view base: selection on activation, scrolling commands and timer, the axis
// mapping commands, closing with and without the data.

#include "tests/views/views_fixture.h"

#include "resources/command_ids.h"

#include "views/base/palette_menu.h"

#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

class ViewBaseTest : public qv::test::ViewsWidgetTest {
protected:
    CFrame2d* open(const char* name, std::uint64_t nz = 1, std::uint64_t nt = 1)
    {
        COstData* a = floats(name, 6, 4, nz, [](std::uint64_t i) { return float(i); }, nt);
        CFrame2d* f = C2d::DisplayWindow(a, 0, 100.0f, 0);
        EXPECT_TRUE(f);
        return f;
    }
    static bool selected(CFrame2d* f) { return f->m_item->selection & 2; }
    // A click on the frame's title bar with the keys held.
    static void click(CFrame2d* f, Qt::KeyboardModifiers keys)
    {
        QTest::mouseClick(f, Qt::LeftButton, keys, QPoint(f->width() / 2, 8));
    }
};

TEST_F(ViewBaseTest, ActivationSelectsWithShiftAndCtrl)
{
    CFrame2d* a = open("a");
    CFrame2d* b = open("b");
    CFrame2d* c = open("c");
    click(a, Qt::NoModifier);
    EXPECT_EQ(area.activeSubWindow(), a);
    EXPECT_TRUE(selected(a));
    EXPECT_FALSE(selected(b));
    click(b, Qt::ShiftModifier); // adds
    EXPECT_TRUE(selected(a));
    EXPECT_TRUE(selected(b));
    click(c, Qt::ControlModifier); // toggles on
    EXPECT_TRUE(selected(c));
    click(a, Qt::ControlModifier); // toggles only a off
    EXPECT_FALSE(selected(a));
    EXPECT_TRUE(selected(b));
    EXPECT_TRUE(selected(c));
    click(b, Qt::NoModifier); // a plain activation leaves only b
    EXPECT_FALSE(selected(a));
    EXPECT_TRUE(selected(b));
    EXPECT_FALSE(selected(c));
}

// What the tools hear: an activation that selects the window makes the selected windows their
// source, the view that takes the focus shows its array, a closed window and its array are
// forgotten.
TEST_F(ViewBaseTest, ActivationFocusAndClosingReachTheTools)
{
    CFrame2d* a = open("a");
    CFrame2d* b = open("b");
    COstData* bData = b->m_data[0];
    WindowItem* bItem = b->m_item;
    click(a, Qt::NoModifier);
    links.link.sourceKinds.clear();
    links.link.dataShown.clear();
    click(b, Qt::NoModifier);
    flush();
    EXPECT_EQ(links.link.sourceKinds, std::vector<int> { 2 });
    ASSERT_FALSE(links.link.dataShown.empty());
    EXPECT_EQ(links.link.dataShown.back(), bData);
    const int updates = links.link.updates;
    b->close();
    flush();
    EXPECT_EQ(links.link.windowsForgotten, std::vector<WindowItem*> { bItem });
    EXPECT_EQ(links.link.dataForgotten, std::vector<COstData*> { bData });
    EXPECT_GT(links.link.updates, updates);
}

TEST_F(ViewBaseTest, WindowsCannotBeMaximised)
{
    CFrame2d* f = open("a");
    EXPECT_FALSE(f->windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST_F(ViewBaseTest, StepCommandsWrapAndShowThePosition)
{
    CView2d* v = viewOf(open("s", 2, 3));
    v->handle(25460); // scroll all
    v->handle(qv::CmdScrollPrior); // from the first place back to the last
    ASSERT_EQ(v->m_position[0], 1u);
    ASSERT_EQ(v->m_position[1], 2u);
    v->handle(25462); // next
    EXPECT_EQ(v->m_position[0], 0u);
    EXPECT_EQ(v->m_position[1], 0u);
    EXPECT_EQ(v->StatusText(), "[0][0]");
    v->handle(25464); // prior
    EXPECT_EQ(v->m_position[0], 1u);
    EXPECT_EQ(v->m_position[1], 2u);
    v->handle(25469); // z
    v->handle(25462);
    EXPECT_EQ(v->m_position[0], 0u);
    EXPECT_EQ(v->m_position[1], 2u);
    ASSERT_TRUE(v->state(25469));
    EXPECT_TRUE(v->state(25469)->checked);
    EXPECT_FALSE(v->state(25466)->checked);
}

TEST_F(ViewBaseTest, PlayingRunsTheTimerAtTheLookPeriod)
{
    CView2d* v = viewOf(open("p", 4));
    v->handle(25461); // backward
    EXPECT_EQ(v->ScrollDirection(), -1);
    EXPECT_TRUE(v->TimerActive());
    EXPECT_EQ(v->TimerInterval(), 100);
    v->handle(25457); // 500 ms keeps the backward run
    EXPECT_EQ(v->ScrollDirection(), -1);
    EXPECT_EQ(v->TimerInterval(), 500);
    EXPECT_EQ(v->Look()->scrollTime, 500);
    v->handle(25465); // stop
    EXPECT_EQ(v->ScrollDirection(), 0);
    EXPECT_FALSE(v->TimerActive());
    // A period command on a stopped view starts it forward; a period of 0 runs at 100 ms.
    v->SetScrollTimer(0);
    EXPECT_EQ(v->TimerInterval(), 100);
    v->KillScrollTimer();
    v->handle(25458); // 50 ms
    EXPECT_EQ(v->ScrollDirection(), 1);
    QSignalSpy spy(v, &CViewBase::stepped);
    ASSERT_TRUE(spy.wait(2000));
    EXPECT_GE(v->m_position[0], 1u);
    v->handle(25465);
}

TEST_F(ViewBaseTest, OrientationCommandsMapTheAxes)
{
    COstData* a = floats("m", 4, 3, 2, [](std::uint64_t i) { return float(i); }, 5);
    CView2d* v = viewOf(C2d::DisplayWindow(a, 0, 100.0f, 0));
    v->handle(25403); // mode 9
    const auto& m = v->Mapping();
    const std::int64_t dims[4] = { 2, 5, 4, 3 }, strides[4] = { 12, 24, 1, 4 };
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(m.dims[k], dims[k]) << k;
        EXPECT_EQ(m.strides[k], strides[k]) << k;
    }
    EXPECT_TRUE(v->state(25403)->checked);
}

TEST_F(ViewBaseTest, ClosingDeletesTheDataUnlessKept)
{
    CView2d* del = viewOf(open("gone"));
    CView2d* keep = viewOf(open("kept"));
    del->handle(25515);
    keep->handle(25516);
    flush();
    EXPECT_EQ(data.FindData("gone"), nullptr);
    COstData* bin = data.FindData("recycle_bin");
    ASSERT_TRUE(bin);
    EXPECT_STREQ(bin->GetUndoText(), "undo gone");
    EXPECT_NE(data.FindData("kept"), nullptr);
    EXPECT_EQ(windows.GetCount(), 0);
}

TEST_F(ViewBaseTest, PlaceFrameFromStoredValues)
{
    CFrame2d* f = open("a");
    const QRect before = f->geometry();
    f->PlaceFrame(50, 10, 50, 300, false); // top equal to bottom: nothing
    EXPECT_EQ(f->geometry(), before);
    f->PlaceFrame(100, 40, 300, 340, false);
    EXPECT_EQ(f->geometry(), QRect(40, 100, 300, 200));
    f->PlaceFrame(700, 900, 1100, 1300, false); // clamped into the area
    EXPECT_LE(f->geometry().bottom(), area.viewport()->height());
}

} // namespace

namespace {

TEST_F(ViewBaseTest, PaletteMenuNamesInTheActions)
{
    data.NewData(4, 256, 3, 1, 1, 1, 1, "mine");
    QMenu menu;
    qv::views::AppendPaletteMenu(&menu, 1031);
    QStringList names;
    QMenu* blackBody = nullptr;
    for (QAction* a : menu.actions()) {
        names << a->text();
        if (a->menu())
            blackBody = a->menu();
    }
    EXPECT_EQ(names, (QStringList { "grey", "awave", "aaasmo", "black body", "spectrum", "thallium",
                         "jet", "load from file...", "mine" }));
    ASSERT_TRUE(blackBody);
    ASSERT_EQ(blackBody->actions().size(), 4);
    EXPECT_EQ(blackBody->actions()[1]->text(), "red");
    EXPECT_EQ(blackBody->actions()[1]->data().toInt(), 1035);
    EXPECT_EQ(menu.actions().last()->data().toInt(), 1043);
}

} // namespace

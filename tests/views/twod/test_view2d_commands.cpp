// The 2-D view's commands on a live view: zoom steps, fits, concatenation in front, select
// all, duplicates, the statistics and profile commands through the view; copy and save from
// every data view kind.

#include "tests/views/views_fixture.h"

#include "resources/command_ids.h"

#include "core/ost_data.h"
#include "views/model/twod_mouse.h"
#include "views/oned/view1d.h"
#include "views/rgb/viewrgb.h"
#include "views/tool_hooks.h"
#include "views/xy/viewxy.h"

#include <QMenu>

namespace {

using namespace qv::views;

class View2dCommandsTest : public qv::test::ViewsWidgetTest {
protected:
    CView2d* open(COstData* a, float zoom = 100.0f)
    {
        CView2d* v = viewOf(C2d::DisplayWindow(a, 0, zoom, 0));
        EXPECT_TRUE(v);
        v->repaint();
        return v;
    }
};

TEST_F(View2dCommandsTest, ZoomOutStopsAtOnePercentAndFitXKeepsPanY)
{
    COstData* a = floats("img", 256, 40, 1, [](std::uint64_t i) { return float(i % 13); });
    CView2d* v = open(a);
    CLookPlane& p = v->Look()->PalPlane();
    p.zoomX = p.zoomY = 1.5f;
    v->handle(25541);
    EXPECT_FLOAT_EQ(p.zoomX, 1.0f);
    v->handle(25541);
    EXPECT_FLOAT_EQ(p.zoomY, 1.0f);
    v->m_item->width = 512;
    p.panX = 7;
    p.panY = 9;
    v->handle(25536);
    EXPECT_FLOAT_EQ(p.zoomX, 200.0f);
    EXPECT_FLOAT_EQ(p.zoomY, 200.0f);
    EXPECT_EQ(p.panX, 0);
    EXPECT_EQ(p.panY, 9);
}

TEST_F(View2dCommandsTest, CatFrontKeepsThePlaneOnShow)
{
    COstData* a = floats("a", 5, 4, 4, [](std::uint64_t i) { return float(i); });
    floats("b", 5, 4, 3, [](std::uint64_t i) { return 500.0f + float(i); });
    CView2d* v = open(a);
    v->handle(qv::CmdScrollNext); // two planes on
    v->handle(qv::CmdScrollNext);
    ASSERT_EQ(v->m_position[0], 2u);
    const float shown = static_cast<const float*>(a->GetBuffer())[2 * 20 + 7];
    // the item of the "front" submenu names b
    QMenu popup;
    popup.addMenu(QStringLiteral("concatenate"));
    v->UpdateMenu(&popup);
    QAction* front = nullptr;
    for (QAction* sub : popup.actions()[0]->menu()->actions())
        if (sub->text() == QStringLiteral("front"))
            for (QAction* item : sub->menu()->actions())
                if (item->text() == QStringLiteral("b"))
                    front = item;
    ASSERT_TRUE(front);
    front->trigger();
    EXPECT_EQ(a->GetRes(2), 7u);
    EXPECT_EQ(v->m_position[0], 5u);
    EXPECT_FLOAT_EQ(static_cast<const float*>(a->GetBuffer())[5 * 20 + 7], shown);
    EXPECT_EQ(v->StatusText(), "cat front complete");
}

TEST_F(View2dCommandsTest, SelectAllDuplicateAndStatistics)
{
    COstData* a = floats("a", 128, 64, 5, [](std::uint64_t i) { return float(i % 17); });
    CView2d* v = open(a);
    v->handle(25430);
    std::vector<double> xs, ys;
    ReadRoiPoints(*RoiArrayOf(4), 2, xs, ys);
    EXPECT_EQ(xs, (std::vector<double> { 0, 127 }));
    EXPECT_EQ(ys, (std::vector<double> { 0, 63 }));
    // Alt+Enter with the ROI defined: one history line per plane
    v->handle(qv::CmdScrollInZ); // "scroll/in z"
    ASSERT_EQ(v->m_scrollAxis, CMdiView::kScrollZ);
    const std::size_t before = rec->historyLog().size();
    v->handle(25132);
    const std::string lines = rec->historyLog().substr(before);
    std::size_t ends = 0;
    for (std::size_t at = lines.find("\r\n"); at != std::string::npos; at = lines.find("\r\n", at + 2))
        ++ends;
    EXPECT_EQ(ends, 5u) << lines;
    EXPECT_EQ(lines.rfind("[][][0] ", 0), 0u) << lines;
    EXPECT_EQ(v->StatusText().rfind(" mean=", 0), 0u);

    v->handle(25018);
    v->handle(25018);
    EXPECT_TRUE(data.FindData("a."));
    EXPECT_TRUE(data.FindData("a.."));
}

TEST_F(View2dCommandsTest, ProfileCommandsOpenOneDimensionalPlots)
{
    COstData* a = floats("a", 30, 20, 3, [](std::uint64_t i) { return float(i % 29); });
    CView2d* v = open(a);
    std::vector<COstData*> plots;
    links.link.openPlot1d = [&](COstData* p, int) {
        plots.push_back(p);
        return windows.NewData();
    };
    v->handle(25060); // define a profile
    EXPECT_EQ(twoD().defineKind, 10);
    QTest::mousePress(v, Qt::LeftButton, {}, QPoint(v->ImageOriginX() + 2, v->ImageOriginY() + 3));
    QMouseEvent e(QEvent::MouseMove, QPointF(v->ImageOriginX() + 12, v->ImageOriginY() + 3), QPointF(),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v, &e);
    QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(v->ImageOriginX() + 12, v->ImageOriginY() + 3));
    v->handle(25020); // Enter in profile mode plots it
    ASSERT_EQ(plots.size(), 1u);
    EXPECT_STREQ(plots[0]->GetName(), "a_p00");
    EXPECT_EQ(plots[0]->GetRes(0), 11u);
    v->handle(25017); // pointer: Enter plots through the planes
    v->handle(qv::CmdScrollInZ); // "scroll/in z"
    ASSERT_EQ(v->m_scrollAxis, CMdiView::kScrollZ);
    v->handle(25020);
    ASSERT_EQ(plots.size(), 2u);
    EXPECT_EQ(plots[1]->GetRes(0), 3u);
}

// Copy and save as the main frame runs them (the first target offering a state runs the
// command): every data view takes them and hands itself to the copy and save tools. The RGB
// view's copy is its own (the composite goes to the clipboard) and never reaches the copy tool.
TEST_F(View2dCommandsTest, CopyAndSaveReachTheToolsFromEveryKind)
{
    COstData* a = floats("a", 6, 4, 2, [](std::uint64_t i) { return float(i % 7); });
    COstData* x = floats("x", 5, 1, 1, [](std::uint64_t i) { return float(i); });
    COstData* y = floats("y", 5, 1, 1, [](std::uint64_t i) { return float(i * i); });
    COstData* g = floats("g", 6, 4, 2, [](std::uint64_t i) { return float(i % 3); });
    CFrame1d* f1 = C1d::DisplayWindow(x, -1, -1);
    CFrame2d* f2 = C2d::DisplayWindow(a, 0, 100.0f, 0);
    CFrameXy* fxy = CXy::DisplayWindow(x, y, 0, "parabola");
    CFrameRgb* frgb = CRgb::DisplayWindow(a, g, nullptr, "rgb");
    ASSERT_TRUE(f1 && f2 && fxy && frgb);
    struct Case {
        const char* kind;
        CViewBase* view;
        bool ownCopy;
    };
    const Case cases[] = {
        { "1-D", f1->GetView(), false },
        { "2-D", f2->GetView(), false },
        { "x-y", fxy->GetView(), false },
        { "RGB", frgb->GetView(), true },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.view) << c.kind;
        std::vector<std::pair<int, CMdiView*>> calls;
        links.link.copyView = [&](CMdiView& v) { calls.emplace_back(57634, &v); };
        links.link.saveView = [&](CMdiView& v) { calls.emplace_back(25069, &v); };
        for (int id : { 25069, 57634 }) {
            const std::optional<qv::CommandState> s = c.view->state(id);
            ASSERT_TRUE(s && s->enabled) << c.kind << " " << id;
            EXPECT_TRUE(c.view->handle(id)) << c.kind << " " << id;
        }
        std::vector<std::pair<int, CMdiView*>> want { { 25069, c.view } };
        if (!c.ownCopy)
            want.emplace_back(57634, c.view);
        EXPECT_EQ(calls, want) << c.kind;
    }
}

} // namespace

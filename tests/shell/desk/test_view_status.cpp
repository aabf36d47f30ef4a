// A 2-D view's results on the status line inside the whole shell: a command's result stays
// through the repaints that follow it, and the next user action in a view replaces it.

#include "tests/shell/desk/desk_fixture.h"

#include "views/model/twod_model.h"
#include "views/twod/view2d.h"

#include <QMdiArea>
#include <QTest>

namespace qv::test {
namespace {

class ViewStatus : public DeskFixture {
protected:
    CView2d* open(COstData* a)
    {
        CFrame2d* f = C2d::DisplayWindow(a, 2, 100.0f, 1);
        if (!f)
            return nullptr;
        frame().MdiArea()->setActiveSubWindow(f);
        flush();
        return static_cast<CView2d*>(f->widget());
    }
    std::string pane0() { return frame().StatusPaneText(0).toStdString(); }
};

TEST_F(ViewStatus, RoiStatisticsStayThroughRepaintsUntilTheNextKey)
{
    COstData* a = floats("a", 12, 8);
    CView2d* v = open(a);
    ASSERT_TRUE(v);
    // In a mode other than the pointer every paint has a read-out of its own to show (here
    // pan; without a ROI the statistics take the whole image).
    qv::views::SetOverlayMode2d(13);
    ASSERT_EQ(qv::views::GetOverlay2d(true), 13);
    ASSERT_TRUE(frame().RunCommand(25299)); // roi: mean and std, this slice
    const std::string result = pane0();
    ASSERT_EQ(result.rfind(" mean=", 0), 0u) << result;
    // The refresh after the command and any later paint leave the result in place.
    v->repaint();
    v->update();
    flush();
    QTest::qWait(20);
    EXPECT_EQ(pane0(), result);
    EXPECT_EQ(v->StatusText(), result);
    // A key in the view is the next user action: the read-out of the pixel the arrow moves
    // to follows.
    QTest::keyClick(v, Qt::Key_Right);
    flush();
    EXPECT_FALSE(frame().StatusHeld());
    EXPECT_NE(pane0(), result);
    EXPECT_EQ(v->StatusText(), pane0());
    qv::views::SetOverlayMode2d(0);
}

} // namespace
} // namespace qv::test

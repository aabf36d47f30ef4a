// The x-y view: lines of the two arrays (a shorter array repeats), the line count from
// "xy_ncolor", and the histogram command of a 2-D view opening its histogram as an x-y plot.

#include "tests/views/views_fixture.h"

#include "views/model/display_options.h"
#include "views/tool_hooks.h"
#include "views/xy/viewxy.h"

#include <QMdiSubWindow>

namespace {

int countColour(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
    return n;
}

class ViewXyTest : public qv::test::ViewsWidgetTest {
protected:
    CNewXy savedOptions = CNewXy::Instance();
    qv::views::ToolHooks savedHooks = qv::views::toolHooks();
    void TearDown() override
    {
        ViewsWidgetTest::TearDown();
        CNewXy::Instance() = savedOptions;
        qv::views::toolHooks() = savedHooks;
    }
    static CViewXy* viewOf(CFrameXy* f) { return f ? static_cast<CViewXy*>(f->widget()) : nullptr; }
};

TEST_F(ViewXyTest, OneLinePerRowOfTheLargerArrayWithNcolorTwo)
{
    struct Case {
        int ncolor;
        std::size_t lines;
    };
    COstData* x = floats("x", 100, 3, 1, [](std::uint64_t i) { return float(i % 100); });
    COstData* y = floats("y", 100, 5, 1, [](std::uint64_t i) { return float((i / 100) * 10 + i % 7); });
    for (const Case c : { Case { 2, 5 }, Case { 1, 1 } }) {
        CNewXy::Instance().ncolor = c.ncolor;
        auto look = CXy::NewLook(*x, *y);
        ASSERT_TRUE(look);
        EXPECT_EQ(look->lines.size(), c.lines) << c.ncolor;
    }
}

TEST_F(ViewXyTest, ShorterArrayRepeatsAndLinesAreDrawn)
{
    // x: 4 columns, y: 8 columns; points 4..7 reuse x columns 0..3, so no line reaches past
    // the x range the 4 columns span
    COstData* x = floats("xs", 4, 1, 1, [](std::uint64_t i) { return float(i); });
    COstData* y = floats("ys", 8, 1, 1, [](std::uint64_t i) { return float(i); });
    CNewXy::Instance().ncolor = 1;
    CViewXy* v = viewOf(CXy::DisplayWindow(x, y, 0, "plot"));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->m_data[0], x);
    EXPECT_EQ(v->m_data[1], y);
    const QImage& image = v->Image();
    ASSERT_FALSE(image.isNull());
    const QRgb bg = image.pixel(0, 0);
    // something other than the background is drawn
    EXPECT_LT(countColour(image, bg), image.width() * image.height());
}

TEST_F(ViewXyTest, F11OnATwoDViewOpensItsHistogram)
{
    qv::views::toolHooks().openXy = [](COstData* bx, COstData* by, const std::string& name) {
        return CXy::DisplayWindow(bx, by, 0, name) != nullptr;
    };
    COstData* a = floats("a", 7, 5, 1, [](std::uint64_t i) { return 0.5f + float(i % 4); });
    CView2d* v = ViewsWidgetTest::viewOf(C2d::DisplayWindow(a, 0, 1.0f, 0));
    ASSERT_NE(v, nullptr);
    const int before = int(area.subWindowList().size());
    v->HandleCommand(25415);
    ASSERT_EQ(int(area.subWindowList().size()), before + 1);
    COstData* bx = data.FindData("a_h00.x");
    COstData* by = data.FindData("a_h00.y");
    ASSERT_NE(bx, nullptr);
    ASSERT_NE(by, nullptr);
    const auto* counts = static_cast<const std::int32_t*>(by->GetBuffer());
    ASSERT_EQ(by->GetRes(0), 4u);
    EXPECT_EQ(counts[0] + counts[1] + counts[2] + counts[3], 35);
    EXPECT_EQ(counts[3], 8); // i % 4 == 3 for 8 of 35 pixels
    auto* xy = qobject_cast<CViewXy*>(area.subWindowList().back()->widget());
    ASSERT_NE(xy, nullptr);
    EXPECT_EQ(xy->m_data[0], bx);
    EXPECT_EQ(xy->m_data[1], by);
    // the second from the same view
    v->HandleCommand(25415);
    EXPECT_NE(data.FindData("a_h01.y"), nullptr);
}

} // namespace

// Forwarding to the selected windows, selecting all windows of a kind, lining windows up.

#include "tests/shell/model/model_fixture.h"

#include "shell/model/window_layout.h"

namespace qv::test {
namespace {

using Forwarding = ModelFixture;

TEST_F(Forwarding, SelectedWindowsTakeTheCommandUnlessTheirStateRefuses)
{
    COstData* a = floats("a", 4, 3);
    FakeView& image = window(CMdiView::kKind2d, "1 image", 2, { a });
    FakeView& refusing = window(CMdiView::kKind2d, "2 image", 2, { a });
    FakeView& chosen = window(CMdiView::kKind1d, "3 plot", 1, { a });
    FakeView& idle = window(CMdiView::kKindRgb, "4 rgb", 0, { a });
    refusing.disabled = { 25527 };

    ForwardToSelected(25527);
    EXPECT_EQ(image.received, std::vector<int> { 25527 });
    EXPECT_TRUE(refusing.received.empty());
    EXPECT_TRUE(chosen.received.empty());
    EXPECT_TRUE(idle.received.empty());

    // With the data desktop active, the windows chosen there take it.
    desktopActive = true;
    ForwardToSelected(25452);
    EXPECT_EQ(chosen.received, std::vector<int> { 25452 });
    EXPECT_EQ(image.received.size(), 1u);
}

TEST_F(Forwarding, MenuIdsTranslate)
{
    struct Case {
        int menu, command;
    } cases[] = { { 25257, 25020 }, { 25253, 25195 }, { 25256, 25198 }, { 25312, 25452 },
        { 25329, 25469 }, { 25345, 25503 }, { 25354, 25512 }, { 25364, 25529 }, { 25372, 25538 },
        { 25360, 25527 }, { 25362, 25528 }, { 25375, 25543 }, { 25298, 25428 }, { 25303, 25435 },
        { 25238, 0 }, { 25076, 0 } };
    for (const Case& c : cases)
        EXPECT_EQ(ForwardedCommand(c.menu), c.command) << c.menu;
}

TEST_F(Forwarding, SelectAllOfAKindKeepsOtherSelections)
{
    FakeView& plot = window(CMdiView::kKind1d, "1", 2, {});
    FakeView& image = window(CMdiView::kKind2d, "2", 0, {});
    FakeView& chosenImage = window(CMdiView::kKind2d, "3", 1, {});
    FakeView& rgb = window(CMdiView::kKindRgb, "4", 1, {});
    EXPECT_EQ(SelectAllOfKind(CMdiView::kKind2d).size(), 2u);
    EXPECT_EQ(plot.m_item->selection, 2);
    EXPECT_EQ(image.m_item->selection, 2);
    EXPECT_EQ(chosenImage.m_item->selection, 3);
    EXPECT_EQ(rgb.m_item->selection, 1);
}

TEST(WindowLayout, AlignTopSkipsAWindowHalfOutside)
{
    // Given out of order; sorted by left edge: a, c, b, e.
    const std::vector<FrameRect> frames = {
        { 0, 40, 100, 80 }, // a: stays, the row is at top 40 from x 100
        { 300, 5, 150, 60 }, // b: 400 + 75 > 460, stays
        { 200, 100, 300, 50 }, // c: 100 + 150 fits, goes to x 100
        { 350, 0, 60, 30 }, // e: tried at x 400 again, 430 fits
    };
    const std::vector<FrameRect> expect
        = { { 0, 40, 100, 80 }, { 300, 5, 150, 60 }, { 100, 40, 300, 50 }, { 400, 40, 60, 30 } };
    EXPECT_EQ(AlignTop(frames, 460), expect);
    EXPECT_TRUE(AlignTop({}, 460).empty());
}

TEST(WindowLayout, AlignLeftStacksByTopEdge)
{
    const std::vector<FrameRect> frames = {
        { 50, 200, 90, 100 }, // second by top: goes below the first, at y 70
        { 30, 20, 80, 50 }, // first: stays, the column is at left 30 from y 70
        { 10, 300, 70, 300 }, // third: 170 + 150 > 300, stays
    };
    const std::vector<FrameRect> expect
        = { { 30, 70, 90, 100 }, { 30, 20, 80, 50 }, { 10, 300, 70, 300 } };
    EXPECT_EQ(AlignLeft(frames, 300), expect);
}

TEST(WindowLayout, PlaceInsideMovesTheLeastAndCutsWhatIsTooLarge)
{
    // Area 800 x 500.
    const struct {
        FrameRect frame;
        FrameRect placed;
    } kCases[] = {
        { { 10, 20, 300, 200 }, { 10, 20, 300, 200 } }, // inside: stays
        { { 600, 20, 300, 200 }, { 500, 20, 300, 200 } }, // right edge out: moved left
        { { 10, 400, 300, 200 }, { 10, 300, 300, 200 } }, // bottom out: moved up
        { { -40, -5, 300, 200 }, { 0, 0, 300, 200 } }, // left and top out
        { { 700, 450, 900, 120 }, { 0, 380, 800, 120 } }, // wider than the area: cut to it
        { { 5, 5, 200, 640 }, { 5, 0, 200, 500 } }, // taller than the area
    };
    for (const auto& c : kCases)
        EXPECT_EQ(PlaceInside(c.frame, 800, 500), c.placed)
            << c.frame.left << "," << c.frame.top << " " << c.frame.width << "x" << c.frame.height;
}

} // namespace
} // namespace qv::test

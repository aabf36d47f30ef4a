// Setting the ROI arrays from data and gathering the pixels inside the 2-D ROI.

#include "arrayops/roi/roi_set.h"
#include "roi_test_util.h"

#include <string>

using namespace qv::test;

namespace {

// The thrown text of a throwing worker (empty when it did not throw).
template <class F> std::string Thrown(F&& f)
{
    // Only a const char* is caught, so an exception of another type leaves the helper and fails
    // the test. The text is copied into a std::string, which makes the comparisons below go by
    // content and not by pointer.
    try {
        f();
    } catch (const char* text) {
        return text;
    }
    return "";
}

} // namespace

class RoiSet : public RoiTest { };

TEST_F(RoiSet, OneDimensionalRoiKeepsTheOrderAndSwitchesThe1dViews)
{
    COstData s;
    // Three r4 values go in and only the first two come out, as i4. 12 stays before 4, so the pair
    // is not sorted into low and high ends.
    Fill(s, qv::kTypeR4, { 3, 1, 1, 1, 1, 1 }, { 12, 4, 9 });
    Set1dRoi(s);
    const COstData* x = space_.FindData("roi_x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->GetType(), qv::kTypeI4);
    EXPECT_EQ(ShapeOf(*x), (Shape { 2, 1, 1, 1, 1, 1 }));
    EXPECT_EQ(Values(*x), (std::vector<double> { 12, 4 }));
    EXPECT_STREQ(x->GetUndoText(), "undo set roi");
    EXPECT_EQ(CMdiView::MouseMode(CMdiView::kKind1d), 2);
    EXPECT_EQ(qv::Overlay1d(), 2);

    // One x value cannot give two ends. The refused call must leave the pair 12, 4 of the earlier
    // call in place.
    COstData one;
    Fill(one, qv::kTypeR4, { 1, 1, 1, 1, 1, 1 }, { 3 });
    EXPECT_EQ(Thrown([&] { Set1dRoi(one); }), "x resolution must be at least 2");
    EXPECT_TRUE(host_->historyContains("error caught: Set1dRoi:"));
    EXPECT_EQ(Values(*space_.FindData("roi_x")), (std::vector<double> { 12, 4 }));
}

TEST_F(RoiSet, TwoDimensionalKindsWriteTheirArraysAndModes)
{
    struct Case {
        const char* kind;
        Shape sourceShape;
        ElementType sourceType;
        std::vector<double> source;
        const char* array;
        ElementType type;
        Shape shape;
        std::vector<double> values;
        int mode;
    };
    // Complex values are listed as real, imaginary pairs, one pair per point. A real source for
    // "draw" gets imaginary parts of 0, so 1, 2, 3 becomes 1, 0, 2, 0, 3, 0. "draw" keeps every
    // point, whereas "ellip" drops its third and "x" takes just 9, 2 from the first row of a 2 x 2
    // source.
    const std::vector<Case> cases = {
        { "draw", { 5, 1, 1, 1, 1, 1 }, qv::kTypeComplexR4, { 0, 0, 4, 0, 4, 3, 2, 5, 0, 3 },
            "roi_draw", qv::kTypeComplexI4, { 5, 1, 1, 1, 1, 1 }, { 0, 0, 4, 0, 4, 3, 2, 5, 0, 3 },
            6 },
        { "draw", { 3, 1, 1, 1, 1, 1 }, qv::kTypeI2, { 1, 2, 3 }, "roi_draw", qv::kTypeComplexI4,
            { 3, 1, 1, 1, 1, 1 }, { 1, 0, 2, 0, 3, 0 }, 6 },
        { "ellip", { 3, 1, 1, 1, 1, 1 }, qv::kTypeComplexI2, { 1, 2, 7, 8, 9, 9 }, "roi_ellip",
            qv::kTypeComplexI4, { 2, 1, 1, 1, 1, 1 }, { 1, 2, 7, 8 }, 5 },
        { "rect", { 2, 1, 1, 1, 1, 1 }, qv::kTypeComplexR8, { 6, 5, 1, 0 }, "roi_rect",
            qv::kTypeComplexI4, { 2, 1, 1, 1, 1, 1 }, { 6, 5, 1, 0 }, 4 },
        { "x", { 2, 2, 1, 1, 1, 1 }, qv::kTypeN2, { 9, 2, 5, 5 }, "roi_x", qv::kTypeI4,
            { 2, 1, 1, 1, 1, 1 }, { 9, 2 }, 2 },
        { "y", { 1, 2, 1, 1, 1, 1 }, qv::kTypeR4, { 3, 1 }, "roi_y", qv::kTypeI4,
            { 1, 2, 1, 1, 1, 1 }, { 3, 1 }, 3 },
    };
    // The cases share one data space. The second "draw" case therefore also shows that a new ROI
    // replaces the old array: five points become three.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + TypeNames[c.sourceType]);
        COstData s;
        Fill(s, c.sourceType, c.sourceShape, c.source);
        Set2dRoi(c.kind, s);
        const COstData* a = space_.FindData(c.array);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->GetType(), c.type);
        EXPECT_EQ(ShapeOf(*a), c.shape);
        EXPECT_EQ(Values(*a), c.values);
        EXPECT_STREQ(a->GetUndoText(), "undo set roi");
        EXPECT_EQ(CMdiView::MouseMode(CMdiView::kKind2d), c.mode);
        EXPECT_EQ(qv::RoiDefined2d(), 1);
    }
}

TEST_F(RoiSet, TwoDimensionalRefusals)
{
    COstData row, column, single;
    Fill(row, qv::kTypeR4, { 2, 1, 1, 1, 1, 1 }, { 1, 2 });
    Fill(single, qv::kTypeR4, { 1, 1, 1, 1, 1, 1 }, { 1 });
    EXPECT_EQ(Thrown([&] { Set2dRoi("x", single); }), "x resolution must be at least 2");
    EXPECT_EQ(Thrown([&] { Set2dRoi("draw", single); }), "x resolution must be at least 2");
    // The row has two x values but a y resolution of 1, so it would do for "x" and fails for "y"
    // alone.
    EXPECT_EQ(Thrown([&] { Set2dRoi("y", row); }), "y resolution must be at least 2");
    // The row is long enough for "x", so the name is what gets refused. Names must match whole and
    // in case: "rectangle" does not pass as "rect", nor "X" as "x".
    for (const char* bad : { "rectangle", "X", "", "ellipse" })
        EXPECT_EQ(Thrown([&] { Set2dRoi(bad, row); }), "invalid roi type") << bad;
    EXPECT_TRUE(host_->historyContains("error caught: Set2dRoi:"));
    // No call in this test succeeded, so there must be neither a roi_x array nor a mouse mode
    // other than 0.
    EXPECT_EQ(space_.FindData("roi_x"), nullptr);
    EXPECT_EQ(CMdiView::MouseMode(CMdiView::kKind2d), 0);
}

TEST_F(RoiSet, PointsInsideTheRoiOfEveryPlaneBecomeOneRowEach)
{
    COstData s, d;
    Fill(s, qv::kTypeI2, { 4, 3, 2, 1, 1, 1 }, Iota(24));
    EXPECT_EQ(Thrown([&] { Roi2dPointsTo1d(d, s); }), "2d roi must be active");
    EXPECT_TRUE(host_->historyContains("error caught: Roi2dPointsTo1d:"));

    // Both corners are inside the ROI. An element holds x + 4y + 12z, so pixels (1, 1) to (2, 2)
    // give 5, 6, 9, 10 in plane 0 and 12 more each in plane 1. Mode 4 is the one a "rect" ROI
    // switches to.
    Corners("roi_rect", 1, 1, 2, 2);
    CMdiView::SetMouseMode(CMdiView::kKind2d, 4);
    Roi2dPointsTo1d(d, s);
    EXPECT_EQ(d.GetType(), qv::kTypeI2);
    EXPECT_EQ(ShapeOf(d), (Shape { 4, 1, 2, 1, 1, 1 }));
    EXPECT_EQ(Values(d), (std::vector<double> { 5, 6, 9, 10, 17, 18, 21, 22 }));

    // A ROI past the plane is cut to it.
    COstData e;
    // Only pixel (3, 2) lies on the 4 x 3 plane: 3 + 4 * 2 = 11, and 11 + 12 = 23 in the second
    // plane.
    Corners("roi_rect", 3, 2, 9, 9);
    Roi2dPointsTo1d(e, s);
    EXPECT_EQ(Values(e), (std::vector<double> { 11, 23 }));
}

// median, sort, cmedian, dilate and erode against NumPy and SciPy through lang_probe, and the
// history lines of their failures. NumPy's last axis is x, so x .. v are the axes -1 .. -6.

#include "tests/lang/lang_fixture.h"
#include "tests/lang/probe_util.h"
#include "tests/support/recording_host.h"

#include <string>

namespace qv::test {
namespace {

// s: i2 over six axes; f: r4 (z 4, y 7, x 9); c: complex r4 (y 3, x 5); p: r4 10 x 10.
const char* kOrderFilterArrays = R"(
rng = np.random.default_rng(21)
save('s', rng.integers(-99, 100, (2, 3, 4, 3, 5, 6)).astype(np.int16))
save('f', rng.normal(0, 3, (4, 7, 9)).astype(np.float32))
save('c', (rng.normal(size=(3, 5)) + 1j * rng.normal(size=(3, 5))).astype(np.complex64))
save('p', rng.normal(0, 1, (10, 10)).astype(np.float32))
)";

// NumPy's rank n // 2 along one axis, kept as a size-1 axis.
std::string medianAlong(const std::string& array, int axis)
{
    const std::string a = std::to_string(axis);
    // The rank goes to np.take as a one-element list, which is what keeps the axis at size 1. A
    // line of 4 takes index 2 of its sorted values, the upper of the two middle ones: 5, 1, 4, 2
    // gives 4, not the mean 3 of 2 and 4.
    return "a = np.sort(load('" + array + "'), axis=" + a + "); same(r, np.take(a, [a.shape["
        + a + "] // 2], axis=" + a + "))";
}

TEST(OrderFilters, MedianAndSortAgainstNumPy)
{
    std::vector<ProbeCase> cases = {
        { "save('l', np.float32([5, 1, 4, 2]))", "median(\"x\", l)", "same(r, np.float32([4]))" },
        { "save('l', np.int8([3, 1, 2]))", "median(\"x\", l)", "same(r, np.int8([2]))" },
        { "", "median(\"yx\", f)", medianAlong("f", -1) },
        { "", "median(\"q\", f)", "", "median() returned 'invalid direction'" },
        { "", "sort(\"q\", f)", "", "sort() returned 'invalid direction'" },
        { "", "sort(\"zy\", f)", "same(r, np.sort(load('f'), axis=-2))" },
        // Sizes x 2, t 3, v 2: four t lines sorted each on its own.
        { "save('w', np.float32([[[[[[5, 1]]], [[[2, 9]]], [[[0, 4]]]]], [[[[[7, 3]]], [[[1, 8]]],"
          " [[[6, 0]]]]]]))",
            "sort(\"t\", w)", "same(r, np.sort(load('w'), axis=-4))" },
        { "", "sort(\"x\", c)",
            "c = load('c'); same(r, np.take_along_axis(c, np.argsort(c.real, axis=-1), -1))" },
    };
    // Along x .. v, s has 6, 5, 3, 4, 3 and 2 elements, so the medians cover lines of even and odd
    // length.
    for (int axis = 0; axis < 6; ++axis) {
        // Starting from a std::string makes + append the indexed character; a bare literal plus a
        // char would be pointer arithmetic. Index 3 gives ("t", s), ready to follow median or
        // sort.
        const std::string dir = std::string("(\"") + "xyztuv"[axis] + "\", s)";
        cases.push_back({ "", "median" + dir, medianAlong("s", -(axis + 1)) });
        cases.push_back({ "", "sort" + dir,
            "same(r, np.sort(load('s'), axis=" + std::to_string(-(axis + 1)) + "))" });
    }
    RunProbeBatch(kOrderFilterArrays, cases);
}

// Box sizes run from x up and SciPy's sizes end with x, so {3, 5} becomes size=(1, 5, 3). Without
// wrapping, an axis of n leaves n - box + 1 outputs: 9 - 4 + 1 = 6. SciPy centres its window, so
// the first whole box of 4 sits at index 2, hence the slice 2:8. A box of 10 on 9 points leaves 0
// outputs and must fail.
TEST(OrderFilters, BoxFiltersAgainstSciPy)
{
    const std::string scipy = "from scipy import ndimage as nd; ";
    RunProbeBatch(kOrderFilterArrays,
        {
            { "", "cmedian(f, 0, {3, 5})",
                scipy + "same(r, nd.median_filter(load('f'), size=(1, 5, 3), mode='wrap'))" },
            { "", "cmedian(s, 0, {3, 1, 3, 1, 1, 3})",
                scipy + "same(r, nd.median_filter(load('s'), size=(3, 1, 1, 3, 1, 3),"
                        " mode='wrap').astype(np.float32))" },
            { "", "dilate({3, 2}, p, 1)",
                scipy + "same(r, nd.maximum_filter(load('p'), size=(2, 3), mode='wrap'))" },
            { "", "erode({1, 3, 2}, f, 1)",
                scipy + "same(r, nd.minimum_filter(load('f'), size=(2, 3, 1), mode='wrap'))" },
            // Not circular: the box starts at the output element; the valid region only.
            { "", "dilate({3, 3}, p, 0)",
                scipy + "same(r, nd.maximum_filter(load('p'), size=3)[1:9, 1:9])" },
            { "", "erode({4, 2}, f, 0)",
                scipy + "same(r, nd.minimum_filter(load('f'), size=(1, 2, 4))[:, 1:7, 2:8])" },
            { "", "erode({9}, f, 0)", "same(r, load('f').min(axis=-1, keepdims=True))" },
            { "", "erode({10}, f, 0)", "", "erode() returned 'x output resolution <0'" },
            { "", "dilate({1, 8}, f, 0)", "", "dilate() returned 'y output resolution <0'" },
            { "", "dilate({0, 3}, p, 1)", "", "dilate() returned 'box size must be at least 1'" },
        });
}

class OrderHistory : public LangTest {
protected:
    // Being a member, the recorder is built after the LangTest base and destroyed before it.
    RecordingHostScope rec_;
};

TEST_F(OrderHistory, FailuresWriteTheirLines)
{
    Make("a", kTypeR4, { 3, 2 }, { 1, 2, 3, 4, 5, 6 });
    struct Case {
        const char* text;
        const char* function;
        // Looked up as a substring of the history, so the last row only asks for the word box.
        const char* check;
    } cases[] = {
        { "median(\"q\", a)", "median()", "error caught: EvalMedian:6667" },
        { "sort(9, a)", "sort()", "error caught: EvalSort:9262" },
        { "cmedian(a, 4, {3})", "cmedian()", "invalid i,q,mag,phase; must be between 0 and 3" },
        { "cmedian(a, -1, {3})", "cmedian()", "invalid i,q,mag,phase; must be between 0 and 3" },
        { "cmedian(a, 0, {3, 0})", "cmedian()", "box" },
    };
    for (const Case& c : cases) {
        // The search below covers the whole log. Both i,q,mag,phase rows expect the same text, so
        // without clearing the second could pass on the line left by the first.
        rec_->history.clear();
        RunOutcome o = Run(c.text);
        EXPECT_EQ(o.status, 1) << c.text;
        EXPECT_EQ(o.function, c.function) << c.text;
        EXPECT_NE(rec_->historyLog().find(c.check), std::string::npos)
            << c.text << "\n" << rec_->historyLog();
    }
}

} // namespace
} // namespace qv::test

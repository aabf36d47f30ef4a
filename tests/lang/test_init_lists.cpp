// Initialiser lists: stacking and interleaving along each axis, type folding, failures.

#include "tests/lang/lang_fixture.h"

namespace qv::test {
namespace {

class InitListTest : public LangTest {};

// One list text with either its expected result or its expected failure. Rows that succeed leave
// out the last two members, which are then null and are not read.
struct ListCase {
    const char* text;
    ElementType type; // -1: a failure
    // Sizes of all six axes with x first, the reverse of NumPy's order.
    std::vector<std::uint64_t> shape;
    // Elements in storage order, x running fastest. A complex element takes two entries, real part
    // first, so the two elements of "{1, c}" are written 1, 0, 3, -4.
    std::vector<double> values;
    const char* function;
    const char* message;
};

// The element type follows from all members: integers and plain numbers give kTypeR4, one kTypeR8
// member lifts the list to kTypeR8, and a kTypeComplexR4 member makes it complex.
TEST_F(InitListTest, StackingInterleavingAndTypes)
{
    // Unequal lengths show how interleaving ends. "_x{a, b}" takes one element from each in turn
    // until b runs out, and the rest of a follows: 1, 10, 2, 20, 3.
    Make("a", kTypeI2, {3}, {1, 2, 3});
    Make("b", kTypeN1, {2}, {10, 20});
    Make("d", kTypeR8, {1}, {0.25});
    Make("c", kTypeComplexR4, {1}, {3, -4});
    // p, r: x-by-y blocks 4 x 2 and 4 x 3, element x + 10 y (+100 for r).
    std::vector<double> p, r;
    // y is the outer loop because x runs fastest in storage, which gives p = 0, 1, 2, 3, 10, 11,
    // 12, 13.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            p.push_back(x + 10 * y);
    // One row more than p, so "_y{p, r}" alternates their rows twice and ends with the spare row
    // of r, 120 to 123.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            r.push_back(100 + x + 10 * y);
    Make("p", kTypeR4, {4, 2}, p);
    Make("r", kTypeR4, {4, 3}, r);
    // s: 2 x 1 x 1 x 2 (x and t), u: 2 x 1 x 2 x 2 (x, z and t).
    Make("s", kTypeR4, {2, 1, 1, 2}, {1, 2, 3, 4});
    // Two slices along z against the single one of s, both with two t blocks. This shows that
    // lists along z are joined within each t block and not as two whole arrays.
    Make("u", kTypeR4, {2, 1, 2, 2}, {50, 51, 52, 53, 60, 61, 62, 63});
    Make("n", kTypeR4, {0}, {}); // no elements, as select makes when nothing is marked

    const ListCase cases[] = {
        {"{1, 2, 3}", kTypeR4, {3, 1, 1, 1, 1, 1}, {1, 2, 3}},
        {"{1, 2,}", kTypeR4, {2, 1, 1, 1, 1, 1}, {1, 2}},
        {"x{a, b}", kTypeR4, {5, 1, 1, 1, 1, 1}, {1, 2, 3, 10, 20}},
        {"_x{a, b}", kTypeR4, {5, 1, 1, 1, 1, 1}, {1, 10, 2, 20, 3}},
        {"_1{b, a}", kTypeR4, {5, 1, 1, 1, 1, 1}, {10, 1, 20, 2, 3}},
        {"y{p, r}", kTypeR4, {4, 5, 1, 1, 1, 1},
            {0, 1, 2, 3, 10, 11, 12, 13, 100, 101, 102, 103, 110, 111, 112, 113, 120, 121, 122,
                123}},
        {"_y{p, r}", kTypeR4, {4, 5, 1, 1, 1, 1},
            {0, 1, 2, 3, 100, 101, 102, 103, 10, 11, 12, 13, 110, 111, 112, 113, 120, 121, 122,
                123}},
        {"2{r, p}", kTypeR4, {4, 5, 1, 1, 1, 1},
            {100, 101, 102, 103, 110, 111, 112, 113, 120, 121, 122, 123, 0, 1, 2, 3, 10, 11, 12,
                13}},
        // Along z with t after it: each t block holds s's slice, then u's two.
        {"z{s, u}", kTypeR4, {2, 1, 3, 2, 1, 1}, {1, 2, 50, 51, 52, 53, 3, 4, 60, 61, 62, 63}},
        {"_z{u, s}", kTypeR4, {2, 1, 3, 2, 1, 1}, {50, 51, 1, 2, 52, 53, 60, 61, 3, 4, 62, 63}},
        {"t{b, b}", kTypeR4, {2, 1, 1, 2, 1, 1}, {10, 20, 10, 20}},
        {"u{1, 2}", kTypeR4, {1, 1, 1, 1, 2, 1}, {1, 2}},
        {"6{1, 2}", kTypeR4, {1, 1, 1, 1, 1, 2}, {1, 2}},
        {"_v{d, 2}", kTypeR8, {1, 1, 1, 1, 1, 2}, {0.25, 2}},
        {"{1, 2.5}", kTypeR4, {2, 1, 1, 1, 1, 1}, {1, 2.5}},
        {"{1, d}", kTypeR8, {2, 1, 1, 1, 1, 1}, {1, 0.25}},
        {"{1, c}", kTypeComplexR4, {2, 1, 1, 1, 1, 1}, {1, 0, 3, -4}},
        {"x{a[2:1], {7, 8}}", kTypeR4, {4, 1, 1, 1, 1, 1}, {3, 2, 7, 8}},
        {"{{1, 2}, {3}}", kTypeR4, {3, 1, 1, 1, 1, 1}, {1, 2, 3}},
        // Members without elements add nothing along the list's axis.
        {"x{n, a}", kTypeR4, {3, 1, 1, 1, 1, 1}, {1, 2, 3}},
        {"x{n, n}", kTypeR4, {0, 1, 1, 1, 1, 1}, {}},
        {"y{n, n}", kTypeR4, {0, 2, 1, 1, 1, 1}, {}},
        {"y{n, a}", -1, {}, {}, "InitListY()", "x dimensions inconsistent"},
        {"t{a, b}", -1, {}, {}, "InitListT()", "x dimensions inconsistent"},
        {"x{p, a}", -1, {}, {}, "InitListX()", "y dimensions inconsistent"},
        {"_z{s, p}", -1, {}, {}, "InitIleaveZ()", "x dimensions inconsistent"},
        {"y{b, s}", -1, {}, {}, "InitListY()", "t dimensions inconsistent"},
        {"{1, w}", -1, {}, {}, "InitListX()", "invalid data type"},
    };
    for (const ListCase& c : cases) {
        RunOutcome o = Run(c.text);
        // Failure rows carry no shape or values, so the loop goes on before these are compared. In
        // "_z{s, p}" the sizes differ along x, y and t, and the message names x.
        if (c.type < 0) {
            EXPECT_EQ(o.status, 1) << c.text;
            EXPECT_EQ(o.function, c.function) << c.text;
            EXPECT_EQ(o.message, c.message) << c.text;
            continue;
        }
        ASSERT_EQ(o.status, 0) << c.text << ": " << o.line;
        EXPECT_EQ(o.type, c.type) << c.text;
        EXPECT_EQ(o.shape(), c.shape) << c.text;
        EXPECT_EQ(o.values, c.values) << c.text;
    }
}

// No list is built for a single member: the very same array comes back, even with an interleaving
// prefix. Its type also stays kTypeI2, whereas lists of several integers become kTypeR4.
TEST_F(InitListTest, OneElementIsTheElementItself)
{
    COstData* a = Make("a", kTypeI2, {3}, {1, 2, 3});
    CEvalLines eval;
    COstData* result = nullptr;
    // Must succeed before going on, because the result is dereferenced below.
    ASSERT_EQ(eval.Run(&result, nullptr, "_y{a}", nullptr), 0);
    EXPECT_EQ(result, a);
    EXPECT_EQ(result->GetType(), kTypeI2);
}

TEST_F(InitListTest, MarkerMustLieBelowTheElements)
{
    CEvalLines eval;
    eval.StartText("");
    COstData* one = eval.Temporaries()->NewData(kTypeR4, 1, 1, 1, 1, 1, 1, "");
    // The element is pushed with no marker beneath it, so InitList() cannot tell where the list
    // starts and has to refuse.
    eval.PushData(one);
    EXPECT_EQ(eval.InitList(), 1);
    EXPECT_EQ(eval_err_function, "InitList()");
    EXPECT_EQ(eval_err_message, "invalid list definition");

    // The opposite case: a marker with no element above it.
    eval.Push(351);
    EXPECT_EQ(eval.InitList(), 1);
    EXPECT_EQ(eval_err_message, "empty list");
    // The stack ends up empty, so neither failing call left its operands behind for a later one to
    // trip over.
    EXPECT_EQ(eval.StackCount(), 0);
}

} // namespace
} // namespace qv::test

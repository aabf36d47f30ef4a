// Assignment to whole and subscripted targets, every operator, checked against NumPy through
// lang_probe; the undo step of an assignment in the interpreter.

#include "tests/lang/lang_fixture.h"
#include "tests/lang/probe_util.h"

namespace qv::test {
namespace {

// Runs short programs of the expression language and compares what they leave behind with NumPy
// expressions for the same result. The first tests hand tables to RunProbeBatch: a row's second
// field is the statement, the third the Python check, the fourth the error expected when the
// statement must fail. The arrays saved here are built again by the fixture's L, so a change to
// one needs the same change in the other. The remaining tests run statements through Run on arrays
// made with Make and look at the targets themselves: buffers, undo step, name and change stamp.
const char* const kAssignmentInputs = R"(
save('a', np.arange(10, dtype=np.int16))
save('n', np.uint8([10, 20, 250, 40]))
save('f', np.float32([1.5, -2, 3, 8]))
save('m', np.arange(35, dtype=np.float32).reshape(7, 5))
save('v', np.float32([[100, 101, 102], [110, 111, 112]]))
save('b', np.float32([[1], [2], [3]]))
save('g', (np.arange(1500) % 97 - 40).astype(np.float32))
save('k', (np.arange(1500) % 13 - 6).astype(np.int16))
)";

class Assignment : public ::testing::Test {
protected:
    // The originals by name (the saved files hold the assigned arrays).
    const std::string L = "a = np.arange(10, dtype=np.int16); n = np.uint8([10, 20, 250, 40]); "
                          "f = np.float32([1.5, -2, 3, 8]); "
                          "m = np.arange(35, dtype=np.float32).reshape(7, 5); "
                          "v = np.float32([[100, 101, 102], [110, 111, 112]]); "
                          "b = np.float32([[1], [2], [3]]); "
                          "g = (np.arange(1500) % 97 - 40).astype(np.float32); "
                          "k = (np.arange(1500) % 13 - 6).astype(np.int16); F = np.float32\n        ";
    // The result is the target, and the target's file holds the same.
    std::string check(const std::string& target, const std::string& expected) const
    {
        // check("w", "f") appends same(r, f); same(load('w'), r) to L. L ends in a line break and
        // eight spaces, so the appended text starts a line of its own at that indent.
        return L + "same(r, " + expected + "); same(load('" + target + "'), r)";
    }
};

// A compound operator replaces the target with its result, type and sizes included: the int16 a
// becomes float32 under += and int32 under &=, while <<= keeps its type. With n |= a the four
// elements of n repeat to the ten of a, so the element at 4 is 10 | 4 = 14.
TEST_F(Assignment, WholeTargets)
{
    // (f = 1) + 1 is 2 while f itself holds 1 as uint32. The left side of -f = 1 is a temporary,
    // so f keeps its values. The remainder takes the sign of the left operand, as np.fmod does:
    // the first element of g is -40, and %= 7 leaves -5.
    RunProbeBatch(kAssignmentInputs, {
        {"", "w = f", check("w", "f")},
        {"", "a = a + 1", check("a", "F(a) + F(1)")},
        {"", "a += 1", check("a", "F(a) + F(1)")},
        {"", "f -= 1", check("f", "f - F(1)")},
        {"", "f *= f", check("f", "f * f")},
        {"", "f /= 2", check("f", "f / F(2)")},
        {"", "a %= 3", check("a", "np.fmod(F(a), F(3))")},
        {"", "a <<= 2", check("a", "a << np.int16(2)")},
        {"", "n >>= 1", check("n", "n >> np.uint8(1)")},
        {"", "a &= 6", check("a", "np.int32(a) & 6")},
        {"", "n |= a", check("n", "np.uint16(np.resize(n, 10)) | np.uint16(a)")},
        {"", "n ^= n", check("n", "n ^ n")},
        {"", "a += b", check("a", "F(a) + b")},
        {"", "(f = 1) + 1", L + "same(r, F([2])); same(load('f'), np.uint32([1]))"},
        {"", "-f = 1", L + "same(r, np.uint32([1])); same(load('f'), f)"},
        {"", "x = 1; y = x * 2;", L + "same(load('y'), F([2]))"},
        {"", "f = {1, 2}; f = f + f;", L + "same(load('f'), F([2, 4]))"},
        // Many elements with a one-element value.
        {"", "g *= 2", check("g", "g * F(2)")},
        {"", "g += 1", check("g", "g + F(1)")},
        {"", "g /= 4", check("g", "g / F(4)")},
        {"", "g %= 7", check("g", "np.fmod(g, F(7))")},
        {"", "k <<= 1", check("k", "k << np.int16(1)")},
        {"", "k &= 3", check("k", "np.int32(k) & 3")},
        {"", "w = g; w -= g;", L + "same(load('w'), g - g)"},
    });
}

// The first subscript counts along x, NumPy's last axis, so indices appear reversed in the checks.
// Subscripts name the first element of the block and the value gives its extent: v is 3 wide and 2
// high, so m[1][3] -= v touches columns 1 to 3 of rows 3 and 4.
TEST_F(Assignment, BlockTargets)
{
    // Plain = keeps the type of a, so {1.5, 2.5} is stored as 1, 2. An arithmetic operator
    // converts the whole array though one element changes: n[2] += 1 turns n into float32.
    RunProbeBatch(kAssignmentInputs, {
        {"", "a[3] = 7", check("a", "np.where(np.arange(10) == 3, 7, a).astype(np.int16)")},
        {"", "m[2][5] = v", check("m", "np.concatenate([m[:5], np.hstack([m[5:, :2], v])])")},
        {"", "m[1][3] -= v", L + "e = m.copy(); e[3:5, 1:4] -= v; same(r, e)"},
        {"", "m[0][0] *= v", L + "e = m.copy(); e[0:2, 0:3] *= v; same(r, e)"},
        {"", "m[2][0][0] /= v", L + "e = m.copy(); e[0:2, 2:5] /= v; same(r, e)"},
        {"", "n[2] += 1", check("n", "F([10, 20, 251, 40])")},
        {"", "a[7] %= 4", L + "e = F(a); e[7] = 3; same(r, e)"},
        {"", "a[5] &= 3", L + "e = np.int32(a); e[5] = 1; same(r, e)"},
        {"", "a[2] <<= 3", L + "e = a.copy(); e[2] = 16; same(r, e)"},
        {"", "a[8] = {1.5, 2.5}", L + "e = a.copy(); e[8:] = [1, 2]; same(r, e)"},
    });
}

TEST_F(Assignment, Failures)
{
    // Two index errors are told apart. A start outside the target is invalid, as with a[10] on ten
    // elements; a valid start whose block runs over the end is out of range, as with a[9] = {1,
    // 2}, which would need element 10. Empty subscripts and ranges are refused as block starts.
    RunProbeBatch(kAssignmentInputs, {
        {"", "f ^= 1", "", "^= returned 'invalid data type'"},
        {"", "f <<= 1", "", "<<= returned 'invalid data type'"},
        {"", "f &= 1", "", "&= returned 'invalid data type'"},
        {"", "w += 1", "", "+= returned 'invalid data type'"},
        {"", "f = w", "", "= returned 'invalid data type'"},
        {"", "a[9] = {1, 2}", "", "= returned 'x index out of range'"},
        {"", "m[0][6] = v", "", "= returned 'y index out of range'"},
        {"", "a[10] = 1", "", "Assignment() returned 'x index invalid'"},
        {"", "m[0][7] = 1", "", "Assignment() returned 'y index invalid'"},
        {"", "m[][5] = v", "", "Assignment() returned 'x index invalid'"},
        {"", "m[1:3] = v", "", "Assignment() returned 'x index invalid'"},
        {"", "m[2][0:1:2] = v", "", "Assignment() returned 'y index invalid'"},
        {"", "f = 1 + w(2)", "", "parse() returned 'syntax error' at: '(2)'"},
    });
}

class AssignmentCopy : public LangTest {};

// A named value is copied (in pieces over the threads), never shared; a temporary's buffer
// is taken over.
TEST_F(AssignmentCopy, NamedValuesAreCopiedWhole)
{
    // 1000003 is prime, so two or more pieces of equal length cannot cover the array exactly. The
    // values run from -7 to 4091, whole numbers that r4 holds exactly even when doubled, so they
    // can be compared with EXPECT_EQ.
    const std::uint64_t n = 1000003;
    std::vector<double> values(n);
    for (std::uint64_t i = 0; i < n; ++i)
        values[i] = double(i % 4099) - 7;
    COstData* big = Make("big", kTypeR4, {n}, values);
    RunOutcome o = Run("w = big");
    ASSERT_EQ(o.status, 0) << o.line;
    COstData* w = space_.FindData("w");
    ASSERT_NE(w, nullptr);
    EXPECT_NE(w->GetBuffer(), big->GetBuffer());
    EXPECT_EQ(ValuesOf(*w), values);
    // The first statement moves the product into w; the second must copy, since w goes on owning
    // its buffer.
    o = Run("w = big * 2; big = w;");
    ASSERT_EQ(o.status, 0) << o.line;
    EXPECT_NE(w->GetBuffer(), big->GetBuffer());
    const std::vector<double> twice = ValuesOf(*big);
    ASSERT_EQ(twice.size(), n);
    for (std::uint64_t i : {std::uint64_t(0), n / 3, n - 1})
        EXPECT_EQ(twice[i], 2 * values[i]) << i;
}

class AssignmentUndo : public LangTest {};

TEST_F(AssignmentUndo, OneStepPerAssignmentAndTheLastIsUndone)
{
    COstData* a = Make("a", kTypeI2, {3}, {1, 2, 3});
    Make("b", kTypeR4, {2}, {7, 8});
    Make("c", kTypeN1, {4}, {9, 9, 9, 9});
    // The three arrays differ in type and size, so Undo has to restore both along with the values.
    // It returns to b's values, not to {1, 2, 3} from before the run.
    RunOutcome o = Run("a = b; a = c;");
    ASSERT_EQ(o.status, 0) << o.line;
    EXPECT_EQ(a->GetType(), kTypeN1);
    EXPECT_EQ(ValuesOf(*a), (std::vector<double>{9, 9, 9, 9}));
    EXPECT_STREQ(a->GetUndoText(), "undo equation");
    EXPECT_TRUE(a->IsModified());
    a->Undo();
    EXPECT_EQ(a->GetType(), kTypeR4);
    EXPECT_EQ(ValuesOf(*a), (std::vector<double>{7, 8}));

    // A temporary's buffer moves into the target; the target keeps its own name.
    o = Run("a = {4, 5, 6}");
    ASSERT_EQ(o.status, 0) << o.line;
    EXPECT_STREQ(a->GetName(), "a");
    EXPECT_EQ(ValuesOf(*a), (std::vector<double>{4, 5, 6}));
    a->Undo();
    EXPECT_EQ(ValuesOf(*a), (std::vector<double>{7, 8}));
}

TEST_F(AssignmentUndo, AFailedAssignmentLeavesTheTargetAlone)
{
    COstData* a = Make("a", kTypeR4, {2}, {1, 2});
    // a = 2.5 shrinks a from two elements to one, so index 2 in the second statement lies past its
    // end.
    RunOutcome o = Run("a = 2.5; a[2] = 1;");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.message, "x index invalid");
    // The first line's assignment stays.
    EXPECT_EQ(ValuesOf(*a), std::vector<double>{2.5});
    o = Run("a <<= 1");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.message, "invalid data type");
    EXPECT_EQ(a->GetType(), kTypeR4);
    EXPECT_EQ(ValuesOf(*a), std::vector<double>{2.5});
}

// Every statement that changes a named array in place, the increments without an undo step
// among them, gives it a new change stamp (and the modified mark the views redraw for);
// a statement that only reads it keeps the stamp.
TEST_F(AssignmentUndo, InPlaceStatementsRenewTheChangeStamp)
{
    struct Case {
        const char* statement;
        bool changes;
    };
    const Case cases[] = {
        {"a = b;", true},
        {"a[1] = 0;", true},
        {"a += 1;", true},
        {"a++; c = 1;", true},
        {"a--; c = 1;", true},
        {"c = a + 1;", false},
        {"c = a[1:2] * 2;", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.statement);
        space_.DelData("a");
        COstData* a = Make("a", kTypeR4, {3}, {1, 2, 3});
        Make("b", kTypeR4, {3}, {7, 8, 9});
        // Clears marks left from making the array, so that IsModified afterwards speaks for the
        // statement alone.
        a->ClearChangeFlags();
        const std::uint64_t before = a->GetChangeStamp();
        const RunOutcome o = Run(k.statement);
        ASSERT_EQ(o.status, 0) << o.line;
        EXPECT_EQ(a->GetChangeStamp() != before, k.changes);
        EXPECT_EQ(a->IsModified() != 0, k.changes);
    }
}

} // namespace
} // namespace qv::test

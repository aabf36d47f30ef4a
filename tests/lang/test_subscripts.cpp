// Subscripts applied when a subscripted name is read, and the size suffixes.

#include "lang/tokens.h"
#include "tests/lang/lang_fixture.h"

namespace qv::test {
namespace {

struct SubscriptCase {
    const char* text;
    std::vector<std::uint64_t> shape; // empty: a failure
    std::vector<double> values;
    const char* function;
    const char* message;
};

class SubscriptTest : public LangTest {
protected:
    // Runs the case's text: a failure with its operation and message, or a value of its shape
    // and values.
    void Expect(const SubscriptCase& c)
    {
        const RunOutcome o = Run(c.text);
        if (c.shape.empty()) {
            EXPECT_EQ(o.status, 1) << c.text;
            EXPECT_EQ(o.function, c.function) << c.text;
            EXPECT_EQ(o.message, c.message) << c.text;
            return;
        }
        ASSERT_EQ(o.status, 0) << c.text << ": " << o.line;
        EXPECT_EQ(o.shape(), c.shape) << c.text;
        EXPECT_EQ(o.values, c.values) << c.text;
    }

    // m: 4 x 3, element (x, y) = x + 10 y.
    void SetUp() override
    {
        Ramp("a", 10);
        std::vector<double> m;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                m.push_back(x + 10 * y);
        Make("m", kTypeI2, {4, 3}, m);
        Make("b", kTypeN1, {3}, {0, 7, 2});
    }
};


TEST_F(SubscriptTest, SelectionsAndTheirFailures)
{
    const SubscriptCase cases[] = {
        {"a[9]", {1, 1, 1, 1, 1, 1}, {9}},
        {"a[2:5]", {4, 1, 1, 1, 1, 1}, {2, 3, 4, 5}},
        {"a[5:2]", {4, 1, 1, 1, 1, 1}, {5, 4, 3, 2}},
        {"a[3:3]", {1, 1, 1, 1, 1, 1}, {3}},
        {"a[0:2:9]", {5, 1, 1, 1, 1, 1}, {0, 2, 4, 6, 8}},
        {"a[1:3:9]", {3, 1, 1, 1, 1, 1}, {1, 4, 7}},
        {"a[*]", {10, 1, 1, 1, 1, 1}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"a[b[1]]", {1, 1, 1, 1, 1, 1}, {7}},
        {"m[][1]", {4, 1, 1, 1, 1, 1}, {10, 11, 12, 13}},
        {"m[1]", {1, 3, 1, 1, 1, 1}, {1, 11, 21}},
        {"m[3:0][2]", {4, 1, 1, 1, 1, 1}, {23, 22, 21, 20}},
        {"m[*][0:2:2]", {4, 2, 1, 1, 1, 1}, {0, 1, 2, 3, 20, 21, 22, 23}},
        {"m[1:3:3][2:0]", {1, 3, 1, 1, 1, 1}, {21, 11, 1}},
        {"a[10]", {}, {}, "IndexXyzt()", "index > resolution"},
        {"a[1:10]", {}, {}, "IndexXyzt()", "end index > resolution"},
        {"a[10:1]", {}, {}, "IndexXyzt()", "start index > resolution"},
        {"a[0:10:9]", {}, {}, "IndexXyzt()", "inc > resolution"},
        {"a[0:0:9]", {}, {}, "IndexXyzt()", "invalid increment"},
        {"a[9:2:0]", {}, {}, "ArrayXyzt()", "out of memory"},
        {"m[0][0][0:1:0]", {}, {}, "IndexXyzt()", "inc > resolution"},
        {"m[0][3]", {}, {}, "IndexXyzt()", "index > resolution"},
        {"w[0]", {}, {}, "ArrayXyzt()", "out of memory"},
    };
    for (const SubscriptCase& c : cases)
        Expect(c);
    EXPECT_EQ(Run("m[1:2]").type, kTypeI2);
}

// Arrays with an axis of size 0, as ordinary calls make them: every index on that axis is out
// of range with the subscript's own message, nothing is read or written, and taking the axis
// whole gives an empty copy.
TEST_F(SubscriptTest, AxesOfSizeZeroRefuseEveryIndex)
{
    const RunOutcome made = Run("em = select(a > 99, a); ey = rampy(0, 1, 0); "
                                "ez = delta(\"z\", 0, 0); et = line(\"t\", 2, 1, 0); "
                                "ex = eye(\"xy\", 0); eb = bart(\"y\", .5, 0, 1);");
    ASSERT_EQ(made.status, 0) << made.line;
    const struct {
        const char* name;
        std::vector<std::uint64_t> shape;
    } made_shapes[] = {
        {"em", {0, 1, 1, 1, 1, 1}},
        {"ey", {1, 0, 1, 1, 1, 1}},
        {"ez", {1, 1, 0, 1, 1, 1}},
        {"et", {1, 1, 1, 0, 1, 1}},
        {"ex", {0, 0, 1, 1, 1, 1}},
        {"eb", {1, 0, 1, 1, 1, 1}},
    };
    for (const auto& m : made_shapes) {
        const COstData* d = space_.FindData(m.name);
        ASSERT_NE(d, nullptr) << m.name;
        std::vector<std::uint64_t> shape;
        for (int k = 0; k < 6; ++k)
            shape.push_back(d->GetRes(k));
        EXPECT_EQ(shape, m.shape) << m.name;
    }

    const SubscriptCase cases[] = {
        {"em[0]", {}, {}, "IndexXyzt()", "index > resolution"},
        {"em[50000000]", {}, {}, "IndexXyzt()", "index > resolution"},
        {"em[-1]", {}, {}, "IndexXyzt()", "index > resolution"},
        {"em[b[1]]", {}, {}, "IndexXyzt()", "index > resolution"},
        {"em[0:2000]", {}, {}, "IndexXyzt()", "end index > resolution"},
        {"em[0:0]", {}, {}, "IndexXyzt()", "end index > resolution"},
        {"em[0:1:0]", {}, {}, "IndexXyzt()", "end index > resolution"},
        {"c = em[0:2000];", {}, {}, "IndexXyzt()", "end index > resolution"},
        {"em[0] + 1", {}, {}, "IndexXyzt()", "index > resolution"},
        {"sin(em[3])", {}, {}, "IndexXyzt()", "index > resolution"},
        {"em[0];", {}, {}, "IndexXyzt()", "index > resolution"},
        {"ey[0][0]", {}, {}, "IndexXyzt()", "index > resolution"},
        {"ey[][0:4]", {}, {}, "IndexXyzt()", "end index > resolution"},
        {"ez[0][0][1]", {}, {}, "IndexXyzt()", "index > resolution"},
        {"et[*][*][*][0]", {}, {}, "IndexXyzt()", "index > resolution"},
        {"ex[0][*]", {}, {}, "IndexXyzt()", "index > resolution"},
        {"ex[*][0]", {}, {}, "IndexXyzt()", "index > resolution"},
        {"eb[0][0]", {}, {}, "IndexXyzt()", "index > resolution"},
        // An axis taken whole, or an axis that is not empty, selects as usual.
        {"em[*]", {0, 1, 1, 1, 1, 1}, {}},
        {"ey[0]", {1, 0, 1, 1, 1, 1}, {}},
        {"ex[][]", {0, 0, 1, 1, 1, 1}, {}},
        {"ez[0][0]", {1, 1, 0, 1, 1, 1}, {}},
        // Blocks written into an empty axis are refused with the target's message.
        {"em[0] = 1", {}, {}, "Assignment()", "x index invalid"},
        {"em[50000000] = 1;", {}, {}, "Assignment()", "x index invalid"},
        {"ey[0][0] = 1", {}, {}, "Assignment()", "y index invalid"},
        {"ez[0][0][0] += 1", {}, {}, "Assignment()", "z index invalid"},
        {"et[0][0][0][3] = a[2]", {}, {}, "Assignment()", "t index invalid"},
    };
    for (const SubscriptCase& c : cases)
        Expect(c);

    // An empty block written into a full array writes nothing; an empty copy assigns.
    RunOutcome o = Run("a[2] = em; m[1][1] = ey; c = em[*];");
    ASSERT_EQ(o.status, 0) << o.line;
    o = Run("c.nx");
    ASSERT_EQ(o.status, 0) << o.line;
    EXPECT_EQ(o.values, std::vector<double>{0});
    EXPECT_EQ(ValuesOf(*space_.FindData("a")),
        (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(ValuesOf(*space_.FindData("m")),
        (std::vector<double>{0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23}));
}

// Subscripts with negative values, laid on the stack as the grammar would lay them (the
// negation operator is not needed for that).
class SubscriptStackTest : public SubscriptTest {
protected:
    CEvalLines eval_;

    void Value(ElementType type, double v)
    {
        COstData* d = eval_.Temporaries()->NewData(type, 1, 1, 1, 1, 1, 1, "");
        if (type == kTypeI4) {
            auto x = std::int32_t(v);
            std::memcpy(d->GetBuffer(), &x, 4);
        } else {
            auto x = std::uint32_t(v);
            std::memcpy(d->GetBuffer(), &x, 4);
        }
        eval_.PushData(d);
    }

    COstData* Apply(const char* name)
    {
        eval_.Push(VAL_INDEX + 1);
        eval_.Push2(reinterpret_cast<CEval::Cell>(space_.FindData(name)), VAL_INDEX);
        return eval_.PopData();
    }
};

TEST_F(SubscriptStackTest, NegativeSteps)
{
    eval_.StartText("");
    Value(kTypeN4, 9), Value(kTypeI4, -3), Value(kTypeN4, 0), eval_.Push(3);
    COstData* r = Apply("a");
    ASSERT_NE(r, nullptr) << eval_err_message;
    EXPECT_EQ(ValuesOf(*r), (std::vector<double>{9, 6, 3, 0}));
    EXPECT_EQ(eval_.StackCount(), 0);

    struct Case {
        double start, inc, end;
        const char* message;
    } failures[] = {
        {0, -3, 9, "invalid increment"},
        {9, -10, 0, "inc < -resolution"},
        {9, -9, 0, nullptr},
    };
    for (const Case& c : failures) {
        Value(kTypeN4, c.start), Value(kTypeI4, c.inc), Value(kTypeN4, c.end), eval_.Push(3);
        r = Apply("a");
        if (!c.message) {
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(ValuesOf(*r), (std::vector<double>{9, 0}));
            continue;
        }
        EXPECT_EQ(r, nullptr) << c.message;
        EXPECT_EQ(eval_err_function, "IndexXyzt()");
        EXPECT_EQ(eval_err_message, c.message);
    }

    // A negative single index is a huge one.
    Value(kTypeI4, -1), eval_.Push(1);
    EXPECT_EQ(Apply("a"), nullptr);
    EXPECT_EQ(eval_err_message, "index > resolution");
}

TEST_F(SubscriptTest, SizeSuffixes)
{
    Make("big", kTypeR4, {256, 128}, std::vector<double>(256 * 128, 0.0));
    struct Case {
        const char* text;
        double value;
        const char* message;
    } cases[] = {
        {"big.nx", 256, nullptr},
        {"big.ny", 128, nullptr},
        {"big.nz", 1, nullptr},
        {"m.nv", 1, nullptr},
        {"w.nu", 1, nullptr},
        {"w.nx", 0, nullptr},
        {"big.type", 0, "invalid .suffix"},
    };
    for (const Case& c : cases) {
        RunOutcome o = Run(c.text);
        if (c.message) {
            EXPECT_EQ(o.status, 1) << c.text;
            EXPECT_EQ(o.function, "DataInfo()") << c.text;
            EXPECT_EQ(o.message, c.message) << c.text;
            continue;
        }
        ASSERT_EQ(o.status, 0) << c.text << ": " << o.line;
        EXPECT_EQ(o.type, kTypeN8) << c.text;
        EXPECT_EQ(o.values, std::vector<double>{c.value}) << c.text;
    }
}

// Index, size and increment values that no 64-bit (or 32-bit) number can hold: each refused
// with the reason an index too large gets, in every subscript form, in assignment targets,
// dimension casts and the built-ins that take an index or a size; a valid edge still works.
TEST_F(SubscriptTest, UnrepresentableIndicesAreRefused)
{
    const char* const values[] = {"1e30", "-1e30", "(0.0 / 0)", "(1.0 / 0)", "(-1.0 / 0)",
        "18446744073709551616.0", "(r8) 1e300"};
    struct Form {
        const char* pattern; // V stands for the value
        const char* function;
        const char* message;
    };
    const Form forms[] = {
        {"a[V]", "IndexXyzt()", "index > resolution"},
        {"a[V:2]", "IndexXyzt()", "start index > resolution"},
        {"a[2:V]", "IndexXyzt()", "end index > resolution"},
        {"a[V:1:2]", "IndexXyzt()", "start index > resolution"},
        {"m[1][V]", "IndexXyzt()", "index > resolution"},
        {"m[V][0:1]", "IndexXyzt()", "index > resolution"},
        {"m[(cr4) V][1]", "IndexXyzt()", "index > resolution"},
        {"a[V] = 5", "Assignment()", "x index invalid"},
        {"m[0][V] = 5", "Assignment()", "y index invalid"},
        {"a[V] += 1", "Assignment()", "x index invalid"},
        {"cut(\"x\", a, V, 3)", "cut('x')", "x index > resolution"},
        {"cut(\"x\", a, 1, V)", "cut('x')", "x index > resolution"},
        {"fill(\"y\", m, 0, V, 1)", "fill('y')", "fill index > resolution"},
        {"strip(\"x\", a, V, 1, 0)", "strip()", "index > resolution"},
        {"gather(\"x\", a, a, a * 0 + V)", "gather", "index > resolution"},
    };
    for (const Form& f : forms)
        for (const char* v : values) {
            std::string text = f.pattern;
            text.replace(text.find('V'), 1, v);
            const RunOutcome o = Run(text);
            EXPECT_EQ(o.status, 1) << text;
            EXPECT_EQ(o.function, f.function) << text;
            EXPECT_EQ(o.message, f.message) << text;
        }
    // Increments beyond the 32-bit range, either way, and NaN.
    const SubscriptCase increments[] = {
        {"a[0:1e30:9]", {}, {}, "IndexXyzt()", "inc > resolution"},
        {"a[9:-1e30:0]", {}, {}, "IndexXyzt()", "inc < -resolution"},
        {"a[0:(0.0 / 0):9]", {}, {}, "IndexXyzt()", "inc < -resolution"},
        // Sizes of a dimension cast: no allocation can hold them.
        {"([1e30]) a", {}, {}, "Tile()", "out of memory"},
        {"([2][(0.0 / 0)]) a", {}, {}, "Tile()", "out of memory"},
        // The valid edges, as floating values.
        {"a[9.0]", {1, 1, 1, 1, 1, 1}, {9}},
        {"a[9.5:8.0]", {2, 1, 1, 1, 1, 1}, {9, 8}},
        {"a[0:4.0:9.0]", {3, 1, 1, 1, 1, 1}, {0, 4, 8}},
        {"m[(r8) 3][2.0]", {1, 1, 1, 1, 1, 1}, {23}},
    };
    for (const SubscriptCase& c : increments)
        Expect(c);
    // Counts of the generators and the padding: no allocation holds them.
    for (const char* v : values) {
        for (const char* pattern : {"delta(\"x\", 2, V)", "ramp(\"x\", 0, 1, V)",
                 "pad(\"x\", a, V)"}) {
            std::string text = pattern;
            text.replace(text.find('V'), 1, v);
            const RunOutcome o = Run(text);
            EXPECT_EQ(o.status, 1) << text;
            EXPECT_FALSE(o.message.empty()) << text;
        }
    }
}

} // namespace
} // namespace qv::test

// Integer arguments of the built-ins (shift amounts, echo train lengths, ROI positions,
// positions, radii, seeds and codes) against values that no integer of their kind holds: each
// such value is refused with the built-in's own text instead of being taken as some other
// integer, and the values an integer of that kind does hold still work.

#include "arrayops/roi/roi_model.h"
#include "core/mdi_view.h"
#include "core/window_space.h"
#include "tests/lang/lang_fixture.h"
#include "tests/support/recording_host.h"

#include <string>
#include <vector>

namespace qv::test {
namespace {

// What an argument must fit: a signed 32-bit or 64-bit integer, or an unsigned 64-bit one.
enum Kind { kInt32, kInt64, kUInt64 };

class IntegerArgumentTest : public LangTest {
protected:
    RecordingHostScope rec_;
    CWindowSpace windows_;
    ScopedGlobalWindowSpace windowScope_ { windows_ };

    void SetUp() override
    {
        Ramp("a", 8);
        // m: 4 x 16 (rows for eflip, lines along y for shift, a plane for the radii).
        std::vector<double> m(64);
        for (std::size_t i = 0; i < m.size(); ++i)
            m[i] = double(i);
        Make("m", kTypeR4, { 4, 16 }, m);
        // The largest n8 value a double names: only an unsigned 64-bit integer holds it.
        Make("huge", kTypeN8, { 1 }, { 18446744073709549568.0 });
        // 2^53 + 2, which is 2 modulo 8, and its negative.
        Make("big", kTypeR8, { 1 }, { 9007199254740994.0 });
        Make("nbig", kTypeI8, { 1 }, { -9007199254740994.0 });
        for (int kind : { CMdiView::kKind1d, CMdiView::kKind2d })
            CMdiView::SetMouseMode(kind, 0);
    }
    void TearDown() override
    {
        qv::roiModel().FreeData();
        for (int kind : { CMdiView::kKind1d, CMdiView::kKind2d })
            CMdiView::SetMouseMode(kind, 0);
    }
};

TEST_F(IntegerArgumentTest, ValuesNoIntegerOfTheirKindHoldsAreRefused)
{
    // A value as typed, and whether each kind of integer holds it.
    struct Value {
        const char* text;
        bool int32, int64, uint64;
    };
    const Value values[] = {
        { "1e30", false, false, false },
        { "-1e30", false, false, false },
        { "(0.0 / 0)", false, false, false },
        { "(1.0 / 0)", false, false, false },
        { "(-1.0 / 0)", false, false, false },
        { "9223372036854775808.0", false, false, true }, // 2^63
        { "18446744073709551616.0", false, false, false }, // 2^64
        { "2147483648.0", false, true, true }, // 2^31
        { "-1", true, true, false },
        { "(i2) -1", true, true, false },
        { "huge", false, false, true },
    };
    struct Form {
        const char* pattern; // V stands for the value
        Kind kind;
        const char* function;
        const char* message;
    };
    const Form forms[] = {
        { "shift(\"x\", a, V)", kInt64, "shift('x')", "invalid shift amount" },
        // One amount per line: the second is read for the odd columns.
        { "shift(\"y\", m, {1, V})", kInt64, "shift('y')", "invalid shift amount" },
        { "eflip(m, V)", kUInt64, "eflip()", "invalid value" },
        { "set1droi({V, 2})", kInt32, "set1droi()", "invalid value" },
        { "set2droi(\"x\", {2, V})", kInt32, "set2droi()", "invalid value" },
        { "set2droi(\"y\", reshape({V, 2}, 1, 2))", kInt32, "set2droi()", "invalid value" },
        { "set2droi(\"rect\", x{iq(V, 0), iq(30, 2)})", kInt32, "set2droi()", "invalid value" },
        { "set2droi(\"ellip\", x{iq(3, 4), iq(30, V)})", kInt32, "set2droi()", "invalid value" },
        { "set2droi(\"draw\", x{iq(3, 4), iq(30, 2), iq(V, 9)})", kInt32, "set2droi()",
            "invalid value" },
        { "delta(\"x\", V, 8)", kUInt64, "delta('x')", "invalid value" },
        { "step(\"y\", V, 8)", kUInt64, "step('y')", "invalid value" },
        { "fill(\"r\", m, V, 3, 0)", kUInt64, "fillr()", "invalid value" },
        { "fill(\"s\", m, 0, V, 0)", kUInt64, "fills()", "invalid value" },
        { "strip(\"r\", m, 1, V, 0)", kUInt64, "strip()", "invalid value" },
        { "strip(\"s\", m, V, 3, 0)", kUInt64, "strip()", "invalid value" },
        { "srand({4}, V)", kInt32, "srand()", "invalid value" },
        { "pnft(\"y\", m, 5, V, 0)", kInt32, "pnft('y')", "invalid value" },
        { "pnft(\"y\", m, 5, 1, V)", kInt32, "pnft('y')", "invalid value" },
        // Index arrays of integer types are held to 32 bits as floating ones are.
        { "gather(\"x\", a, a, V)", kInt32, "gather", "index > resolution" },
    };
    for (const Form& f : forms)
        for (const Value& v : values) {
            std::string text = f.pattern;
            text.replace(text.find('V'), 1, v.text);
            const bool held = f.kind == kInt32 ? v.int32 : f.kind == kInt64 ? v.int64 : v.uint64;
            const RunOutcome o = Run(text);
            if (held) {
                EXPECT_EQ(o.status, 0) << text << ": " << o.line;
                continue;
            }
            EXPECT_EQ(o.status, 1) << text;
            EXPECT_EQ(o.function, f.function) << text;
            EXPECT_EQ(o.message, f.message) << text;
        }
}

// The values that are held keep their meaning: a negative shift, a negative ROI corner, a
// position beyond the line.
TEST_F(IntegerArgumentTest, HeldValuesKeepTheirMeaning)
{
    RunOutcome o = Run("shift(\"x\", a, -1)");
    ASSERT_EQ(o.status, 0) << o.line;
    EXPECT_EQ(o.values, (std::vector<double> { 1, 2, 3, 4, 5, 6, 7, 0 }));
    o = Run("shift(\"x\", a, big)");
    ASSERT_EQ(o.status, 0) << o.line;
    EXPECT_EQ(o.values, (std::vector<double> { 6, 7, 0, 1, 2, 3, 4, 5 }));
    o = Run("shift(\"x\", a, nbig)");
    ASSERT_EQ(o.status, 0) << o.line;
    EXPECT_EQ(o.values, (std::vector<double> { 2, 3, 4, 5, 6, 7, 0, 1 }));

    ASSERT_EQ(Run("set2droi(\"rect\", x{iq(-3, 4), iq(30, -2)})").status, 0);
    const COstData* rect = space_.FindData("roi_rect");
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(ValuesOf(*rect), (std::vector<double> { -3, 4, 30, -2 }));
    ASSERT_EQ(Run("set1droi({-2147483648.0, 7})").status, 0);
    EXPECT_EQ(ValuesOf(*space_.FindData("roi_x")), (std::vector<double> { -2147483648.0, 7 }));

    o = Run("delta(\"x\", 9223372036854775808.0, 4)");
    ASSERT_EQ(o.status, 0) << o.line;
    EXPECT_EQ(o.values, (std::vector<double> { 0, 0, 0, 0 }));
    o = Run("delta(\"x\", 2.7, 4)");
    ASSERT_EQ(o.status, 0) << o.line;
    EXPECT_EQ(o.values, (std::vector<double> { 0, 0, 1, 0 }));
}

} // namespace
} // namespace qv::test

/*
 * Checks the lookup tables and small helpers for the element type codes 0 to 19, where code t
 * above 9 is the complex form of t - 10. The two binary result tables are compared cell by cell
 * with literal copies held here, and the cells that break the pattern are then pinned one at a
 * time. Sizes, component counts, names and value ranges are recomputed from t % 10 and the complex
 * flag. Name parsing is tested on its own and then reused to check the order in which the combo
 * box is filled.
 */
#include "core/element_type.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The table as published, row = left operand.
const int kResultTypes[20][20] = {
    { 8, 8, 8, 8, 8, 8, 8, 8, 8, 9, 18, 18, 18, 18, 18, 18, 18, 18, 18, 19 },
    { 8, 8, 8, 8, 8, 8, 8, 8, 8, 9, 18, 18, 18, 18, 18, 18, 18, 18, 18, 19 },
    { 8, 8, 8, 8, 8, 8, 8, 8, 8, 9, 18, 18, 18, 18, 18, 18, 18, 18, 18, 19 },
    { 8, 8, 8, 8, 8, 8, 8, 8, 8, 9, 18, 18, 18, 18, 18, 18, 18, 18, 18, 19 },
    { 8, 8, 8, 8, 8, 8, 8, 8, 8, 9, 18, 18, 18, 18, 18, 18, 18, 18, 18, 19 },
    { 8, 8, 8, 8, 8, 8, 8, 8, 8, 9, 18, 18, 18, 18, 18, 18, 18, 18, 18, 19 },
    { 8, 8, 8, 8, 8, 8, 8, 8, 8, 9, 18, 18, 18, 18, 18, 18, 18, 18, 18, 19 },
    { 8, 8, 8, 8, 8, 8, 8, 8, 8, 9, 18, 18, 18, 18, 18, 18, 18, 18, 18, 19 },
    { 8, 8, 8, 8, 8, 8, 8, 8, 8, 9, 18, 18, 18, 18, 18, 18, 18, 18, 18, 19 },
    { 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19 },
    { 18, 18, 18, 18, 18, 18, 18, 18, 18, 19, 18, 18, 18, 18, 18, 18, 18, 18, 18, 19 },
    { 18, 18, 18, 18, 18, 18, 18, 18, 18, 19, 18, 18, 18, 18, 18, 18, 18, 18, 18, 19 },
    { 18, 18, 18, 18, 18, 18, 18, 18, 18, 19, 18, 18, 18, 18, 18, 18, 18, 18, 18, 19 },
    { 18, 18, 18, 18, 18, 18, 18, 18, 18, 19, 18, 18, 18, 18, 18, 18, 18, 18, 18, 19 },
    { 18, 18, 18, 18, 18, 18, 18, 18, 18, 19, 18, 18, 18, 18, 18, 18, 18, 18, 18, 19 },
    { 18, 18, 18, 18, 18, 18, 18, 18, 18, 19, 18, 18, 18, 18, 18, 18, 18, 18, 18, 19 },
    { 18, 18, 18, 18, 18, 18, 18, 18, 18, 19, 18, 18, 18, 18, 18, 18, 18, 18, 18, 19 },
    { 18, 18, 18, 18, 18, 18, 18, 18, 18, 19, 18, 18, 18, 18, 18, 18, 18, 18, 18, 19 },
    { 18, 18, 18, 18, 18, 18, 18, 18, 18, 19, 18, 18, 18, 18, 18, 18, 18, 18, 18, 19 },
    { 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 18, 18, 19, 19 },
};

// The table as published, row = left operand.
const int kIntResultTypes[20][20] = {
    { 0, 1, 2, 3, 0, 1, 2, 3, -1, -1, 10, 11, 12, 13, 10, 11, 12, 13, -1, -1 },
    { 1, 1, 2, 3, 1, 1, 2, 3, -1, -1, 11, 11, 12, 13, 11, 11, 12, 13, -1, -1 },
    { 2, 2, 2, 3, 2, 2, 2, 3, -1, -1, 12, 12, 12, 13, 12, 12, 12, 13, -1, -1 },
    { 3, 3, 3, 3, 3, 3, 3, 3, -1, -1, 13, 13, 13, 13, 13, 13, 13, 13, -1, -1 },
    { 4, 5, 6, 7, 4, 5, 6, 7, -1, -1, 14, 15, 16, 17, 14, 15, 16, 17, -1, -1 },
    { 5, 5, 6, 7, 5, 5, 6, 7, -1, -1, 15, 15, 16, 17, 15, 15, 16, 17, -1, -1 },
    { 6, 6, 6, 7, 6, 6, 6, 7, -1, -1, 16, 16, 16, 17, 16, 16, 16, 17, -1, -1 },
    { 7, 7, 7, 7, 7, 7, 7, 7, -1, -1, 17, 17, 17, 17, 17, 17, 17, 17, -1, -1 },
    { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 },
    { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 },
    { 10, 11, 12, 13, 10, 11, 12, 13, -1, -1, 10, 11, 12, 13, 10, 11, 12, 13, -1, -1 },
    { 11, 11, 12, 13, 11, 11, 12, 13, -1, -1, 11, 11, 12, 13, 11, 11, 12, 13, -1, -1 },
    { 12, 12, 12, 13, 12, 12, 12, 13, -1, -1, 12, 12, 12, 13, 12, 12, 12, 13, -1, -1 },
    { 13, 13, 13, 13, 13, 13, 13, 13, -1, -1, 13, 13, 13, 13, 13, 13, 13, 13, -1, -1 },
    { 14, 15, 16, 17, 14, 15, 16, 17, -1, -1, 14, 15, 16, 17, 14, 15, 16, 17, -1, -1 },
    { 15, 15, 16, 17, 15, 15, 16, 17, -1, -1, 15, 15, 16, 17, 15, 15, 16, 17, -1, -1 },
    { 16, 16, 16, 17, 16, 16, 16, 17, -1, -1, 16, 16, 16, 17, 16, 16, 16, 17, -1, -1 },
    { 17, 17, 17, 17, 17, 17, 17, 17, -1, -1, 17, 17, 17, 17, 17, 17, 17, 17, -1, -1 },
    { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 },
    { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 },
};
TEST(ElementType, ResultTablesMatchThePublishedTables)
{
    // Streaming a and b into the failure message names the cell, left operand first, since neither
    // table is symmetric.
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b) {
            EXPECT_EQ(ResultTypeTable[a][b], kResultTypes[a][b]) << a << "," << b;
            EXPECT_EQ(IntResultTypeTable[a][b], kIntResultTypes[a][b]) << a << "," << b;
        }
}

TEST(ElementType, TheTwoOddCellsOfTheResultTableAreKept)
{
    EXPECT_EQ(ResultTypeTable[2][2], 8); // i4 + i4 gives r4
    // Row 19 holds 18 in columns 16 and 17, while the mirrored cells hold 19, so swapping the
    // operands changes the result type. Filling the table by symmetry would lose this.
    EXPECT_EQ(ResultTypeTable[19][16], 18);
    EXPECT_EQ(ResultTypeTable[16][19], 19);
    EXPECT_EQ(ResultTypeTable[19][17], 18);
    EXPECT_EQ(ResultTypeTable[17][19], 19);
    // In the integer table the left operand sets the signedness and the wider operand the size: 0
    // with 6 gives 2, but 6 with 0 gives 6.
    EXPECT_EQ(IntResultTypeTable[0][4], 0);
    EXPECT_EQ(IntResultTypeTable[4][0], 4);
    EXPECT_EQ(IntResultTypeTable[0][6], 2);
    EXPECT_EQ(IntResultTypeTable[6][0], 6);
}

TEST(ElementType, SizesFollowTheBaseTypeAndComplexDoublesThem)
{
    // Component sizes in bytes, indexed by t % 10. Type 12 has base 2, so 4 bytes per component,
    // two components and 8 bytes per element.
    const int base[10] = { 1, 2, 4, 8, 1, 2, 4, 8, 4, 8 };
    for (int t = 0; t < 20; ++t) {
        EXPECT_EQ(GetComponentSizeOf(t), base[t % 10]);
        EXPECT_EQ(GetComponentsOf(t), t > 9 ? 2 : 1);
        EXPECT_EQ(GetElementSizeOf(t), base[t % 10] * (t > 9 ? 2 : 1));
        EXPECT_EQ(ToComplexType(t), t < 10 ? t + 10 : t);
        std::string name = TypeNames[t];
        EXPECT_EQ(name, (t > 9 ? "complex " : "") + std::string(TypeNames[t % 10]));
        // The longest name, "complex n1", takes ten characters and a terminator at index 10, so
        // index 11 must still exist in each entry and be zero.
        EXPECT_EQ(TypeNames[t][11], 0);
    }
    EXPECT_STREQ(TypeNames[9], "r8");
    EXPECT_STREQ(TypeNames[14], "complex n1");
}

bool inRange(int type, double v)
{
    // Both ends are inclusive, and a NaN fails both comparisons. Row 0 of the table holds the
    // minima and row 1 the maxima.
    return v >= TypeValueRange[0][type] && v <= TypeValueRange[1][type];
}

TEST(ElementType, RangeMaximaArePowersOfTwo)
{
    // The integer maxima checked here are one more than the type can hold: 2147483648 for i4,
    // whose largest value is 2147483647. A range test with this table therefore accepts
    // 2147483648.0 for type 2.
    EXPECT_EQ(TypeValueRange[1][2], 2147483648.0);
    EXPECT_EQ(TypeValueRange[1][3], std::ldexp(1.0, 63));
    EXPECT_EQ(TypeValueRange[0][3], -std::ldexp(1.0, 63));
    EXPECT_EQ(TypeValueRange[1][6], 4294967296.0);
    EXPECT_EQ(TypeValueRange[1][7], std::ldexp(1.0, 64));
    EXPECT_EQ(TypeValueRange[1][8], 3.4028234663852886e38);
    EXPECT_TRUE(inRange(2, 2147483648.0));
    EXPECT_FALSE(inRange(0, -129.0));
    EXPECT_TRUE(inRange(9, 1e308));
    EXPECT_TRUE(inRange(9, -1e308));
    // A complex type has the limits of its base type, applied to one component.
    for (int t = 10; t < 20; ++t) {
        EXPECT_EQ(TypeValueRange[0][t], TypeValueRange[0][t - 10]);
        EXPECT_EQ(TypeValueRange[1][t], TypeValueRange[1][t - 10]);
    }
}

TEST(ElementType, ParseTypeNameUsesPlainSubstrings)
{
    struct Case {
        const char* text;
        ElementType type;
    };
    // A complex marker adds 10 to the base code: "iq i2" is 1 + 10 = 11. A marker without a known
    // base stays -1 and does not become 9, as "c" and "char" show. The names i8 and n8 are not
    // recognised, although codes 3 and 7 exist.
    const Case cases[] = {
        { "double", 9 },
        { "u2", 5 },
        { "n1", 4 },
        { "r4", 8 },
        { "float", 8 },
        { "i1", 0 },
        { "complex float", 18 },
        { "iq i2", 11 },
        { "c i4", 12 },
        { "quad r8", 19 },
        { "complex r8", 19 },
        { "complex n4", 16 },
        { "i8", -1 },
        { "n8", -1 },
        { "complex i8", -1 },
        { "", -1 },
        { "c", -1 },
        { "char", -1 },
        // The first matching test decides: "n1" is tried before "i1".
        { "n1i1", 4 },
        // Any letter c makes the text complex.
        { "scale r4", 18 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseTypeName(c.text), c.type) << c.text;
    // A null text is answered like an unknown name instead of being read.
    EXPECT_EQ(ParseTypeName(nullptr), -1);
}

// Stands in for a combo box widget: FillTypeCombo needs nothing from its argument but addItem.
// Each text is copied, so the checks don't depend on how long the passed pointer stays valid.
struct FakeCombo {
    std::vector<std::string> items;
    void addItem(const char* text) { items.emplace_back(text); }
};

TEST(ElementType, FillTypeComboAddsTheNamesInTypeOrder)
{
    FakeCombo combo;
    FillTypeCombo(combo);
    // This has to be an assertion that stops the test, because the loop below indexes twenty
    // items.
    ASSERT_EQ(combo.items.size(), 20u);
    // Parsing each item must give back its own position. Positions 3, 7, 13 and 17 are the 8-byte
    // integers, which ParseTypeName answers with -1.
    for (int t = 0; t < 20; ++t)
        EXPECT_EQ(ParseTypeName(combo.items[t].c_str()), (t % 10 == 3 || t % 10 == 7) ? -1 : t);
}

} // namespace

/*
 * Holds the constant tables that describe the element types and the rules that combine two of
 * them. Types 0 to 9 are real and the same base types plus 10 are complex, so `% 10` finds the
 * base type and adding 10 makes a type complex. The two result tables are computed at compile time
 * from short rules and then copied cell by cell into the plain arrays that other code indexes. The
 * size functions are bare table reads, while the name parser works by substring tests and uses no
 * table.
 */
#include "core/element_type.h"

#include <cstring>
#include <limits>

const char TypeNames[qv::kTypeCount][12] = {
    "i1",
    "i2",
    "i4",
    "i8",
    "n1",
    "n2",
    "n4",
    "n8",
    "r4",
    "r8",
    "complex i1",
    "complex i2",
    "complex i4",
    "complex i8",
    "complex n1",
    "complex n2",
    "complex n4",
    "complex n8",
    "complex r4",
    "complex r8",
};

const int TypeComponents[qv::kTypeCount] = {
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
};

// Each entry is the component count times the component size: complex i4 (12) has 2 components of
// 4 bytes, so 8.
const int TypeElementSize[qv::kTypeCount] = {
    1,
    2,
    4,
    8,
    1,
    2,
    4,
    8,
    4,
    8,
    2,
    4,
    8,
    16,
    2,
    4,
    8,
    16,
    8,
    16,
};

const int TypeComponentSize[qv::kTypeCount] = {
    1,
    2,
    4,
    8,
    1,
    2,
    4,
    8,
    4,
    8,
    1,
    2,
    4,
    8,
    1,
    2,
    4,
    8,
    4,
    8,
};

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kFloatMax = 3.4028234663852886e38;
// A double holds these powers of two exactly, whereas 2^63 - 1 and 2^64 - 1 would round up to them
// anyway.
constexpr double kTwo31 = 2147483648.0;
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo32 = 4294967296.0;
constexpr double kTwo64 = 18446744073709551616.0;

} // namespace

// The complex half repeats the real half because the limits apply to one component, not to the
// pair.
const double TypeValueRange[2][qv::kTypeCount] = {
    { -128.0, -32768.0, -kTwo31, -kTwo63, 0.0, 0.0, 0.0, 0.0, -kFloatMax, -kInf, -128.0, -32768.0,
        -kTwo31, -kTwo63, 0.0, 0.0, 0.0, 0.0, -kFloatMax, -kInf },
    { 127.0, 32767.0, kTwo31, kTwo63, 255.0, 65535.0, kTwo32, kTwo64, kFloatMax, kInf, 127.0,
        32767.0, kTwo31, kTwo63, 255.0, 65535.0, kTwo32, kTwo64, kFloatMax, kInf },
};

namespace {

// Wraps the array in a struct because a function cannot return a built-in array.
struct Table {
    int v[qv::kTypeCount][qv::kTypeCount];
};

// The result is always floating: r8 if either base type is r8, otherwise r4, and complex if either
// operand is. So i2 (1) with complex r8 (19) gives 19, and i4 with i4 gives r4 (8). The two
// exceptions apply only with complex r8 on the left; the mirrored cells [16][19] and [17][19] keep
// 19, so operand order matters.
constexpr Table makeResultTable()
{
    Table t {};
    for (int a = 0; a < qv::kTypeCount; ++a)
        for (int b = 0; b < qv::kTypeCount; ++b) {
            bool dbl = a % 10 == 9 || b % 10 == 9;
            bool cpx = a > 9 || b > 9;
            t.v[a][b] = (dbl ? 9 : 8) + (cpx ? 10 : 0);
        }
    // Two cells of the table differ from the rule; files and scripts depend on them.
    t.v[19][16] = 18;
    t.v[19][17] = 18;
    return t;
}

constexpr Table makeIntResultTable()
{
    Table t {};
    for (int a = 0; a < qv::kTypeCount; ++a)
        for (int b = 0; b < qv::kTypeCount; ++b) {
            int ba = a % 10, bb = b % 10;
            // Base types 8 and 9 are r4 and r8, so the complex floating types 18 and 19 are
            // refused here too.
            if (ba >= 8 || bb >= 8) {
                t.v[a][b] = -1;
                continue;
            }
            int width = (ba & 3) > (bb & 3) ? (ba & 3) : (bb & 3); // 0..3 = 1, 2, 4, 8 bytes
            // Only the left operand decides the sign, while the width is the larger of the two: i1
            // with n4 gives i4 (2), but n4 with i1 gives n4 (6).
            bool isUnsigned = ba >= 4;
            t.v[a][b] = width + (isUnsigned ? 4 : 0) + ((a > 9 || b > 9) ? 10 : 0);
        }
    return t;
}

constexpr Table kResult = makeResultTable();
constexpr Table kIntResult = makeIntResultTable();

bool contains(const char* text, const char* part)
{
    return std::strstr(text, part) != nullptr;
}

} // namespace

// An array cannot be initialised from another array, so the macro spells out the twenty cells of a
// row. If kTypeCount grows, extend both macros and the row lists: cells left out become 0, which
// reads as type i1.
#define QV_COPY_ROW(r)                                                                             \
    {                                                                                              \
        kResult.v[r][0], kResult.v[r][1], kResult.v[r][2], kResult.v[r][3], kResult.v[r][4],       \
            kResult.v[r][5], kResult.v[r][6], kResult.v[r][7], kResult.v[r][8], kResult.v[r][9],   \
            kResult.v[r][10], kResult.v[r][11], kResult.v[r][12], kResult.v[r][13],                \
            kResult.v[r][14], kResult.v[r][15], kResult.v[r][16], kResult.v[r][17],                \
            kResult.v[r][18], kResult.v[r][19]                                                     \
    }
#define QV_COPY_IROW(r)                                                                            \
    {                                                                                              \
        kIntResult.v[r][0], kIntResult.v[r][1], kIntResult.v[r][2], kIntResult.v[r][3],            \
            kIntResult.v[r][4], kIntResult.v[r][5], kIntResult.v[r][6], kIntResult.v[r][7],        \
            kIntResult.v[r][8], kIntResult.v[r][9], kIntResult.v[r][10], kIntResult.v[r][11],      \
            kIntResult.v[r][12], kIntResult.v[r][13], kIntResult.v[r][14], kIntResult.v[r][15],    \
            kIntResult.v[r][16], kIntResult.v[r][17], kIntResult.v[r][18], kIntResult.v[r][19]     \
    }

const int ResultTypeTable[qv::kTypeCount][qv::kTypeCount] = {
    QV_COPY_ROW(0),
    QV_COPY_ROW(1),
    QV_COPY_ROW(2),
    QV_COPY_ROW(3),
    QV_COPY_ROW(4),
    QV_COPY_ROW(5),
    QV_COPY_ROW(6),
    QV_COPY_ROW(7),
    QV_COPY_ROW(8),
    QV_COPY_ROW(9),
    QV_COPY_ROW(10),
    QV_COPY_ROW(11),
    QV_COPY_ROW(12),
    QV_COPY_ROW(13),
    QV_COPY_ROW(14),
    QV_COPY_ROW(15),
    QV_COPY_ROW(16),
    QV_COPY_ROW(17),
    QV_COPY_ROW(18),
    QV_COPY_ROW(19),
};

const int IntResultTypeTable[qv::kTypeCount][qv::kTypeCount] = {
    QV_COPY_IROW(0),
    QV_COPY_IROW(1),
    QV_COPY_IROW(2),
    QV_COPY_IROW(3),
    QV_COPY_IROW(4),
    QV_COPY_IROW(5),
    QV_COPY_IROW(6),
    QV_COPY_IROW(7),
    QV_COPY_IROW(8),
    QV_COPY_IROW(9),
    QV_COPY_IROW(10),
    QV_COPY_IROW(11),
    QV_COPY_IROW(12),
    QV_COPY_IROW(13),
    QV_COPY_IROW(14),
    QV_COPY_IROW(15),
    QV_COPY_IROW(16),
    QV_COPY_IROW(17),
    QV_COPY_IROW(18),
    QV_COPY_IROW(19),
};

#undef QV_COPY_ROW
#undef QV_COPY_IROW

// No range check here or in the next two functions: kTypeNone would read before the table.
int GetElementSizeOf(ElementType type)
{
    return TypeElementSize[type];
}
int GetComponentSizeOf(ElementType type)
{
    return TypeComponentSize[type];
}
int GetComponentsOf(ElementType type)
{
    return TypeComponents[type];
}
// A type that is already complex comes back unchanged.
ElementType ToComplexType(ElementType type)
{
    return type < 10 ? type + 10 : type;
}

ElementType ParseTypeName(const char* text)
{
    if (!text)
        return -1;
    // "iq" and "quad" need their own tests because neither contains a c.
    bool complex = contains(text, "complex") || contains(text, "c") || contains(text, "iq")
        || contains(text, "quad");
    ElementType base = -1;
    // The first match wins, so a text naming several types takes the earliest in this chain: "r4
    // u2" gives n2 (5). Matching is case-sensitive.
    if (contains(text, "n1") || contains(text, "u1"))
        base = 4;
    else if (contains(text, "n2") || contains(text, "u2"))
        base = 5;
    else if (contains(text, "n4") || contains(text, "u4"))
        base = 6;
    else if (contains(text, "i1"))
        base = 0;
    else if (contains(text, "i2"))
        base = 1;
    else if (contains(text, "i4"))
        base = 2;
    else if (contains(text, "r4") || contains(text, "float"))
        base = 8;
    else if (contains(text, "r8") || contains(text, "double"))
        base = 9;
    // Must come before the complex step: "complex" alone leaves base at -1, and adding 10 would
    // turn it into 9, a valid r8.
    if (base < 0)
        return -1;
    return complex ? base + 10 : base;
}

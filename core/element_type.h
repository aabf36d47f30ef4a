#pragma once
// The twenty element types of a data array, their constant tables and the result-type tables
// of binary operations.
//
// ORDER: every table here is indexed by the type number 0..19 and follows the enum below.

#include <cstdint>

using ElementType = std::int32_t;

namespace qv {

enum : ElementType {
    kTypeNone = -1,
    kTypeI1 = 0,
    kTypeI2 = 1,
    kTypeI4 = 2,
    kTypeI8 = 3,
    kTypeN1 = 4,
    kTypeN2 = 5,
    kTypeN4 = 6,
    kTypeN8 = 7,
    kTypeR4 = 8,
    kTypeR8 = 9,
    kTypeComplexI1 = 10,
    kTypeComplexI2 = 11,
    kTypeComplexI4 = 12,
    kTypeComplexI8 = 13,
    kTypeComplexN1 = 14,
    kTypeComplexN2 = 15,
    kTypeComplexN4 = 16,
    kTypeComplexN8 = 17,
    kTypeComplexR4 = 18,
    kTypeComplexR8 = 19,
};

inline constexpr int kTypeCount = 20;

// True for 0..19.
constexpr bool IsValidType(ElementType t)
{
    return t >= 0 && t < kTypeCount;
}

} // namespace qv

// Names, each in a zero-padded 12-byte field.
extern const char TypeNames[qv::kTypeCount][12];
extern const int TypeComponents[qv::kTypeCount];
extern const int TypeElementSize[qv::kTypeCount];
extern const int TypeComponentSize[qv::kTypeCount];
// [0] minima, [1] maxima. The integer maxima are powers of two (2^31, 2^63, 2^32, 2^64) so that
// a value equal to the maximum passes a range test.
extern const double TypeValueRange[2][qv::kTypeCount];

// Result type of an arithmetic combination; row = left operand, column = right operand.
extern const int ResultTypeTable[qv::kTypeCount][qv::kTypeCount];
// Result type of an integer-only operation (bit and shift operators); -1 for floating operands.
extern const int IntResultTypeTable[qv::kTypeCount][qv::kTypeCount];

// The caller guarantees 0..19.
int GetElementSizeOf(ElementType type);
int GetComponentSizeOf(ElementType type);
int GetComponentsOf(ElementType type);
ElementType ToComplexType(ElementType type);

// Turns a type text ("r4", "complex i2", "double", ...) into a type; -1 when no base type is
// recognised. Plain substring tests: any text with a letter c is complex.
ElementType ParseTypeName(const char* text);

// Adds the twenty type names to a combo box in type order, so that an item index is the type.
// Works with any box that has addItem(const char*) or addItem(QString).
template <class Combo> void FillTypeCombo(Combo& combo)
{
    for (int t = 0; t < qv::kTypeCount; ++t)
        combo.addItem(TypeNames[t]);
}

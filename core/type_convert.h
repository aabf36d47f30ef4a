#pragma once
// Conversion and copying of elements between the twenty element types: TypeConverter (one
// type to another with byte strides), PlaneConverter (a strided 2-D block), ElementCopier
// (same-type copy, plain or conjugating) and ComponentExtractor (a chosen component of a
// complex value). Each picks its kernels from constant tables once when it is built.

#include "core/element_type.h"

#include <array>
#include <cstdint>

class COstData;

// kernel(dst element, src element): converts one element.
using ConvertKernel = void (*)(void* dst, const void* src);
// Typed run: converts count elements, stepping by the two byte strides.
using ConvertRun = void (*)(void* dst, const void* src, std::int64_t dstStride,
    std::int64_t srcStride, std::uint64_t count);

// Slots 0..399: source x 20 + destination; 400..419: the same-type copy of each type.
extern const std::array<ConvertKernel, 420> TypeConverterTable;

namespace qv {
// The typed run of (source, destination): one call per run, never one per element.
ConvertRun ConvertRunFor(ElementType source, ElementType destination);
// Threaded form for whole arrays (deterministic: every element is converted alike).
void ConvertRunParallel(ElementType source, ElementType destination, void* dst, const void* src,
    std::int64_t dstStride, std::int64_t srcStride, std::uint64_t count);
} // namespace qv

struct TypeConverter {
    ConvertKernel kernel = nullptr;
    std::int64_t sourceStride = 0;
    std::int64_t destinationStride = 0;
    std::int64_t sourceComponentSize = 0;
    std::int64_t destinationComponentSize = 0;
    ElementType sourceType = -1;
    ElementType destinationType = -1;

    void Init(ElementType destination, ElementType source);
    // Steps in elements (any signed count).
    void InitStrided(ElementType destination, std::int64_t destinationStep, ElementType source,
        std::int64_t sourceStep);
    void SelectKernel();
    ConvertKernel Kernel() const;
    // Converts as many elements as the source array holds.
    void ConvertArray(COstData& destination, const COstData& source);
    void Convert(void* dst, const void* src) const { kernel(dst, src); }
    void Apply(void* dst, const void* src, std::uint64_t count) const;
    void ConvertFromNext(void* dst, const char** src) const;
    void ConvertToNext(char** dst, const void* src) const;
    void ConvertNext(char** dst, const char** src) const;
    void ApplyAdvance(char** dst, const char** src, std::uint64_t count) const;
};

struct PlaneConverter {
    ConvertKernel kernel = nullptr;
    std::int64_t sourceStride = 0;
    std::int64_t destinationStride = 0;
    std::int64_t sourceRowStride = 0;
    std::int64_t destinationRowStride = 0;
    std::int64_t sourceComponentSize = 0;
    std::int64_t destinationComponentSize = 0;
    std::int32_t count = 0;
    std::int32_t rows = 0;
    ConvertRun run = nullptr;

    // Every step in elements of its own type.
    void Init(ElementType destination, std::int64_t destinationStep,
        std::int64_t destinationRowStep, ElementType source, std::int64_t sourceStep,
        std::int64_t sourceRowStep, std::int32_t count, std::int32_t rows);
    void Apply(void* dst, const void* src) const;
};

struct ElementCopier {
    ConvertKernel routine = nullptr;
    std::int64_t sourceStride = 0;
    std::int64_t destinationStride = 0;
    ConvertRun run = nullptr; // the typed run of the same routine

    void Init(ElementType type);
    void InitStrided(ElementType type, std::int64_t destinationStep, std::int64_t sourceStep);
    // Complex integers: the imaginary part negated (two's complement); complex floating: its
    // sign bit flipped; real and complex unsigned types copied unchanged.
    void InitConjugating(ElementType type, std::int64_t destinationStep, std::int64_t sourceStep);
    void Apply(void* dst, const void* src, std::uint64_t count) const;
    void ApplyFromNext(void* dst, const char** src, std::uint64_t count) const;
    void ApplyToNext(char** dst, const void* src, std::uint64_t count) const;
    // The destination takes the source's type and sizes and a new buffer; throws "out of
    // memory" when none can be allocated.
    static void CopyArray(COstData& destination, const COstData& source);
};

// Kinds of ComponentExtractor.
enum ComponentKind {
    kComponentReal = 0,
    kComponentImag = 1,
    kComponentMagnitude = 2,
    kComponentPhase = 3,
    kComponentComplex = 4,
    kComponentPolar = 5,
    kComponentSquaredMagnitude = 6,
};

// extract(dst, complex temporary of type D).
using ExtractKernel = void (*)(void* dst, const void* temporary);
using ExtractRun
    = void (*)(void* dst, const void* temporaries, std::int64_t dstStride, std::uint64_t count);

struct ComponentExtractor {
    ElementType sourceType = -1;
    ElementType destinationType = -1;
    std::int64_t sourceStride = 0;
    std::int64_t destinationStride = 0;
    ExtractKernel extract = nullptr;
    ConvertKernel converter = nullptr;
    ExtractRun extractRun = nullptr;
    ConvertRun convertRun = nullptr;

    void Init(ElementType destination, ElementType source, int kind);
    void InitStrided(ElementType destination, ElementType source, int kind,
        std::int64_t destinationStep, std::int64_t sourceStep);
    void SelectKind(int kind);
    void Apply(void* dst, const void* src, std::uint64_t count) const;
    void ApplyAdvance(char** dst, const char** src, std::uint64_t count) const;
    static void ExtractArray(COstData& destination, const COstData& source, int kind);
};

// kernel(dst, magnitude, phase) by destination type: complex r4 and complex r8 get
// (m cos p, m sin p); every other slot stores zeros.
using PolarKernel = void (*)(void* dst, const void* magnitude, const void* phase);
extern const std::array<PolarKernel, 20> PolarToRectTable;

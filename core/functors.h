#pragma once
// Arithmetic functors: operands are converted to the DESTINATION element type and combined
// with that type's arithmetic. BinaryOpFunctor (add, subtract, multiply, divide), IqOpFunctor
// (component-wise multiply and divide of complex data), DotProductFunctor (sum of products)
// and UnaryFunctor (complex exponential). Runs are typed: one call per run of elements.

#include "core/arith_kernels.h"
#include "core/element_type.h"
#include "core/type_convert.h"

#include <array>
#include <cstdint>

class COstData;

// kernel(dst, a, b) on one element of the slot's type; dst may equal a or b.
using ArithKernel = void (*)(void* dst, const void* a, const void* b);

extern const std::array<ArithKernel, 20> AddTable;
extern const std::array<ArithKernel, 20> SubtractTable;
extern const std::array<ArithKernel, 20> MultiplyTable;
extern const std::array<ArithKernel, 20> DivideTable;
extern const std::array<ArithKernel, 20> IqMultiplyTable;
extern const std::array<ArithKernel, 20> IqDivideTable;
// kernel(dst, src) by the source's base type: (cos x, sin x) of its first component.
using CexpKernel = void (*)(void* dst, const void* src);
extern const std::array<CexpKernel, 10> CexpTable;

namespace qv {
struct ArithRunArgs;
using ArithRun = void (*)(
    const ArithRunArgs& args, char* dst, const char* a, const char* b, std::uint64_t count);
} // namespace qv

class BinaryOpFunctor {
public:
    ArithKernel kernel = nullptr;
    ConvertKernel converterA = nullptr;
    ConvertKernel converterB = nullptr;
    std::int64_t destinationStride = 0;
    std::int64_t aStride = 0;
    std::int64_t bStride = 0;

    void InitAdd(ElementType type) { initOne(qv::kOpAdd, type); }
    void InitSubtract(ElementType type) { initOne(qv::kOpSubtract, type); }
    void InitMultiply(ElementType type) { initOne(qv::kOpMultiply, type); }
    void InitDivide(ElementType type) { initOne(qv::kOpDivide, type); }
    void InitAddTyped(ElementType d, ElementType a, ElementType b, std::int64_t ds, std::int64_t as,
        std::int64_t bs)
    {
        initTyped(qv::kOpAdd, d, a, b, ds, as, bs);
    }
    void InitSubtractTyped(ElementType d, ElementType a, ElementType b, std::int64_t ds,
        std::int64_t as, std::int64_t bs)
    {
        initTyped(qv::kOpSubtract, d, a, b, ds, as, bs);
    }
    void InitMultiplyTyped(ElementType d, ElementType a, ElementType b, std::int64_t ds,
        std::int64_t as, std::int64_t bs)
    {
        initTyped(qv::kOpMultiply, d, a, b, ds, as, bs);
    }
    void InitDivideTyped(ElementType d, ElementType a, ElementType b, std::int64_t ds,
        std::int64_t as, std::int64_t bs)
    {
        initTyped(qv::kOpDivide, d, a, b, ds, as, bs);
    }
    // kernel(dst, dst, converted src): multiply in place.
    void InitMultiplyInPlace(ElementType d, ElementType src, std::int64_t ds, std::int64_t ss);

    // Whole arrays over the destination's element count (threaded for large arrays).
    void AddArrays(COstData& d, const COstData& a, const COstData& b);
    void SubtractArrays(COstData& d, const COstData& a, const COstData& b);
    void MultiplyArrays(COstData& d, const COstData& a, const COstData& b);
    void DivideArrays(COstData& d, const COstData& a, const COstData& b);
    void AddArraysStrided(COstData& d, const COstData& a, const COstData& b, std::int64_t ds,
        std::int64_t as, std::int64_t bs);

    void Apply(void* dst, const void* a, const void* b, std::uint64_t count) const;
    void ApplyAdvance(char** dst, const char** a, const char** b, std::uint64_t count) const;
    void ApplyOne(void* dst, const void* a, const void* b) const;
    void ApplyInPlace(void* dst, const void* src, std::uint64_t count) const;
    ArithKernel Kernel() const { return kernel; }

protected:
    void initOne(int op, ElementType type);
    void initTyped(int op, ElementType d, ElementType a, ElementType b, std::int64_t ds,
        std::int64_t as, std::int64_t bs);
    void arrays(int op, COstData& d, const COstData& a, const COstData& b, std::int64_t ds,
        std::int64_t as, std::int64_t bs);

    int m_op = -1;
    ElementType m_types[3] = { -1, -1, -1 }; // destination, a, b
};

class IqOpFunctor : public BinaryOpFunctor {
public:
    void InitIqMultiply(ElementType type) { initOne(qv::kOpIqMultiply, type); }
    void IqMultiplyArrays(COstData& d, const COstData& a, const COstData& b);
    void IqDivideArrays(COstData& d, const COstData& a, const COstData& b);
};

class DotProductFunctor {
public:
    ConvertKernel converterA = nullptr;
    ConvertKernel converterB = nullptr;
    ArithKernel add = nullptr;
    ArithKernel multiply = nullptr;
    std::int64_t resultSize = 0;
    std::int64_t aStride = 0;
    std::int64_t bStride = 0;
    std::uint64_t count = 0;

    void Init(const COstData& result, const COstData& a, const COstData& b);
    void InitStrided(const COstData& result, const COstData& a, const COstData& b,
        std::int64_t aStep, std::int64_t bStep);
    void InitCounted(std::uint64_t n, const COstData& result, const COstData& a, const COstData& b,
        std::int64_t aStep, std::int64_t bStep);
    void AccumulateOne(void* acc, const void* a, const void* b) const;
    void Sum(void* out, const void* a, const void* b, std::uint64_t n) const;
    void SumAdvance(char** out, const char** a, const char** b, std::uint64_t n) const;
    void SumToNext(char** out, const void* a, const void* b, std::uint64_t n) const;
    void SumCounted(void* out, const void* a, const void* b) const { Sum(out, a, b, count); }

private:
    ElementType m_types[3] = { -1, -1, -1 };
};

class UnaryFunctor {
public:
    CexpKernel kernel = nullptr;
    std::int64_t destinationStride = 0;
    std::int64_t sourceStride = 0;

    void InitCexp(const COstData& destination, const COstData& source);
    void Apply(void* dst, const void* src, std::uint64_t count) const;

private:
    ConvertRun m_run = nullptr; // the typed run of the kernel
};

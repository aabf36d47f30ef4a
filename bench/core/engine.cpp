// The element engine over 32 M elements: r4 + r4, complex r4 * and / complex r4, sin of r4,
// i2 to r4 conversion and the maximum along x; each against NumPy (peer_engine.py), on one
// thread (NAME_1t) and on the whole pool (NAME). copy_r4_32M copies the bytes of one r4
// operand, the memory bound the addition is compared with.

#include "core/elementwise.h"
#include "core/functors.h"
#include "core/ost_data.h"
#include "core/parallel.h"
#include "core/type_convert.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace {

constexpr std::uint64_t kCount = std::uint64_t(32) << 20;
constexpr std::uint64_t kNx = 4096;

struct Array {
    COstData d;
    Array(ElementType t, std::uint64_t nx, std::uint64_t ny)
    {
        d.SetTypeRes(t, nx, ny, 1, 1, 1, 1);
        d.Allocate();
        auto* p = static_cast<unsigned char*>(d.GetBuffer());
        if (t % 10 == 8) {
            auto* f = reinterpret_cast<float*>(p);
            for (std::uint64_t i = 0; i < d.GetCount() * d.GetComponents(); ++i)
                f[i] = float(i % 1000) * 0.01f - 3.0f;
        } else {
            for (std::uint64_t i = 0; i < d.GetBytes(); ++i)
                p[i] = static_cast<unsigned char>(i * 7);
        }
    }
};

// d := a op b over whole arrays of type T, by the functor's whole-array form.
using ArraysOp = void (BinaryOpFunctor::*)(COstData&, const COstData&, const COstData&);
template <int T, ArraysOp Op> void wholeArrays(benchmark::State& state)
{
    Array a(T, kNx, kCount / kNx), b(T, kNx, kCount / kNx), d(T, kNx, kCount / kNx);
    BinaryOpFunctor f;
    for (auto _ : state) {
        (f.*Op)(d.d, a.d, b.d);
        benchmark::ClobberMemory();
    }
}
void r4AddR4(benchmark::State& state)
{
    wholeArrays<qv::kTypeR4, &BinaryOpFunctor::AddArrays>(state);
}
void cr4MulCr4(benchmark::State& state)
{
    wholeArrays<qv::kTypeComplexR4, &BinaryOpFunctor::MultiplyArrays>(state);
}
void cr4DivCr4(benchmark::State& state)
{
    wholeArrays<qv::kTypeComplexR4, &BinaryOpFunctor::DivideArrays>(state);
}

void copyBound(benchmark::State& state)
{
    Array a(qv::kTypeR4, kNx, kCount / kNx), d(qv::kTypeR4, kNx, kCount / kNx);
    for (auto _ : state) {
        std::memcpy(d.d.GetBuffer(), a.d.GetBuffer(), a.d.GetBytes());
        benchmark::ClobberMemory();
    }
}

void sinR4(benchmark::State& state)
{
    Array a(qv::kTypeR4, kNx, kCount / kNx), d(qv::kTypeR4, kNx, kCount / kNx);
    for (auto _ : state) {
        UnaryLoop loop = SetupSin(d.d, a.d, 4, 4);
        char* pd = static_cast<char*>(d.d.GetBuffer());
        char* ps = static_cast<char*>(a.d.GetBuffer());
        loop(&pd, &ps, kCount);
        benchmark::ClobberMemory();
    }
}

void i2ToR4(benchmark::State& state)
{
    Array a(qv::kTypeI2, kNx, kCount / kNx), d(qv::kTypeR4, kNx, kCount / kNx);
    TypeConverter c;
    for (auto _ : state) {
        c.ConvertArray(d.d, a.d);
        benchmark::ClobberMemory();
    }
}

// As a worker reduces x: the first element of each line copied, then the running maximum of
// the rest of the line into it (destination step 0); lines spread over threads.
void maxAlongX(benchmark::State& state)
{
    const std::uint64_t ny = kCount / kNx;
    Array a(qv::kTypeR4, kNx, ny), d(qv::kTypeR4, 1, ny);
    for (auto _ : state) {
        UnaryLoop loop = SetupMax(a.d, 0, 4);
        qv::ParallelFor(ny, 64, [&](std::uint64_t b, std::uint64_t e) {
            for (std::uint64_t y = b; y < e; ++y) {
                char* pd = static_cast<char*>(d.d.GetBuffer()) + 4 * y;
                char* ps = static_cast<char*>(a.d.GetBuffer()) + 4 * kNx * y;
                std::memcpy(pd, ps, 4);
                ps += 4;
                loop(&pd, &ps, kNx - 1);
            }
        });
        benchmark::ClobberMemory();
    }
}

} // namespace

// Every engine case twice: NAME_1t on one thread (as with QV_THREADS=1: the ratio per core
// against NumPy's single-threaded loops) and NAME on all threads of the pool.
template <void (*Case)(benchmark::State&)> void oneThread(benchmark::State& state)
{
    qv::SetThreadCount(1);
    Case(state);
    qv::SetThreadCount(0);
}

#define QV_ENGINE_CASE(fn, name)                                                                   \
    BENCHMARK(oneThread<fn>)->Name(name "_1t")->UseRealTime()->Unit(benchmark::kMillisecond);    \
    BENCHMARK(fn)->Name(name)->UseRealTime()->Unit(benchmark::kMillisecond);
QV_ENGINE_CASE(r4AddR4, "r4_add_r4")
QV_ENGINE_CASE(cr4MulCr4, "cr4_mul_cr4")
QV_ENGINE_CASE(cr4DivCr4, "cr4_div_cr4")
QV_ENGINE_CASE(sinR4, "sin_r4")
QV_ENGINE_CASE(i2ToR4, "i2_to_r4")
QV_ENGINE_CASE(maxAlongX, "max_along_x")
#undef QV_ENGINE_CASE
BENCHMARK(copyBound)->Name("copy_r4_32M")->UseRealTime()->Unit(benchmark::kMillisecond);

// Whole lines through the equation bar's interpreter (CEvalLines) over 32 M elements, each
// against NumPy's same statement (peer_lang.py): c = a + b (r4), c = (r4) i (i2),
// c = a > 0 ? a : b (np.where) and c = sin(a) * 2 (a built-in call inside an expression).
// The line_* cases run typed lines over 256 x 256 x 64 volumes b, c (r4), z (complex r4) and
// w (i2): a = sin(b)*c + 2, a = b + c, a = mag(z), a = proj("z", b), a = (r4) w,
// a = b > 0.5 ? b : c, a = median("z", b), a = sort("x", b), a = max("x", b), each on one
// thread of the pool (NAME_1t, the ratio per core against NumPy's single-threaded loops) and
// on all.

#include "core/data_space.h"
#include "core/parallel.h"
#include "lang/grammars.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr std::uint64_t kCount = std::uint64_t(32) << 20;

// The global arrays a, b (r4) and i (i2) of the peer, in a data space of their own.
struct Workspace {
    CDataSpace space;
    qv::ScopedGlobalDataSpace scope{space};
    Workspace()
    {
        space.InitReservedData();
        space.SetUniqueNames();
        COstData* a = space.NewData(qv::kTypeR4, kCount, 1, 1, 1, 1, 1, "a");
        COstData* b = space.NewData(qv::kTypeR4, kCount, 1, 1, 1, 1, 1, "b");
        COstData* i = space.NewData(qv::kTypeI2, kCount, 1, 1, 1, 1, 1, "i");
        auto* pa = static_cast<float*>(a->GetBuffer());
        auto* pi = static_cast<std::int16_t*>(i->GetBuffer());
        for (std::uint64_t k = 0; k < kCount; ++k) {
            pa[k] = float(k % 1000) * 0.01f - 3.0f;
            pi[k] = static_cast<std::int16_t>(k * 7);
        }
        std::memcpy(b->GetBuffer(), pa, kCount * sizeof(float));
    }
};

// Runs text through a fresh evaluator each time, over the arrays of a Space.
template <class Space = Workspace> void runLine(benchmark::State& state, const char* text)
{
    Space w;
    for (auto _ : state) {
        CEvalLines eval;
        COstData* result = nullptr;
        if (eval.Run(&result, nullptr, text, nullptr) != 0)
            state.SkipWithError(text);
        benchmark::ClobberMemory();
    }
}

void langAdd(benchmark::State& state)
{
    runLine(state, "c = a + b");
}

void langCast(benchmark::State& state)
{
    runLine(state, "c = (r4) i");
}

void langTernary(benchmark::State& state)
{
    runLine(state, "c = a > 0 ? a : b");
}

void langSinMul(benchmark::State& state)
{
    runLine(state, "c = sin(a) * 2");
}

constexpr std::uint64_t kNx = 256, kNy = 256, kNz = 64;

// The volumes b, c (r4, uniform in [0, 1)), z (complex r4) and w (i2) of the peer's line cases.
struct VolumeSpace {
    CDataSpace space;
    qv::ScopedGlobalDataSpace scope{space};
    VolumeSpace()
    {
        space.InitReservedData();
        space.SetUniqueNames();
        COstData* b = space.NewData(qv::kTypeR4, kNx, kNy, kNz, 1, 1, 1, "b");
        COstData* c = space.NewData(qv::kTypeR4, kNx, kNy, kNz, 1, 1, 1, "c");
        COstData* z = space.NewData(qv::kTypeComplexR4, kNx, kNy, kNz, 1, 1, 1, "z");
        COstData* w = space.NewData(qv::kTypeI2, kNx, kNy, kNz, 1, 1, 1, "w");
        auto* pb = static_cast<float*>(b->GetBuffer());
        auto* pc = static_cast<float*>(c->GetBuffer());
        auto* pz = static_cast<float*>(z->GetBuffer());
        auto* pw = static_cast<std::int16_t*>(w->GetBuffer());
        std::uint64_t state = 0x9e3779b97f4a7c15u;
        auto next = [&] {
            state = state * 6364136223846793005u + 1442695040888963407u;
            return float(state >> 40) * (1.0f / float(1 << 24));
        };
        for (std::uint64_t k = 0; k < kNx * kNy * kNz; ++k) {
            pb[k] = next();
            pz[2 * k] = next() - 0.5f;
            pz[2 * k + 1] = next() - 0.5f;
            pc[k] = next();
            pw[k] = static_cast<std::int16_t>(next() * 60000.0f - 30000.0f);
        }
    }
};

// One typed line over the volumes, on all threads of the pool or on one.
void line(benchmark::State& state, const char* text)
{
    runLine<VolumeSpace>(state, text);
}

void lineOneThread(benchmark::State& state, const char* text)
{
    qv::SetThreadCount(1);
    line(state, text);
    qv::SetThreadCount(0);
}

} // namespace

#define QV_LINE_CASE(name, text)                                                                   \
    BENCHMARK_CAPTURE(lineOneThread, name, text)                                                   \
        ->Name(#name "_1t")                                                                        \
        ->UseRealTime()                                                                            \
        ->Unit(benchmark::kMillisecond);                                                           \
    BENCHMARK_CAPTURE(line, name, text)->Name(#name)->UseRealTime()->Unit(benchmark::kMillisecond);
QV_LINE_CASE(line_sin_expr, "a = sin(b)*c + 2")
QV_LINE_CASE(line_add, "a = b + c")
QV_LINE_CASE(line_mag, "a = mag(z)")
QV_LINE_CASE(line_proj, "a = proj(\"z\", b)")
QV_LINE_CASE(line_cast, "a = (r4) w")
QV_LINE_CASE(line_ternary, "a = b > 0.5 ? b : c")
QV_LINE_CASE(line_median, "a = median(\"z\", b)")
QV_LINE_CASE(line_sort, "a = sort(\"x\", b)")
QV_LINE_CASE(line_max, "a = max(\"x\", b)")
#undef QV_LINE_CASE

BENCHMARK(langAdd)->Name("lang_add")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(langCast)->Name("lang_cast")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(langTernary)->Name("lang_ternary")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(langSinMul)->Name("lang_sin_mul")->Unit(benchmark::kMillisecond)->UseRealTime();

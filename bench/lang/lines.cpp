// Whole lines through the equation bar's interpreter (CEvalLines) over 32 M elements, each
// against NumPy's same statement (peer_lang.py): c = a + b (r4), c = (r4) i (i2),
// c = a > 0 ? a : b (np.where) and c = sin(a) * 2 (a built-in call inside an expression).

#include "core/data_space.h"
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

void runLine(benchmark::State& state, const char* text)
{
    Workspace w;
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

} // namespace

BENCHMARK(langAdd)->Name("lang_add")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(langCast)->Name("lang_cast")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(langTernary)->Name("lang_ternary")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(langSinMul)->Name("lang_sin_mul")->Unit(benchmark::kMillisecond)->UseRealTime();

// Benchmarks of the core library. "copy_256MB" is the memory-copy bound that other cases
// are compared with.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kBytes = std::size_t(256) << 20;

void copy256(benchmark::State& state)
{
    std::vector<char> a(kBytes, 1), b(kBytes, 0);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), kBytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(copy256)->Name("copy_256MB")->UseRealTime()->Unit(benchmark::kMillisecond);


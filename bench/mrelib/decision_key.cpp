// The key of a kept bad-sample decision: the digest of every value of one component's wave
// data at the size users bring (128 x 80 x 25 voxels, 8 offsets: 8 MB), made whenever a
// run, the unwrap or the pre-filter asks for the decision. The peer
// (values_digest_128x80x25x8.peer) is the memory bound: one copy of the same bytes.

#include "mrelib/kept_decision.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int64_t kPixels = int64_t(128) * 80 * 25, kOffsets = 8;

std::vector<float> waveData()
{
    std::vector<float> v(size_t(kPixels * kOffsets));
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = float(std::cos(0.013 * double(i)));
    return v;
}

void valuesDigest(benchmark::State& state)
{
    const std::vector<float> v = waveData();
    const qv::SampleLayout layout = qv::SampleLayout::images(kPixels, kOffsets).on_grid(128, 80);
    for (auto _ : state)
        benchmark::DoNotOptimize(qv::values_digest(v.data(), layout));
}

void valuesDigestPeer(benchmark::State& state)
{
    const std::vector<float> v = waveData();
    std::vector<float> copy(v.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), v.data(), v.size() * sizeof(float));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(valuesDigest)->Name("values_digest_128x80x25x8")->Unit(benchmark::kMillisecond);
BENCHMARK(valuesDigestPeer)->Name("values_digest_128x80x25x8.peer")->Unit(benchmark::kMillisecond);

// Benchmarks of the frequency and stiffness estimators, each against a physical bound
// measured in the same program (NAME.peer, see bench/README.md):
// - lfe_2d and lfe_3d: the same number of complex FFTs of the image size at FFTW's speed
//   (planned by measurement), i.e. the transforms alone;
// - phase gradient 3-D and matched filter 2-D: the double multiply-adds the estimator
//   performs, at the rate this build reaches on cache-resident data.

#include "mrelib/alloc.h"
#include "mrelib/fft.h"
#include "mrelib/lfe.h"
#include "mrelib/matched_filter.h"
#include "mrelib/phase_gradient.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr int kBands = 6;

// A plane wave snapshot of 6.4 cycles across the field plus a little structure.
std::vector<float> wave(int nx, int ny, int nz, bool pair)
{
    const int64_t len = int64_t(nx) * ny * nz;
    std::vector<float> v(size_t(pair ? 2 * len : len));
    for (int64_t i = 0; i < len; ++i) {
        const int64_t x = i % nx, y = (i / nx) % ny, z = i / (int64_t(nx) * ny);
        const double p = 2 * std::numbers::pi * (6.4 * x / nx + 2.1 * y / ny + 1.3 * z / nz);
        v[size_t(i)] = float(std::cos(p));
        if (pair)
            v[size_t(len + i)] = float(std::sin(p));
    }
    return v;
}

void lfe2d(benchmark::State& state)
{
    const int n = 256;
    const auto image = wave(n, n, 1, false);
    std::vector<float> f(size_t(n) * n), k(size_t(n) * n);
    float* fp = f.data();
    float* kp = k.data();
    for (auto _ : state) {
        lfe_2d(image.data(), nullptr, nullptr, n, n, 1, 0, 0, 0.2f, 0.2f, kBands, 4.0f, 0, 2.0f,
            nullptr, &fp, &kp, 0, 0);
        benchmark::DoNotOptimize(fp);
    }
    cvfft_free_buffers();
}

// `count` in-place complex transforms of the given shape, planned by measurement.
void fftBound(benchmark::State& state, int rank, const int* dims, int count)
{
    int64_t len = 1;
    for (int i = 0; i < rank; ++i)
        len *= dims[i];
    auto* data = fftwf_alloc_complex(size_t(len));
    fftwf_plan plan = fftwf_plan_dft(rank, dims, data, data, FFTW_BACKWARD, FFTW_MEASURE);
    const auto v = wave(int(len), 1, 1, true);
    for (int64_t i = 0; i < len; ++i) {
        data[i][0] = v[size_t(i)];
        data[i][1] = v[size_t(len + i)];
    }
    for (auto _ : state) {
        for (int c = 0; c < count; ++c)
            fftwf_execute(plan);
        benchmark::DoNotOptimize(data);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
    fftwf_free(data);
}

void lfe2dBound(benchmark::State& state)
{
    // One forward transform and two inverse transforms per band (x and y filters).
    const int dims[2] = { 256, 256 };
    fftBound(state, 2, dims, 1 + 2 * kBands);
}

void lfe3d(benchmark::State& state)
{
    const int nx = 128, ny = 128, nz = 32;
    const auto image = wave(nx, ny, nz, false);
    std::vector<float> f(image.size()), k(image.size());
    float* fp = f.data();
    float* kp = k.data();
    for (auto _ : state) {
        lfe_3d(image.data(), nullptr, nullptr, nx, ny, nz, 1, 0, 0, 0.2f, 0.2f, 0.05f, kBands, 4.0f,
            nullptr, &fp, &kp, 0, 0);
        benchmark::DoNotOptimize(fp);
    }
    cvfft_free_buffers();
}

void lfe3dBound(benchmark::State& state)
{
    // One forward transform and three inverse transforms per band (x, y and z filters).
    const int dims[3] = { 32, 128, 128 };
    fftBound(state, 3, dims, 1 + 3 * kBands);
}

// n double multiply-adds in eight independent chains over a cache-resident block.
void multiplyAdds(benchmark::State& state, double n)
{
    std::vector<double> a(1024), b(1024);
    for (size_t i = 0; i < a.size(); ++i) {
        a[i] = 1.0 + 1e-9 * double(i);
        b[i] = 1.0 - 1e-9 * double(i);
    }
    const int64_t passes = int64_t(n / 1024.0) + 1;
    for (auto _ : state) {
        double acc[8] = {};
        for (int64_t p = 0; p < passes; ++p)
            for (size_t i = 0; i < a.size(); i += 8)
                for (size_t j = 0; j < 8; ++j)
                    acc[j] += a[i + j] * b[i + j];
        benchmark::DoNotOptimize(acc);
    }
}

constexpr int kPgN[3] = { 128, 128, 32 };
constexpr int kPgWin[3] = { 5, 5, 5 };

void phgrad3d(benchmark::State& state)
{
    const auto pair = wave(kPgN[0], kPgN[1], kPgN[2], true);
    const int64_t len = int64_t(kPgN[0]) * kPgN[1] * kPgN[2];
    std::vector<float> phase(static_cast<size_t>(len)), est(static_cast<size_t>(len));
    for (int64_t i = 0; i < len; ++i)
        phase[size_t(i)] = std::atan2(pair[size_t(len + i)], pair[size_t(i)]);
    float* e = est.data();
    for (auto _ : state) {
        phgrad_3d(phase.data(), nullptr, nullptr, kPgN[0], kPgN[1], kPgN[2], 1, 0, 0, 0.2f, 0.2f,
            0.05f, kPgWin, nullptr, &e);
        benchmark::DoNotOptimize(e);
    }
}

void phgrad3dBound(benchmark::State& state)
{
    // Per voxel and axis: 5 running sums, 10 for the line fit, 4 box sums (two arrays
    // along two axes), 2 for the squared derivative: 21 multiply-adds.
    const double voxels = double(kPgN[0]) * kPgN[1] * kPgN[2];
    multiplyAdds(state, voxels * 3 * 21);
}

constexpr int kMfN = 256;
constexpr int kMfWin = 17;

void matchedFilter2d(benchmark::State& state)
{
    const auto pair = wave(kMfN, kMfN, 1, true);
    const int64_t len = int64_t(kMfN) * kMfN;
    const auto n = static_cast<size_t>(len);
    std::vector<float> s(n), a(n), mr(n), mi(n);
    const int win[3] = { kMfWin, kMfWin, 1 };
    for (auto _ : state) {
        mf_estimate(pair.data(), pair.data() + len, s.data(), a.data(), mr.data(), mi.data(), kMfN,
            kMfN, 0.2f, 0.2f, 60.0f, win, 1e-6f, nullptr, nullptr, 0, 0);
        benchmark::DoNotOptimize(s.data());
    }
}

void matchedFilter2dBound(benchmark::State& state)
{
    // Complex multiply-adds (4 real each): three row correlations of w taps for each of
    // the w kernel terms on every padded row, two products of w terms for each of the w
    // row offsets, and two sums over the nonzero y-kernel entries per pixel.
    const double w = kMfWin, h = kMfWin / 2;
    const double rows = kMfN + 2 * (h + 1);
    double nonzero = 0;
    for (int a = -int(h); a <= int(h); ++a)
        for (int b = -int(h); b <= int(h); ++b)
            nonzero += std::abs(a - b) <= h ? 1 : 0;
    const double complexMacs
        = rows * kMfN * (3 * w * w + 2 * w * w) + double(kMfN) * kMfN * 2 * nonzero;
    multiplyAdds(state, 4 * complexMacs);
}

} // namespace

BENCHMARK(lfe2d)->Name("lfe_2d_256x256")->Unit(benchmark::kMillisecond);
BENCHMARK(lfe2dBound)->Name("lfe_2d_256x256.peer")->Unit(benchmark::kMillisecond);
BENCHMARK(lfe3d)->Name("lfe_3d_128x128x32")->Unit(benchmark::kMillisecond);
BENCHMARK(lfe3dBound)->Name("lfe_3d_128x128x32.peer")->Unit(benchmark::kMillisecond);
BENCHMARK(phgrad3d)->Name("phgrad_3d_128x128x32_w5")->Unit(benchmark::kMillisecond);
BENCHMARK(phgrad3dBound)->Name("phgrad_3d_128x128x32_w5.peer")->Unit(benchmark::kMillisecond);
BENCHMARK(matchedFilter2d)->Name("mf_2d_256x256_w17")->Unit(benchmark::kMillisecond);
BENCHMARK(matchedFilter2dBound)->Name("mf_2d_256x256_w17.peer")->Unit(benchmark::kMillisecond);

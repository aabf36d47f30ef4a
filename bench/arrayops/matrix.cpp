// The matrix product of two 512 x 512 "complex r4" xy planes; peer_matrix.py times
// numpy.matmul on the same planes.

#include "arrayops/matrix/matrix_product.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace {

// The planes of peer_matrix.py: d0 = cos(0.01 (x + 2y)) + i sin(0.02 x y / 512),
// d1 = sin(0.03 x - 0.01 y) + i cos(0.005 (x - y)).
void fill(COstData& a, bool second)
{
    const int n = 512;
    a.SetTypeRes(18, n, n, 1, 1, 1, 1);
    a.AllocateOrThrow();
    float* p = static_cast<float*>(a.GetBuffer());
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float* e = p + 2 * (std::int64_t(y) * n + x);
            if (!second) {
                e[0] = float(std::cos(0.01 * (x + 2 * y)));
                e[1] = float(std::sin(0.02 * x * y / 512.0));
            } else {
                e[0] = float(std::sin(0.03 * x - 0.01 * y));
                e[1] = float(std::cos(0.005 * (x - y)));
            }
        }
}

void matrixMulXy512ComplexR4(benchmark::State& state)
{
    COstData d0, d1;
    fill(d0, false);
    fill(d1, true);
    for (auto _ : state) {
        COstData r;
        MatrixMulXy(r, d0, d1);
        benchmark::DoNotOptimize(r.GetBuffer());
        r.FreeData();
    }
}

} // namespace

BENCHMARK(matrixMulXy512ComplexR4)
    ->Name("matrix_mul_xy_512x512_complex_r4")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

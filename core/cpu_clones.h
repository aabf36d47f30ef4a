#pragma once
// Marks a function to be built also for AVX2 and AVX-512 and picked at run time. Clang does
// not clone templates, so clang builds (the fuzz targets) keep the default build only; the
// results are the same either way (no contraction, the same operations in every set).

#if defined(__clang__)
#define QV_CPU_CLONES
#else
#define QV_CPU_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#endif

#pragma once
// QV_MRE_CLONES marks a hot loop of the library to be compiled also for AVX2 and chosen when
// the processor has it. No fused multiply-adds are enabled, so every clone rounds as the
// plain build does and the results do not depend on the machine. Clang keeps the plain
// build only (it does not clone templates).

#if defined(__clang__)
#define QV_MRE_CLONES
#else
#define QV_MRE_CLONES __attribute__((target_clones("avx2", "default")))
#endif

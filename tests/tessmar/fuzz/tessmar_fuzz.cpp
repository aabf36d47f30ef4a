// libFuzzer target: arbitrary bytes as a NIfTI file through tessmar's decoding.
//
// Build and run (clang only; from the top of the source tree):
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
//     -DCMAKE_BUILD_TYPE=Debug -DQV_FUZZ=ON -DQV_BUILD_GUI=OFF
//   cmake --build build-fuzz --target fuzz_tessmar
//   mkdir -p /tmp/tessmar_corpus
//   build-fuzz/bin/fuzz_tessmar -max_total_time=60 -max_len=65536 -rss_limit_mb=4096 \
//     /tmp/tessmar_corpus tests/data/fuzz/tessmar
// A crashing input is written as crash-<hash>; copy it into tests/data/fuzz/tessmar/ so that
// test_tessmar runs it from then on.

#include "tests/tessmar/fuzz/tessmar_input.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qv::test::RunTessmarInput(data, size);
    return 0;
}

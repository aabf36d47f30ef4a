// libFuzzer target: arbitrary text through the look block reader.
//
// Build and run (clang only; from the top of the source tree):
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
//     -DCMAKE_BUILD_TYPE=Debug -DQV_FUZZ=ON -DQV_BUILD_GUI=OFF
//   cmake --build build-fuzz --target fuzz_look
//   mkdir -p /tmp/look_corpus
//   build-fuzz/bin/fuzz_look -max_total_time=60 -max_len=4096 /tmp/look_corpus tests/data/fuzz/look
// A crashing input is written as crash-<hash>; copy it into tests/data/fuzz/look/ so that
// test_views_model runs it from then on.

#include "tests/views/model/fuzz/look_input.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qv::test::RunLookInput(data, size);
    return 0;
}

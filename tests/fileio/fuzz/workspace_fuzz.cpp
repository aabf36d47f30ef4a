// libFuzzer target: arbitrary files through the workspace reader.
//
// Build and run (clang only; from the top of the source tree):
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
//     -DCMAKE_BUILD_TYPE=Debug -DQV_FUZZ=ON -DQV_BUILD_GUI=OFF
//   cmake --build build-fuzz --target fuzz_workspace
//   mkdir -p /tmp/workspace_corpus
//   build-fuzz/bin/fuzz_workspace -max_total_time=60 -max_len=4096 \
//     /tmp/workspace_corpus tests/data/fuzz/workspace
// A crashing input is written as crash-<hash>; copy it into tests/data/fuzz/workspace/ so
// that test_fileio runs it from then on.

#include "tests/fileio/fuzz/workspace_input.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qv::test::RunWorkspaceInput(data, size);
    return 0;
}

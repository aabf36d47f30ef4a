// libFuzzer target: arbitrary text through every reader of OptionReader.
//
// Build and run (clang only; from the top of the source tree):
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
//     -DCMAKE_BUILD_TYPE=Debug -DQV_FUZZ=ON -DQV_BUILD_GUI=OFF
//   cmake --build build-fuzz --target fuzz_option_reader
//   mkdir -p /tmp/option_reader_corpus
//   build-fuzz/bin/fuzz_option_reader -max_total_time=60 -max_len=4096 \
//     /tmp/option_reader_corpus tests/data/fuzz/option_reader
// A crashing input is written as crash-<hash>; copy it into tests/data/fuzz/option_reader/ so
// that test_core_option_reader_corpus runs it from then on.

#include "tests/core/fuzz/option_reader_input.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qv::test::RunOptionReaderInput(data, size);
    return 0;
}

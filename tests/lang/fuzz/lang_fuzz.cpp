// libFuzzer target: arbitrary text as a typed line through the top-level evaluator.
//
// Build and run (clang only; from the top of the source tree):
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
//     -DCMAKE_BUILD_TYPE=Debug -DQV_FUZZ=ON -DQV_SANITIZE=ON -DQV_BUILD_GUI=OFF
//   cmake --build build-fuzz --target fuzz_lang
//   mkdir -p /tmp/lang_corpus
//   ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=256 \
//     build-fuzz/bin/fuzz_lang -max_total_time=600 -max_len=512 -timeout=20 \
//     -malloc_limit_mb=1024 -rss_limit_mb=3072 -dict=tests/lang/fuzz/lang.dict \
//     /tmp/lang_corpus tests/data/fuzz/lang
// Arrays over 256 MB are refused by the allocator, so the language's out-of-memory paths run
// instead of the fuzzer's memory limit (a chained built-in such as pad over all six axes keeps
// each step's result, several hundred MB together). Inputs may carry scripts: the bytes after
// a zero byte are script files the line can call (lang_input.h). A crashing input is written as crash-<hash>; copy it
// into tests/data/fuzz/lang/ so that test_lang runs it from then on.

#include "tests/lang/fuzz/lang_input.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qv::test::RunLangInput(data, size);
    return 0;
}

// libFuzzer target: arbitrary bytes as a MAT file through CountArrays and ReadNextArrays.
// Version 7.3 inputs are passed over (see README.md: fuzz_mat_reader reads those).
//
// Build (clang only, from the top of the source tree):
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
//     -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON -DQV_SANITIZE=ON -DQV_BUILD_GUI=OFF
//   cmake --build build-fuzz --target fuzz_veskar -j4
// Run (new inputs go to the first folder; the committed seeds are read from the second):
//   mkdir -p /tmp/veskar-corpus
//   LSAN_OPTIONS=suppressions=$PWD/tests/veskar/fuzz/lsan.supp \
//   build-fuzz/bin/fuzz_veskar -max_total_time=300 -timeout=10 -rss_limit_mb=2048 \
//     -malloc_limit_mb=8192 /tmp/veskar-corpus tests/data/fuzz/veskar
// -malloc_limit_mb: inside a compressed variable matio allocates by the sizes it inflates
// (up to a few GB, untouched and freed at once when the data runs out); the library cannot
// check those sizes before matio does without an inflater of its own, so such allocations are
// not counted as failures. Plain files are walked by the library before matio sees them.
// A crashing input is written to crash-<hash> in the current folder; after the fix, commit it
// to tests/data/fuzz/veskar/, where test_veskar replays every file.

#include "tests/veskar/fuzz/fuzz_body.h"
#include "tests/support/fuzz_scratch.h"

#include <cstdlib>
#include <string>

namespace {

const qv::test::VeskarApi* api = nullptr;
std::string scratch;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    api = &qv::test::loadVeskar(QV_VESKAR_LIBRARY);
    scratch = qv::test::FuzzScratchFile("veskar-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qv::test::runVeskarFuzzInput(*api, data, size, scratch);
    return 0;
}

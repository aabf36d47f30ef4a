// libFuzzer target: arbitrary bytes as a DICOM file through Init, ReadDicomInfo,
// ReadDicomImage, ReadMreDicomInfo and Free.
//
// Build (clang only, from the top of the source tree):
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
//     -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON -DQV_SANITIZE=ON -DQV_BUILD_GUI=OFF
//   cmake --build build-fuzz --target fuzz_dorvex -j4
// Run (new inputs go to the first folder; the committed seeds are read from the second):
//   mkdir -p /tmp/dorvex-corpus
//   build-fuzz/bin/fuzz_dorvex -max_total_time=300 -timeout=10 -rss_limit_mb=2048 \
//     /tmp/dorvex-corpus tests/data/fuzz/dorvex
// A crashing input is written to crash-<hash> in the current folder; after the fix, commit it
// to tests/data/fuzz/dorvex/, where test_dorvex replays every file.

#include "tests/dorvex/fuzz/fuzz_body.h"
#include "tests/support/fuzz_scratch.h"

#include <cstdlib>
#include <string>

namespace {

const qv::test::DorvexApi* api = nullptr;
std::string scratch;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    api = &qv::test::loadDorvex(QV_DORVEX_LIBRARY);
    scratch = qv::test::FuzzScratchFile("dorvex-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qv::test::runDorvexFuzzInput(*api, data, size, scratch);
    return 0;
}

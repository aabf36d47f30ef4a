// libFuzzer targets: arbitrary bytes as a file of one later open type (QV_FUZZ_OPEN_TYPE: 7
// raw scanner data, 8 pulsegen, 9 plotpulse, 12 scanner image) through its header and data
// steps.
//
// Build and run (clang only; from the top of the source tree):
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
//     -DCMAKE_BUILD_TYPE=Debug -DQV_FUZZ=ON -DQV_BUILD_GUI=OFF
//   cmake --build build-fuzz --target fuzz_scanner_image
//   build-fuzz/bin/fuzz_scanner_image -max_total_time=60 -rss_limit_mb=4096 \
//     /tmp/scanner_corpus tests/data/fuzz/scanner_image
// The targets fuzz_raw_file, fuzz_pulsegen and fuzz_plotpulse take their corpora from
// tests/data/fuzz/raw_file, pulsegen and plotpulse. A crashing input goes into that folder so
// that fileio_scanner_corpus_test runs it from then on.

#include "tests/fileio/fuzz/scanner_input.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qv::test::RunScannerInput(QV_FUZZ_OPEN_TYPE, data, size);
    return 0;
}

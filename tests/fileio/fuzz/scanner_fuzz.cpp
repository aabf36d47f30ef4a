// libFuzzer targets: arbitrary bytes as a file of one later open type (QV_FUZZ_OPEN_TYPE: 7
// raw scanner data, 8 pulsegen, 9 plotpulse, 12 scanner image) through its header and data
// steps. The readers are built with the fuzzer's coverage (qv_fileio_fuzz).
//
// Build and run (clang only; from the top of the source tree):
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
//     -DCMAKE_BUILD_TYPE=Debug -DQV_FUZZ=ON -DQV_SANITIZE=ON -DQV_BUILD_GUI=OFF
//   cmake --build build-fuzz --target fuzz_scanner_image
//   build-fuzz/bin/fuzz_scanner_image -max_total_time=60 -rss_limit_mb=4096 -max_len=16384 \
//     /tmp/scanner_corpus tests/data/fuzz/scanner_image
// The targets fuzz_raw_file, fuzz_pulsegen and fuzz_plotpulse take their corpora from
// tests/data/fuzz/raw_file, pulsegen and plotpulse. The raw-file header blocks are 39,940 to
// 228,020 bytes long, so fuzz_raw_file needs -max_len=262144 to mutate past them; its seeds
// (fixture_*) and the other fixture_* seeds are files that tests/tools/make_scanner_fixtures.py
// makes. A crashing input goes into that folder so that test_fileio runs it
// from then on.

#include "tests/fileio/fuzz/scanner_input.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qv::test::RunScannerInput(QV_FUZZ_OPEN_TYPE, data, size);
    return 0;
}

// libFuzzer target: version 7.3 MAT files damaged as a flipped byte or a cut damages them (the
// custom mutator changes one part of the file chosen by its kind, see hdf5_mutator.h), read as
// File > Open reads them: through the reader's child process into a data space. A fault of
// HDF5 ends the child, never this process; the target stops on a fault of the program: a
// crash, or a variable dropped without a word (mat_reader_input.h).
//
// Build and run (clang only; from the top of the source tree):
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
//     -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON -DQV_SANITIZE=ON -DQV_BUILD_GUI=OFF
//   cmake --build build-fuzz --target fuzz_mat_reader -j4
//   mkdir -p /tmp/mat-reader-corpus /tmp/mat-reader-kept
//   QV_MAT_FUZZ_KEEP=/tmp/mat-reader-kept build-fuzz/bin/fuzz_mat_reader -max_total_time=600 \
//     -timeout=60 -rss_limit_mb=4096 /tmp/mat-reader-corpus tests/data/fuzz/veskar
// QV_MAT_FUZZ_KEEP: a folder that keeps the inputs on which the reader failed (a signal, no
// answer) or refused a variable whose header HDF5 can't read: the kinds that crashed the
// program or dropped variables before the reader had a process of its own. Worth keeping ones
// go to tests/data/fuzz/veskar/, where test_fileio replays every version 7.3 file.

#include "fileio/formats/mat_reader_child.h"
#include "tests/fileio/fuzz/hdf5_mutator.h"
#include "tests/fileio/fuzz/mat_reader_input.h"
#include "tests/support/fuzz_scratch.h"
#include "veskar/mat73_header.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

std::string scratch;
std::size_t kept = 0;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    scratch = qv::test::FuzzScratchFile("mat-reader-fuzz");
    // A reader that sends nothing for three seconds counts as hung.
    qv::matReaderSettings().limits.wait = { 10, 300 };
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(
    std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned int seed)
{
    return qv::test::MutateHdf5(data, size, maxSize, seed, LLVMFuzzerMutate);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const qv::test::MatReaderFindings found = qv::test::RunMatReaderInput(data, size, scratch);
    for (const std::string& fault : found.faults)
        std::fprintf(stderr, "fault: %s\nresult: %s\n", fault.c_str(), found.result.c_str());
    if (!found.faults.empty())
        __builtin_trap();
    const char* keep = std::getenv("QV_MAT_FUZZ_KEEP");
    if (keep && (found.readerFailed || found.headerRefused) && kept < 2000) {
        const std::string path = std::string(keep) + "/"
            + (found.readerFailed ? "reader-" : "header-") + std::to_string(getpid()) + "-"
            + std::to_string(kept++) + ".mat";
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(data, 1, size, f);
            std::fclose(f);
        }
    }
    return 0;
}

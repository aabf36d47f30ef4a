// Every version 7.3 file of the MAT fuzz corpus through the reader fuzzing's entry: read as
// File > Open reads it, in the reader's child process; no variable the file lists is dropped
// without a word. (The library's own fuzz replay in test_veskar reads the other versions.)

#include "tests/fileio/fuzz/mat_reader_input.h"
#include "tests/support/fuzz_corpus.h"
#include "tests/support/peer.h"
#include "veskar/mat73_header.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qv::test {
namespace {

TEST(MatReaderCorpus, EveryVersion73InputIsReadOrRefusedByName)
{
    TempDir dir;
    const std::string scratch = (dir / "input.mat").string();
    int files = 0;
    ReplayFuzzCorpus("veskar", [&](const std::uint8_t* data, std::size_t size) {
        writeFileBytes(scratch, data, size);
        if (!veskar::isMat73File(scratch.c_str()))
            return;
        ++files;
        const MatReaderFindings found = RunMatReaderInput(data, size, scratch);
        EXPECT_TRUE(found.faults.empty()) << ::testing::PrintToString(found.faults) << "\n"
                                          << found.result;
    });
    EXPECT_GT(files, 0);
}

} // namespace
} // namespace qv::test

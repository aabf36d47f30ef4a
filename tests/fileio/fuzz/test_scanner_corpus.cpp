// Every file of the later open types' fuzz corpora through the fuzz targets' entry, so that
// an input that ever broke a reader stays a regression test.

#include "tests/fileio/fuzz/scanner_input.h"

#include "tests/support/fuzz_corpus.h"

#include <gtest/gtest.h>

namespace {

TEST(ScannerCorpus, EveryCorpusFileReadsCleanly)
{
    for (const char* folder : { "raw_file", "pulsegen", "plotpulse", "scanner_image" }) {
        // Every type reads every corpus: a file of one kind is hostile input to the others.
        const int files = qv::test::ReplayFuzzCorpus(folder, [](const std::uint8_t* data, std::size_t size) {
            for (int type : { 7, 8, 9, 12 })
                qv::test::RunScannerInput(type, data, size);
        });
        EXPECT_GT(files, 0) << folder;
    }
}

} // namespace

// Every file of the later open types' fuzz corpora through the fuzz targets' entry, so that
// an input that ever broke a reader stays a regression test.

#include "tests/fileio/fuzz/scanner_input.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

TEST(ScannerCorpus, EveryCorpusFileReadsCleanly)
{
    const struct {
        const char* folder;
        int type;
    } corpora[] = { { "raw_file", 7 }, { "pulsegen", 8 }, { "plotpulse", 9 }, { "scanner_image", 12 } };
    for (const auto& c : corpora) {
        const std::filesystem::path dir = std::filesystem::path(QV_TEST_DATA_DIR) / "fuzz" / c.folder;
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
            SCOPED_TRACE(entry.path().string());
            // Every type reads every corpus: a file of one kind is hostile input to the others.
            for (int type : { 7, 8, 9, 12 })
                qv::test::RunScannerInput(type, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            ++files;
        }
        EXPECT_GT(files, 0) << c.folder;
    }
}

} // namespace

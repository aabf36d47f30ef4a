// Every file of the fuzz corpus through the fuzz target's entry, so that an input that ever
// crashed the readers stays a regression test.

#include "tests/core/fuzz/option_reader_input.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

TEST(OptionReaderCorpus, EveryCorpusFileReadsCleanly)
{
    std::filesystem::path dir = std::filesystem::path(QV_TEST_DATA_DIR) / "fuzz" / "option_reader";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        SCOPED_TRACE(entry.path().filename().string());
        qv::test::RunOptionReaderInput(
            reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++files;
    }
    EXPECT_GT(files, 0);
}

TEST(OptionReaderCorpus, EmptyAndTinyInputs)
{
    const std::uint8_t one = 'x';
    qv::test::RunOptionReaderInput(&one, 0);
    qv::test::RunOptionReaderInput(&one, 1);
}

} // namespace

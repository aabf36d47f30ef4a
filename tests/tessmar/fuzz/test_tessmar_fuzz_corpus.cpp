// Every file of the fuzz corpus through the fuzz target's entry, so that an input that ever
// broke the decoding stays a regression test.

#include "tests/tessmar/fuzz/tessmar_input.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

TEST(TessmarCorpus, EveryCorpusFileDecodesCleanly)
{
    const std::filesystem::path dir = std::filesystem::path(QV_TEST_DATA_DIR) / "fuzz" / "tessmar";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        SCOPED_TRACE(entry.path().filename().string());
        qv::test::RunTessmarInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++files;
    }
    EXPECT_GT(files, 0);
}

TEST(TessmarCorpus, EmptyAndTinyInputs)
{
    const std::uint8_t bytes[4] = { 0x5c, 0x01, 0, 0 }; // the start of a NIfTI-1 header
    for (std::size_t n = 0; n <= sizeof bytes; ++n)
        qv::test::RunTessmarInput(bytes, n);
}

} // namespace

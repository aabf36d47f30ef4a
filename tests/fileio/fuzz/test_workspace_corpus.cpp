// Every file of the workspace fuzz corpus through the fuzz target's entry, so that an input
// that ever troubled the reader stays a regression test.

#include "tests/fileio/fuzz/workspace_input.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

TEST(WorkspaceCorpus, EveryCorpusFileReadsCleanly)
{
    std::filesystem::path dir = std::filesystem::path(QV_TEST_DATA_DIR) / "fuzz" / "workspace";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        SCOPED_TRACE(entry.path().filename().string());
        qv::test::RunWorkspaceInput(
            reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++files;
    }
    EXPECT_GT(files, 0);
}

TEST(WorkspaceCorpus, EmptyAndTinyInputs)
{
    const std::uint8_t bytes[] = { 'o', 's', 't', 'r', 'e', 'l', ' ' };
    qv::test::RunWorkspaceInput(bytes, 0);
    qv::test::RunWorkspaceInput(bytes, 7);
}

} // namespace

// Every file of the workspace fuzz corpus through the fuzz target's entry, so that an input
// that ever troubled the reader stays a regression test.

#include "tests/fileio/fuzz/workspace_input.h"

#include "tests/support/fuzz_corpus.h"

#include <gtest/gtest.h>

namespace {

using qv::test::ReplayFuzzCorpus;

TEST(WorkspaceCorpus, EveryCorpusFileReadsCleanly)
{
    EXPECT_GT(ReplayFuzzCorpus("workspace", qv::test::RunWorkspaceInput), 0);
}

TEST(WorkspaceCorpus, EmptyAndTinyInputs)
{
    const std::uint8_t bytes[] = { 'o', 's', 't', 'r', 'e', 'l', ' ' };
    qv::test::RunWorkspaceInput(bytes, 0);
    qv::test::RunWorkspaceInput(bytes, 7);
}

} // namespace

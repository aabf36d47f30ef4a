// Every file of the look fuzz corpus through the fuzz target's entry, so that an input that
// ever broke the reader stays a regression test.

#include "tests/views/model/fuzz/look_input.h"

#include "tests/support/fuzz_corpus.h"

#include <gtest/gtest.h>

namespace {

using qv::test::ReplayFuzzCorpus;

TEST(LookCorpus, EveryCorpusFileReadsCleanly)
{
    EXPECT_GT(ReplayFuzzCorpus("look", qv::test::RunLookInput), 0);
}

} // namespace

// Every file of the fuzz corpus through the fuzz target's entry, so that an input that ever
// crashed the readers stays a regression test.

#include "tests/core/fuzz/option_reader_input.h"

#include "tests/support/fuzz_corpus.h"

#include <gtest/gtest.h>

namespace {

using qv::test::ReplayFuzzCorpus;

TEST(OptionReaderCorpus, EveryCorpusFileReadsCleanly)
{
    EXPECT_GT(ReplayFuzzCorpus("option_reader", qv::test::RunOptionReaderInput), 0);
}

TEST(OptionReaderCorpus, EmptyAndTinyInputs)
{
    const std::uint8_t one = 'x';
    qv::test::RunOptionReaderInput(&one, 0);
    qv::test::RunOptionReaderInput(&one, 1);
}

} // namespace

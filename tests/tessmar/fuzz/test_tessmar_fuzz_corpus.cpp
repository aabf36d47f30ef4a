// Every file of the fuzz corpus through the fuzz target's entry, so that an input that ever
// broke the decoding stays a regression test.

#include "tests/tessmar/fuzz/tessmar_input.h"

#include "tests/support/fuzz_corpus.h"

#include <gtest/gtest.h>

namespace {

using qv::test::ReplayFuzzCorpus;

TEST(TessmarCorpus, EveryCorpusFileDecodesCleanly)
{
    EXPECT_GT(ReplayFuzzCorpus("tessmar", qv::test::RunTessmarInput), 0);
}

TEST(TessmarCorpus, EmptyAndTinyInputs)
{
    const std::uint8_t bytes[4] = { 0x5c, 0x01, 0, 0 }; // the start of a NIfTI-1 header
    for (std::size_t n = 0; n <= sizeof bytes; ++n)
        qv::test::RunTessmarInput(bytes, n);
}

} // namespace

// Every line of the language's fuzz corpus through the fuzz target's entry, so that a line
// that ever broke the evaluator stays a regression test.

#include "tests/lang/fuzz/lang_input.h"

#include "tests/support/fuzz_corpus.h"

#include <gtest/gtest.h>

namespace {

using qv::test::ReplayFuzzCorpus;

TEST(LangFuzzCorpus, EveryCorpusLineEvaluatesCleanly)
{
    EXPECT_GT(ReplayFuzzCorpus("lang", qv::test::RunLangInput), 0);
}

} // namespace

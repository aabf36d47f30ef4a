// Every line of the language's fuzz corpus through the fuzz target's entry, so that a line
// that ever broke the evaluator stays a regression test.

#include "tests/lang/fuzz/lang_input.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

TEST(LangFuzzCorpus, EveryCorpusLineEvaluatesCleanly)
{
    const std::filesystem::path dir = std::filesystem::path(QV_TEST_DATA_DIR) / "fuzz" / "lang";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        SCOPED_TRACE(entry.path().filename().string());
        qv::test::RunLangInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++files;
    }
    EXPECT_GT(files, 0);
}

} // namespace

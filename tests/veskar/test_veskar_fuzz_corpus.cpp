// Replays the fuzz corpus (seeds and inputs that once crashed the library) through the same
// code as the libFuzzer target.

#include "tests/support/peer.h"
#include "tests/veskar/fuzz/fuzz_body.h"
#include "tests/veskar/veskar_test_util.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qv::test {
namespace {

TEST(VeskarFuzzCorpus, EveryInputRunsCleanly)
{
    const std::filesystem::path corpus = std::filesystem::path(QV_TEST_DATA_DIR) / "fuzz/veskar";
    TempDir dir;
    const auto scratch = (dir / "input.mat").string();
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md")
            continue;
        SCOPED_TRACE(entry.path().string());
        const auto bytes = readFileBytes(entry.path());
        runVeskarFuzzInput(
            veskar(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), scratch);
        ++inputs;
    }
    EXPECT_GT(inputs, 0);
}

} // namespace
} // namespace qv::test

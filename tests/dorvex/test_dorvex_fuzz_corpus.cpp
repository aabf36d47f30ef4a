// Replays the fuzz corpus (seeds and inputs that once crashed the library) through the same
// code as the libFuzzer target.

#include "tests/dorvex/fuzz/fuzz_body.h"
#include "tests/support/peer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qv::test {
namespace {

TEST(DorvexFuzzCorpus, EveryInputRunsCleanly)
{
    const std::filesystem::path corpus = std::filesystem::path(QV_TEST_DATA_DIR) / "fuzz/dorvex";
    TempDir dir;
    const auto scratch = (dir / "input.dcm").string();
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md")
            continue;
        SCOPED_TRACE(entry.path().string());
        const auto bytes = readFileBytes(entry.path());
        runDorvexFuzzInput(
            loadDorvex(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), scratch);
        // Each input cut short and with one byte flipped in its header must run cleanly too.
        for (const std::size_t cut : { bytes.size() / 2, bytes.size() - 1 }) {
            runDorvexFuzzInput(
                loadDorvex(), reinterpret_cast<const uint8_t*>(bytes.data()), cut, scratch);
        }
        auto flipped = bytes;
        for (std::size_t i = 132; i < flipped.size() && i < 400; i += 7) {
            flipped[i] = static_cast<char>(flipped[i] ^ 0xff);
            runDorvexFuzzInput(loadDorvex(), reinterpret_cast<const uint8_t*>(flipped.data()),
                flipped.size(), scratch);
            flipped[i] = bytes[i];
        }
        ++inputs;
    }
    EXPECT_GT(inputs, 0);
}

} // namespace
} // namespace qv::test

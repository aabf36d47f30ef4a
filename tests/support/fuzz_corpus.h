#pragma once
// The fuzz corpora in the plain test build: every file of tests/data/fuzz/<folder> through a
// fuzz target's entry, so that an input that ever broke a reader stays a regression test.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace qv::test {

// Runs run(data, size) over every file of the folder; answers the number of files.
template <class F> int ReplayFuzzCorpus(const char* folder, F&& run)
{
    const std::filesystem::path dir = std::filesystem::path(QV_TEST_DATA_DIR) / "fuzz" / folder;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        SCOPED_TRACE(entry.path().string());
        run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++files;
    }
    return files;
}

} // namespace qv::test

// MAT files that the library wrote itself, whose sizes of one variable were raised afterwards
// while its data stayed as written: every version the library reads refuses that variable
// under its name before anything is allocated by its sizes, leaves it out of the count, and
// reads the variables around it as written.

#include "tests/support/mat_mutation.h"
#include "tests/support/peer.h"
#include "tests/veskar/veskar_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qv::test {
namespace {

enum class Lie {
    Level5, // the sizes of the variable's header
    Level5Tags, // compressed: the sizes and the byte counts of its element and data part
    Hdf5, // the sizes of its dataset
};

struct LyingCase {
    const char* what;
    const char* mode; // how the library wrote the file
    Lie lie;
    std::vector<uint64_t> sizes; // the lying sizes, first MAT dimension first
    const char* reason;
    bool counted = false; // a claim the stream could hold: only the read finds the data short
};

void PrintTo(const LyingCase& c, std::ostream* os)
{
    *os << c.what;
}

constexpr const char* kTooBig = "its sizes need more data than the file holds";
constexpr const char* kUnreadable = "its data can not be read";

const std::vector<LyingCase> kCases = {
    { "level 5, second size raised", "wL", Lie::Level5, { 3, 0x7fffff }, kTooBig },
    { "level 5, second size negative", "wL", Lie::Level5, { 3, 0xffffffff }, kTooBig },
    { "compressed, second size raised", "w", Lie::Level5, { 3, 0x7fffff }, kTooBig },
    { "compressed, both sizes huge", "w", Lie::Level5, { 0x7fffffff, 0x7fffffff }, kTooBig },
    { "compressed, sizes and data tags raised", "w", Lie::Level5Tags, { 3, 0x7fffff }, kTooBig },
    { "compressed, sizes and data tags raised within what the stream could inflate to", "w",
        Lie::Level5Tags, { 3, 700 }, kUnreadable, true },
    { "7.3, second size raised", "w7.3", Lie::Hdf5, { 3, 0x7fffff }, kTooBig },
    { "7.3, first size raised", "w7.3", Lie::Hdf5, { 0x7fffff, 7 }, kTooBig },
    // (A size from 2^63 on makes HDF5 itself fail to open the dataset, and matio then lists
    // the variables before it only.)
    { "7.3, second size 2^62", "w7.3", Lie::Hdf5, { 3, uint64_t(1) << 62 }, kTooBig },
};

// The lying variable sits between two sound ones of other classes.
const ArraySpec kBefore { "a", 6, false, { 4, 3 } };
const ArraySpec kLying { "big", 12, false, { 3, 7 } };
const ArraySpec kAfter { "c", 7, true, { 2, 5 } };

class LyingSizes : public ::testing::TestWithParam<LyingCase> {
protected:
    void SetUp() override { ASSERT_EQ(api.Init(), 0); }
    void TearDown() override { EXPECT_EQ(api.Free(), 0); }

    // The file as the library writes it, with the case's lie.
    std::string lyingFile(const LyingCase& c)
    {
        const auto path = dir / "lying.mat";
        EXPECT_TRUE(writeArrays(path, c.mode, { kBefore, kLying, kAfter }));
        std::vector<char> bytes = readFileBytes(path);
        if (c.lie == Lie::Hdf5) {
            // HDF5 keeps the sizes last dimension first.
            EXPECT_GE(replaceHdf5Sizes(bytes, { 7, 3 }, { c.sizes[1], c.sizes[0] }), 1);
        } else {
            EXPECT_TRUE(setLevel5Sizes(bytes, kLying.name,
                { static_cast<uint32_t>(c.sizes[0]), static_cast<uint32_t>(c.sizes[1]) },
                c.lie == Lie::Level5Tags));
        }
        writeFileBytes(path, bytes.data(), bytes.size());
        // The fuzz target's corpus takes these files (see tests/veskar/fuzz/README.md).
        if (const char* seeds = std::getenv("QV_VESKAR_SEED_DIR")) {
            const std::string name = "lying-" + caseName(c.what, '-') + ".mat";
            writeFileBytes(std::filesystem::path(seeds) / name, bytes.data(), bytes.size());
        }
        return path.string();
    }

    const VeskarApi& api = veskar();
    TempDir dir;
};

TEST_P(LyingSizes, TheVariableIsRefusedByNameAndTheOthersRead)
{
    const LyingCase& c = GetParam();
    const std::string path = lyingFile(c);
    const long peakBefore = peakKilobytes();

    auto count = countRecord(path);
    ASSERT_EQ(api.CountArrays(&count), 0) << count.message;
    EXPECT_EQ(count.variableCount, 3);
    const int64_t soundBytes = 12 * 8 + 10 * 2 * 4;
    if (c.counted) {
        EXPECT_EQ(count.usableCount, 3);
        EXPECT_EQ(count.usableBytes, soundBytes + int64_t(3 * 700 * 4));
    } else {
        EXPECT_EQ(count.usableCount, 2);
        EXPECT_EQ(count.usableBytes, soundBytes);
    }

    auto open = openRecord(false, "", path);
    ASSERT_EQ(api.MatlabOpenFile(&open), 0) << open.message;
    ASSERT_EQ(open.variableCount, 3);
    for (const ArraySpec* spec : { &kBefore, &kLying, &kAfter }) {
        SCOPED_TRACE(spec->name);
        MatArrayRecord r;
        std::memset(&r, 0, sizeof r);
        const int read = api.ReadNextArrays(&r);
        if (spec == &kLying) {
            EXPECT_EQ(read, 1);
            EXPECT_STREQ(r.name, "big");
            EXPECT_EQ(std::string(r.message), std::string("Error reading array big: ") + c.reason);
            EXPECT_EQ(r.realData, nullptr);
        } else {
            ASSERT_EQ(read, 0) << r.message;
            EXPECT_TRUE(matches(r, *spec));
        }
        EXPECT_EQ(api.CloseArray(), 0);
    }
    EXPECT_EQ(api.MatlabCloseFile(), 0);
    // Nothing near the claimed sizes was allocated (0x7fffff int32 columns of 3: 100 MB).
    EXPECT_LT(peakKilobytes() - peakBefore, 20 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Table, LyingSizes, ::testing::ValuesIn(kCases),
    CaseNamer());

// A level 4 file keeps a variable's sizes nowhere but in front of its data, and they place the
// variable after it: sizes raised there break the file, which is refused whole, before
// anything is allocated by them.
TEST(LyingSizesLevel4, TheFileIsRefusedBeforeAnythingIsAllocated)
{
    ASSERT_EQ(veskar().Init(), 0);
    for (const char* liar : { "big", "c" }) {
        SCOPED_TRACE(liar);
        TempDir dir;
        const auto path = dir / "lying4.mat";
        ASSERT_TRUE(writeArrays(path, "w4", { kBefore, kLying, kAfter }));
        std::vector<char> bytes = readFileBytes(path);
        // The header's five words (type, rows, columns, imaginary flag, name length) come
        // just before the name.
        const std::string name = std::string(liar) + '\0';
        const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
        ASSERT_NE(at, bytes.end());
        const uint32_t columns = 0x7fffff;
        std::memcpy(&*(at - 12), &columns, 4);
        writeFileBytes(path, bytes.data(), bytes.size());

        const long peakBefore = peakKilobytes();
        auto count = countRecord(path.string());
        EXPECT_EQ(veskar().CountArrays(&count), 1);
        EXPECT_STREQ(count.message, "Error reading directory of file");
        auto open = openRecord(false, "", path.string());
        EXPECT_EQ(veskar().MatlabOpenFile(&open), 1);
        EXPECT_STREQ(open.message, "Error reading directory of file: ");
        EXPECT_EQ(veskar().MatlabCloseFile(), 0);
        EXPECT_LT(peakKilobytes() - peakBefore, 20 * 1024);
    }
    EXPECT_EQ(veskar().Free(), 0);
}

} // namespace
} // namespace qv::test

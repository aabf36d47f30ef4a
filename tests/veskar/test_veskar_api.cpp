// The nine exports driven through dlopen: writing and reading back in every mode, counting,
// and the failure texts and flags of each export.

#include "tests/support/peer.h"
#include "tests/support/special_files.h"
#include "tests/veskar/veskar_test_util.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <utility>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace qv::test {
namespace {

class VeskarApiTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(api.Init(), 0); }
    void TearDown() override { EXPECT_EQ(api.Free(), 0); }

    // Text of a fixed field, which must hold its NUL.
    static std::string field(const char* text, std::size_t size)
    {
        const void* end = std::memchr(text, '\0', size);
        EXPECT_NE(end, nullptr) << "field without NUL";
        return end ? std::string(text) : std::string();
    }

    const VeskarApi& api = veskar();
    TempDir dir;
};

std::string headBytes(const std::filesystem::path& file, std::size_t offset, std::size_t n)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes(n, '\0');
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(bytes.data(), static_cast<std::streamsize>(n));
    return bytes;
}

TEST_F(VeskarApiTest, WritesAndReadsBackEveryClassInEveryMode)
{
    for (const std::string mode : { "wL", "w", "wz", "w7.3" }) {
        SCOPED_TRACE(mode);
        std::string name = "all_";
        name += std::to_string(mode.size());
        name += mode;
        name += ".mat";
        const auto file = dir / name;
        auto specs = allClassSpecs(true, 6);
        ASSERT_TRUE(writeArrays(file, mode, specs));
        if (mode == "w7.3") // HDF5 lists the variables by name
            std::sort(specs.begin(), specs.end(),
                [](const auto& a, const auto& b) { return a.name < b.name; });
        EXPECT_TRUE(readBack(file, specs));
    }
    const auto file = dir / "v4.mat";
    ASSERT_TRUE(writeArrays(file, "w4", version4Specs()));
    EXPECT_TRUE(readBack(file, version4Specs()));
}

TEST_F(VeskarApiTest, ModesChooseTheFileVersion)
{
    const std::vector<ArraySpec> one = { { "a", 6, false, { 50, 40 } } };
    struct Case {
        const char* mode;
        const char* text; // what the file holds where it tells its version
    };
    // Level 5 files: the first element's type at byte 128 is 14 (plain) or 15 (compressed).
    for (const Case c : { Case { "wL", "\x0e" }, Case { "w", "\x0f" }, Case { "wz", "\x0f" } }) {
        std::string name = "m";
        name += c.mode;
        name += ".mat";
        const auto file = dir / name;
        ASSERT_TRUE(writeArrays(file, c.mode, one));
        EXPECT_EQ(headBytes(file, 0, 6), "MATLAB") << c.mode;
        EXPECT_EQ(headBytes(file, 128, 1), c.text) << c.mode;
    }
    const auto h5 = dir / "m73.mat";
    ASSERT_TRUE(writeArrays(h5, "w7.3", one));
    EXPECT_EQ(headBytes(h5, 512, 4), "\x89HDF");
    const auto v4 = dir / "m4.mat";
    ASSERT_TRUE(writeArrays(v4, "w4", one));
    EXPECT_EQ(headBytes(v4, 0, 4), std::string("\0\0\0\0", 4)); // type word: double, little-endian
    EXPECT_EQ(std::filesystem::file_size(v4), 20u + 2 + 50 * 40 * 8);
}

TEST_F(VeskarApiTest, DimensionsAreNormalisedLikeMatArrays)
{
    struct Case {
        std::vector<int64_t> written;
        std::vector<int64_t> read;
    };
    const Case cases[] = {
        { { 5 }, { 5, 1 } }, // one dimension becomes a column
        { { 4, 3, 1 }, { 4, 3 } }, // trailing sizes of 1 are dropped
        { { 2, 1, 1, 1, 1, 1 }, { 2, 1 } }, // down to two dimensions
        { { 1, 1, 1, 1, 1, 2 }, { 1, 1, 1, 1, 1, 2 } },
        { { 3, 1, 2, 1, 1, 1 }, { 3, 1, 2 } },
    };
    int k = 0;
    for (const auto& c : cases) {
        std::string name = "d";
        name += std::to_string(k++);
        name += ".mat";
        const auto file = dir / name;
        ArraySpec spec { "x", 12, true, c.written };
        ASSERT_TRUE(writeArrays(file, "w", { spec }));
        spec.dims = c.read;
        EXPECT_TRUE(readBack(file, { spec })) << k;
    }
}

TEST_F(VeskarApiTest, CountsUsableArraysAndTheirBytes)
{
    const auto file = dir / "count.mat";
    ASSERT_TRUE(writeArrays(file, "w",
        { { "cs", 7, true, { 10, 20 } }, // 200 x 4 x 2 = 1600
            { "i8", 8, false, { 3, 3 } }, // 9
            { "d", 6, true, { 2, 3, 4, 1, 5 } }, // 120 x 8 x 2 = 1920
            { "u32", 13, false, { 7, 1 } } })); // 28
    auto count = countRecord(file.string());
    ASSERT_EQ(api.CountArrays(&count), 0) << count.message;
    EXPECT_EQ(count.error, 0);
    EXPECT_EQ(count.variableCount, 4);
    EXPECT_EQ(count.usableCount, 4);
    EXPECT_EQ(count.usableBytes, 1600 + 9 + 1920 + 28);
    EXPECT_EQ(field(count.message, sizeof count.message), "");

    // An empty file of version 5 has no variables, which is no failure.
    const auto empty = dir / "empty.mat";
    ASSERT_TRUE(writeArrays(empty, "wL", {}));
    auto none = countRecord(empty.string());
    ASSERT_EQ(api.CountArrays(&none), 0) << none.message;
    EXPECT_EQ(none.variableCount, 0);
    EXPECT_EQ(none.usableCount, 0);
    EXPECT_EQ(none.usableBytes, 0);
    auto open = openRecord(false, "", empty.string());
    ASSERT_EQ(api.MatlabOpenFile(&open), 0) << open.message;
    EXPECT_EQ(open.variableCount, 0);
    EXPECT_EQ(api.MatlabCloseFile(), 0);
}

TEST_F(VeskarApiTest, OpenFailuresSetTheFlagAndMessage)
{
    // A path that fills its field without a NUL is refused, never cut to a shorter name.
    std::string longPath = (dir / "").string();
    longPath.append(sizeof(MatOpenRecord::path) - longPath.size(), 'p');
    struct Case {
        bool write;
        std::string mode;
        std::string path;
    };
    const Case cases[] = {
        { false, "", (dir / "missing.mat").string() },
        { true, "w", (dir / "no" / "such" / "folder.mat").string() },
        { true, "wq", (dir / "badmode.mat").string() },
        { true, "r", (dir / "readmode.mat").string() },
        { true, "", (dir / "nomode.mat").string() },
        { true, "w", longPath },
        { false, "", longPath },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        SCOPED_TRACE(c.mode);
        auto r = openRecord(c.write, c.mode, "");
        std::memcpy(r.path, c.path.data(), std::min(c.path.size(), sizeof r.path));
        EXPECT_EQ(api.MatlabOpenFile(&r), 1);
        EXPECT_EQ(r.error, 1);
        EXPECT_EQ(field(r.message, sizeof r.message), "Error opening file: ");
        EXPECT_EQ(api.MatlabCloseFile(), 0); // nothing is open
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    // A mode without its NUL is refused as well.
    auto r = openRecord(true, "", (dir / "m.mat").string());
    std::memcpy(r.mode, "wwwwww", sizeof r.mode);
    EXPECT_EQ(api.MatlabOpenFile(&r), 1);
    EXPECT_EQ(field(r.message, sizeof r.message), "Error opening file: ");

    // A file that is no MAT file.
    const auto junk = dir / "junk.mat";
    std::ofstream(junk) << "just some text, not a MAT file at all";
    auto j = openRecord(false, "", junk.string());
    EXPECT_EQ(api.MatlabOpenFile(&j), 1);
    EXPECT_EQ(j.error, 1);
}

// A pipe (with no reader for a write), a device or a kernel file under a MAT file's name is
// refused at once by every entry that opens a file, with its kind; nothing is written.
TEST_F(VeskarApiTest, PipesDevicesAndKernelFilesAreRefusedWithTheirKind)
{
    const std::vector<SpecialFile> cases = MakeSpecialFiles(dir.path(), ".mat");
    ASSERT_EQ(cases.size(), 3u);
    for (const auto& [file, kind] : cases) {
        SCOPED_TRACE(file);
        for (const bool write : { false, true }) {
            auto r = openRecord(write, write ? "w" : "", file);
            EXPECT_EQ(api.MatlabOpenFile(&r), 1);
            EXPECT_EQ(r.error, 1);
            EXPECT_EQ(field(r.message, sizeof r.message), "Error opening file (" + kind + "): ");
            EXPECT_EQ(api.MatlabCloseFile(), 0);
        }
        auto count = countRecord(file);
        EXPECT_EQ(api.CountArrays(&count), 1);
        EXPECT_EQ(field(count.message, sizeof count.message), "Error opening file (" + kind + ")");
    }
    // Nothing was made beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
}

TEST_F(VeskarApiTest, CountFailuresSetTheFlagAndMessage)
{
    auto missing = countRecord((dir / "missing.mat").string());
    EXPECT_EQ(api.CountArrays(&missing), 1);
    EXPECT_EQ(missing.error, 1);
    EXPECT_EQ(field(missing.message, sizeof missing.message), "Error opening file");

    auto unterminated = countRecord("");
    std::string longPath = (dir / "").string();
    longPath.append(sizeof unterminated.path - longPath.size(), 'q');
    std::memcpy(unterminated.path, longPath.data(), sizeof unterminated.path);
    EXPECT_EQ(api.CountArrays(&unterminated), 1);
    EXPECT_EQ(unterminated.error, 1);
    EXPECT_EQ(field(unterminated.message, sizeof unterminated.message), "Error opening file");

    // Files cut short anywhere after their header: no variable is read from them.
    for (const std::string mode : { "wL", "w", "w4" }) {
        const auto whole = dir / "whole.mat";
        ASSERT_TRUE(writeArrays(
            whole, mode, { { "a", 6, false, { 4, 4 } }, { "b", 6, false, { 30, 30 } } }));
        const auto bytes = readFileBytes(whole);
        const auto cut = dir / "cut.mat";
        for (const std::size_t keep : { bytes.size() - 1, bytes.size() - 8, bytes.size() / 2,
                 std::size_t { 128 + 8 + 48 + 128 + 20 }, std::size_t { 151 } }) {
            SCOPED_TRACE(mode);
            SCOPED_TRACE(keep);
            writeFileBytes(cut, bytes.data(), keep);
            auto broken = countRecord(cut.string());
            EXPECT_EQ(api.CountArrays(&broken), 1);
            EXPECT_EQ(broken.error, 1);
            const std::string text = field(broken.message, sizeof broken.message);
            EXPECT_TRUE(text == "Error reading directory of file" || text == "Error opening file")
                << text;
            auto open = openRecord(false, "", cut.string());
            EXPECT_EQ(api.MatlabOpenFile(&open), 1);
            const std::string openText = field(open.message, sizeof open.message);
            EXPECT_TRUE(openText == "Error reading directory of file: "
                || openText == "Error opening file: ")
                << openText;
            EXPECT_EQ(api.MatlabCloseFile(), 0);
        }
    }
}

TEST_F(VeskarApiTest, CorruptSizesAreRefusedBeforeTheyAreTrusted)
{
    // Inputs found by the fuzz target: a version 4 file whose second matrix header is
    // invalid, and a version 5 file whose sub-element sizes run past their matrix. Both once
    // made matio allocate gigabytes; both are refused now after a walk over the file.
    const std::filesystem::path corpus = std::filesystem::path(QV_TEST_DATA_DIR) / "fuzz/veskar";
    for (const char* name : { "oom-028e64c8cdae71732fe0f38855401b38a0979568",
             "oom-e5829fdff0bc3ac93dd1a8daa17af59d18d361ea" }) {
        SCOPED_TRACE(name);
        const auto file = (corpus / name).string();
        auto count = countRecord(file);
        EXPECT_EQ(api.CountArrays(&count), 1);
        EXPECT_EQ(count.error, 1);
        EXPECT_EQ(field(count.message, sizeof count.message), "Error reading directory of file");
        auto open = openRecord(false, "", file);
        EXPECT_EQ(api.MatlabOpenFile(&open), 1);
        EXPECT_EQ(open.error, 0);
        EXPECT_EQ(field(open.message, sizeof open.message), "Error reading directory of file: ");
        EXPECT_EQ(api.MatlabCloseFile(), 0);
    }
}

TEST_F(VeskarApiTest, ReadFailures)
{
    MatArrayRecord r;
    std::memset(&r, 0, sizeof r);
    EXPECT_EQ(api.ReadNextArrays(&r), 1); // no file open
    EXPECT_EQ(field(r.message, sizeof r.message), "Error reading array");

    const auto file = dir / "one.mat";
    ASSERT_TRUE(writeArrays(file, "w", { { "only", 9, false, { 2, 2 } } }));
    auto open = openRecord(false, "", file.string());
    ASSERT_EQ(api.MatlabOpenFile(&open), 0);
    EXPECT_EQ(open.error, 0);
    EXPECT_EQ(open.variableCount, 1);
    EXPECT_EQ(field(open.message, sizeof open.message), "");
    std::memset(&r, 0, sizeof r);
    ASSERT_EQ(api.ReadNextArrays(&r), 0);
    EXPECT_EQ(std::string(r.name), "only");
    EXPECT_EQ(api.CloseArray(), 0);
    std::memset(&r, 0, sizeof r);
    EXPECT_EQ(api.ReadNextArrays(&r), 1); // past the last variable
    EXPECT_EQ(field(r.message, sizeof r.message), "Error reading array");
    EXPECT_EQ(api.MatlabCloseFile(), 0);
}

TEST_F(VeskarApiTest, NewArrayFailuresCloseTheFile)
{
    const std::string name64(64, 'n');
    struct Case {
        const char* what;
        const char* mode;
        ArraySpec spec;
    };
    const Case cases[] = {
        { "logical class", "w", { "a", 3, false, { 2, 2 } } },
        { "int64 in version 4", "w4", { "a", 14, false, { 2, 2 } } },
        { "uint64 in version 4", "w4", { "a", 15, false, { 2, 2 } } },
        { "no dimensions", "w", { "a", 6, false, {} } },
        { "seven dimensions", "w", { "a", 6, false, { 1, 1, 1, 1, 1, 1, 1 } } },
        { "negative size", "w", { "a", 6, false, { 2, -3 } } },
        { "size overflow", "w", { "a", 6, true, { 1ll << 40, 1ll << 40 } } },
        { "empty name", "w", { "", 6, false, { 2, 2 } } },
        { "name of 64 characters", "w", { name64, 6, false, { 2, 2 } } },
        { "int8 in version 4", "w4", { "a", 8, false, { 2, 2 } } },
        { "uint32 in version 4", "w4", { "a", 13, false, { 2, 2 } } },
        { "three dimensions in version 4", "w4", { "a", 6, false, { 2, 2, 2 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = dir / "fail.mat";
        auto open = openRecord(true, c.mode, file.string());
        ASSERT_EQ(api.MatlabOpenFile(&open), 0);
        auto r = arrayRecord(c.spec);
        if (c.spec.dims.size() > 6)
            r.dimensionCount = 7;
        std::memset(r.message, 'x', sizeof r.message);
        EXPECT_EQ(api.NewArray(&r), 1);
        std::string expected = "can not generate matlab array for: ";
        expected += c.spec.name;
        EXPECT_EQ(field(r.message, sizeof r.message), expected);
        EXPECT_NE(api.SaveArray(), 0);
        EXPECT_EQ(api.MatlabCloseFile(), 0); // already closed by NewArray
    }

    // A name without its NUL: the message quotes what fits.
    auto open = openRecord(true, "w", (dir / "n.mat").string());
    ASSERT_EQ(api.MatlabOpenFile(&open), 0);
    auto r = arrayRecord({ "a", 6, false, { 1, 1 } });
    std::memset(r.name, 'z', sizeof r.name);
    EXPECT_EQ(api.NewArray(&r), 1);
    const std::string text = field(r.message, sizeof r.message);
    EXPECT_EQ(text.size(), sizeof r.message - 1);
    EXPECT_EQ(text.rfind("can not generate matlab array for: zzz", 0), 0u);
    EXPECT_EQ(api.MatlabCloseFile(), 0);
}

TEST_F(VeskarApiTest, LongestNameAndLeftoverState)
{
    const std::string name63(63, 'k');
    const auto a = dir / "a.mat";
    const auto b = dir / "b.mat";
    ASSERT_TRUE(writeArrays(b, "w", { { "bb", 6, false, { 1, 1 } } }));

    // Saving without a file or an array fails; closing without them succeeds.
    EXPECT_NE(api.SaveArray(), 0);
    EXPECT_EQ(api.CloseArray(), 0);
    EXPECT_EQ(api.MatlabCloseFile(), 0);

    // A file left open for writing is closed, complete, when the next file is opened.
    auto open = openRecord(true, "w", a.string());
    ASSERT_EQ(api.MatlabOpenFile(&open), 0);
    ArraySpec spec { name63, 10, false, { 3, 2 } };
    auto r = arrayRecord(spec);
    ASSERT_EQ(api.NewArray(&r), 0) << r.message;
    EXPECT_EQ(r.imagData, nullptr);
    fillValues(r, spec);
    ASSERT_EQ(api.SaveArray(), 0);
    auto other = openRecord(false, "", b.string());
    ASSERT_EQ(api.MatlabOpenFile(&other), 0);
    EXPECT_EQ(api.MatlabCloseFile(), 0);
    EXPECT_TRUE(readBack(a, { spec }));

    // Free closes an open file and drops an unsaved array.
    auto again = openRecord(true, "w", a.string());
    ASSERT_EQ(api.MatlabOpenFile(&again), 0);
    auto unsaved = arrayRecord({ "u", 6, true, { 4, 4 } });
    ASSERT_EQ(api.NewArray(&unsaved), 0);
    EXPECT_EQ(api.Free(), 0);
    EXPECT_TRUE(readBack(a, {}));
    EXPECT_EQ(api.Init(), 0);
}

} // namespace
} // namespace qv::test

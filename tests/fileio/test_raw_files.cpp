// Raw scanner data files: revision rows, byte orders, slice tables, image blocks, baselines
// and hostile headers.

#include "fileio/formats/raw_file.h"
#include "tests/fileio/scanner_test_util.h"

#include <bit>

namespace qv::test {
namespace {

// Checks the raw scanner reader in two steps: the header step fills a record from the file's
// start, and the data step, given that record, builds the array. The first four bytes are a float
// whose value and byte order pick a revision row, which fixes the pool size and the layout.
// Results are compared with stored wanted values, and damaged copies of good files must give a
// text and a failed record. Fixtures are made before each fixture-based test, since the cut and
// patched files derive from them; the revision row test needs none.
class RawFilesTest : public ScannerFilesTest {
protected:
    void SetUp() override { makeFixtures(); }
};

TEST(RawRevisionTest, RevisionRowsByValueAndByteOrder)
{
    // Takes the float's bit pattern and stores the high byte first, so 7.0f (0x40E00000) becomes
    // 40 E0 00 00. Shifting the integer gives the same bytes whatever the byte order of the test
    // machine.
    auto be = [](float f) {
        const auto u = std::bit_cast<std::uint32_t>(f);
        return std::array<std::uint8_t, 4> { std::uint8_t(u >> 24), std::uint8_t(u >> 16),
            std::uint8_t(u >> 8), std::uint8_t(u) };
    };
    auto le = [](float f) {
        const auto u = std::bit_cast<std::uint32_t>(f);
        return std::array<std::uint8_t, 4> { std::uint8_t(u), std::uint8_t(u >> 8),
            std::uint8_t(u >> 16), std::uint8_t(u >> 24) };
    };
    struct Case {
        std::array<std::uint8_t, 4> bytes;
        std::uint32_t pool; // 0: rejected
        const char* history;
    };
    // Byte order is part of the match: 7 is found only as big-endian and 9 as little-endian, so
    // the same 7 written the other way is rejected. Numbers between the rows, such as 10, find
    // nothing. Revision 28 splits at 28.002: 28.0015 falls below it, while 28.002 itself belongs
    // to the upper row. Both rows have pool size 228020, so only the history text tells them apart
    // here.
    const Case cases[] = {
        { be(5.2f), 39940, "5x pool size %d\r\n" },
        { be(7.0f), 39984, "7x pool size %d\r\n" },
        { be(8.5f), 60464, "8x pool size %d\r\n" },
        { le(7.0f), 0, nullptr },
        { le(9.0f), 61464, "9x pool size %d\r\n" },
        { le(11.0f), 66072, "11x pool size %d\r\n" },
        { le(14.0f), 145908, "14x pool size %d\r\n" },
        { le(15.0f), 145908, "15x pool size %d\r\n" },
        { le(16.0f), 145908, "16x pool size %d\r\n" },
        { le(20.0f), 149788, "20x pool size %d\r\n" },
        { le(24.0f), 157276, "24x pool size %d\r\n" },
        { le(26.0f), 213684, "26x pool size %d\r\n" },
        { le(27.0f), 219828, "27 pool size %d\r\n" },
        { le(28.0015f), 228020, "28 pool size %d\r\n" },
        { le(28.0025f), 228020, "28.002 pool size %d\r\n" },
        { le(28.002f), 228020, "28.002 pool size %d\r\n" },
        { le(10.0f), 0, nullptr },
        { le(29.0f), 0, nullptr },
        { be(6.0f), 0, nullptr },
    };
    for (const Case& c : cases) {
        const RawRevision* row = FindRawRevision(c.bytes.data());
        if (!c.pool) {
            EXPECT_EQ(row, nullptr);
            // A rejected revision gives a null row, so the checks below, which read through the
            // pointer, must be skipped.
            continue;
        }
        ASSERT_NE(row, nullptr) << c.history;
        EXPECT_EQ(row->poolSize, c.pool);
        EXPECT_STREQ(row->history, c.history);
    }
}

TEST_F(RawFilesTest, RevisionsReadTheirLayouts)
{
    struct Case {
        const char* file;
        ElementType type;
        std::uint64_t res[5];
        float spacing[3];
        int exam, series, image, baselines, raw3d, swap;
        const char* history;
    };
    // The wanted sizes are those of the finished array, without baseline views. The big-endian
    // raw7.dat must set swap to 1, the little-endian files leave it 0. raw28.dat has an image
    // number of 70000, which wouldn't fit in 16 bits, and a baseline count of -1.
    const Case cases[] = {
        { "raw7.dat", kTypeComplexI2, { 3, 2, 2, 1, 2 }, { 1, 1, 1 }, 0, 0, 0, 1, 0, 1,
            "7x pool size 39984\r\n" },
        { "raw28.dat", kTypeComplexI4, { 2, 1, 2, 2, 1 }, { 0.8f, 0.4f, 1.0f / 64 }, 41, 42, 70000,
            -1, 0x40, 0, "28 pool size 228020\r\n" },
        { "raw28002.dat", kTypeComplexI2, { 2, 2, 1, 1, 1 }, { 0.8f, 0.4f, 2.5f }, 0, 0, 0, 0, 0, 0,
            "28.002 pool size 228020\r\n" },
        { "raw9.dat", kTypeComplexI2, { 4, 3, 1, 2, 1 }, { 0.5f, 0.625f, 2.0f }, 5, 6, 7, 2, 0, 0,
            "9x pool size 61464\r\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The history grows from case to case; clearing it means the pool size line found below
        // was written by this file's header step.
        host->history.clear();
        OpenFileInfo r;
        ASSERT_EQ(header(7, r, file(c.file)), 1) << status;
        // The count goes into the text as it is, sign included: raw28.dat must report "-1
        // baselines".
        EXPECT_EQ(status, std::to_string(c.baselines) + " baselines");
        EXPECT_EQ(r.desc.GetType(), c.type);
        for (int a = 0; a < 5; ++a)
            EXPECT_EQ(r.desc.GetRes(a), c.res[a]) << a;
        for (int a = 0; a < 3; ++a)
            EXPECT_FLOAT_EQ(r.desc.GetSpacingOf(a), c.spacing[a]) << a;
        EXPECT_EQ(r.exam, c.exam);
        EXPECT_EQ(r.series, c.series);
        EXPECT_EQ(r.image, c.image);
        EXPECT_EQ(r.baseline_count, c.baselines);
        EXPECT_EQ(r.raw_flag, c.raw3d);
        EXPECT_EQ(r.swap, c.swap);
        EXPECT_TRUE(host->historyContains(c.history));
        COstData* a = data(7, r);
        ASSERT_NE(a, nullptr) << r.status;
        // Baseline views are skipped and change nothing unless add or subtract is chosen.
        std::string wanted = c.file;
        // The expected values lie beside the fixture under its own name, for example raw9.dat.want
        // for raw9.dat.
        wanted.append(".want");
        EXPECT_EQ(values(*a), want(wanted));
        space.DelData(a);
    }
}

TEST_F(RawFilesTest, BaselinesAddedOrSubtracted)
{
    struct Case {
        int add, subtract;
        const char* want;
    };
    // raw9.dat is used because it has two baseline views, so the three treatments can differ in
    // their values.
    const Case cases[] = {
        { 0, 0, "raw9.dat.none" },
        { 1, 0, "raw9.dat.add" },
        { 0, 1, "raw9.dat.subtract" },
        { 1, 1, "raw9.dat.subtract" }, // both chosen: subtracted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        COpen options;
        // Element 0 stands for leaving the baselines out and is set only when neither other choice
        // is: add 0 and subtract 0 give 1 0 0, both chosen give 0 1 1.
        options.baselines[0] = !c.add && !c.subtract;
        options.baselines[1] = c.add;
        options.baselines[2] = c.subtract;
        OpenFileInfo r;
        // The options go to the header step alone. The data step below gets just the record, so
        // the baseline choice has to reach it from there.
        ASSERT_EQ(header(7, r, file("raw9.dat"), options), 1) << status;
        COstData* a = data(7, r);
        ASSERT_NE(a, nullptr) << r.status;
        EXPECT_EQ(values(*a), want(c.want));
        space.DelData(a);
    }
}

TEST_F(RawFilesTest, PreviewIsTheFirstPlaneFromThePoolEnd)
{
    COpen options;
    options.preview = 1;
    COstData preview;
    OpenFileInfo r;
    ASSERT_EQ(header(7, r, file("raw9.dat"), options, &preview), 1) << status;
    ASSERT_NE(preview.GetBuffer(), nullptr);
    EXPECT_EQ(preview.GetRes(0), 4u);
    EXPECT_EQ(preview.GetRes(1), 3u);
    // The header step allocated this buffer for the caller, who has to free it.
    preview.FreeData();
}

TEST_F(RawFilesTest, HostileHeadersAreRejected)
{
    // Low byte first, to match the little-endian raw9.dat that most cases patch: -3 becomes FD FF.
    auto le16 = [](int v) { return std::vector<std::uint8_t> { std::uint8_t(v), std::uint8_t(v >> 8) }; };
    const char* bad = "raw header sizes out of range";
    struct Case {
        std::string path;
        const char* message;
    };
    // Two kinds of failure are kept apart. A size that makes no sense gives the range text, while
    // a plausible size that the file is too short for gives the read failure; 0xffff samples is of
    // the second kind. The cut at 60000 ends inside the 61464-byte pool, the one at 61464 + 100
    // inside the data. The bytes patched into raw28002.dat make 2147483647 slices, the largest
    // signed 32-bit count.
    const Case cases[] = {
        { file("raw7_le.dat"), "not raw header rev 5.2, 7, 8, 9, 11, 14, 15, 16, 20, 24, 26, 28" },
        { cut("raw9.dat", 3, "tiny.dat"), "not raw header rev" },
        { cut("raw9.dat", 60000, "short_pool.dat"), kReadFailed },
        { cut("raw9.dat", 61464 + 100, "short_data.dat"), kReadFailed },
        { patched("raw9.dat", 104, le16(1), "one_view.dat"), bad },
        { patched("raw9.dat", 104, le16(0), "no_view.dat"), bad },
        { patched("raw9.dat", 102, le16(0), "no_samples.dat"), bad },
        { patched("raw9.dat", 200, le16(5), "receivers.dat"), bad }, // last < first
        { patched("raw9.dat", 10242, le16(-3), "negative_slice.dat"), bad },
        { patched("raw9.dat", 68, le16(0xffff), "many_slices.dat"), bad }, // past the pool
        { patched("raw9.dat", 70, le16(0), "no_echo.dat"), bad },
        { patched("raw9.dat", 102, le16(0xffff), "huge_x.dat"), kReadFailed },
        { patched("raw28002.dat", 3200, { 0xff, 0xff, 0xff, 0x7f }, "huge_slices.dat"), bad },
        { file("missing.dat"), "can't open file '" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        OpenFileInfo r;
        EXPECT_EQ(header(7, r, c.path), 0);
        // rfind with position 0 can match only at the start, so each message is tested as a
        // prefix. The missing file's text goes on with a part that the table leaves out.
        EXPECT_EQ(status.rfind(c.message, 0), 0u) << status;
        EXPECT_EQ(r.failed, 1);
    }
}

TEST_F(RawFilesTest, DataStepChecksItsTargetAndTheFile)
{
    OpenFileInfo r;
    ASSERT_EQ(header(7, r, file("raw7.dat")), 1);
    // The copy keeps sizes from a header step that succeeded on the whole file, then points to a
    // file with only 50 bytes after the pool. The data step therefore has to notice the short file
    // itself, and must leave no array "a" behind.
    OpenFileInfo shortened = r;
    cut("raw7.dat", 39984 + 50, "raw7_cut.dat");
    shortened.path = file("raw7_cut.dat");
    EXPECT_EQ(data(7, shortened), nullptr);
    EXPECT_EQ(shortened.status, kReadFailed);
    EXPECT_EQ(space.FindData("a"), nullptr);
    // Stack mode into a stack too small for the receivers: nothing is written past it.
    ASSERT_NE(space.NewData(kTypeComplexI2, 3, 2, 2, 1, 1, 1, "a"), nullptr);
    // The file needs 3 x 2 x 2 x 1 x 2, but the existing array has 1 in the fifth dimension, so
    // the second receiver has no room.
    EXPECT_EQ(data(7, r, false), nullptr);
    EXPECT_EQ(r.status, kReadFailed);
}

} // namespace
} // namespace qv::test

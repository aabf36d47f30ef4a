// Scanner image files of the four header layouts, their previews, stacking and hostile
// headers.

#include "fileio/formats/scanner_image.h"
#include "tests/fileio/scanner_test_util.h"

namespace qv::test {
namespace {

// Reads scanner image files in two steps that share one OpenFileInfo: header() parses the file and
// fills in the offset, byte order, numbers and description, and data() then uses these to read the
// pixels into an array. Expected pixels come from a .want file beside each fixture. SetUp makes
// the fixtures for each test, and damaged copies are derived from them by patching bytes or
// cutting the end.
class ScannerImageTest : public ScannerFilesTest {
protected:
    void SetUp() override { makeFixtures(); }
};

TEST_F(ScannerImageTest, HeaderLayoutsGiveNumbersSpacingsAndImage)
{
    struct Case {
        const char* file;
        std::int64_t offset;
        int swap;
        int exam, series, image;
        float sx, sy, sz;
    };
    // offset is where the pixels start in the file. The s5x files are big-endian and need
    // swapping, the s11x files do not.
    const Case cases[] = {
        { "s5x_rev2.img", 8432, 1, 11, 12, 13, 0.75f, 0.5f, 1.75f },
        { "s5x_rev3.img", 4000, 1, 21, 22, 23, 0.9f, 1.1f, 2.5f },
        { "s11x.img", 5000, 0, 31, 32, 33, 0.6f, 0.7f, 4.0f },
        { "s11x_variant.img", 9452, 0, 31, 32, 33, 0.6f, 0.7f, 4.0f },
        { "s5x_prefixed.img", 4228, 1, 41, 42, 43, 0.3f, 0.2f, 4.125f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        OpenFileInfo r;
        ASSERT_EQ(header(12, r, file(c.file)), 1) << status;
        EXPECT_EQ(r.offset, c.offset);
        EXPECT_EQ(r.swap, c.swap);
        EXPECT_EQ(r.exam, c.exam);
        EXPECT_EQ(r.series, c.series);
        EXPECT_EQ(r.image, c.image);
        char text[64];
        // The status line is built from the same three numbers, so a header field read from the
        // wrong place shows up here as well.
        std::snprintf(text, sizeof text, "exam %d series %d image %d", c.exam, c.series, c.image);
        EXPECT_EQ(status, text);
        EXPECT_EQ(r.desc.GetType(), kTypeI2);
        EXPECT_EQ(r.desc.GetRes(0), 3u);
        EXPECT_EQ(r.desc.GetRes(1), 2u);
        EXPECT_FLOAT_EQ(r.desc.GetSpacingOf(0), c.sx);
        EXPECT_FLOAT_EQ(r.desc.GetSpacingOf(1), c.sy);
        EXPECT_FLOAT_EQ(r.desc.GetSpacingOf(2), c.sz);
        EXPECT_FLOAT_EQ(r.desc.GetSpacingOf(3), 1.0f);
        COstData* a = data(12, r);
        ASSERT_NE(a, nullptr) << r.status;
        EXPECT_EQ(values(*a), want(std::string(c.file) + ".want"));
        EXPECT_FLOAT_EQ(a->GetSpacingOf(2), c.sz);
        EXPECT_EQ(r.status, kReadingComplete);
        // Removes the array before the next case reads its own.
        space.DelData(a);
    }
}

TEST_F(ScannerImageTest, PreviewIsTheSwappedImage)
{
    COpen options;
    options.preview = 1;
    COstData preview;
    OpenFileInfo r;
    // No data step follows, so the preview's pixels must already be swapped by the header step.
    ASSERT_EQ(header(12, r, file("s5x_rev2.img"), options, &preview), 1);
    ASSERT_NE(preview.GetBuffer(), nullptr);
    EXPECT_EQ(values(preview), want("s5x_rev2.img.want"));
    preview.FreeData();
}

TEST_F(ScannerImageTest, StackedBigEndianImagesAreSwappedOnce)
{
    OpenFileInfo r;
    ASSERT_EQ(header(12, r, file("s5x_prefixed.img")), 1);
    COstData* stack = space.NewData(kTypeI2, 3, 2, 2, 1, 1, 1, "a");
    ASSERT_NE(stack, nullptr);
    // Each pass reads one plane into the existing array. Swapping the whole stack on each read
    // would turn plane 0 back to big-endian during the second pass.
    for (int z = 0; z < 2; ++z) {
        r.at_z = z;
        ASSERT_NE(data(12, r, false), nullptr) << r.status;
    }
    std::vector<double> twice = want("s5x_prefixed.img.want");
    const std::vector<double> one = twice;
    twice.insert(twice.end(), one.begin(), one.end());
    EXPECT_EQ(values(*stack), twice);
    // A position outside the stack reads nothing and reports it.
    r.at_z = 2;
    EXPECT_EQ(data(12, r, false), nullptr);
    EXPECT_EQ(r.status, kReadFailed);
}

TEST_F(ScannerImageTest, HostileHeadersFailWithTheirMessage)
{
    // Gives the four bytes in the order of the s5x headers, highest first: 0xfffffff0 becomes ff
    // ff ff f0.
    auto be32 = [](std::uint32_t v) {
        return std::vector<std::uint8_t> { std::uint8_t(v >> 24), std::uint8_t(v >> 16),
            std::uint8_t(v >> 8), std::uint8_t(v) };
    };
    struct Case {
        std::string path;
        const char* message;
    };
    // The pixels take 3 * 2 * 2 = 12 bytes from 8432 on, so the copy cut at 8440 has a whole
    // header but only 8 bytes of image. The patched sizes and offsets are zero or point far past
    // the end of the file.
    const Case cases[] = {
        { patched("s5x_rev2.img", 52, { 0, 4 }, "rev4.img"), "unknown rev of 5x header" },
        { patched("s11x.img", 52, { 3, 0 }, "rev3_11x.img"), "unknown rev of 11x header" },
        { patched("s5x_rev2.img", 0, { 0, 0, 0, 0 }, "none.img"), "unknown header" },
        { cut("s5x_rev2.img", 40, "short.img"), kReadFailed },
        { cut("s5x_rev2.img", 8440, "short_data.img"), kReadFailed },
        { patched("s5x_rev2.img", 8, be32(0xffffffffu), "huge_x.img"), kReadFailed },
        { patched("s5x_rev2.img", 8, be32(0), "zero_x.img"), kReadFailed },
        { patched("s5x_rev3.img", 4, be32(0xfffffff0u), "far_offset.img"), kReadFailed },
        { patched("s5x_rev3.img", 148, be32(0x7fffffffu), "far_block.img"), kReadFailed },
        { patched("s5x_prefixed.img", 3232, be32(0xffffffffu), "far_prefixed.img"), kReadFailed },
        { file("missing.img"), "can't open file '" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        OpenFileInfo r;
        EXPECT_EQ(header(12, r, c.path), 0);
        // Compares only the start of the status, because the message for a missing file goes on
        // after the quote.
        EXPECT_EQ(status.rfind(c.message, 0), 0u) << status;
        EXPECT_EQ(r.failed, 1);
    }
}

TEST_F(ScannerImageTest, FileShortenedAfterTheHeaderFailsTheDataStep)
{
    OpenFileInfo r;
    ASSERT_EQ(header(12, r, file("s11x.img")), 1);
    // Replaces the file under its own name between the two steps: the header promised 12 bytes
    // from 5000 on and only 6 are left.
    cut("s11x.img", 5006, "s11x.img");
    EXPECT_EQ(data(12, r), nullptr);
    EXPECT_EQ(r.status, kReadFailed);
    // A failed read must not leave a partly filled array in the space.
    EXPECT_EQ(space.FindData("a"), nullptr);
}

} // namespace
} // namespace qv::test

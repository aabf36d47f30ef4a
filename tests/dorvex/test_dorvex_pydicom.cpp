// The library against pydicom: files that pydicom wrote (and their lossless JPEG and RLE
// versions made by DCMTK's tools; committed fixtures, see tests/tools/make_dicom_fixtures.py)
// are read through the exports and compared with pydicom's pixel_array; error paths, the size
// check and the MRE values use the same files.

#include "tests/dorvex/dorvex_loader.h"
#include "tests/fileio/dicom_peer_files.h"
#include "tests/support/peer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <utility>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace qv::test {
namespace {

class DorvexPydicomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.ok()) << peer.error();
        ASSERT_EQ(api.Init(), 0);
    }
    void TearDown() override { EXPECT_EQ(api.Free(), 0); }

    std::string path(const std::string& name) const { return peer.path(name); }

    const DorvexApi& api = loadDorvex();
    const DicomPeerFiles& peer = DicomPeerFiles::get();
    TempDir dir;
};

DicomInfoRecord infoRecord(int request)
{
    DicomInfoRecord r;
    std::memset(&r, 0x5a, sizeof r); // the library must not rely on a cleared record
    r.request = request;
    return r;
}

TEST_F(DorvexPydicomTest, DataStepDeliversPixelArrayOfEveryFile)
{
    for (const auto& [name, f] : peer.all()) {
        SCOPED_TRACE(name);
        DicomInfoRecord r = infoRecord(qv::dorvex::kRequestData);
        ASSERT_EQ(api.ReadDicomInfo(path(name).c_str(), &r), 0) << recordText(r.message);
        EXPECT_EQ(r.error, 0);
        EXPECT_EQ(r.x, f.x);
        EXPECT_EQ(r.y, f.y);
        EXPECT_EQ(r.z, f.z);
        EXPECT_EQ(r.sampleBytes, f.sampleBytes);
        EXPECT_EQ(r.isSigned != 0, f.isSigned != 0);
        EXPECT_EQ(r.rgb != 0, f.rgb != 0);
        EXPECT_FLOAT_EQ(r.slope, static_cast<float>(f.slope));
        EXPECT_FLOAT_EQ(r.intercept, static_cast<float>(f.intercept));
        EXPECT_EQ(r.exam, 12);
        EXPECT_EQ(r.series, 3);
        EXPECT_EQ(r.image, 7);
        EXPECT_EQ(recordText(r.text1), "MR");
        EXPECT_EQ(recordText(r.text2), "peer series");
        EXPECT_EQ(recordText(r.message), "");

        const auto expect = peer.expect(name);
        const std::size_t bytes = static_cast<std::size_t>(f.x) * f.y * f.z * f.sampleBytes * (f.rgb ? 3 : 1);
        ASSERT_EQ(expect.size(), bytes);
        EXPECT_EQ(r.requestedBytes, static_cast<int32_t>(bytes));
        EXPECT_EQ(*api.image_bytes, bytes);

        std::vector<char> image(bytes + 16, '\x77');
        ASSERT_EQ(api.ReadDicomImage(&r, image.data()), 0) << recordText(r.message);
        EXPECT_EQ(r.error, 0);
        EXPECT_EQ(std::memcmp(image.data(), expect.data(), bytes), 0);
        // Nothing past the image is written.
        for (std::size_t i = bytes; i < image.size(); ++i)
            ASSERT_EQ(image[i], '\x77');
    }
}

TEST_F(DorvexPydicomTest, PreviewRequestDeliversTheFirstFrame)
{
    for (const char* name : { "mf16", "mfrgb_rle", "u8" }) {
        SCOPED_TRACE(name);
        const DicomPeerFile* f = &peer.info(name);
        DicomInfoRecord r = infoRecord(qv::dorvex::kRequestPreview);
        ASSERT_EQ(api.ReadDicomInfo(path(name).c_str(), &r), 0);
        EXPECT_EQ(r.z, f->z);
        const std::size_t frame = static_cast<std::size_t>(f->x) * f->y * f->sampleBytes * (f->rgb ? 3 : 1);
        EXPECT_EQ(r.requestedBytes, static_cast<int32_t>(frame));
        EXPECT_EQ(*api.image_bytes, frame);
        std::vector<char> image(frame);
        ASSERT_EQ(api.ReadDicomImage(&r, image.data()), 0);
        const auto expect = peer.expect(name);
        EXPECT_EQ(std::memcmp(image.data(), expect.data(), frame), 0);
    }
}

TEST_F(DorvexPydicomTest, RequestedBytesOtherThanTheImageReadNothing)
{
    DicomInfoRecord r = infoRecord(qv::dorvex::kRequestData);
    ASSERT_EQ(api.ReadDicomInfo(path("mf16").c_str(), &r), 0);
    for (const int32_t wrong : { r.requestedBytes / 3, r.requestedBytes + 1, -1 }) {
        DicomInfoRecord w = r;
        w.requestedBytes = wrong;
        std::vector<char> image(static_cast<std::size_t>(r.requestedBytes), '\x11');
        EXPECT_EQ(api.ReadDicomImage(&w, image.data()), 1);
        EXPECT_EQ(w.error, 1);
        EXPECT_EQ(recordText(w.message), "image size does not match requested size");
        EXPECT_EQ(image, std::vector<char>(image.size(), '\x11'));
    }
    // No image after Free.
    ASSERT_EQ(api.Free(), 0);
    EXPECT_EQ(*api.image_bytes, 0u);
    std::vector<char> image(static_cast<std::size_t>(r.requestedBytes));
    EXPECT_EQ(api.ReadDicomImage(&r, image.data()), 1);
    EXPECT_EQ(r.error, 1);
}

TEST_F(DorvexPydicomTest, FilesThatAreNoUsableImageFailWithAMessage)
{
    const auto good = readFileBytes(path("i16"));
    struct Case {
        const char* name;
        std::vector<char> bytes;
    };
    std::vector<char> garbage(600);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>(i * 31 + 7);
    const std::vector<Case> cases = {
        { "empty", {} },
        { "garbage", garbage },
        { "cut in the header", std::vector<char>(good.begin(), good.begin() + 200) },
        { "cut in the pixels", std::vector<char>(good.begin(), good.end() - 9) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir / "bad.dcm";
        writeFileBytes(file, c.bytes.data(), c.bytes.size());
        DicomInfoRecord r = infoRecord(qv::dorvex::kRequestData);
        EXPECT_EQ(api.ReadDicomInfo(file.string().c_str(), &r), 1);
        EXPECT_EQ(r.error, 1);
        EXPECT_FALSE(recordText(r.message).empty());
        EXPECT_EQ(*api.image_bytes, 0u);
    }
    DicomInfoRecord r = infoRecord(qv::dorvex::kRequestData);
    EXPECT_EQ(api.ReadDicomInfo((dir / "missing.dcm").string().c_str(), &r), 1);
    EXPECT_EQ(r.error, 1);
    EXPECT_EQ(api.dcmtk_image(path("u8").c_str()), nullptr);
}

// A pipe, a device or a kernel file under a DICOM file's name is refused at once, by both
// readers, with its name and kind: nothing waits on the pipe.
TEST_F(DorvexPydicomTest, PipesDevicesAndKernelFilesAreRefusedWithTheirName)
{
    ASSERT_EQ(mkfifo((dir / "pipe.dcm").c_str(), 0600), 0);
    std::filesystem::create_symlink(path("u8"), dir / "to u8.dcm");
    const std::pair<std::string, std::string> cases[] = {
        { (dir / "pipe.dcm").string(), (dir / "pipe.dcm").string() + " is a pipe: not read" },
        { "/dev/null", "/dev/null is a device: not read" },
        { "/proc/self/status", "/proc/self/status is a kernel file: not read" },
    };
    for (const auto& [file, text] : cases) {
        SCOPED_TRACE(file);
        DicomInfoRecord r = infoRecord(qv::dorvex::kRequestData);
        EXPECT_EQ(api.ReadDicomInfo(file.c_str(), &r), 1);
        EXPECT_EQ(r.error, 1);
        EXPECT_EQ(recordText(r.message), text);
        MreDicomInfoRecord m {};
        EXPECT_EQ(api.ReadMreDicomInfo(file.c_str(), &m), 1);
        EXPECT_EQ(recordText(m.message), text);
    }
    // A link to a plain file is read as the file.
    DicomInfoRecord r = infoRecord(qv::dorvex::kRequestData);
    EXPECT_EQ(api.ReadDicomInfo((dir / "to u8.dcm").string().c_str(), &r), 0) << recordText(r.message);
}

TEST_F(DorvexPydicomTest, ColourHeadersClaimingMoreThanThePixelDataAreRefused)
{
    // 40 x 40 RGB backed by 28 bytes; two frames with a plane per colour backed by one. Colour
    // rendering would fill the rest with zeros, so nothing may be offered for any request.
    for (const char* name : { "rgb_short", "rgb_short_frames" }) {
        for (const int32_t request :
            { qv::dorvex::kRequestHeader, qv::dorvex::kRequestPreview, qv::dorvex::kRequestData }) {
            SCOPED_TRACE(std::string(name) + " request " + std::to_string(request));
            DicomInfoRecord r = infoRecord(request);
            EXPECT_EQ(api.ReadDicomInfo(path(name).c_str(), &r), 1);
            EXPECT_EQ(r.error, 1);
            EXPECT_EQ(recordText(r.message), "pixel data shorter than the image");
            EXPECT_EQ(r.requestedBytes, 0);
            EXPECT_EQ(*api.image_bytes, 0u);
            std::vector<char> image(64);
            EXPECT_EQ(api.ReadDicomImage(&r, image.data()), 1);
        }
    }
}

// Sets an explicit-VR US element of group 0028 (rows 0010, columns 0011) in a file's bytes.
void setImageSize(std::vector<char>& bytes, uint16_t element, uint16_t value)
{
    const char tag[] = { 0x28, 0x00, static_cast<char>(element), 0x00, 'U', 'S', 0x02, 0x00 };
    const auto at = std::search(bytes.begin(), bytes.end(), tag, tag + sizeof tag);
    ASSERT_NE(at, bytes.end());
    std::memcpy(&*(at + sizeof tag), &value, 2);
}

TEST_F(DorvexPydicomTest, CompressedDataClaimingALargerImageAreRefusedBeforeDecoding)
{
    struct Case {
        const char* name;
        uint16_t rows, columns;
    };
    // The files hold 7 x 5 images. RLE is bounded by its segments (each byte pair gives at
    // most 128 bytes), JPEG and JPEG-LS by their frame headers.
    const Case cases[] = {
        { "u16_rle", 30000, 30000 },
        { "mf16_rle", 30000, 30000 },
        { "rgb0_rle", 30000, 30000 },
        { "u8_rle", 1000, 1000 },
        { "u8_jpl", 30000, 30000 },
        { "i16_jpl", 6, 7 }, // one row more than the frame header
        { "mfrgb_jpl", 5, 8 }, // one column more
    };
    const long before = peakKilobytes();
    for (const Case& c : cases) {
        std::vector<char> bytes = readFileBytes(path(c.name));
        setImageSize(bytes, 0x10, c.rows);
        setImageSize(bytes, 0x11, c.columns);
        const auto file = dir / "lying.dcm";
        writeFileBytes(file, bytes.data(), bytes.size());
        for (const int32_t request :
            { qv::dorvex::kRequestHeader, qv::dorvex::kRequestPreview, qv::dorvex::kRequestData }) {
            SCOPED_TRACE(std::string(c.name) + " request " + std::to_string(request));
            DicomInfoRecord r = infoRecord(request);
            EXPECT_EQ(api.ReadDicomInfo(file.string().c_str(), &r), 1);
            EXPECT_EQ(r.error, 1);
            EXPECT_EQ(recordText(r.message), "pixel data shorter than the image");
            EXPECT_EQ(*api.image_bytes, 0u);
        }
    }
    // 30000 x 30000 x 2 bytes is 1.8 GB: nothing near it was allocated.
    EXPECT_LT(peakKilobytes() - before, 100 * 1024);

    // The same files with their own sizes still read (their pixels: the data step test).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DicomInfoRecord r = infoRecord(qv::dorvex::kRequestData);
        ASSERT_EQ(api.ReadDicomInfo(path(c.name).c_str(), &r), 0) << recordText(r.message);
        std::vector<char> image(static_cast<std::size_t>(r.requestedBytes));
        EXPECT_EQ(api.ReadDicomImage(&r, image.data()), 0) << recordText(r.message);
    }
}

TEST_F(DorvexPydicomTest, CompressedDataAreDecodedOnlyWhenTheImageIsDelivered)
{
    // An RLE header announcing two segments for an 8-bit image: the decoder refuses it, but
    // only the delivery decodes, so the header is read and the image fails.
    std::vector<char> bytes = readFileBytes(path("u8_rle"));
    std::vector<char> header(64, 0);
    header[0] = 1;
    header[4] = 0x40;
    const auto at = std::search(bytes.begin(), bytes.end(), header.begin(), header.end());
    ASSERT_NE(at, bytes.end());
    at[0] = 2;
    at[8] = 0x42; // the second segment starts two bytes into the data
    const auto file = dir / "two_segments.dcm";
    writeFileBytes(file, bytes.data(), bytes.size());
    for (const int32_t request : { qv::dorvex::kRequestPreview, qv::dorvex::kRequestData }) {
        SCOPED_TRACE(request);
        DicomInfoRecord r = infoRecord(request);
        ASSERT_EQ(api.ReadDicomInfo(file.string().c_str(), &r), 0) << recordText(r.message);
        EXPECT_EQ(r.x, 7);
        EXPECT_EQ(r.y, 5);
        EXPECT_EQ(r.requestedBytes, 35);
        std::vector<char> image(35);
        EXPECT_EQ(api.ReadDicomImage(&r, image.data()), 1);
        EXPECT_EQ(recordText(r.message), "can't decompress image");
    }
}

TEST_F(DorvexPydicomTest, LongTextsAreCutToTheirField)
{
    DicomInfoRecord r = infoRecord(qv::dorvex::kRequestHeader);
    ASSERT_EQ(api.ReadDicomInfo(path("long_text").c_str(), &r), 0);
    std::string want;
    for (int i = 0; i < 255; ++i)
        want += static_cast<char>('a' + i % 26);
    EXPECT_EQ(recordText(r.text2), want);
    EXPECT_EQ(recordText(r.text1), "MR");
}

TEST_F(DorvexPydicomTest, MreValuesFromGeometryAndPrivateBlock)
{
    for (const char* name : { "mre", "mre_implicit" }) {
        SCOPED_TRACE(name);
        MreDicomInfoRecord m;
        std::memset(&m, 0x5a, sizeof m);
        ASSERT_EQ(api.ReadMreDicomInfo(path(name).c_str(), &m), 0) << m.message;
        EXPECT_EQ(m.error, 0);
        EXPECT_EQ(m.phaseOffsets, 8);
        // 7 columns of 0.75 mm, 5 rows of 1.5 mm, 4 frames 6 mm apart.
        EXPECT_FLOAT_EQ(m.fovX, 7 * 0.75f / 1000);
        EXPECT_FLOAT_EQ(m.fovY, 5 * 1.5f / 1000);
        EXPECT_FLOAT_EQ(m.fovZ, 4 * 6.0f / 1000);
        EXPECT_FLOAT_EQ(m.frequency, 62.5f);
        EXPECT_FLOAT_EQ(m.menc, 11.25f);
        EXPECT_FLOAT_EQ(m.phaseMin, -4096.0f);
        EXPECT_FLOAT_EQ(m.phaseMax, 4095.0f);
    }
    const std::vector<std::pair<std::string, std::string>> failing = {
        { "mre_none", "no MRE values in file" },
        { "u8", "no image geometry in file" },
    };
    for (const auto& [name, text] : failing) {
        SCOPED_TRACE(name);
        MreDicomInfoRecord m;
        EXPECT_EQ(api.ReadMreDicomInfo(path(name).c_str(), &m), 1);
        EXPECT_EQ(m.error, 1);
        EXPECT_STREQ(m.message, text.c_str());
    }
}

} // namespace
} // namespace qv::test

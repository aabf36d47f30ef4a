// The DICOM steps over committed files that pydicom wrote (and DCMTK compressed): header values, raw and
// scaled data of every frame against pydicom's pixel_array, colour split into three arrays,
// stack positions, the binding's texts and its size check.

#include "core/element_type.h"
#include "fileio/formats/dicom_reader.h"
#include "fileio/formats/dicom_steps.h"
#include "tests/fileio/dicom_peer_files.h"
#include "tests/fileio/fileio_test_util.h"

#include <cstring>
#include <filesystem>

namespace qv::test {
namespace {

// Runs the DICOM header and data steps over the peer files and compares the arrays they deliver
// with the expected bytes stored for each file. Most tests go through load(), which lets
// ReadDicomHeader fill the record, hands that record to a one-file LoadSession for ReadDicomData,
// and keeps the session's array pointers in the fixture. The order matters, because the data step
// works from the type, sizes and colour flag that the header step left in the record. Other tests
// call the steps or the library binding directly to see how they refuse bad input. The library
// folder is a process-wide setting, so it is set again around each test.
class DicomFilesTest : public FileioTest {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works with peer
        // files that failed to load.
        ASSERT_TRUE(peer.ok()) << peer.error();
        SetDicomLibraryFolder("");
    }
    // BindingFailuresNameTheirCause points the folder at places where binding fails; without this
    // call the next test would inherit the last of them.
    void TearDown() override { SetDicomLibraryFolder(""); }

    // Header step of one file, then the data step into "a" (new array).
    int load(const std::string& name, OpenFileInfo& record, int dicomScale, int preview = 0)
    {
        COpen options;
        options.preview = preview;
        record.path = peer.path(name);
        record.name = FileNameOfPath(record.path);
        record.dicom_scale = dicomScale;
        HeaderContext context { options, 1 };
        // An ASSERT macro cannot be used in a function that returns a value, so a failed header
        // step is recorded here and the data step still runs.
        EXPECT_EQ(ReadDicomHeader(context, record), 1) << context.status;
        header = context.status;
        LoadSession session(1, &record, 1);
        session.data_name = "a";
        const int ok = ReadDicomData(session, record);
        // The session ends with this call, so its pointers are copied out; the arrays themselves
        // stay in the data space.
        target = session.target;
        red = session.red;
        green = session.green;
        blue = session.blue;
        return ok;
    }

    // Sample i of the delivered image of a file as double.
    static double sample(const std::vector<char>& bytes, const DicomPeerFile& f, std::size_t i)
    {
        const char* p = bytes.data() + i * static_cast<std::size_t>(f.sampleBytes);
        switch (f.sampleBytes) {
        case 1:
            // Plain char may be signed or unsigned depending on the platform, so the byte is cast
            // to a fixed type first. The byte 0xFF gives -1 for a signed file and 255 for an
            // unsigned one.
            return f.isSigned ? double(static_cast<std::int8_t>(*p)) : double(static_cast<std::uint8_t>(*p));
        case 2: {
            std::uint16_t v;
            // The bytes sit in a char vector, so memcpy is used rather than a cast pointer, which
            // would break the alignment and aliasing rules.
            std::memcpy(&v, p, 2);
            return f.isSigned ? double(static_cast<std::int16_t>(v)) : double(v);
        }
        // Takes 4-byte samples; a double holds each 32-bit integer exactly, so the expected value
        // loses nothing here.
        default: {
            std::uint32_t v;
            std::memcpy(&v, p, 4);
            return f.isSigned ? double(static_cast<std::int32_t>(v)) : double(v);
        }
        }
    }

    DicomPeerFiles& peer = DicomPeerFiles::get();
    std::string header;
    COstData* target = nullptr;
    COstData* red = nullptr;
    COstData* green = nullptr;
    COstData* blue = nullptr;
};

TEST_F(DicomFilesTest, HeaderStepTypesSizesAndStatus)
{
    struct Case {
        const char* name;
        int type;
        std::uint64_t z;
    };
    // All cases share 7 x 5 pixels and differ in type and frame count. The 12-bit file i12 is
    // expected as int16, since its samples are delivered in 16-bit words.
    const Case cases[] = { { "u8", kTypeN1, 1 }, { "i8_rle", kTypeI1, 1 }, { "u16_jpl", kTypeN2, 1 },
        { "i16", kTypeI2, 1 }, { "u32", kTypeN4, 1 }, { "mf16_rle", kTypeI2, 3 }, { "i12", kTypeI2, 1 } };
    COpen options;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenFileInfo record;
        record.path = peer.path(c.name);
        // Set to non-zero values on purpose: the checks below want 0, so the header step has to
        // clear what an earlier panel may have left in the record.
        record.skip_y = 9;
        record.swap = 1;
        HeaderContext context { options, 1 };
        ASSERT_EQ(ReadDicomHeader(context, record), 1) << context.status;
        EXPECT_EQ(record.desc.GetType(), c.type);
        EXPECT_EQ(record.desc.GetRes(0), 7u);
        EXPECT_EQ(record.desc.GetRes(1), 5u);
        EXPECT_EQ(record.desc.GetRes(2), c.z);
        EXPECT_EQ(record.desc.GetRes(3), 1u);
        EXPECT_EQ(record.exam, 12);
        EXPECT_EQ(record.series, 3);
        EXPECT_EQ(record.image, 7);
        EXPECT_EQ(record.rgb, 0);
        EXPECT_EQ(record.skip_y, 0);
        EXPECT_EQ(record.swap, 0);
        EXPECT_EQ(record.failed, 0);
        EXPECT_EQ(context.status, "MR peer series\nexam 12 series 3 image 7");
    }
}

TEST_F(DicomFilesTest, RawDataOfEveryFrameEqualsPixelArray)
{
    for (const char* name : { "u8", "i8", "u16_rle", "i16_jpl", "u12", "i12", "u32_rle", "mf16",
             "mf16_jpl", "u32_be", "i32_be", "i16_be_ob" }) {
        SCOPED_TRACE(name);
        // load() makes a new array called "a" each time, so the one from the previous file is
        // removed first.
        space.DelData("a");
        OpenFileInfo record;
        ASSERT_EQ(load(name, record, 0), 1) << record.status;
        EXPECT_EQ(record.status, "read complete");
        ASSERT_NE(target, nullptr);
        const auto expect = peer.expect(name);
        // The sizes are asserted first because memcmp reads expect.size() bytes from both buffers.
        ASSERT_EQ(target->GetBytes(), expect.size());
        EXPECT_EQ(std::memcmp(target->GetBuffer(), expect.data(), expect.size()), 0);
    }
}

TEST_F(DicomFilesTest, ScaledDataOfEverySampleSizeAndFrame)
{
    // 8- and 32-bit samples and several frames are scaled in full (the scale once read one
    // plane of 16-bit samples whatever the file held).
    for (const char* name : { "u8", "i8_rle", "u16", "i16", "u32", "mf16", "mf16_rle", "u32_be",
             "i32_be", "un_header" }) {
        SCOPED_TRACE(name);
        space.DelData("a");
        OpenFileInfo record;
        ASSERT_EQ(load(name, record, 1), 1) << record.status;
        ASSERT_NE(target, nullptr);
        const DicomPeerFile& f = peer.info(name);
        // The scaled result is float whatever the sample type of the file, unlike the raw load,
        // which keeps the file's own bytes.
        EXPECT_EQ(target->GetType(), kTypeR4);
        EXPECT_EQ(target->GetRes(2), static_cast<std::uint64_t>(f.z));
        const auto expect = peer.expect(name);
        const std::size_t n = expect.size() / static_cast<std::size_t>(f.sampleBytes);
        ASSERT_EQ(target->GetCount(), n);
        const float* v = static_cast<const float*>(target->GetBuffer());
        for (std::size_t i = 0; i < n; ++i) {
            const double want = sample(expect, f, i) * f.slope + f.intercept;
            // The tolerance is relative with a floor: a value of 40000 may be off by 0.04, while
            // values below 1 may be off by 1e-6. That leaves room for the rounding to float.
            ASSERT_NEAR(v[i], want, 1e-6 * std::max(1.0, std::abs(want))) << i;
        }
    }
}

TEST_F(DicomFilesTest, ColourLoadsAsThreeByteArrays)
{
    for (const char* name : { "rgb0", "rgb1", "rgb1_jpl", "mfrgb_rle" }) {
        SCOPED_TRACE(name);
        for (const char* n : { "a.r", "a.g", "a.b" })
            space.DelData(n);
        OpenFileInfo record;
        // Scaling is asked for here too, yet the planes must come back as unscaled bytes.
        ASSERT_EQ(load(name, record, 1), 1) << record.status;
        EXPECT_EQ(record.rgb, 1);
        const auto expect = peer.expect(name);
        const COstData* planes[3] = { red, green, blue };
        const char* names[3] = { "a.r", "a.g", "a.b" };
        for (int c = 0; c < 3; ++c) {
            ASSERT_NE(planes[c], nullptr);
            EXPECT_EQ(planes[c], space.FindData(names[c]));
            EXPECT_EQ(planes[c]->GetType(), kTypeN1);
            // The expected bytes are interleaved r, g, b, so each plane holds a third of them.
            // Sample i of plane c is byte 3 * i + c: green of pixel 2 is byte 7.
            ASSERT_EQ(planes[c]->GetCount() * 3, expect.size());
            const auto* v = static_cast<const unsigned char*>(planes[c]->GetBuffer());
            for (std::size_t i = 0; i < planes[c]->GetCount(); ++i)
                ASSERT_EQ(v[i], static_cast<unsigned char>(expect[3 * i + static_cast<std::size_t>(c)])) << i;
        }
    }
}

TEST_F(DicomFilesTest, ColourFileShorterThanItsImageIsRefusedBeforeArraysAreMade)
{
    for (const char* name : { "rgb_short", "rgb_short_frames" }) {
        SCOPED_TRACE(name);
        COpen options;
        // A preview is requested, so that drawPreview being false below follows from the refusal
        // and not from the option.
        options.preview = 1;
        OpenFileInfo record;
        record.path = peer.path(name);
        HeaderContext context { options, 1 };
        EXPECT_EQ(ReadDicomHeader(context, record), 0);
        EXPECT_EQ(context.status, "pixel data shorter than the image");
        EXPECT_EQ(record.failed, 1);
        EXPECT_FALSE(context.drawPreview);
        // The data step on the size the header claims: refused before the arrays are made.
        record.rgb = 1;
        // The header step has already failed, so the colour flag and the size are filled in by
        // hand. The data step then has to notice on its own that 40 x 40 x 3 = 4800 bytes are not
        // there.
        record.desc.SetTypeRes(kTypeN1, 40, 40, 1, 1, 1, 1);
        LoadSession session(1, &record, 1);
        session.data_name = "a";
        EXPECT_EQ(ReadDicomData(session, record), 0);
        EXPECT_EQ(record.status, "pixel data shorter than the image");
        for (const char* n : { "a.r", "a.g", "a.b" })
            EXPECT_EQ(space.FindData(n), nullptr) << n;
    }
}

TEST_F(DicomFilesTest, StackPositionsAreCheckedAndKept)
{
    // A 7 x 5 x 4 stack: the 3 frames of mf16 fit at z = 1, not at z = 2.
    COstData* stack = space.NewData(kTypeI2, 7, 5, 4, 1, 1, 1, "s");
    ASSERT_NE(stack, nullptr);
    // A fixed fill pattern and the copy taken next make any byte written by a refused load
    // visible.
    std::memset(stack->GetBuffer(), 0x7f, stack->GetBytes());
    const std::vector<char> before(static_cast<const char*>(stack->GetBuffer()),
        static_cast<const char*>(stack->GetBuffer()) + stack->GetBytes());
    COpen options;
    OpenFileInfo record;
    record.path = peer.path("mf16");
    HeaderContext context { options, 1 };
    ASSERT_EQ(ReadDicomHeader(context, record), 1);
    LoadSession session(1, &record, 1);
    session.data_name = "s";
    // With new_array at 0 the data step writes into the existing array "s" instead of making one.
    session.new_array = 0;
    // The stack has planes 0 to 3. Starting at 2, three frames would need plane 4; 4 is already
    // past the end and -1 lies before the start.
    for (const std::int64_t at : { 2, 4, -1 }) {
        record.at_z = at;
        EXPECT_EQ(ReadDicomData(session, record), 0) << at;
        EXPECT_EQ(record.status, kReadFailed);
        EXPECT_EQ(std::memcmp(stack->GetBuffer(), before.data(), before.size()), 0);
    }
    // A refused load must leave the existing array in the data space; the test goes on using its
    // pointer.
    ASSERT_NE(space.FindData("s"), nullptr);
    record.at_z = 1;
    ASSERT_EQ(ReadDicomData(session, record), 1) << record.status;
    const auto expect = peer.expect("mf16");
    const char* buffer = static_cast<const char*>(stack->GetBuffer());
    // One plane is 7 * 5 * 2 = 70 bytes. Loading at z = 1 leaves plane 0 as it was and fills the
    // remaining 210 bytes with the three frames.
    EXPECT_EQ(std::memcmp(buffer, before.data(), 70), 0);
    EXPECT_EQ(std::memcmp(buffer + 70, expect.data(), expect.size()), 0);
    // A scaled stack needs a float array; an i2 one is refused.
    record.dicom_scale = 1;
    EXPECT_EQ(ReadDicomData(session, record), 0);
}

TEST_F(DicomFilesTest, BindingFailuresNameTheirCause)
{
    const std::string fakeFolder = (dir / "fake").string();
    std::filesystem::create_directories(fakeFolder);
    // A library without the reader's entry points: the first one looked for is named.
    std::filesystem::copy_file(QV_VESKAR_LIBRARY, fakeFolder + "/libdorvex.so");
    const std::string emptyFolder = (dir / "empty").string();
    std::filesystem::create_directories(emptyFolder);
    struct Case {
        std::string folder;
        const char* text;
    };
    // Each row gets one stage further than the one before: the folder is missing, the folder has
    // no library, the library loads but lacks the entry point.
    const Case cases[] = { { (dir / "nowhere").string(), "SetDllDirectory error" },
        { emptyFolder, "LoadLibrary(dorvex.dll) error" },
        { fakeFolder, "GetProcAddress('ReadDicomInfo') failed" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetDicomLibraryFolder(c.folder);
        COpen options;
        OpenFileInfo record;
        record.path = peer.path("u8");
        HeaderContext context { options, 1 };
        EXPECT_EQ(ReadDicomHeader(context, record), 0);
        EXPECT_EQ(context.status, c.text);
        EXPECT_EQ(record.failed, 1);
        // The data step is run although the header step failed, because it has to report the
        // binding error itself and make no array.
        LoadSession session(1, &record, 1);
        session.data_name = "a";
        EXPECT_EQ(ReadDicomData(session, record), 0);
        EXPECT_EQ(record.status, c.text);
        EXPECT_EQ(space.FindData("a"), nullptr);
    }
}

TEST_F(DicomFilesTest, BindingRefusesARequestedSizeOtherThanTheImage)
{
    DicomReaderDll dll;
    DicomInfoRecord r {};
    r.request = 2;
    // The binding returns 0 for success and 1 for failure, the reverse of the header and data
    // steps.
    ASSERT_EQ(dll.ReadDicomInfo(peer.path("mf16"), r), 0);
    EXPECT_EQ(dll.ImageBytes(), 7u * 5 * 3 * 2);
    r.requestedBytes = 7 * 5 * 2; // one frame of three
    // Cleared so that the error checked below can only come from ReadDicomImage.
    r.error = 0;
    // The buffer has room for the whole image of 210 bytes, and its fill shows that the refused
    // call wrote nothing, not even the 70 bytes asked for.
    std::vector<char> buffer(7 * 5 * 3 * 2, 'q');
    EXPECT_EQ(dll.ReadDicomImage(r, buffer.data()), 1);
    EXPECT_EQ(r.error, 1);
    EXPECT_STREQ(r.message, "image size does not match requested size");
    EXPECT_EQ(buffer, std::vector<char>(buffer.size(), 'q'));
}

TEST_F(DicomFilesTest, AFileThatIsNoDicomFailsWithTheLibrarysMessage)
{
    const std::string path = file("not.dcm");
    const std::string text = "plain text, no DICOM here";
    writeFileBytes(path, text.data(), text.size());
    COpen options;
    OpenFileInfo record;
    record.path = path;
    HeaderContext context { options, 1 };
    EXPECT_EQ(ReadDicomHeader(context, record), 0);
    EXPECT_EQ(record.failed, 1);
    // Only a part of the status is compared, as the rest of the text is left open.
    EXPECT_NE(context.status.find("can't read DICOM file"), std::string::npos) << context.status;
}

} // namespace
} // namespace qv::test

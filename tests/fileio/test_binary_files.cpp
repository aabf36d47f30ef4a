// Binary data files: every element type written by numpy.tofile in both byte orders, byte
// offsets with row skips, short files, the info line and the preview plane.

#include "fileio/formats/binary_text.h"
#include "fileio/formats/open_types.h"
#include "tests/fileio/fileio_test_util.h"
#include "tests/support/special_files.h"

#include <sys/stat.h>

#include <cstring>
#include <utility>
#include <filesystem>
#include <fstream>

namespace qv::test {
namespace {

// numpy writes each of the twenty types as a 5 x 3 x 2 array (x fastest) in little- and
// big-endian order, and the same values as float64 for the comparison.
const char* kTypesScript = R"(
import sys, numpy as np
out = sys.argv[1]
bases = ['int8','int16','int32','int64','uint8','uint16','uint32','uint64','float32','float64']
z, y, x = np.indices((2, 3, 5))
v = (x + 7 * y + 31 * z - 20).astype(np.float64)
for t in range(20):
    b = bases[t % 10]
    re = v.copy()
    if b.startswith('uint'):
        re = np.abs(re) + 3
    if b.startswith('float'):
        re = re * 0.25 + 0.125
    im = re * 2 if b.startswith('uint') else -re * 2 - 1
    a = np.stack([re, im], axis=-1) if t >= 10 else re
    a = a.astype(b)
    a.astype(a.dtype.newbyteorder('<')).tofile('%s/t%d_le.bin' % (out, t))
    a.astype(a.dtype.newbyteorder('>')).tofile('%s/t%d_be.bin' % (out, t))
    a.astype(np.float64).tofile('%s/t%d.f8' % (out, t))
)";

class BinaryFiles : public FileioTest {};

TEST_F(BinaryFiles, EveryTypeInBothByteOrdersKeepsNumpysValues)
{
    // Values are chosen to fit the narrowest type: integers run from -59 (imaginary part, int8) to
    // 64 (imaginary part, uint8), and floats move in steps that binary holds exactly. That is what
    // allows an exact comparison with the float64 copy.
    python(kTypesScript);
    for (int t = 0; t < 20; ++t) {
        // From type 10 on the script interleaves real and imaginary parts, so truth holds 60
        // numbers there instead of 30.
        const std::vector<double> truth = readDoubles(file("t" + std::to_string(t) + ".f8"));
        // swap picks the file and the panel's byte-order flag together: 0 reads the little-endian
        // file as it stands, 1 swaps the big-endian one. This presumes a little-endian host.
        for (int swap = 0; swap < 2; ++swap) {
            SCOPED_TRACE("type " + std::string(TypeNames[t]) + (swap ? " big-endian" : ""));
            const std::string name = "t" + std::to_string(t) + (swap ? "_be.bin" : "_le.bin");
            COstData* a = load(3, panel(t, { "5", "3", "2", "1", "1", "1" }, {}, "0", swap), file(name));
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->GetType(), t);
            EXPECT_EQ(a->GetRes(0), 5u);
            EXPECT_EQ(a->GetRes(1), 3u);
            EXPECT_EQ(a->GetRes(2), 2u);
            EXPECT_EQ(values(*a), truth);
            // Drops the array so that the forty loads don't pile up in the space and each starts
            // without the one before.
            space.DelData(a);
        }
    }
}

TEST_F(BinaryFiles, OffsetAndRowSkipsWithSwappedShorts)
{
    // 1024 header bytes, then rows of 5 big-endian int16 each followed by a 16-byte gap.
    python(R"(
import sys, numpy as np
out = sys.argv[1]
v = (np.arange(5 * 4).reshape(4, 5) * 997 - 9000).astype('>i2')
with open(out + '/skips.bin', 'wb') as f:
    f.write(b'\xab' * 1024)
    for row in v:
        f.write(row.tobytes())
        f.write(b'\xcd' * 16)
v.astype(np.float64).tofile(out + '/skips.f8')
)");
    // Element (x, y) lies at byte 1024 + 26 * y + 2 * x, because each 10-byte row is followed by
    // 16 skipped bytes; row 1 starts at 1050. The skip list has one entry per axis, and entry 1
    // applies after each row. Reading a gap or header byte as data would give values made of 0xcd
    // or 0xab.
    COstData* a = load(3, panel(kTypeI2, { "5", "4", "1", "1", "1", "1" },
                              { "0", "16", "0", "0", "0", "0" }, "1024", 1),
        file("skips.bin"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(values(*a), readDoubles(file("skips.f8")));
}

TEST_F(BinaryFiles, ElementSkipsAndPlaneSkips)
{
    // float32 elements each followed by 4 bytes, planes followed by 8: an x-y-z layout whose
    // wrong axis or skip would shift the values.
    python(R"(
import sys, numpy as np
out = sys.argv[1]
v = (np.arange(3 * 2 * 4).reshape(3, 2, 4) * 1.5 - 7).astype('<f4')
with open(out + '/elem.bin', 'wb') as f:
    for plane in v:
        for row in plane:
            for e in row:
                f.write(e.tobytes()); f.write(b'\x11' * 4)
        f.write(b'\x22' * 8)
v.astype(np.float64).tofile(out + '/elem.f8')
)");
    // Entry 0 skips after each element and entry 2 after each plane. An element takes 4 + 4 bytes,
    // a row 32 and a plane 64 + 8 = 72, so (x, y, z) lies at 72 * z + 32 * y + 8 * x; (1, 0, 1) is
    // at byte 80.
    COstData* a = load(3, panel(kTypeR4, { "4", "2", "3", "1", "1", "1" },
                              { "4", "0", "8", "0", "0", "0" }),
        file("elem.bin"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(values(*a), readDoubles(file("elem.f8")));
}

TEST_F(BinaryFiles, ShortFileFailsAndLeavesNoArray)
{
    // Only t1_le.bin is used from this script, the little-endian int16 array.
    python(kTypesScript);
    struct Case {
        const char* name;
        std::array<const char*, 6> skip;
        const char* offset;
    } cases[] = {
        { "one byte short", { "0", "0", "0", "0", "0", "0" }, "0" },
        { "offset pushes the end out", { "0", "0", "0", "0", "0", "0" }, "2" },
        { "row skips push the end out", { "0", "2", "0", "0", "0", "0" }, "0" },
    };
    // The whole file is 5 * 3 * 2 * 2 = 60 bytes and the short one 59. The first case needs 60
    // bytes, the second 62 because of its offset, and the third at least 70, as five gaps of 2
    // bytes lie between its six rows.
    const std::vector<char> whole = readFileBytes(file("t1_le.bin"));
    writeFileBytes(file("short.bin"), whole.data(), whole.size() - 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new record for each case, so the status checked below can't be left over from the case
        // before.
        OpenFileInfo record;
        COstData* a = load(3, panel(kTypeI2, { "5", "3", "2", "1", "1", "1" }, c.skip, c.offset),
            file("short.bin"), &record);
        EXPECT_EQ(a, nullptr);
        EXPECT_EQ(record.status, "read failed");
        // A failed read must also take back any array it had made, or the user would be left with
        // a half-filled one.
        EXPECT_EQ(space.GetCount(), 0);
    }
}

TEST_F(BinaryFiles, MissingFileNamesTheFile)
{
    // The file is never created. The name is set apart from the path because the message quotes
    // the short name, not the full path.
    COpen o = panel(kTypeR4, { "2", "2", "1", "1", "1", "1" });
    OpenFileInfo record;
    record.path = file("absent.bin");
    record.name = "absent.bin";
    HeaderContext context { o, 3 };
    // The header step reports in three places: its return value, the record's failed flag and the
    // context's status.
    EXPECT_EQ(ReadBinaryHeader(context, record), 0);
    EXPECT_EQ(record.failed, 1);
    EXPECT_EQ(context.status, "can't open file 'absent.bin' for reading");
    LoadSession session(3, &record, 1);
    session.data_name = "a";
    // The data step is run although the header step failed, as it must cope by itself with a file
    // that is gone by then. It puts its text into the record, not into a context.
    EXPECT_EQ(ReadBinaryData(session, record), 0);
    EXPECT_EQ(record.status, "can't open file 'absent.bin' for reading");
}

// A pipe, a device or a kernel file put under a chosen file's name after the dialog looked
// at it: every type's header and data step opens the file it reads through the plain-file
// check, so none waits on the pipe, and each says which file it refused.
TEST_F(BinaryFiles, EveryTypesStepsRefuseNoPlainFileWithItsName)
{
    const std::vector<SpecialFile> files = MakeSpecialFiles(dir.path());
    ASSERT_EQ(files.size(), 3u);
    // Each listed type has to have a row in the table, or the assertion below ends the test before
    // the row is used.
    for (int type : { 3, 4, 6, 7, 8, 9, 12 }) {
        const OpenTypeRow* row = FindOpenType(type);
        ASSERT_NE(row, nullptr);
        for (const auto& [path, kind] : files) {
            SCOPED_TRACE(std::to_string(type) + " " + path);
            // Unlike the message for a missing file, this one quotes the full path, followed by
            // the kind of file found there.
            const std::string refused = path + " is " + kind + ": not read";
            COpen o = panel(kTypeR4, { "2", "2", "1", "1", "1", "1" });
            OpenFileInfo record;
            record.path = path;
            record.name = std::filesystem::path(path).filename().string();
            HeaderContext context { o, type };
            EXPECT_EQ(row->header(context, record), 0);
            EXPECT_EQ(context.status, refused);
            // A type may have no data step, in which case the header step is all there is to
            // check.
            if (row->data) {
                LoadSession session(type, &record, 1);
                session.data_name = "a";
                EXPECT_EQ(row->data(session, record), 0);
                EXPECT_EQ(record.status, refused);
            }
        }
    }
    // None of the refused data steps may leave an array behind.
    EXPECT_EQ(space.GetCount(), 0);
}

TEST_F(BinaryFiles, InfoLineCountsRowsPlanesAndCubes)
{
    // 131072 bytes are exactly 256 * 128 r4 elements, so the first case fills the file with one
    // plane and nothing is left over.
    std::vector<char> bytes(131072, 0);
    writeFileBytes(file("info.bin"), bytes.data(), bytes.size());
    // The data size is the offset plus the bytes of the described array, and the counts are whole
    // lines, planes and cubes that fit after the offset. In the third case 1072 + 100 * 3 * 4 =
    // 2272; the remaining 130000 bytes hold 325 lines of 400 bytes, and 325 / 3 gives 108 planes.
    // An offset past the end must give counts of 0, not a wrapped difference. Text that is no
    // number and a negative size both show as 0.
    struct Case {
        const char* x;
        const char* y;
        const char* offset;
        const char* status;
        const char* info;
    } cases[] = {
        { "256", "128", "0",
            "file size:131072  data size:131072\n128 x lines; 1 xy planes; 1 xyz cubes",
            "r4 (256,128,1,1)" },
        { "256", "256", "0",
            "file size:131072  data size:262144\n128 x lines; 0 xy planes; 0 xyz cubes",
            "r4 (256,256,1,1)" },
        { "100", "3", "1072",
            "file size:131072  data size:2272\n325 x lines; 108 xy planes; 108 xyz cubes",
            "r4 (100,3,1,1)" },
        { "256", "128", "200000",
            "file size:131072  data size:331072\n0 x lines; 0 xy planes; 0 xyz cubes",
            "r4 (256,128,1,1)" },
        { "abc", "128", "0", "resolutions don't make sense", "r4 (0,128,1,1)" },
        { "256", "-5", "0", "resolutions don't make sense", "r4 (256,0,1,1)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.x) + " x " + c.y + " offset " + c.offset);
        COpen o = panel(kTypeR4, { c.x, c.y, "1", "1", "1", "1" }, {}, c.offset);
        OpenFileInfo record;
        record.path = file("info.bin");
        HeaderContext context { o, 3 };
        // The header step succeeds even for sizes that make no sense; it is the info line that
        // tells the user.
        ASSERT_EQ(ReadBinaryHeader(context, record), 1);
        std::string status, info;
        ShowBinaryInfo(3, record, status, info);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(info, c.info);
    }
    // An empty file cannot be accessed; other open types show nothing.
    writeFileBytes(file("empty.bin"), "", 0);
    // The header step accepts the empty file too, so the complaint comes from ShowBinaryInfo
    // alone.
    OpenFileInfo record;
    record.path = file("empty.bin");
    COpen o = panel(kTypeR4, { "2", "2", "1", "1", "1", "1" });
    HeaderContext context { o, 3 };
    ASSERT_EQ(ReadBinaryHeader(context, record), 1);
    // The marker text tells a status that was written from one that was left alone; type 4 below
    // must not change it.
    std::string status = "kept", info;
    ShowBinaryInfo(3, record, status, info);
    EXPECT_EQ(status, "unable to access file");
    status = "kept";
    ShowBinaryInfo(4, record, status, info);
    EXPECT_EQ(status, "kept");
}

TEST_F(BinaryFiles, PreviewReadsTheFirstPlaneCutAt4096)
{
    // 5000 x 3 float32, then a second plane that the preview never reads.
    python(R"(
import sys, numpy as np
out = sys.argv[1]
v = (np.arange(5000 * 3 * 2).reshape(2, 3, 5000) % 7919).astype('>f4')
v.tofile(out + '/wide.bin')
)");
    // The last argument asks for a byte swap, matching the big-endian floats the script writes.
    COpen o = panel(kTypeR4, { "5000", "3", "2", "1", "1", "1" }, {}, "0", 1);
    o.preview = 1;
    OpenFileInfo record;
    record.path = file("wide.bin");
    COstData preview;
    HeaderContext context { o, 3, "", &preview };
    ASSERT_EQ(ReadBinaryHeader(context, record), 1);
    EXPECT_TRUE(context.drawPreview);
    EXPECT_EQ(context.status, "");
    // Only the width is cut, from 5000 to 4096; the three rows stay.
    ASSERT_EQ(preview.GetRes(0), 4096u);
    ASSERT_EQ(preview.GetRes(1), 3u);
    // The preview's rows are 4096 apart while the file's are 5000, so the reader has to pass over
    // 904 elements after each row. Without that, p[4096] would hold 4096 instead of 5000. Column
    // 4095 checks the last element kept. The values stay below 7919, which a float holds exactly.
    const float* p = static_cast<const float*>(preview.GetBuffer());
    for (std::uint64_t y = 0; y < 3; ++y)
        for (std::uint64_t x : { 0u, 1u, 4095u })
            EXPECT_EQ(p[y * 4096 + x], float((y * 5000 + x) % 7919)) << x << "," << y;
    // Without the preview flag nothing is read.
    o.preview = 0;
    // A separate array, since the first one already has a buffer and couldn't show that nothing
    // was read.
    COstData none;
    HeaderContext quiet { o, 3, "", &none };
    ASSERT_EQ(ReadBinaryHeader(quiet, record), 1);
    EXPECT_FALSE(quiet.drawPreview);
    EXPECT_EQ(none.GetBuffer(), nullptr);
}

TEST_F(BinaryFiles, PreviewSeeksPastTheRestOfRowsBeyond32Bits)
{
    // A sparse file of 2 rows of 600,000,000 r4: after the 4096 previewed elements of row 0
    // the reader skips 2,399,983,616 bytes, more than a 32-bit seek holds.
    const std::uint64_t nx = 600000000;
    const std::string path = file("sparse.bin");
    const float first[2] = { 11.5f, 12.5f };
    const float second[2] = { -21.5f, -22.5f };
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(first, sizeof(float), 2, f);
        // Row 1 starts at byte 2,400,000,000, already past the largest signed 32-bit offset of
        // 2,147,483,647, so fseeko with a wide off_t is needed to write it.
        ASSERT_EQ(fseeko(f, static_cast<off_t>(nx * 4), SEEK_SET), 0);
        std::fwrite(second, sizeof(float), 2, f);
        std::fclose(f);
    }
    // Extends the file to its full 4,800,000,000 bytes without writing them. The untouched ranges
    // read as zeros, and where the file system supports holes they take next to no disk space.
    std::filesystem::resize_file(path, nx * 8);
    COpen o = panel(kTypeR4, { "600000000", "2", "1", "1", "1", "1" });
    o.preview = 1;
    OpenFileInfo record;
    record.path = path;
    COstData preview;
    HeaderContext context { o, 3, "", &preview };
    ASSERT_EQ(ReadBinaryHeader(context, record), 1);
    EXPECT_EQ(context.status, "");
    ASSERT_EQ(preview.GetRes(0), 4096u);
    const float* p = static_cast<const float*>(preview.GetBuffer());
    EXPECT_EQ(p[0], 11.5f);
    EXPECT_EQ(p[1], 12.5f);
    // Index 4096 is the first element of row 1 in the cut preview, so it shows where the long seek
    // landed.
    EXPECT_EQ(p[4096], -21.5f);
    EXPECT_EQ(p[4097], -22.5f);
    // The first element after the two written ones comes from the hole, which reads as zero.
    EXPECT_EQ(p[4098], 0.0f);
}

} // namespace
} // namespace qv::test

// Plotpulse and pulsegen waveform files: reading both kinds, writing IPG0 files with their
// checksum, and hostile files.

#include "fileio/formats/waveform_files.h"
#include "tests/fileio/scanner_test_util.h"

#include <fstream>

namespace qv::test {
namespace {

// Runs the readers for kinds 9 (plotpulse) and 8 (pulsegen) and the pulsegen writer on small files
// in the test folder. A read goes in two steps: header(kind, record, path) fills an OpenFileInfo,
// and data(kind, record) builds the array from that same record, so the header step has to succeed
// first. SetUp makes the source files before each test; patched and cut derive damaged copies from
// them and return the new paths. Decoded values are compared with .want files or literals, and
// failures are checked through the status text, the record and the host's warnings.
class WaveformFilesTest : public ScannerFilesTest {
protected:
    void SetUp() override { makeFixtures(); }
};

TEST_F(WaveformFilesTest, PlotpulseBothLengthLayoutsDecodeChannels)
{
    std::ifstream sizes(file("pp.sizes"));
    std::uint64_t x = 0, z = 0;
    sizes >> x >> z;
    ASSERT_EQ(x, 10u);
    ASSERT_EQ(z, 2u);
    for (const char* name : { "pp_plain.pp", "pp_pdp.pp" }) {
        SCOPED_TRACE(name);
        OpenFileInfo r;
        ASSERT_EQ(header(9, r, file(name)), 1) << status;
        EXPECT_EQ(r.desc.GetType(), kTypeI2);
        EXPECT_EQ(r.desc.GetRes(0), x);
        EXPECT_EQ(r.desc.GetRes(1), 7u);
        EXPECT_EQ(r.desc.GetRes(2), z);
        EXPECT_FLOAT_EQ(r.desc.GetSpacingOf(0), 2e-6f);
        COstData* a = data(9, r);
        ASSERT_NE(a, nullptr) << r.status;
        // The run after the last marker is dropped.
        EXPECT_EQ(values(*a), want(std::string(name) + ".want"));
        EXPECT_FLOAT_EQ(a->GetSpacingOf(0), 2e-6f);
        space.DelData(a);
    }
}

TEST_F(WaveformFilesTest, PlotpulseWithoutMarkersGetsOnePlane)
{
    // Lengths: no table, channel 1 one zero group of n = 2 (no marker closes it).
    std::vector<std::uint8_t> b(88, 0);
    // The length lies in bytes 4 to 7, so a lone 8 in byte 7 gives one 8-byte group, which starts
    // right after the 80 header bytes: 80 + 8 = 88.
    b[7] = 8; // L1 = 8 (big-endian)
    const std::uint8_t group[8] = { 0, 0xff, 0xff, 0xff, 0, 0, 0, 0 };
    std::memcpy(b.data() + 80, group, 8);
    writeFileBytes(file("nomark.pp"), b.data(), b.size());
    OpenFileInfo r;
    ASSERT_EQ(header(9, r, file("nomark.pp")), 1) << status;
    // With no marker no repetition is complete, so the header reports zero samples and zero
    // repetitions; the data step still succeeds and delivers one plane of seven zeros.
    EXPECT_EQ(r.desc.GetRes(0), 0u);
    EXPECT_EQ(r.desc.GetRes(2), 0u);
    COstData* a = data(9, r);
    ASSERT_NE(a, nullptr) << r.status;
    EXPECT_EQ(a->GetRes(2), 1u);
    EXPECT_EQ(values(*a), std::vector<double>(7, 0.0));
}

TEST_F(WaveformFilesTest, PlotpulseHostileFilesAreInvalid)
{
    auto be32 = [](std::uint32_t v) {
        return std::vector<std::uint8_t> { std::uint8_t(v >> 24), std::uint8_t(v >> 16),
            std::uint8_t(v >> 8), std::uint8_t(v) };
    };
    // The elements of a braced list are initialised in order, which long_three.pp needs: it is
    // patched from the long_two.pp that the entry before it writes. A length of 44 leaves 4 bytes
    // over after five 8-byte groups. Table entries 0 to 5 fill bytes 80 to 91, so index 6 would be
    // read from byte 92, the first group itself.
    const std::string cases[] = {
        patched("pp_plain.pp", 0, be32(0xfffffffeu), "negative.pp"),
        patched("pp_plain.pp", 32, be32(0x7fffffffu), "huge_l8.pp"),
        patched("pp_plain.pp", 4, be32(0x7fffffffu), "huge_l1.pp"),
        patched("pp_plain.pp", 4, be32(44), "partial_record.pp"),
        // Table index 6 of a 6-entry table (the first group of channel 1 gets w3 = 6).
        patched("pp_plain.pp", 92 + 6, { 0, 6 }, "index.pp"),
        cut("pp_plain.pp", 150, "short.pp"),
        cut("pp_pdp.pp", 340, "short_pdp.pp"),
        // The second repetition of channel 1 stretched to 67,108,860 samples (its group at 116
        // made to count 1): 2 or 3 repetitions of that length are far more than the records
        // decode to (once 2.8 GB were allocated for the 369-byte file).
        patched("pp_pdp.pp", 116, { 0, 0, 0, 1 }, "long_two.pp"),
        patched("long_two.pp", 132, { 1, 0 }, "long_three.pp"),
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        OpenFileInfo r;
        EXPECT_EQ(header(9, r, path), 0);
        EXPECT_EQ(status, "invalid header");
        EXPECT_EQ(r.failed, 1);
    }
    OpenFileInfo r;
    EXPECT_EQ(header(9, r, file("missing.pp")), 0);
    EXPECT_EQ(status.rfind("can't open file '", 0), 0u);
}

TEST_F(WaveformFilesTest, PlotpulseLongRepetitionThatTheRecordsFillIsKept)
{
    // The same long group with the marker before it made a zero group: one repetition of
    // 10 + 4 + 67,108,860 samples, which the records decode to.
    patched("pp_plain.pp", 116, { 0, 0, 0, 1 }, "long.pp");
    // This patch builds on the long.pp written just above. Only the header step runs on the
    // result; seven i2 channels of 67,108,874 samples would need about 940 MB.
    const std::string path = patched("long.pp", 108, { 0, 0xff, 0xff, 0xfe }, "long_one.pp");
    OpenFileInfo r;
    ASSERT_EQ(header(9, r, path), 1) << status;
    EXPECT_EQ(r.desc.GetRes(0), 10u + 4u + 67108860u);
    EXPECT_EQ(r.desc.GetRes(2), 1u);
}

TEST_F(WaveformFilesTest, PlotpulseDataStepRefusesAFileChangedSinceItsHeader)
{
    OpenFileInfo r;
    ASSERT_EQ(header(9, r, file("pp_plain.pp")), 1) << status;
    // The first marker made a zero group: one repetition of 18 samples, a valid file.
    r.path = patched("pp_plain.pp", 108, { 0, 0xff, 0xff, 0xfe }, "merged.pp");
    // The record still holds the sizes of pp_plain.pp, 10 samples by 2 repetitions, while the path
    // now leads to a file with one repetition of 18. The data step has to notice this, since an
    // array made from the old sizes does not fit what the records now decode to.
    EXPECT_EQ(data(9, r), nullptr);
    EXPECT_EQ(r.status, kReadFailed);
    EXPECT_EQ(space.FindData("a"), nullptr);
}

// Table entries take 2 bytes, so entry 5 lies at 80 + 10, and 0x1388 is the even value 5000. A
// shape that ran on past it would take the group bytes from 92 on as further entries.
TEST_F(WaveformFilesTest, PlotpulseShapeStopsAtTheTableEnd)
{
    // Index 5 is the table's last entry; with its lowest bit cleared the shape ends there.
    const std::string path = patched("pp_plain.pp", 80 + 10, { 0x13, 0x88 }, "open_shape.pp");
    OpenFileInfo r;
    ASSERT_EQ(header(9, r, path), 1) << status;
    EXPECT_EQ(r.desc.GetRes(0), 10u);
}

TEST_F(WaveformFilesTest, Dft2ReadsRealAndImaginaryParts)
{
    OpenFileInfo r;
    ASSERT_EQ(header(8, r, file("dft2.pg")), 1) << status;
    EXPECT_EQ(r.desc.GetType(), kTypeComplexI2);
    EXPECT_EQ(r.desc.GetRes(0), 100u);
    EXPECT_EQ(r.offset, 96);
    EXPECT_EQ(r.swap, 1);
    COstData* a = data(8, r);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(values(*a), want("dft2.pg.want"));
}

TEST_F(WaveformFilesTest, Ipg0WrittenWithChecksumAndReadBack)
{
    COstData* src = space.NewData(kTypeComplexR4, 5, 1, 1, 1, 1, 1, "w");
    ASSERT_NE(src, nullptr);
    const float pairs[10] = { 1, -2, -300, 4, 32767, 0, -32768, 7, 12.9f, -8 };
    std::memcpy(src->GetBuffer(), pairs, sizeof pairs);
    struct Case {
        int channel;
        std::vector<double> values;
    };
    // Channel 0 takes the real and channel 1 the imaginary parts. Fractions are cut toward zero,
    // 12.9 to 12, and one zero follows the five samples because data is stored in whole 32-bit
    // words of two samples.
    const Case cases[] = {
        { 0, { 1, -300, 32767, -32768, 12, 0 } },
        { 1, { -2, 4, 0, 7, -8, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        std::string name = "w0.pg";
        // The channel digit goes into the file name and into the same place in the script below,
        // so that both name the same file.
        name[1] = static_cast<char>('0' + c.channel);
        const std::string path = file(name);
        ASSERT_EQ(PulsegenFile::Write(path, c.channel, "w"), 1);
        EXPECT_EQ(readFileBytes(path).size(), 80u);
        // The checksum and the words recomputed independently.
        std::string code = "import struct, sys\nb = open(sys.argv[1] + '/w0.pg', 'rb').read()\n";
        code[code.find("w0.pg") + 1] = name[1];
        // The first 76 bytes are 19 big-endian words: four leading ones, twelve zeros up to byte
        // 64 and three of data. The last word has to be the complement of their sum, cut to 32
        // bits.
        python(code +
               "w = struct.unpack('>19I', b[:76])\n"
               "assert w[:4] == (0x49504730, 80, 1, 80) and not any(w[4:16]), w[:16]\n"
               "assert struct.unpack('>I', b[76:])[0] == (~sum(w)) & 0xffffffff\n");
        OpenFileInfo r;
        ASSERT_EQ(header(8, r, path), 1) << status;
        EXPECT_EQ(r.desc.GetType(), kTypeI2);
        EXPECT_EQ(r.offset, 64);
        COstData* a = data(8, r);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(values(*a), c.values);
        space.DelData(a);
    }
}

TEST_F(WaveformFilesTest, Ipg0OnePointChecksum)
{
    COstData* src = space.NewData(kTypeI4, 1, 1, 1, 1, 1, 1, "one");
    *static_cast<std::int32_t*>(src->GetBuffer()) = 1;
    ASSERT_EQ(PulsegenFile::Write(file("one.pg"), 0, "one"), 1);
    const std::vector<char> b = readFileBytes(file("one.pg"));
    ASSERT_EQ(b.size(), 72u);
    // The single sample fills the upper half of its word, so 1 becomes 0x00010000 and the file is
    // 64 + 4 + 4 = 72 bytes. The non-zero words add up to 0x495147c1, whose complement 0xb6aeb83e
    // stands at byte 68.
    const std::uint32_t sum = 0x49504730u + 72 + 1 + 72 + 0x00010000u;
    const std::uint32_t want = ~sum;
    const auto* p = reinterpret_cast<const std::uint8_t*>(b.data()) + 68;
    EXPECT_EQ(std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3], want);
}

TEST_F(WaveformFilesTest, WriterRefusals)
{
    COstData* big = space.NewData(kTypeR4, 2, 1, 1, 1, 1, 1, "big");
    static_cast<float*>(big->GetBuffer())[1] = 40000.0f;
    struct Case {
        const char* array;
        int channel;
        bool answer;
        const char* warning; // null: no warning
        int result;
    };
    const Case cases[] = {
        { "nothing", 0, false, "can not find data", 0 },
        { "big", 4, false, "select i/q/mag/phase", 0 },
        { "big", -1, false, "select i/q/mag/phase", 0 },
        { "big", 0, false, nullptr, 0 }, // "No" to the range question
        { "big", 0, true, nullptr, 1 },
    };
    for (const Case& c : cases) {
        // Warnings, questions and the file itself are cleared for each case, so that leftovers
        // from the case before do not satisfy the checks below.
        host->warnings.clear();
        host->questions.clear();
        host->answers = { c.answer };
        const std::string path = file("refused.pg");
        std::remove(path.c_str());
        EXPECT_EQ(PulsegenFile::Write(path, c.channel, c.array), c.result);
        if (c.warning) {
            ASSERT_EQ(host->warnings.size(), 1u);
            EXPECT_EQ(host->warnings[0], c.warning);
        } else {
            EXPECT_TRUE(host->warnings.empty());
            ASSERT_EQ(host->questions.size(), 1u);
            EXPECT_EQ(host->questions[0], "data range is larger than +/-32767!\n\nsave anyway?");
        }
        EXPECT_EQ(std::ifstream(path).good(), c.result == 1);
    }
    host->warnings.clear();
    EXPECT_EQ(PulsegenFile::Write(file("nofolder/x.pg"), 0, "big"), 0);
}

TEST_F(WaveformFilesTest, PulsegenHostileHeaders)
{
    auto be = [](std::initializer_list<std::uint8_t> v) { return std::vector<std::uint8_t>(v); };
    COstData* src = space.NewData(kTypeI2, 4, 1, 1, 1, 1, 1, "s");
    ASSERT_NE(src, nullptr);
    ASSERT_EQ(PulsegenFile::Write(file("ipg.pg"), 0, "s"), 1);
    struct Case {
        std::string path;
        const char* message;
    };
    // The written file has 64 + 8 + 4 = 76 bytes. Cutting at 60 ends it inside the header, and a
    // length word of 68 covers header and checksum only, leaving no samples. In the DFT2 file 90
    // bytes stop short of the data at byte 96.
    const Case cases[] = {
        { cut("ipg.pg", 60, "short.pg"), kReadFailed },
        { patched("ipg.pg", 0, be({ 'X', 'P', 'G', '0' }), "kind.pg"), "unknown file type" },
        { patched("ipg.pg", 4, be({ 0x7f, 0xff, 0xff, 0xff }), "huge.pg"), kReadFailed },
        { patched("ipg.pg", 4, be({ 0, 0, 0, 68 }), "empty.pg"), kReadFailed },
        { patched("dft2.pg", 66, be({ 0xff, 0xfe }), "dft_negative.pg"), "invalid header" },
        { patched("dft2.pg", 66, be({ 1, 1 }), "dft_257.pg"), "invalid header" },
        { cut("dft2.pg", 90, "dft_short.pg"), kReadFailed },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        OpenFileInfo r;
        EXPECT_EQ(header(8, r, c.path), 0);
        EXPECT_EQ(status, c.message);
        EXPECT_EQ(r.failed, 1);
    }
    // A DFT2 file whose imaginary parts are cut off fails its data step with a warning.
    OpenFileInfo r;
    ASSERT_EQ(header(8, r, cut("dft2.pg", 700, "dft_cut.pg")), 1);
    host->warnings.clear();
    EXPECT_EQ(data(8, r), nullptr);
    EXPECT_EQ(host->warnings, std::vector<std::string> { kReadFailed });
    // Here the failure goes to the host as a warning and the record's status stays empty, unlike
    // the plotpulse data step, which puts the text in the record.
    EXPECT_EQ(r.status, "");
    EXPECT_EQ(space.FindData("a"), nullptr);
}

} // namespace
} // namespace qv::test

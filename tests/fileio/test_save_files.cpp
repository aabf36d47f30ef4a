// The binary and text writers: every output type and channel read back by numpy.fromfile in
// both byte orders, the range question, text files read by numpy.loadtxt in both layouts,
// and the option block of the save dialog.

#include "core/option_reader.h"
#include "fileio/formats/save_options.h"
#include "core/plain_file.h"
#include "fileio/formats/save_writers.h"
#include "fileio/formats/waveform_files.h"
#include "fileio/formats/workspace_file.h"
#include "tests/fileio/fileio_test_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <utility>
#include <filesystem>
#include <string>

namespace qv::test {
namespace {

// Writes small arrays with the binary and text writers and compares the files with known bytes or,
// through a Python script, with numpy's reading of them. The fixture supplies the array space and
// a host that answers the range question and records warnings, history and status, so a test can
// check both the file and what the user was told. The tests after the fixture's need no array:
// they cover the escapes in option texts, the option block printed to and scanned from memory, and
// the numbered names of picture files.
class SaveFiles : public FileioTest {
protected:
    // A 5 x 3 x 2 complex r4 array "c": the real part x + 7y - 20z + 3, the imaginary part
    // its negative halved minus y; integral real and imaginary parts.
    COstData* complexArray()
    {
        COstData* a = space.NewData(kTypeComplexR4, 5, 3, 2, 1, 1, 1, "c");
        EXPECT_NE(a, nullptr);
        auto* p = static_cast<float*>(a->GetBuffer());
        // x runs fastest and each element takes two floats, hence p += 2. Element (1, 1, 0) is 11
        // - 23i: 1 + 7 + 3 = 11 and -2 * 11 - 1 = -23. The extra -y keeps the imaginary part from
        // being a plain multiple of the real one.
        for (int z = 0; z < 2; ++z)
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x, p += 2) {
                    p[0] = static_cast<float>(x + 7 * y - 20 * z + 3);
                    p[1] = static_cast<float>(-2 * (x + 7 * y - 20 * z + 3) - y);
                }
        return a;
    }

    // Fills the array from the list with x running fastest, then y, then z. The list must not hold
    // more than nx * ny * nz values, as the copy has no bound of its own.
    COstData* realArray(const char* name, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
        std::initializer_list<float> values)
    {
        COstData* a = space.NewData(kTypeR4, nx, ny, nz, 1, 1, 1, name);
        EXPECT_NE(a, nullptr);
        float* p = static_cast<float*>(a->GetBuffer());
        for (float v : values)
            *p++ = v;
        return a;
    }
};

TEST_F(SaveFiles, EveryOutputTypeAndChannelInBothByteOrdersMatchesNumpy)
{
    COstData* a = complexArray();
    // The script computes its expected channels from this dump: 30 elements of two 4-byte floats,
    // 240 bytes.
    writeFileBytes(dir / "src.c8", a->GetBuffer(), static_cast<std::size_t>(a->GetCount() * 8));
    // Needed because the source has negative values, such as -17 at (0, 0, 1), which no unsigned
    // type can hold; a No would make WriteBinary return 0.
    host->defaultAnswer = true; // out-of-range values are written anyway
    CSaveAs o;
    // Makes 20 * 6 * 2 = 240 files. Types 10 to 19 are the complex forms of 0 to 9. Channels 0 to
    // 3 are real, imaginary, magnitude and phase, and a complex output gets zero as its second
    // part there; channels 4 and 5 fill both parts, with real and imaginary or with magnitude and
    // phase.
    for (int t = 0; t < 20; ++t)
        for (int c = 0; c < 6; ++c)
            for (int s = 0; s < 2; ++s) {
                o.dtype = t;
                o.iqmp = c;
                o.swap = s;
                // The script builds the same name from type, channel and swap, so the two patterns
                // must change together.
                const std::string name = "o_" + std::to_string(t) + "_" + std::to_string(c)
                    + "_" + std::to_string(s) + ".bin";
                ASSERT_EQ(WriteBinary(o, file(name), "c"), 1) << name;
            }
    // numpy reads each file with the type's dtype in the chosen byte order and compares it
    // with the channel computed from the source; integer outputs of non-integral channels
    // (magnitude, phase) may be truncated or rounded, and values outside an integer type's
    // range are not compared.
    python(R"(
import sys, numpy as np
d = sys.argv[1]
src = np.fromfile(d + '/src.c8', dtype='<c8').astype(np.complex128)
bases = ['i1','i2','i4','i8','u1','u2','u4','u8','f4','f8']
bad = []
for t in range(20):
    b = bases[t % 10]
    cplx = t >= 10
    for c in range(6):
        re, im = src.real, src.imag
        mag, ph = np.abs(src), np.angle(src)
        first = [re, im, mag, ph, re, mag][c]
        second = im if c == 4 else ph if c == 5 else np.zeros_like(re)
        for s in range(2):
            dt = np.dtype(b).newbyteorder('>' if s else '<')
            v = np.fromfile('%s/o_%d_%d_%d.bin' % (d, t, c, s), dtype=dt).astype(np.float64)
            n = src.size
            if v.size != n * (2 if cplx else 1):
                bad.append(('size', t, c, s, v.size)); continue
            got = [v[0::2], v[1::2]] if cplx else [v]
            want = [first, second] if cplx else [first]
            for g, w in zip(got, want):
                if b[0] == 'f':
                    ok = np.allclose(g, w, rtol=1e-6, atol=1e-6)
                else:
                    info = np.iinfo(b)
                    inr = (w >= info.min) & (w <= info.max)
                    ok = np.all(np.abs(g[inr] - w[inr]) < 1.0)
                if not ok:
                    bad.append((t, c, s))
if bad:
    print(bad[:40], file=sys.stderr); sys.exit(1)
print("ok")
)");
}

TEST_F(SaveFiles, RowsOfAFourByThreeArrayInUnsignedIntsPlainAndSwapped)
{
    // The 4 x 3 r4 array of element (x, y) = 10y + x + 1, channel i, output n4: 48 bytes with
    // element (x, y) at byte 4(x + 4y); swapped every 4-byte element reversed.
    realArray("a", 4, 3, 1, { 1, 2, 3, 4, 11, 12, 13, 14, 21, 22, 23, 24 });
    CSaveAs o;
    o.iqmp = 0;
    o.dtype = kTypeN4;
    ASSERT_EQ(WriteBinary(o, file("le.bin"), "a"), 1);
    o.swap = 1;
    ASSERT_EQ(WriteBinary(o, file("be.bin"), "a"), 1);
    // Only the plain file's size is checked here; the script's reshape(3, 4) fails unless each
    // file holds exactly 12 values.
    EXPECT_EQ(std::filesystem::file_size(dir / "le.bin"), 48u);
    // The values 1 to 24 all fit the output type, so the user must not be asked.
    EXPECT_TRUE(host->questions.empty());
    python(R"(
import sys, numpy as np
d = sys.argv[1]
want = np.array([[1,2,3,4],[11,12,13,14],[21,22,23,24]])
for f, dt in (('le.bin', '<u4'), ('be.bin', '>u4')):
    v = np.fromfile(d + '/' + f, dtype=dt).reshape(3, 4)
    assert (v == want).all(), (f, v)
)");
}

TEST_F(SaveFiles, DefaultChannelIsTheMagnitude)
{
    realArray("a", 3, 1, 1, { -1.5f, 2.0f, -3.25f });
    // iqmp stays at its default of 2, the magnitude, which for a real array is the absolute value:
    // -1.5 is written as 1.5.
    CSaveAs o;
    o.dtype = kTypeR4;
    ASSERT_EQ(WriteBinary(o, file("m.bin"), "a"), 1);
    const std::vector<char> bytes = readFileBytes(dir / "m.bin");
    ASSERT_EQ(bytes.size(), 12u);
    float v[3];
    std::memcpy(v, bytes.data(), 12);
    // Exact comparison works because these values are sums of powers of two, which a float holds
    // without rounding.
    EXPECT_EQ(v[0], 1.5f);
    EXPECT_EQ(v[1], 2.0f);
    EXPECT_EQ(v[2], 3.25f);
    ASSERT_EQ(WriteText(o, file("m.txt"), "a"), 1);
    const std::vector<char> text = readFileBytes(dir / "m.txt");
    // The default line end is the escape for a newline alone, yet the file has a carriage return
    // before it: the text writer writes each newline as the two characters.
    EXPECT_EQ(std::string(text.data(), text.size()), "1.500, 2.000, 3.250\r\n");
}

TEST_F(SaveFiles, RangeQuestionYesWritesNoWritesNothing)
{
    // Only -1 lies outside the unsigned byte range; 200 fits and would fail only if the type were
    // taken as signed.
    realArray("a", 3, 1, 1, { -1.0f, 5.0f, 200.0f });
    CSaveAs o;
    o.iqmp = 0;
    o.dtype = kTypeN1;
    // The answers are used in order: No for the first write, Yes for the second.
    host->answers = { false, true };
    EXPECT_EQ(WriteBinary(o, file("no.bin"), "a"), 0);
    // A No must leave no file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(dir / "no.bin"));
    ASSERT_EQ(host->questions.size(), 1u);
    EXPECT_EQ(host->questions[0], "data range to large to fit in output type!\n\nsave anyway?");
    // The user has just declined, so there is no warning box; the failure shows only in the
    // history and the status line.
    EXPECT_TRUE(host->warnings.empty());
    EXPECT_EQ(host->historyLog(), "write failed\r\n");
    ASSERT_FALSE(host->status.empty());
    EXPECT_EQ(host->status.back(), "write failed");
    EXPECT_EQ(WriteBinary(o, file("yes.bin"), "a"), 1);
    const std::vector<char> bytes = readFileBytes(dir / "yes.bin");
    // The first byte is left unchecked, because the test fixes no result for the value that does
    // not fit.
    ASSERT_EQ(bytes.size(), 3u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 5);
    EXPECT_EQ(static_cast<unsigned char>(bytes[2]), 200);
}

// Each writer judges the file it opens, not a name judged before: a pipe with a reader (which
// would take the bytes) and a device under the name are refused with the reason, and the
// pipe receives nothing.
TEST_F(SaveFiles, EveryWriterRefusesNoPlainFileItOpens)
{
    realArray("a", 2, 1, 1, { 1, 2 });
    ASSERT_EQ(mkfifo(file("pipe").c_str(), 0600), 0);
    // O_NONBLOCK lets the read end open before there is a writer. With a reader present, opening
    // the pipe for writing would succeed, so a refusal has to come from the check of the file's
    // kind.
    const int reader = open(file("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // The link shows that what counts is the file reached through the name, not the name itself.
    std::filesystem::create_symlink("/dev/null", dir / "null");
    CSaveAs o;
    o.iqmp = 0;
    // Gives the four writers one signature, so that the same loop can try each of them on both
    // paths.
    const std::function<int(const std::string&)> writers[] = {
        [&](const std::string& path) { return WriteBinary(o, path, "a"); },
        [&](const std::string& path) { return WriteText(o, path, "a"); },
        [&](const std::string& path) { return PulsegenFile::Write(path, 0, "a"); },
        [&](const std::string& path) { return WorkspaceFile(path).Write(); },
    };
    for (const auto& [path, kind] : { std::pair { file("pipe"), "a pipe" }, std::pair { file("null"), "a device" } }) {
        for (std::size_t w = 0; w < std::size(writers); ++w) {
            SCOPED_TRACE(path + " writer " + std::to_string(w));
            try {
                writers[w](path);
                // Reached only if the writer returned, whatever its result: a plain 0 is not
                // enough, the refusal has to be thrown.
                ADD_FAILURE() << "written";
            } catch (const NotPlainFileError& e) {
                // why() gives the bare reason, while what() adds that nothing was saved.
                EXPECT_EQ(e.why(), path + " is " + kind);
                EXPECT_EQ(std::string(e.what()), path + " is " + kind + ": not saved");
            }
        }
    }
    char byte = 0;
    // A result of 0 means end of file: no bytes wait in the pipe and no writer still has it open.
    // A descriptor left open by a writer would give -1 here, since the read end does not block.
    EXPECT_EQ(read(reader, &byte, 1), 0);
    close(reader);
}

TEST_F(SaveFiles, FailuresOfTheWriters)
{
    realArray("a", 2, 1, 1, { 1, 2 });
    CSaveAs o;
    // text picks the writer, 1 for WriteText and 0 for WriteBinary; format goes into the options
    // for both.
    struct Case {
        const char* what;
        int text;
        std::string path;
        const char* name;
        const char* format;
        const char* warning;
    };
    // The four bad formats each break another rule: an integer conversion for a floating value,
    // more conversions than the channel has values, a conversion that reads a pointer, and one
    // that writes through a pointer.
    const Case cases[] = {
        { "binary, no array", 0, file("x.bin"), "nope", "%.3f", "can not find data" },
        { "text, no array", 1, file("x.txt"), "nope", "%.3f", "can not find data" },
        { "binary, no folder", 0, file("none/x.bin"), "a", "%.3f", "file create failed" },
        { "text, no folder", 1, file("none/x.txt"), "a", "%.3f", "file create failed" },
        { "text, integer conversion", 1, file("d.txt"), "a", "%d", "invalid format" },
        { "text, two conversions for one value", 1, file("2.txt"), "a", "%f %f", "invalid format" },
        { "text, a string conversion", 1, file("s.txt"), "a", "%s", "invalid format" },
        { "text, a write-back conversion", 1, file("n.txt"), "a", "%f%n", "invalid format" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Warnings and history are emptied for each case, since the checks below expect the output
        // of one call.
        host->warnings.clear();
        host->history.clear();
        o.txtformat = c.format;
        EXPECT_EQ(c.text ? WriteText(o, c.path, c.name) : WriteBinary(o, c.path, c.name), 0);
        ASSERT_EQ(host->warnings.size(), 1u);
        EXPECT_EQ(host->warnings[0], c.warning);
        // Holds for the bad formats too, whose folder exists: a refused format must not leave an
        // empty file.
        EXPECT_FALSE(std::filesystem::exists(c.path));
        // The binary writer's history line is a whole line: what follows starts a new one.
        EXPECT_EQ(host->historyLog(), c.text ? "" : "write failed\r\n");
    }
}

TEST_F(SaveFiles, TextLayoutsReadByNumpyLoadtxt)
{
    // 3 x 2 x 2: rows of x, two planes; asymmetric so a swapped layout fails.
    realArray("a", 3, 2, 2, { 1, 2.5f, -3, 4, 5, 6, 10, 20, 30, 40, 50, -60.125f });
    CSaveAs o;
    o.iqmp = 0;
    // With 0 a line holds one row of x, giving 4 lines of 3 values. With 1 a line holds one
    // column, giving 3 lines of 2 values per plane; the first is then 1 and 4.
    o.perline = 0;
    ASSERT_EQ(WriteText(o, file("x.txt"), "a"), 1);
    o.perline = 1;
    ASSERT_EQ(WriteText(o, file("y.txt"), "a"), 1);
    const std::vector<char> x = readFileBytes(dir / "x.txt");
    // The 23 characters are the first line (20), its line end (2) and the first digit of the next
    // row, so the line break is checked at its exact place.
    EXPECT_EQ(std::string(x.data(), x.size()).substr(0, 23), "1.000, 2.500, -3.000\r\n4");
    python(R"(
import sys, numpy as np
d = sys.argv[1]
a = np.array([1, 2.5, -3, 4, 5, 6, 10, 20, 30, 40, 50, -60.125]).reshape(2, 2, 3)
raw = open(d + '/x.txt', 'rb').read()
assert raw.count(b'\r\n') == 4 and raw.count(b'\n') == 4 and raw.endswith(b'\r\n'), raw
x = np.loadtxt(d + '/x.txt', delimiter=',')
assert np.allclose(x, a.reshape(4, 3), atol=5e-4), x
y = np.loadtxt(d + '/y.txt', delimiter=',')
assert np.allclose(y, np.concatenate([a[0].T, a[1].T]), atol=5e-4), y
)");
}

TEST_F(SaveFiles, ComplexChannelWithTwoConversionsAndEscapedTexts)
{
    COstData* a = space.NewData(kTypeComplexR4, 2, 2, 1, 1, 1, 1, "c");
    ASSERT_NE(a, nullptr);
    // Pairs of real and imaginary part: 1 - 1i and 2 + 0.5i in the first row, 3 + 7i and -4 + 8i
    // in the second.
    const float v[8] = { 1, -1, 2, 0.5f, 3, 7, -4, 8 };
    std::memcpy(a->GetBuffer(), v, sizeof v);
    CSaveAs o;
    o.iqmp = 4;
    // Channel 4 supplies two values per element, so both conversions are filled, the first with
    // the real part. The same count of conversions is refused for a channel of one value.
    o.txtformat = "%.2f %.1f";
    // Backslash and t as two characters, the way the option is stored; the writer turns them into
    // a tab.
    o.separator = "\\t";
    o.eol = "\\r\\n";
    ASSERT_EQ(WriteText(o, file("c.txt"), "c"), 1);
    const std::vector<char> bytes = readFileBytes(dir / "c.txt");
    // The line end already has its own carriage return, and the writer puts another before the
    // newline, hence two in a row.
    EXPECT_EQ(std::string(bytes.data(), bytes.size()),
        "1.00 -1.0\t2.00 0.5\r\r\n3.00 7.0\t-4.00 8.0\r\r\n");
    // Polar: the magnitude and the phase; a template printing only the first.
    o.iqmp = 5;
    // One conversion for two values is accepted: the phase is simply not printed, and the script
    // compares magnitudes only.
    o.txtformat = "%.4f";
    o.separator = ", ";
    o.eol = "\\n";
    ASSERT_EQ(WriteText(o, file("p.txt"), "c"), 1);
    python(R"(
import sys, numpy as np
d = sys.argv[1]
c = np.array([1-1j, 2+0.5j, 3+7j, -4+8j]).reshape(2, 2)
m = np.loadtxt(d + '/p.txt', delimiter=',')
assert np.allclose(m, np.abs(c), atol=1e-4), m
)");
}

TEST(UnescapeText, EscapesBecomeCharacters)
{
    // Known escapes are n, t and r. A doubled backslash is not one of them: its first backslash
    // stays and the second joins the n to make a newline. An unknown escape and a backslash at the
    // end stay as they are.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        { "\\n", "\n" },
        { "a\\tb\\r\\nc", "a\tb\r\nc" },
        { "\\\\n", "\\\n" },
        { "\\x\\", "\\x\\" },
        { "", "" },
        { "%.3f", "%.3f" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnescapeText(c.in), c.out) << c.in;
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

std::string PrintedSaveOptions(const CSaveAs& o)
{
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* f = open_memstream(&text, &size);
    o.PrintfOptions(f);
    // The stream must be closed before the text is used, because open_memstream sets the pointer
    // and size only on a flush or close. The buffer then belongs to the caller, hence the free
    // after the copy.
    std::fclose(f);
    std::string out(text, size);
    std::free(text);
    return out;
}

CSaveAs ScannedSaveOptions(const std::string& text)
{
    CSaveAs o;
    // The cast is harmless because mode "r" never writes to the buffer.
    std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    OptionReader reader(f, 1);
    try {
        // NextToken moves to the next token and ScanfOptions takes the option found there.
        // Scanning ends when no token is left or an int is thrown; the options read up to then are
        // kept.
        while (reader.NextToken(1))
            o.ScanfOptions(reader);
    } catch (int) {
    }
    std::fclose(f);
    return o;
}

TEST(SaveOptions, DefaultsPrintedInOrderAndReadBack)
{
    // Pins the exact text, including the order of the keys and the blank after each equals sign.
    const std::string defaults = "\n//save options\nsave_txtformat= %.3f\nsave_separator= , \n"
                                 "save_eol= \\n\nsave_stay= 0\nsave_ftype= 0\nsave_iqmp= 2\n"
                                 "save_swap= 0\nsave_dtype= 6\nsave_mat_version= 7\n"
                                 "save_perline= 0\nsave_nuid= 0\nsave_rasinc= 5.000000\n"
                                 "save_fps= 4\nsave_ppt= 0\n";
    EXPECT_EQ(PrintedSaveOptions(CSaveAs {}), defaults);
    // Read back: the separator's leading blank is skipped with the blanks after the key.
    const CSaveAs back = ScannedSaveOptions(defaults);
    EXPECT_EQ(back.txtformat, "%.3f");
    // The blank after the comma survives, so only the blanks ahead of a value are dropped.
    EXPECT_EQ(back.separator, ", ");
    // Still backslash and n: the option is stored escaped, which keeps each option on one line of
    // the file.
    EXPECT_EQ(back.eol, "\\n");
    EXPECT_EQ(PrintedSaveOptions(ScannedSaveOptions("")), defaults);
}

TEST(SaveOptions, StoredValuesAndValuesOutOfRange)
{
    // The lines end in carriage return and newline, and the return must not become part of a text
    // value. The format also shows that a blank inside a value is kept.
    const CSaveAs o = ScannedSaveOptions(
        "save_txtformat= %8.2e V\r\nsave_separator=  \r\nsave_eol= \\r\\n\r\nsave_stay= 1\r\n"
        "save_ftype= 3\r\nsave_iqmp= 5\r\nsave_swap= 1\r\nsave_dtype= 19\r\n"
        "save_mat_version= 4\r\nsave_perline= 1\r\nsave_nuid= 1a2b\r\nsave_rasinc= 2.5\r\n"
        "save_fps= 12\r\nsave_ppt= 1\r\n");
    EXPECT_EQ(o.txtformat, "%8.2e V");
    EXPECT_EQ(o.separator, ""); // a separator of blanks comes back empty
    EXPECT_EQ(o.eol, "\\r\\n");
    EXPECT_EQ(o.stay, 1);
    EXPECT_EQ(o.ftype, 3);
    EXPECT_EQ(o.iqmp, 5);
    EXPECT_EQ(o.swap, 1);
    EXPECT_EQ(o.dtype, 19);
    EXPECT_EQ(o.matVersion, 4);
    EXPECT_EQ(o.perline, 1);
    // The number is read as hexadecimal: 1a2b is 6699.
    EXPECT_EQ(o.nuid, 0x1a2bu);
    EXPECT_EQ(o.rasinc, 2.5f);
    EXPECT_EQ(o.fps, 12);
    EXPECT_EQ(o.ppt, 1);
    // Each value lies just outside what is accepted or, like version 5, between accepted ones; the
    // option then keeps its default instead of being clamped.
    const CSaveAs bad = ScannedSaveOptions("save_ftype= 7\nsave_iqmp= -1\nsave_dtype= 20\n"
                                           "save_mat_version= 5\nsave_perline= 2\nsave_fps= 0\n");
    EXPECT_EQ(bad.ftype, 0);
    EXPECT_EQ(bad.fps, 4);
    // One refused value does not spoil its neighbours: the type is taken although the rate in the
    // same text is out of range.
    EXPECT_EQ(ScannedSaveOptions("save_ftype= 6\nsave_fps= 65536\n").ftype, 6); // the pulsegen row
    EXPECT_EQ(ScannedSaveOptions("save_fps= 65536\n").fps, 4);
    EXPECT_EQ(bad.iqmp, 2);
    EXPECT_EQ(bad.dtype, 6);
    EXPECT_EQ(bad.matVersion, 7);
    EXPECT_EQ(bad.perline, 0);
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

// The name is used as a printf format for the plane number, so at most one integer conversion may
// appear in it: 9 with %02d gives 09, and %% gives a single percent sign. Conversions that would
// need another argument or another type, or write through a pointer, give no name at all.
TEST(PictureNames, VolumeNamesAndExtensions)
{
    const struct {
        const char* name;
        int i;
        const char* out; // null: invalid format
    } volume[] = {
        { "/d/file%02d.png", 0, "/d/file00.png" },
        { "/d/file%02d.png", 9, "/d/file09.png" },
        { "/d/f%d_%%.bmp", 12, "/d/f12_%.bmp" },
        { "/d/same.png", 7, "/d/same.png" }, // every plane to one name: the last remains
        { "/d/f%d%d.png", 1, nullptr },
        { "/d/f%s.png", 1, nullptr },
        { "/d/f%n.png", 1, nullptr },
        { "/d/f%f.png", 1, nullptr },
        { "/d/f%*d.png", 1, nullptr },
    };
    for (const auto& c : volume) {
        const std::optional<std::string> got = VolumeFileName(c.name, c.i);
        if (c.out) {
            // Stops the test here, since reading an empty optional below would be undefined.
            ASSERT_TRUE(got.has_value()) << c.name;
            EXPECT_EQ(*got, c.out);
        } else {
            EXPECT_FALSE(got.has_value()) << c.name;
        }
    }
}

} // namespace
} // namespace qv::test

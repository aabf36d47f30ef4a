// MAT files through the bridge library, checked against SciPy's savemat and loadmat.

#include "core/data_space.h"
#include "fileio/formats/binary_text.h"
#include "fileio/formats/matlab_files.h"
#include "fileio/formats/open_file_info.h"
#include "fileio/formats/open_options.h"
#include "tests/fileio/fileio_test_util.h"
#include "tests/support/peer.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qv::test {
namespace {

// Sends arrays both ways between a data space and Python: scripts make files that MatlabFiles
// reads, and MatlabFiles writes files that scripts print as text for comparison. The fixture gives
// a test its own global data space, recording host and temporary folder, and the two sides meet in
// that folder by file name. A MatlabFiles object is bound to a path and a message string, so an
// outcome is checked both in the return value and in that string. The return values follow no
// single convention: ReadFile gives 0 for success, WriteFile and OpenInfo give 1, and CountArrays
// gives the number of arrays. Other tests cover missing, cut and corrupt files and paths that are
// too long.
class MatlabTest : public ::testing::Test {
protected:
    MatlabTest()
        : spaceScope_(space)
    {
        space.InitReservedData();
        space.SetUniqueNames();
    }
    std::string file(const std::string& name) const { return (dir / name).string(); }
    // The folder arrives in the script as sys.argv[1]. ASSERT_EQ needs a function that returns
    // void, and on a failure it leaves this helper only, not the test that called it.
    void python(const std::string& code)
    {
        const PeerResult r = runPython(code, { dir.path().string() });
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    std::string pythonOut(const std::string& code)
    {
        const PeerResult r = runPython(code, { dir.path().string() });
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }
    CDataSpace space;
    RecordingHostScope host;
    TempDir dir;

private:
    // Has to stay below space: members are built in the order of their declaration and destroyed
    // in reverse, so the scope gets a finished data space and ends before that space does.
    ScopedGlobalDataSpace spaceScope_;
};

// Every variable is arange(n) * 3 + 1 (imaginary part: arange(n) * -2 - 5) in MATLAB order,
// cast to its class.
const char* kMakeFiles = R"(
import sys, numpy as np, scipy.io as sio
d = sys.argv[1]
def ramp(shape, dtype, cplx=False):
    n = int(np.prod(shape))
    re = np.arange(n) * 3 + 1
    if cplx:
        a = (re + 1j * (np.arange(n) * -2 - 5)).astype(dtype)
    else:
        a = re.astype(dtype)
    return a.reshape(shape, order='F')
v = {
  'dbl': ramp((2, 3), np.float64),
  'sgl_c': ramp((2, 3, 4), np.complex64, True),
  'i8': ramp((3, 2), np.int8), 'u8': ramp((4, 1), np.uint8),
  'i16': ramp((2, 5), np.int16), 'u16': ramp((1, 3), np.uint16),
  'i32': ramp((3, 3), np.int32), 'u32': ramp((2, 2), np.uint32),
  'six': ramp((2, 1, 3, 1, 2, 2), np.float64),
  'scalar': np.array(7.5), 'row': np.arange(10, dtype=np.float64) * 3 + 1,
  'dbl_c': ramp((3, 2), np.complex128, True),
  'cell': np.array([[1, 'text']], dtype=object),
}
sio.savemat(d + '/v5.mat', v)
sio.savemat(d + '/v7.mat', v, do_compression=True)
sio.savemat(d + '/v4.mat', {'dbl': ramp((2, 3), np.float64), 'row': v['row']}, format='4')
)";

// One array as it should look after reading. The extents are always six, filled up with 1, and a
// complex type's number is 10 above its real one: 8 and 9 are float and double, 18 and 19 their
// complex forms.
struct Expect {
    const char* name;
    ElementType type;
    std::uint64_t res[6];
};

// Reads the same variables from a plain and a compressed file, and both must give the same arrays.
// The swap is off, so MATLAB's first dimension stays the first axis.
TEST_F(MatlabTest, SavematFilesReadWithTheirClassesShapesAndValues)
{
    python(kMakeFiles);
    // The thirteenth variable, "cell", has no row here on purpose: it is a cell array, which the
    // reading leaves out and the count reports as not compatible.
    const Expect expected[] = {
        { "dbl", 9, { 2, 3, 1, 1, 1, 1 } },
        { "sgl_c", 18, { 2, 3, 4, 1, 1, 1 } },
        { "i8", 0, { 3, 2, 1, 1, 1, 1 } },
        { "u8", 4, { 4, 1, 1, 1, 1, 1 } },
        { "i16", 1, { 2, 5, 1, 1, 1, 1 } },
        { "u16", 5, { 1, 3, 1, 1, 1, 1 } },
        { "i32", 2, { 3, 3, 1, 1, 1, 1 } },
        { "u32", 6, { 2, 2, 1, 1, 1, 1 } },
        { "six", 9, { 2, 1, 3, 1, 2, 2 } },
        { "scalar", 9, { 1, 1, 1, 1, 1, 1 } },
        { "row", 9, { 1, 10, 1, 1, 1, 1 } },
        { "dbl_c", 19, { 3, 2, 1, 1, 1, 1 } },
    };
    // The sum the count's message must show, worked out from the table. "dbl" adds 6 * 8 = 48
    // bytes and "sgl_c" 24 * 8 = 192, since a complex element holds two components; the twelve
    // arrays come to 704.
    std::uint64_t bytes = 0;
    for (const Expect& e : expected) {
        std::uint64_t n = 1;
        for (std::uint64_t r : e.res)
            n *= r;
        bytes += n * GetElementSizeOf(e.type);
    }
    for (const char* name : { "v5.mat", "v7.mat" }) {
        SCOPED_TRACE(name);
        // A new global space for each file keeps the exact count of 12 and the lookups by name
        // free of arrays from the file before.
        CDataSpace fresh;
        fresh.InitReservedData();
        fresh.SetUniqueNames();
        ScopedGlobalDataSpace scope(fresh);
        std::string message;
        {
            MatlabFiles files(file(name), message);
            EXPECT_EQ(files.CountArrays(), 12);
        }
        EXPECT_EQ(message, std::to_string(bytes) + " bytes in 12 out of 13 compatible array(s)");
        // A second object that has counted nothing does the reading, so ReadFile is shown to work
        // without CountArrays before it.
        MatlabFiles files(file(name), message);
        ASSERT_EQ(files.ReadFile(0), 0) << message;
        EXPECT_EQ(message, "reading complete");
        EXPECT_EQ(fresh.GetCount(), 12);
        EXPECT_EQ(fresh.FindData("cell"), nullptr);
        for (const Expect& e : expected) {
            SCOPED_TRACE(e.name);
            COstData* a = fresh.FindData(e.name);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->GetType(), e.type);
            for (int axis = 0; axis < 6; ++axis)
                EXPECT_EQ(a->GetRes(axis), e.res[axis]) << axis;
            // The one variable that is not a ramp: it holds 7.5, so the formula below doesn't
            // apply to it.
            if (std::strcmp(e.name, "scalar") == 0) {
                EXPECT_EQ(componentAt(*a, 0, 0), 7.5);
                continue;
            }
            // Both sides store the first axis fastest, so the flat index i is also the ramp's
            // index: element 4 is 4 * 3 + 1 = 13. The ramps are short enough for the smallest
            // class, as the int8 one ends at 5 * 3 + 1 = 16.
            for (std::uint64_t i = 0; i < a->GetCount(); ++i) {
                EXPECT_EQ(componentAt(*a, i, 0), 3.0 * i + 1) << i;
                // Component 1 is the imaginary part, with its own falling ramp: element 1 has -2 -
                // 5 = -7. A mix-up of the two components would show here.
                if (a->IsComplex()) {
                    EXPECT_EQ(componentAt(*a, i, 1), -2.0 * i - 5) << i;
                }
            }
        }
    }
}

// The argument 1 of ReadFile exchanges the first two dimensions. The file is in the older version
// 4 format, which the same call reads without being told.
TEST_F(MatlabTest, VersionFourAndSwappedReading)
{
    python(kMakeFiles);
    std::string message;
    MatlabFiles files(file("v4.mat"), message);
    ASSERT_EQ(files.ReadFile(1), 0) << message;
    // With the swap, x runs along MATLAB's second dimension.
    COstData* a = space.FindData("dbl");
    ASSERT_NE(a, nullptr);
    // MATLAB's 2 by 3 turns into 3 along x and 2 along y.
    EXPECT_EQ(a->GetRes(0), 3u);
    EXPECT_EQ(a->GetRes(1), 2u);
    // The values must move with the extents. At x = 1, y = 1 the array's element is 1 * 3 + 1 = 4,
    // while in MATLAB's order it was 1 + 1 * 2 = 3, so the value is 3 * 3 + 1 = 10.
    for (std::uint64_t y = 0; y < 2; ++y)
        for (std::uint64_t x = 0; x < 3; ++x)
            EXPECT_EQ(componentAt(*a, y * 3 + x, 0), 3.0 * (y + x * 2) + 1) << x << "," << y;
    // A 1 by 10 row vector comes out as ten elements along x, not as a column of height ten.
    COstData* row = space.FindData("row");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetRes(0), 10u);
    EXPECT_EQ(row->GetRes(1), 1u);
}

// A selected array of the data space with values that differ per element and component.
COstData* selected(
    CDataSpace& space, const char* name, ElementType type, std::array<std::uint64_t, 6> res)
{
    COstData* a = space.NewData(type, res[0], res[1], res[2], res[3], res[4], res[5], name);
    // WriteFile takes the arrays marked this way. An array made without this call stays out of the
    // file, which WrittenFilesReadByLoadmat relies on.
    a->SetSelection(0x200);
    for (std::uint64_t i = 0; i < a->GetCount(); ++i)
        for (int c = 0; c < a->GetComponents(); ++c) {
            // The components of an element lie side by side. In a complex float array, element 2's
            // imaginary part starts at byte 2 * 8 + 1 * 4 = 20.
            char* p = static_cast<char*>(a->GetBuffer()) + i * a->GetElementSize()
                + c * a->GetComponentSize();
            // Real parts run 1, 3, 5 and imaginary parts 100, 97, 94, so a swapped component or a
            // shifted element changes the result. A caller has to pick a size whose values fit the
            // type, because the casts below don't check.
            const double v = c ? 100.0 - 3.0 * i : 2.0 * i + 1;
            // The base type is that of one component, so a complex array goes through the same
            // case as its real counterpart.
            switch (a->GetBaseType()) {
            case 0:
                *reinterpret_cast<std::int8_t*>(p) = static_cast<std::int8_t>(v);
                break;
            case 1:
                *reinterpret_cast<std::int16_t*>(p) = static_cast<std::int16_t>(v);
                break;
            case 2:
                *reinterpret_cast<std::int32_t*>(p) = static_cast<std::int32_t>(v);
                break;
            case 4:
                *reinterpret_cast<std::uint8_t*>(p) = static_cast<std::uint8_t>(v);
                break;
            case 5:
                *reinterpret_cast<std::uint16_t*>(p) = static_cast<std::uint16_t>(v);
                break;
            case 6:
                *reinterpret_cast<std::uint32_t*>(p) = static_cast<std::uint32_t>(v);
                break;
            case 8:
                *reinterpret_cast<float*>(p) = static_cast<float>(v);
                break;
            case 9:
                *reinterpret_cast<double*>(p) = v;
                break;
            // The 64-bit integer types 3 and 7 end up here and get no values; the test that needs
            // them fills the buffers itself.
            default:
                break;
            }
        }
    return a;
}

// Prints one line per variable: name, class, shape, then the values with the first dimension
// fastest, which is the order of the data space. Names are sorted to make the text independent of
// the order in the file, and the "__" entries that loadmat adds itself are dropped. Imaginary
// parts follow after a bar.
const char* kDescribe = R"(
import sys, numpy as np, scipy.io as sio
m = sio.loadmat(sys.argv[1] + '/' + sys.argv[2] if len(sys.argv) > 2 else sys.argv[1])
for k in sorted(x for x in m if not x.startswith('__')):
    a = m[k]
    f = a.flatten(order='F')
    vals = ' '.join('%g' % v for v in f.real)
    if np.iscomplexobj(a):
        vals += ' | ' + ' '.join('%g' % v for v in f.imag)
    print(k, a.dtype, 'x'.join(str(s) for s in a.shape), vals)
)";

// Writes the same arrays in several ways and compares what loadmat sees, covering integer, float
// and complex classes, a name MATLAB would not accept and an array with extent 1 in the middle.
TEST_F(MatlabTest, WrittenFilesReadByLoadmat)
{
    selected(space, "a_i2", 1, { 3, 2, 1, 1, 1, 1 });
    selected(space, "b_cr4", 18, { 2, 1, 2, 1, 1, 1 });
    selected(space, "c_n1", 4, { 4, 1, 1, 1, 1, 1 });
    selected(space, "1st name", 8, { 1, 2, 1, 1, 1, 1 });
    selected(space, "six", 6, { 2, 1, 1, 1, 1, 2 });
    // Appears in none of the expected texts: an array that isn't selected must not be written.
    space.NewData(9, 2, 2, 1, 1, 1, 1, "not_selected");
    // The first two cases expect the same text, so the modes "wL" and "w" have to agree once read.
    // The third sets allDoubles, which turns the classes into float64 or complex128 and leaves
    // names, shapes and values alone. Trailing extents of 1 are dropped down to two dimensions, so
    // "c_n1" is 4x1, but "six" keeps its inner ones because its last extent is 2.
    struct Case {
        const char* mode;
        int allDoubles;
        std::string expected;
    } cases[] = {
        { "wL", 0,
            "a_i2 int16 3x2 1 3 5 7 9 11\n"
            "b_cr4 complex64 2x1x2 1 3 5 7 | 100 97 94 91\n"
            "c_n1 uint8 4x1 1 3 5 7\n"
            "num_1st_name float32 1x2 1 3\n"
            "six uint32 2x1x1x1x1x2 1 3 5 7\n" },
        { "w", 0,
            "a_i2 int16 3x2 1 3 5 7 9 11\n"
            "b_cr4 complex64 2x1x2 1 3 5 7 | 100 97 94 91\n"
            "c_n1 uint8 4x1 1 3 5 7\n"
            "num_1st_name float32 1x2 1 3\n"
            "six uint32 2x1x1x1x1x2 1 3 5 7\n" },
        { "wL", 1,
            "a_i2 float64 3x2 1 3 5 7 9 11\n"
            "b_cr4 complex128 2x1x2 1 3 5 7 | 100 97 94 91\n"
            "c_n1 float64 4x1 1 3 5 7\n"
            "num_1st_name float64 1x2 1 3\n"
            "six float64 2x1x1x1x1x2 1 3 5 7\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.allDoubles ? " doubles" : ""));
        std::string message;
        // The name is the same for all cases, so each write after the first also has to replace an
        // existing file.
        MatlabFiles files(file("out.mat"), message);
        ASSERT_EQ(files.WriteFile(c.mode, c.allDoubles, 0), 1) << message;
        const PeerResult r = runPython(kDescribe, { file("out.mat") });
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.expected);
    }
}

TEST_F(MatlabTest, SixtyFourBitIntegersAreWrittenAsTheirClasses)
{
    // Values a double can't hold exactly: a path through double would change them.
    const std::int64_t signedValues[6] = { -9007199254740993LL, 9007199254740993LL,
        INT64_MIN, INT64_MAX, -1, 3 };
    const std::uint64_t unsignedValues[2] = { UINT64_MAX, 9007199254740993ULL };
    // Filled directly rather than through selected(), which computes its values as doubles and has
    // no case for these types.
    COstData* i8 = space.NewData(3, 3, 2, 1, 1, 1, 1, "big_i8");
    COstData* n8 = space.NewData(7, 1, 2, 1, 1, 1, 1, "big_n8");
    COstData* ci8 = space.NewData(13, 2, 1, 1, 1, 1, 1, "big_ci8"); // complex i8: re, im pairs
    std::memcpy(i8->GetBuffer(), signedValues, sizeof signedValues);
    std::memcpy(n8->GetBuffer(), unsignedValues, sizeof unsignedValues);
    // Two elements, 5 - 9007199254740993i and -7 + 11i.
    const std::int64_t pairs[4] = { 5, -9007199254740993LL, -7, 11 };
    std::memcpy(ci8->GetBuffer(), pairs, sizeof pairs);
    for (COstData* a : { i8, n8, ci8 })
        a->SetSelection(0x200);
    // kDescribe won't do here: its %g keeps six significant digits and would hide a difference of
    // 1. int() prints every digit.
    const char* describe = R"(
import sys, numpy as np, scipy.io as sio
m = sio.loadmat(sys.argv[1])
for k in ('big_i8', 'big_n8', 'big_ci8'):
    a = m[k]
    f = a.flatten(order='F')
    parts = [f.real, f.imag] if np.iscomplexobj(a) else [f]
    print(k, a.dtype, 'x'.join(str(s) for s in a.shape),
          ' | '.join(' '.join(str(int(v)) for v in p) for p in parts))
)";
    for (const char* mode : { "wL", "w" }) {
        SCOPED_TRACE(mode);
        std::string message;
        MatlabFiles files(file("big.mat"), message);
        ASSERT_EQ(files.WriteFile(mode, 0, 0), 1) << message;
        const PeerResult r = runPython(describe, { file("big.mat") });
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The real arrays must come back exact. The complex one arrives as complex128, whose parts
        // are doubles, so -9007199254740993, which lies halfway between two doubles, reads as
        // -9007199254740992.
        EXPECT_EQ(r.out,
            "big_i8 int64 3x2 -9007199254740993 9007199254740993 -9223372036854775808 "
            "9223372036854775807 -1 3\n"
            "big_n8 uint64 1x2 18446744073709551615 9007199254740993\n"
            "big_ci8 complex128 2x1 5 -7 | -9007199254740992 11\n");
    }
    // A version 4 file has no 64-bit integer class: refused, and no file is left.
    std::string message;
    MatlabFiles v4(file("big4.mat"), message);
    EXPECT_EQ(v4.WriteFile("w4", 0, 0), 0);
    EXPECT_EQ(message, "can not generate matlab array for: big_ci8"); // the first in name order
    EXPECT_FALSE(std::filesystem::exists(file("big4.mat")));
}

// Mode "w4" with allDoubles set: the int16 array must arrive as float64, and both arrays must have
// exactly two dimensions.
TEST_F(MatlabTest, VersionFourAllDoublesAndDimensionCounts)
{
    // 4096 elements end at 2 * 4095 + 1 = 8191, which still fits a 16-bit integer.
    selected(space, "square", 1, { 64, 64, 1, 1, 1, 1 });
    selected(space, "column", 9, { 64, 1, 1, 1, 1, 1 });
    std::string message;
    MatlabFiles files(file("v4out.mat"), message);
    ASSERT_EQ(files.WriteFile("w4", 1, 0), 1) << message;
    const std::string out = runPython(R"(
import sys, scipy.io as sio
m = sio.loadmat(sys.argv[1])
print(m['square'].dtype, m['square'].shape, m['square'][5, 7], m['column'].shape, m['column'][9, 0])
)",
        { file("v4out.mat") })
                                .out;
    // square[5, 7] is element 5 + 7 * 64 = 453: 2 * 453 + 1.
    EXPECT_EQ(out, "float64 (64, 64) 907.0 (64, 1) 19.0\n");
}

TEST_F(MatlabTest, SavingThroughALinkReplacesTheFileItNames)
{
    selected(space, "square", 1, { 4, 3, 1, 1, 1, 1 });
    {
        std::ofstream old(file("real.mat"), std::ios::binary);
        old << "old bytes";
    }
    std::filesystem::create_symlink(file("real.mat"), file("link.mat"));
    std::string message;
    MatlabFiles files(file("link.mat"), message);
    ASSERT_EQ(files.WriteFile("w", 0, 0), 1) << message;
    // The link must survive as a link. A save that put its new file in the link's own place would
    // leave a plain file here and the old bytes in real.mat.
    EXPECT_TRUE(std::filesystem::is_symlink(file("link.mat")));
    // Opens the target and not the link, which proves that the new contents reached the file the
    // link names.
    const PeerResult r = runPython(R"(
import sys, scipy.io as sio
print(sio.loadmat(sys.argv[1])['square'].shape)
)",
        { file("real.mat") });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "(4, 3)\n");
    // Writing goes through a name that ends in ".partial"; once a save has succeeded, no such file
    // may remain in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
}

// Writes with the swap and reads with the swap. The file in between is checked too, because two
// missing swaps would also restore the array.
TEST_F(MatlabTest, SwapBothWaysRestoresTheArray)
{
    COstData* a = selected(space, "blk", 19, { 3, 2, 2, 1, 1, 2 });
    // A copy of all the raw bytes, imaginary parts included. The length is passed explicitly since
    // the data contains zero bytes.
    const std::string before(static_cast<const char*>(a->GetBuffer()), a->GetBytes());
    std::string message;
    {
        MatlabFiles files(file("swap.mat"), message);
        ASSERT_EQ(files.WriteFile("w", 0, 1), 1) << message;
    }
    // In the file, the first dimension runs along y.
    const std::string out = runPython(R"(
import sys, scipy.io as sio
m = sio.loadmat(sys.argv[1])['blk']
print(m.shape, m[1, 2, 1, 0, 0, 1].real)
)",
        { file("swap.mat") })
                                .out;
    // x = 2, y = 1, z = 1, v = 1: element 2 + 1 * 3 + 1 * 6 + 1 * 12 = 23.
    EXPECT_EQ(out, "(2, 3, 2, 1, 1, 2) 47.0\n");
    // The original "blk" stays in the fixture's space for the comparison of extents, so the file
    // is read into another one, where the lookup can only find the copy.
    CDataSpace fresh;
    fresh.InitReservedData();
    ScopedGlobalDataSpace scope(fresh);
    MatlabFiles files(file("swap.mat"), message);
    ASSERT_EQ(files.ReadFile(1), 0) << message;
    COstData* back = fresh.FindData("blk");
    ASSERT_NE(back, nullptr);
    for (int axis = 0; axis < 6; ++axis)
        EXPECT_EQ(back->GetRes(axis), a->GetRes(axis));
    EXPECT_EQ(std::string(static_cast<const char*>(back->GetBuffer()), back->GetBytes()), before);
}

TEST_F(MatlabTest, FailuresKeepTheirTexts)
{
    std::string message;
    {
        // The words and the path apart, the count's as the reading's.
        MatlabFiles files(file("none.mat"), message);
        EXPECT_EQ(files.CountArrays(), 0);
        EXPECT_EQ(message, "Error opening file: " + file("none.mat"));
        EXPECT_EQ(files.ReadFile(0), 1);
        EXPECT_EQ(message, "Error opening file: " + file("none.mat"));
    }
    // A path too long for the library's record is refused with that reason, never cut: the
    // count's record holds 255 bytes, the reading's 257, and the writing's name is the path
    // and ".partial".
    selected(space, "a", 9, { 2, 2, 1, 1, 1, 1 });
    const std::string folder = dir.path().string() + "/";
    // A path of so many bytes; a name holds at most 255 of them, so the longest paths go down
    // into folders.
    auto pathOf = [&](std::size_t bytes) {
        // The 4 is the length of ".mat". The subtraction is unsigned, so the wanted length must be
        // more than the folder's own length plus 4.
        std::string path = folder + std::string(bytes - folder.size() - 4, 'p') + ".mat";
        // Slashes overwrite letters instead of being inserted, so the total length stays as asked.
        // With a folder of 20 bytes and a path of 400, one slash falls at 220 and leaves names of
        // 200 and 179 bytes. The bound keeps a slash from landing in ".mat".
        for (std::size_t at = folder.size() + 200; at + 4 < path.size(); at += 200)
            path[at] = '/';
        return path;
    };
    // The path may already contain a folder of its own, depending on how long the temporary
    // folder's path is, and the writing below needs it to exist.
    std::filesystem::create_directories(std::filesystem::path(pathOf(249)).parent_path());
    {
        MatlabFiles first(pathOf(249), message);
        ASSERT_EQ(first.WriteFile("w", 0, 0), 1) << message;
    }
    struct Case {
        std::size_t bytes;
        const char* count; // the reason of the count's refusal, or null when it counts
        const char* read; // the same for the reading
        const char* write; // the same for the writing
    };
    // The lengths sit on both sides of each limit: 249 and 250 for writing, 255 and 256 for
    // counting, 257 and 258 for reading. Writing has the lowest limit because ".partial" adds 8
    // bytes: 249 + 8 = 257.
    const Case cases[] = {
        { 249, nullptr, nullptr, nullptr },
        { 250, nullptr, nullptr, "the path is longer than 249 bytes" },
        { 255, nullptr, nullptr, "the path is longer than 249 bytes" },
        { 256, "the path is longer than 255 bytes", nullptr, "the path is longer than 249 bytes" },
        { 257, "the path is longer than 255 bytes", nullptr, "the path is longer than 249 bytes" },
        { 258, "the path is longer than 255 bytes", "the path is longer than 257 bytes",
            "the path is longer than 249 bytes" },
        { 400, "the path is longer than 255 bytes", "the path is longer than 257 bytes",
            "the path is longer than 249 bytes" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string path = pathOf(c.bytes);
        ASSERT_EQ(path.size(), c.bytes);
        // The file of 249 bytes is already in place, and copy_file fails when its target exists.
        // The longer paths can't be written by the library, so they get a copy made by the file
        // system.
        if (path != pathOf(249)) {
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            std::filesystem::copy_file(pathOf(249), path);
        }
        MatlabFiles files(path, message);
        const std::string refused = "Error opening file: " + path + " (";
        EXPECT_EQ(files.CountArrays(), c.count ? 0 : 1);
        // The array "a" is 2 by 2 doubles, 4 * 8 = 32 bytes.
        EXPECT_EQ(message,
            c.count ? refused + c.count + ")" : "32 bytes in 1 out of 1 compatible array(s)");
        EXPECT_EQ(files.ReadFile(0), c.read ? 1 : 0);
        EXPECT_EQ(message, c.read ? refused + c.read + ")" : "reading complete");
        EXPECT_EQ(files.WriteFile("w", 0, 0), c.write ? 0 : 1);
        if (c.write) {
            EXPECT_EQ(message, refused + c.write + ")");
        }
    }
    EXPECT_THROW(MatlabDll(dir.path().string() + "/libmissing.so"), std::runtime_error);
    // Checks the text only. If nothing were thrown this block would pass silently, so the
    // EXPECT_THROW above has to stay. The text is fixed and doesn't show the path that was passed.
    try {
        MatlabDll missing(dir.path().string() + "/libmissing.so");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "LoadLibrary(veskar.dll) error");
    }
}

TEST_F(MatlabTest, HalfAFileFailsWithTheLibrarysText)
{
    // The library opens a cut file but can't read its directory: that failure comes back as
    // its result without the error flag, and must still stop the reading.
    python(kMakeFiles);
    for (const char* name : { "v5.mat", "v7.mat" }) {
        SCOPED_TRACE(name);
        const auto whole = readFileBytes(file(name));
        const std::string half = file(std::string("half_") + name);
        writeFileBytes(half, whole.data(), whole.size() / 2);
        // Compared again after each failed reading: a refused file must not leave arrays behind in
        // the space.
        const int arrays = space.GetCount();
        std::string message;
        {
            MatlabFiles files(half, message);
            EXPECT_EQ(files.ReadFile(0), 1);
            EXPECT_EQ(message, "Error reading directory of file: " + half);
        }
        EXPECT_EQ(space.GetCount(), arrays);
        EXPECT_EQ(space.FindData("dbl"), nullptr);

        // Through the open dialog's data step: the failure is the first record's status.
        OpenFileInfo record;
        record.path = half;
        record.name = "half.mat";
        std::string status;
        EXPECT_EQ(MatlabFiles::ReadSelected(status, &record, 1, 0, {}), 1);
        EXPECT_EQ(status, "Error reading directory of file: " + half);
        // The text goes both to the status argument and into the record.
        EXPECT_EQ(record.status, status);
        EXPECT_EQ(space.GetCount(), arrays);
    }
}

TEST_F(MatlabTest, HeaderAndDataStepsOfTheOpenDialog)
{
    python(kMakeFiles);
    COpen options;
    OpenFileInfo record;
    record.path = file("v5.mat");
    record.name = "v5.mat";
    // Set beforehand so that the check for 0 below proves OpenInfo clears it.
    record.rgb = 1;
    HeaderContext context { options, 5, {}, nullptr };
    EXPECT_EQ(MatlabFiles::OpenInfo(context, record), 1);
    EXPECT_EQ(record.rgb, 0);
    EXPECT_EQ(record.failed, 0);
    EXPECT_NE(context.status.find("12 out of 13 compatible"), std::string::npos);
    OpenFileInfo bad;
    bad.path = file("missing.mat");
    bad.name = "missing.mat";
    EXPECT_EQ(MatlabFiles::OpenInfo(context, bad), 0);
    EXPECT_EQ(bad.failed, 1);

    // Copies, with the good file first and the missing one second, so the failure comes after an
    // array has been read. The second record is tried although its header step failed.
    OpenFileInfo records[2] = { record, bad };
    std::string status;
    int refreshes = 0;
    EXPECT_EQ(MatlabFiles::ReadSelected(status, records, 2, 0, [&] { ++refreshes; }), 1);
    // Two records, two calls: the failing one refreshes as well.
    EXPECT_EQ(refreshes, 2);
    EXPECT_NE(space.FindData("dbl"), nullptr);
    // The failure belongs to the second record, yet its text is stored in the first one.
    EXPECT_EQ(records[0].status, status);
    // rfind with position 0 matches only at the start, so this tests for a prefix.
    EXPECT_EQ(status.rfind("Error opening file", 0), 0u);
}

TEST_F(MatlabTest, CorruptStreamIsCountedThenRefusedByTheDataStep)
{
    // Compressed files whose last variable "b" has its stream's checksum broken (the
    // compressed element ends the file, the checksum is its last four bytes).
    python(R"(
import sys, numpy as np, scipy.io as sio
d = sys.argv[1]
sio.savemat(d + '/only.mat', {'b': np.arange(40000.0)}, do_compression=True)
sio.savemat(d + '/after.mat', {'a': np.arange(6.0).reshape(2, 3), 'b': np.arange(40000.0)},
            do_compression=True)
for name in ('only.mat', 'after.mat'):
    data = bytearray(open(d + '/' + name, 'rb').read())
    data[-2] ^= 0x40
    open(d + '/' + name, 'wb').write(data)
)");
    // "b" has 40000 doubles, 320000 bytes; "after.mat" has 6 more in "a", which makes 320048. The
    // counts match the intact data because the damage shows only when the stream is read.
    struct Case {
        const char* name;
        const char* counted; // the header step's status: the count walks no stream
        const char* refused; // the data step's: the refusal and how many could not be read
    } cases[] = {
        { "only.mat", "320000 bytes in 1 out of 1 compatible array(s)",
            "Error reading array b: its data can not be read (1 of 1 array(s) could not be read)" },
        { "after.mat", "320048 bytes in 2 out of 2 compatible array(s)",
            "Error reading array b: its data can not be read (1 of 2 array(s) could not be read)" },
    };
    COpen options;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenFileInfo record;
        record.path = file(c.name);
        record.name = c.name;
        HeaderContext context { options, 5, {}, nullptr };
        EXPECT_EQ(MatlabFiles::OpenInfo(context, record), 1);
        EXPECT_EQ(context.status, c.counted);
        EXPECT_EQ(record.failed, 0);
        const int arrays = space.GetCount();
        std::string status;
        EXPECT_EQ(MatlabFiles::ReadSelected(status, &record, 1, 0, {}), 1);
        EXPECT_EQ(status, c.refused);
        EXPECT_EQ(record.status, status);
        EXPECT_EQ(space.FindData("b"), nullptr);
        // Arrays read before the damaged one are kept: "after.mat" adds "a", while "only.mat" adds
        // nothing.
        EXPECT_EQ(space.GetCount(), arrays + (c.name == std::string("after.mat") ? 1 : 0));
    }
    // The variable read before the corrupt one is whole.
    const COstData* a = space.FindData("a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->GetRes(0), 2u);
    ASSERT_EQ(a->GetRes(1), 3u);
    // NumPy filled the 2 by 3 array row by row, but k runs down the columns, so the row is k % 2
    // and the column k / 2. For k = 3 that is row 1, column 1, with the value 1 * 3 + 1 = 4.
    for (std::uint64_t k = 0; k < 6; ++k)
        EXPECT_EQ(componentAt(*a, k, 0), double(k % 2 * 3 + k / 2)) << k;
}

// Blanks, dots and hyphens turn into underscores, and a name that starts with a digit gets "num_"
// in front, so "1st name" becomes "num_1st_name". A leading underscore is kept as it is.
TEST(MatlabNames, WrittenNames)
{
    struct Case {
        const char* name;
        const char* written;
    } cases[] = {
        { "plain", "plain" },
        { "1st name", "num_1st_name" },
        { "a.b-c", "a_b_c" },
        { "9", "num_9" },
        { "_x", "_x" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatlabArrayName(c.name), c.written);
}

} // namespace
} // namespace qv::test

// Values at the edges of each class (integer limits, NaN, infinities, subnormals, negative
// zero) travel bit for bit between the library and scipy.io in both directions, compressed
// and not; and a compressed element that scipy refuses as corrupt is refused here too.

#include "tests/support/peer.h"
#include "tests/veskar/veskar_test_util.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

namespace qv::test {
namespace {

// One script serves both directions: "read" prints what scipy finds in the files named, "write"
// makes a file from the variables described in its arguments.
const std::string kPeer = std::string(QV_VESKAR_PEER_DIR) + "/peer_limits.py";

std::string peerScript()
{
    std::ifstream in(kPeer);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Two lowercase digits for each byte, high half first, so 0x0f becomes "0f". The result is
// compared as text with the script's output, so case and order matter. The bytes are unsigned
// because a negative char would index in front of the digits.
std::string hex(const std::vector<unsigned char>& b)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (unsigned char c : b) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

// Copies the values byte for byte in the machine's own order, which keeps NaN bits and the sign of
// zero. The dtypes in the table say little-endian, so the tests expect such a machine: int16
// -32768 gives 00 80.
template <class T> std::vector<unsigned char> raw(std::initializer_list<T> values)
{
    std::vector<unsigned char> b(values.size() * sizeof(T));
    std::size_t i = 0;
    for (T v : values)
        std::memcpy(b.data() + sizeof(T) * i++, &v, sizeof(T));
    return b;
}

// The real bytes must fill rows * cols elements exactly, and imag, where present, must be as long
// as real. Both are copied into the library's buffers by their own length.
struct Edge {
    std::string name;
    int32_t classId;
    const char* dtype; // as numpy names it
    int64_t rows, cols;
    std::vector<unsigned char> real, imag; // imag empty for real arrays
};

// Each call builds the same table in the same order. Reading relies on that order, since variables
// are matched by position and then checked by name.
std::vector<Edge> edges()
{
    using dl = std::numeric_limits<double>;
    using fl = std::numeric_limits<float>;
    const double quietNan = dl::quiet_NaN();
    // Negating a NaN flips its sign bit only. The two NaNs differ in their bytes, which a
    // comparison of values could never show, as a NaN equals nothing.
    const double negNan = -dl::quiet_NaN();
    // A new row needs as many values as its shape has elements: f64 is 2x5 and lists ten doubles,
    // 80 bytes. DBL_MIN / 2 is a subnormal besides the smallest one.
    return {
        { "i8", 8, "|i1", 2, 3, raw<int8_t>({ -128, 127, 0, -1, 1, -127 }), {} },
        { "u8", 9, "|u1", 3, 2, raw<uint8_t>({ 0, 255, 1, 254, 128, 127 }), {} },
        { "i16", 10, "<i2", 1, 4, raw<int16_t>({ -32768, 32767, 0, -1 }), {} },
        { "u16", 11, "<u2", 4, 1, raw<uint16_t>({ 0, 65535, 1, 32768 }), {} },
        { "i32", 12, "<i4", 2, 2, raw<int32_t>({ INT32_MIN, INT32_MAX, 0, -1 }), {} },
        { "u32", 13, "<u4", 2, 2, raw<uint32_t>({ 0u, UINT32_MAX, 1u, 2147483648u }), {} },
        { "f64", 6, "<f8", 2, 5,
            raw<double>({ quietNan, dl::infinity(), -dl::infinity(), dl::denorm_min(),
                -dl::denorm_min(), DBL_MIN / 2, DBL_MAX, -DBL_MAX, -0.0, negNan }),
            {} },
        { "f32", 7, "<f4", 3, 2,
            raw<float>({ fl::quiet_NaN(), fl::infinity(), -fl::infinity(), fl::denorm_min(),
                FLT_MAX, -0.0f }),
            {} },
        { "c64", 6, "<f8", 3, 1, raw<double>({ quietNan, -dl::infinity(), dl::denorm_min() }),
            raw<double>({ dl::infinity(), -0.0, -dl::denorm_min() }) },
        { "c32", 7, "<f4", 1, 2, raw<float>({ fl::denorm_min(), fl::quiet_NaN() }),
            raw<float>({ -fl::infinity(), FLT_MAX }) },
    };
}

class VeskarScipyLimits : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(api.Init(), 0); }
    void TearDown() override { EXPECT_EQ(api.Free(), 0); }

    // Writes the edges through the library.
    void writeThroughLibrary(const std::string& path, const std::string& mode)
    {
        auto open = openRecord(true, mode, path);
        ASSERT_EQ(api.MatlabOpenFile(&open), 0) << open.message;
        for (const Edge& e : edges()) {
            MatArrayRecord r;
            std::memset(&r, 0, sizeof r);
            std::snprintf(r.name, sizeof r.name, "%s", e.name.c_str());
            r.classId = e.classId;
            r.complexFlag = e.imag.empty() ? 0 : 1;
            r.dimensionCount = 2;
            r.sizes[0] = e.rows;
            r.sizes[1] = e.cols;
            // NewArray provides the buffers that realData and imagData point to, sized by the
            // class, flag and sizes set above. SaveArray takes no argument and so works on the
            // library's current array, which means each array must be filled and saved before the
            // next is begun.
            ASSERT_EQ(api.NewArray(&r), 0) << r.message;
            std::memcpy(r.realData, e.real.data(), e.real.size());
            if (!e.imag.empty())
                std::memcpy(r.imagData, e.imag.data(), e.imag.size());
            ASSERT_EQ(api.SaveArray(), 0);
        }
        ASSERT_EQ(api.MatlabCloseFile(), 0);
    }

    // Reads every variable through the library and compares bytes with the edges.
    void expectLibraryReads(const std::string& path)
    {
        auto open = openRecord(false, "", path);
        ASSERT_EQ(api.MatlabOpenFile(&open), 0) << open.message;
        const auto all = edges();
        ASSERT_EQ(open.variableCount, static_cast<int32_t>(all.size()));
        for (const Edge& e : all) {
            SCOPED_TRACE(e.name);
            MatArrayRecord r;
            std::memset(&r, 0, sizeof r);
            ASSERT_EQ(api.ReadNextArrays(&r), 0) << r.message;
            EXPECT_EQ(std::string(r.name), e.name);
            EXPECT_EQ(r.classId, e.classId);
            EXPECT_EQ(r.sizes[0], e.rows);
            EXPECT_EQ(r.sizes[1], e.cols);
            // Fatal on a mismatch, because imagData is read below whenever the table has an
            // imaginary part.
            ASSERT_EQ(r.complexFlag != 0, !e.imag.empty());
            // Bytes are compared, not values: NaN would never compare equal, and -0.0 would pass
            // for 0.0.
            EXPECT_EQ(std::memcmp(r.realData, e.real.data(), e.real.size()), 0);
            if (!e.imag.empty()) {
                EXPECT_EQ(std::memcmp(r.imagData, e.imag.data(), e.imag.size()), 0);
            }
            EXPECT_EQ(api.CloseArray(), 0);
        }
        EXPECT_EQ(api.MatlabCloseFile(), 0);
    }

    const VeskarApi& api = veskar();
    TempDir dir;
};

TEST_F(VeskarScipyLimits, ScipyReadsTheEdgesBitForBit)
{
    for (const char* mode : { "wL", "w" }) {
        SCOPED_TRACE(mode);
        const std::string path = (dir / (std::string(mode) + ".mat")).string();
        ASSERT_NO_FATAL_FAILURE(writeThroughLibrary(path, mode));
        const auto peer = runPython(peerScript(), { "read", path });
        ASSERT_EQ(peer.exitCode, 0) << peer.err;
        // Builds the full text the script must print, one line for each variable, and compares it
        // in one go, so a missing, extra or reordered variable fails too.
        std::ostringstream want;
        for (const Edge& e : edges()) {
            const bool cx = !e.imag.empty();
            std::string dtype = e.dtype;
            // numpy names a complex type by the size of both parts together: two 4-byte floats
            // make c8, two doubles c16.
            if (cx)
                dtype = e.classId == 7 ? "<c8" : "<c16";
            // All real bytes come first, then all imaginary ones, with nothing between. The row
            // c32 ends in "1x2 010000000000c07f000080ffffff7f7f".
            want << e.name << ' ' << dtype << ' ' << e.rows << 'x' << e.cols << ' '
                 << hex(e.real) << hex(e.imag) << '\n';
        }
        want << "END\n";
        EXPECT_EQ(peer.out, want.str());
    }
}

TEST_F(VeskarScipyLimits, TheLibraryReadsScipysEdgesBitForBit)
{
    std::vector<std::string> specs;
    for (const Edge& e : edges()) {
        // One argument for each variable: name, dtype, shape, real bytes and, if complex,
        // imaginary bytes, split by colons. The row i16 becomes "i16:<i2:1x4:0080ff7f0000ffff".
        std::string s = e.name + ":" + e.dtype + ":" + std::to_string(e.rows) + "x"
            + std::to_string(e.cols) + ":" + hex(e.real);
        if (!e.imag.empty())
            s += ":" + hex(e.imag);
        specs.push_back(s);
    }
    for (const char* compress : { "0", "1" }) {
        SCOPED_TRACE(compress);
        const std::string path = (dir / (std::string("scipy") + compress + ".mat")).string();
        std::vector<std::string> args { "write", path, compress };
        args.insert(args.end(), specs.begin(), specs.end());
        const auto peer = runPython(peerScript(), args);
        ASSERT_EQ(peer.exitCode, 0) << peer.err;
        expectLibraryReads(path);
    }
}

// Every single byte of a compressed variable's stream changed in turn: whatever scipy refuses
// the library refuses too, and whatever it reads the library reads the same.
TEST_F(VeskarScipyLimits, ACorruptStreamIsRefusedWhereScipyRefusesIt)
{
    const std::string base = (dir / "base.mat").string();
    std::vector<unsigned char> values;
    // The doubles 1 to 12 as raw bytes, 96 in all, for the 3x4 matrix x.
    for (int i = 0; i < 12; ++i) {
        const double v = 1.0 + i;
        const auto* p = reinterpret_cast<const unsigned char*>(&v);
        values.insert(values.end(), p, p + 8);
    }
    auto made = runPython(peerScript(), { "write", base, "1", "x:<f8:3x4:" + hex(values) });
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::vector<char> clean = readFileBytes(base);
    // The one variable is a miCOMPRESSED element right after the 128-byte header.
    ASSERT_GT(clean.size(), 136u);
    // The element's tag takes 8 bytes: its type at 128 and its byte count at 132. The stream
    // itself starts at 136.
    uint32_t streamBytes = 0;
    std::memcpy(&streamBytes, clean.data() + 132, 4);
    // The stream must end where the file ends. This confirms that the file holds this one element
    // only, so every byte changed below belongs to it.
    ASSERT_EQ(136 + streamBytes, clean.size());
    // One file per changed byte, all judged by scipy in one run.
    std::vector<std::string> paths;
    for (uint32_t k = 2; k < streamBytes; ++k) { // past the two-byte zlib header
        std::vector<char> bytes = clean;
        // The XOR flips one bit, so the byte is sure to differ from the original: 0x78 would
        // become 0x68. The loop runs to the stream's last byte and so covers zlib's closing
        // checksum too.
        bytes[136 + k] = static_cast<char>(bytes[136 + k] ^ 0x10);
        paths.push_back((dir / ("corrupt" + std::to_string(k) + ".mat")).string());
        writeFileBytes(paths.back(), bytes.data(), bytes.size());
    }
    std::vector<std::string> args { "read" };
    args.insert(args.end(), paths.begin(), paths.end());
    const auto peer = runPython(peerScript(), args);
    ASSERT_EQ(peer.exitCode, 0) << peer.err;
    std::istringstream verdicts(peer.out);
    int refusedByBoth = 0;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        std::string scipyText;
        // Collects the lines for one file up to its END mark. The script got the paths in this
        // same order, so each block has to be consumed in full, or later verdicts would be matched
        // to the wrong file.
        for (std::string line; std::getline(verdicts, line) && line != "END";)
            scipyText += line + "\n";
        const bool scipyRefuses = scipyText.rfind("REFUSED", 0) == 0;

        bool libraryReads = false;
        std::string libraryLine;
        auto open = openRecord(false, "", path);
        // The library may refuse a damaged file on opening or on reading, and either counts as a
        // refusal. So does a read that gives no data or a class other than double.
        if (api.MatlabOpenFile(&open) == 0) {
            MatArrayRecord r;
            std::memset(&r, 0, sizeof r);
            if (api.ReadNextArrays(&r) == 0 && r.realData && r.classId == 6) {
                libraryReads = true;
                std::vector<unsigned char> got(12 * 8);
                std::memcpy(got.data(), r.realData, got.size());
                // Laid out like the script's own line, "x <f8 3x4" and then the bytes in hex, so
                // that both readings can be compared as text.
                libraryLine = std::string(r.name) + " <f8 " + std::to_string(r.sizes[0]) + "x"
                    + std::to_string(r.sizes[1]) + " " + hex(got) + "\n";
                api.CloseArray();
            }
        }
        // Called whether or not the file opened, so the next pass starts with no file left open.
        api.MatlabCloseFile();
        if (scipyRefuses) {
            EXPECT_FALSE(libraryReads) << scipyText;
            refusedByBoth += !libraryReads;
        } else if (libraryReads) {
            // Reached only when both sides read the file. A stream that scipy accepts and the
            // library refuses is not held against the library.
            EXPECT_EQ(libraryLine, scipyText);
        }
    }
    // Without at least one shared refusal the loop would have shown nothing about corrupt streams.
    EXPECT_GT(refusedByBoth, 0);
}

} // namespace
} // namespace qv::test

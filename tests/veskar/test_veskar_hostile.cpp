// Hostile level 5 files built byte by byte: data elements shorter than their arrays, declared
// giants, deep nesting and corrupt compressed streams. Nothing may be handed out that was not
// read, a structure that cannot be trusted is refused before matio allocates by it, and
// CountArrays counts what ReadNextArrays hands out, and besides only compressed variables
// whose stream or data are found wanting as they are read (the count inflates no data).

#include "tests/support/peer.h"
#include "tests/veskar/veskar_test_util.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cctype>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace qv::test {
namespace {

using Bytes = std::vector<unsigned char>;

void put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void pad8(Bytes& b)
{
    while (b.size() % 8)
        b.push_back(0);
}

// A data element: tag, data, padding.
Bytes element(uint32_t type, const Bytes& data, uint32_t declared = UINT32_MAX)
{
    Bytes b;
    put32(b, type);
    put32(b, declared == UINT32_MAX ? static_cast<uint32_t>(data.size()) : declared);
    b.insert(b.end(), data.begin(), data.end());
    pad8(b);
    return b;
}

Bytes doubles(std::initializer_list<double> values, std::size_t count)
{
    Bytes b(count * 8, 0);
    std::size_t i = 0;
    for (double v : values) {
        if (i == count)
            break;
        std::memcpy(b.data() + 8 * i++, &v, 8);
    }
    for (; i < count; ++i) {
        const double v = 1.0 + double(i);
        std::memcpy(b.data() + 8 * i, &v, 8);
    }
    return b;
}

struct Part {
    uint32_t type;
    Bytes data;
};

// The start of a miMATRIX element of a class, its dimensions and name, whose parts (numeric
// data elements, or the entries of a cell as whole miMATRIX elements) take contentBytes.
Bytes matrixHead(
    uint32_t matClass, bool complex, std::vector<uint32_t> dims, const std::string& name, std::size_t contentBytes)
{
    Bytes body;
    Bytes flags;
    put32(flags, matClass | (complex ? 0x0800u : 0u));
    put32(flags, 0);
    auto f = element(6, flags); // miUINT32
    body.insert(body.end(), f.begin(), f.end());
    Bytes d;
    for (uint32_t v : dims)
        put32(d, v);
    auto de = element(5, d); // miINT32
    body.insert(body.end(), de.begin(), de.end());
    auto ne = element(1, Bytes(name.begin(), name.end())); // miINT8
    body.insert(body.end(), ne.begin(), ne.end());
    Bytes head;
    put32(head, 14);
    put32(head, static_cast<uint32_t>(body.size() + contentBytes));
    head.insert(head.end(), body.begin(), body.end());
    return head;
}

Bytes matrix(uint32_t matClass, bool complex, std::vector<uint32_t> dims, const std::string& name,
    const std::vector<Bytes>& parts)
{
    Bytes content;
    for (const auto& p : parts)
        content.insert(content.end(), p.begin(), p.end());
    Bytes b = matrixHead(matClass, complex, std::move(dims), name, content.size());
    b.insert(b.end(), content.begin(), content.end());
    pad8(b);
    return b;
}

Bytes numeric(const std::string& name, std::vector<uint32_t> dims, const std::vector<Part>& parts,
    bool complex = false)
{
    std::vector<Bytes> elements;
    for (const auto& p : parts)
        elements.push_back(element(p.type, p.data));
    return matrix(6, complex, std::move(dims), name, elements);
}

Bytes deflate(const Bytes& raw)
{
    uLongf n = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(n);
    EXPECT_EQ(compress2(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 6), Z_OK);
    out.resize(n);
    return out;
}

// A miCOMPRESSED element holding the element raw; extra bytes follow the stream inside the
// element, and the declared size may differ from the stream's.
Bytes compressed(const Bytes& raw, const Bytes& extra = {}, long shortBy = 0)
{
    Bytes stream = deflate(raw);
    stream.insert(stream.end(), extra.begin(), extra.end());
    Bytes b;
    put32(b, 15);
    put32(b, static_cast<uint32_t>(long(stream.size()) - shortBy));
    b.insert(b.end(), stream.begin(), stream.end() - shortBy);
    return b;
}

Bytes header()
{
    Bytes b(128, ' ');
    const char text[] = "MATLAB 5.0 MAT-file, hostile test";
    std::memcpy(b.data(), text, sizeof text - 1);
    std::memset(b.data() + 116, 0, 8);
    b[124] = 0x00;
    b[125] = 0x01;
    b[126] = 'I';
    b[127] = 'M';
    return b;
}

Bytes file(const std::vector<Bytes>& variables)
{
    Bytes b = header();
    for (const auto& v : variables)
        b.insert(b.end(), v.begin(), v.end());
    return b;
}

// A 3 x 4 double holding 1 .. 12.
Bytes good(const std::string& name)
{
    return numeric(name, { 3, 4 }, { { 9, doubles({}, 12) } });
}

// Cells nested depth deep around an empty double (heads made from the inside out, joined
// once).
Bytes nested(int depth)
{
    const Bytes inner = matrix(6, false, { 0, 0 }, "", {});
    std::vector<Bytes> heads;
    std::size_t size = inner.size();
    for (int i = 0; i < depth; ++i) {
        heads.push_back(matrixHead(1, false, { 1, 1 }, i + 1 == depth ? "deep" : "", size));
        size += heads.back().size();
    }
    Bytes b;
    b.reserve(size);
    for (auto it = heads.rbegin(); it != heads.rend(); ++it)
        b.insert(b.end(), it->begin(), it->end());
    b.insert(b.end(), inner.begin(), inner.end());
    return b;
}

// A big-endian file holding the complex 3 x 4 double "z" (real 1 .. 12 as doubles, imaginary
// 20 - k as int16, -241 at k = 5), deflated and plain.
Bytes bigEndianFile()
{
    auto be32 = [](Bytes& b, uint32_t v) {
        for (int i = 3; i >= 0; --i)
            b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    Bytes body;
    for (uint32_t v : { 6u, 8u, 6u | 0x0800u, 0u, 5u, 8u, 3u, 4u, 1u, 1u })
        be32(body, v);
    body.push_back('z');
    body.resize(body.size() + 7, 0);
    be32(body, 9);
    be32(body, 96);
    for (int k = 0; k < 12; ++k) {
        const double v = 1.0 + k;
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        be32(body, static_cast<uint32_t>(bits >> 32));
        be32(body, static_cast<uint32_t>(bits));
    }
    be32(body, 3);
    be32(body, 24);
    for (int k = 0; k < 12; ++k) {
        const auto v = static_cast<uint16_t>(k == 5 ? -241 : 20 - k);
        body.push_back(static_cast<unsigned char>(v >> 8));
        body.push_back(static_cast<unsigned char>(v));
    }
    Bytes element;
    be32(element, 14);
    be32(element, static_cast<uint32_t>(body.size()));
    element.insert(element.end(), body.begin(), body.end());
    const Bytes stream = deflate(element);

    Bytes b = header();
    b[124] = 0x01;
    b[125] = 0x00;
    b[126] = 'M';
    b[127] = 'I';
    be32(b, 15);
    be32(b, static_cast<uint32_t>(stream.size()));
    b.insert(b.end(), stream.begin(), stream.end());
    b.insert(b.end(), element.begin(), element.end());
    return b;
}

// A function handle as MATLAB stores one: a 1 x 1 handle holding a structure whose field
// "workspace" holds an opaque element (flags, no dimensions, three texts, one element).
Bytes opaque(const std::vector<Bytes>& parts)
{
    Bytes flags;
    put32(flags, 17);
    put32(flags, 0);
    Bytes body = element(6, flags);
    for (const char* text : { "", "MCOS", "function_handle_workspace" }) {
        const Bytes t = element(1, Bytes(text, text + std::strlen(text)));
        body.insert(body.end(), t.begin(), t.end());
    }
    for (const auto& p : parts)
        body.insert(body.end(), p.begin(), p.end());
    return element(14, body);
}

Bytes functionHandle(const std::string& name, const Bytes& workspace)
{
    Bytes length;
    put32(length, 16);
    Bytes field(16, 0);
    std::memcpy(field.data(), "workspace", 9);
    const Bytes fields = matrix(2, false, { 1, 1 }, "", { element(5, length), element(1, field), workspace });
    return matrix(16, false, { 1, 1 }, name, { fields });
}

enum class Expect {
    FileRefused, // open and count refuse the file: its structure cannot be trusted
    Variables, // the file opens; each variable reads or is refused as listed
};

// Per variable, for Expect::Variables.
enum Variable {
    Read, // handed out
    Refused, // refused when read, and not counted
    CountedThenRefused, // compressed: its stream or its data after the first part's tag are
                        // wanting, which only the read finds
};

struct HostileCase {
    const char* what;
    Bytes bytes;
    Expect expect;
    std::vector<Variable> variables = {};
    int64_t countedThenRefusedBytes = 0;
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.what;
}

std::vector<HostileCase> hostileCases()
{
    Bytes cutImag = doubles({}, 12);
    cutImag.resize(8 * 11);
    Bytes narrow(11, 7); // uint8 storage of a 12-element double
    Bytes trailing { 0x01, 0x02, 0x03 };
    Bytes sound = good("x");
    Bytes corrupt = compressed(sound);
    corrupt[corrupt.size() - 2] ^= 0x40; // the stream's checksum
    Bytes mid = compressed(numeric("x", { 3, 4 }, { { 9, doubles({}, 12) } }));
    mid[8 + mid.size() / 2 - 4] ^= 0x10; // a byte inside the deflate stream

    // Storage narrower than the class and a complex array, each inflated straight into the
    // array's class; a character array, whose stream is checked though its data is not read.
    Bytes counting(12), shorts;
    for (int i = 0; i < 12; ++i) {
        counting[i] = static_cast<unsigned char>(i + 1);
        shorts.push_back(static_cast<unsigned char>(20 - i));
        shorts.push_back(static_cast<unsigned char>(i == 5 ? 0xff : 0));
    }
    Bytes longer = doubles({}, 13); // more stored than the array holds
    Bytes plainComplexNarrow = numeric("z", { 3, 4 }, { { 2, counting }, { 3, shorts } }, true);
    Bytes complexNarrow = compressed(plainComplexNarrow);
    Bytes text = compressed(matrix(4, false, { 1, 3 }, "t", { element(4, Bytes { 'a', 0, 'b', 0, 'c', 0 }) }));
    Bytes brokenText = text;
    brokenText[brokenText.size() - 1] ^= 0x01;

    // A cell declaring 1 x 200,000,000 entries and holding one.
    Bytes giantCell = matrix(1, false, { 1, 200000000 }, "giant", { matrix(6, false, { 0, 0 }, "", {}) });
    // A function handle is read like a cell: 2^31 + 3 declared entries, one stored.
    Bytes giantHandle
        = matrix(16, false, { 1, 0x80000003u }, "giant", { matrix(6, false, { 0, 0 }, "", {}) });
    // A double declaring 1 x 200,000,000 elements and holding twelve.
    Bytes giantDouble = numeric("giant", { 1, 200000000 }, { { 9, doubles({}, 12) } });

    Bytes uints(24, 0);
    uints[0] = 0xdd;
    const Bytes handle
        = functionHandle("h", opaque({ matrix(13, false, { 6, 1 }, "", { element(6, uints) }) }));
    const Bytes handleWithoutData = functionHandle("h", opaque({}));
    const Bytes handleOfGiantCell = functionHandle("h", opaque({ giantCell }));

    return {
        { "real part shorter than the array", file({ numeric("x", { 3, 4 }, { { 9, doubles({}, 11) } }) }),
            Expect::Variables, { Refused } },
        { "imaginary part shorter than the array",
            file({ numeric("x", { 3, 4 }, { { 9, doubles({}, 12) }, { 9, cutImag } }, true) }),
            Expect::Variables, { Refused } },
        { "imaginary part missing", file({ numeric("x", { 3, 4 }, { { 9, doubles({}, 12) } }, true) }),
            Expect::Variables, { Refused } },
        { "narrow storage shorter than the array", file({ numeric("x", { 3, 4 }, { { 2, narrow } }) }),
            Expect::Variables, { Refused } },
        { "unknown storage type", file({ numeric("x", { 3, 4 }, { { 11, doubles({}, 12) } }) }),
            Expect::Variables, { Refused } },
        { "short element, then a sound one",
            file({ numeric("x", { 3, 4 }, { { 9, doubles({}, 11) } }), good("y") }),
            Expect::Variables, { Refused, Read } },
        { "short element inside a compressed one",
            file({ compressed(numeric("x", { 3, 4 }, { { 9, doubles({}, 11) } })), compressed(good("y")) }),
            Expect::Variables, { Refused, Read } },
        { "checksum of the stream broken", file({ corrupt, compressed(good("y")) }), Expect::Variables,
            { CountedThenRefused, Read }, 96 },
        { "a byte of the stream changed", file({ mid }), Expect::Variables, { CountedThenRefused },
            96 },
        { "bytes after the stream inside the element", file({ compressed(sound, trailing) }),
            Expect::Variables, { CountedThenRefused }, 96 },
        { "stream running past its element", file({ compressed(sound, {}, 3) }), Expect::Variables,
            { CountedThenRefused }, 96 },
        // The count inflates no data, so a complex array's second part is seen by the read only.
        { "imaginary part shorter than the array, compressed",
            file({ compressed(
                       numeric("x", { 3, 4 }, { { 9, doubles({}, 12) }, { 9, cutImag } }, true)),
                compressed(good("y")) }),
            Expect::Variables, { CountedThenRefused, Read }, 192 },
        { "imaginary part missing, compressed",
            file({ compressed(numeric("x", { 3, 4 }, { { 9, doubles({}, 12) } }, true)) }),
            Expect::Variables, { CountedThenRefused }, 192 },
        { "declared giant double, compressed", file({ compressed(giantDouble) }), Expect::Variables,
            { Refused } },
        { "declared giant cell, compressed", file({ compressed(giantCell) }), Expect::FileRefused },
        { "declared giant cell", file({ giantCell }), Expect::FileRefused },
        { "declared giant function handle", file({ giantHandle }), Expect::FileRefused },
        { "declared giant function handle, compressed", file({ compressed(giantHandle) }),
            Expect::FileRefused },
        { "function handle, then a sound variable, plain and compressed",
            file({ handle, good("y"), compressed(handle), compressed(good("z")) }),
            Expect::Variables, { Read, Read, Read, Read } },
        { "opaque element without its data", file({ handleWithoutData, good("y") }),
            Expect::FileRefused },
        { "opaque element holding a declared giant cell, compressed",
            file({ compressed(handleOfGiantCell) }), Expect::FileRefused },
        { "8000 nested cells, compressed", file({ compressed(nested(8000)) }), Expect::FileRefused },
        { "66 nested cells", file({ nested(66) }), Expect::FileRefused },
        { "64 nested cells", file({ nested(64), good("y") }), Expect::Variables, { Read, Read } },
        { "not a variable at the top level", file({ element(9, doubles({}, 2)), good("y") }),
            Expect::FileRefused },
        { "narrow, complex, longer and text variables, compressed and plain",
            file({ compressed(numeric("n", { 3, 4 }, { { 2, counting } })), complexNarrow,
                compressed(numeric("l", { 3, 4 }, { { 9, longer } })), text,
                numeric("n", { 3, 4 }, { { 2, counting } }), plainComplexNarrow,
                numeric("l", { 3, 4 }, { { 9, longer } }) }),
            Expect::Variables, { Read, Read, Read, Read, Read, Read, Read } },
        { "big-endian complex variable, compressed and plain", bigEndianFile(), Expect::Variables,
            { Read, Read } },
        { "checksum broken in a text variable", file({ brokenText, compressed(good("y")) }),
            Expect::Variables, { Refused, Read } },
        { "sound compressed and plain variables", file({ compressed(good("x")), good("y") }),
            Expect::Variables, { Read, Read } },
    };
}

class HostileMat : public ::testing::TestWithParam<HostileCase> {
protected:
    void SetUp() override { ASSERT_EQ(api.Init(), 0); }
    void TearDown() override { EXPECT_EQ(api.Free(), 0); }

    const VeskarApi& api = veskar();
    TempDir dir;
};

TEST_P(HostileMat, NothingIsHandedOutThatWasNotRead)
{
    const HostileCase& c = GetParam();
    const std::string path = (dir / "hostile.mat").string();
    writeFileBytes(path, c.bytes.data(), c.bytes.size());

    auto count = countRecord(path);
    auto open = openRecord(false, "", path);
    if (c.expect == Expect::FileRefused) {
        EXPECT_EQ(api.CountArrays(&count), 1);
        EXPECT_EQ(count.error, 1);
        EXPECT_STREQ(count.message, "Error reading directory of file");
        EXPECT_EQ(api.MatlabOpenFile(&open), 1);
        EXPECT_STREQ(open.message, "Error reading directory of file: ");
        EXPECT_EQ(api.MatlabCloseFile(), 0);
        return;
    }
    ASSERT_EQ(api.CountArrays(&count), 0) << count.message;
    EXPECT_EQ(count.variableCount, static_cast<int32_t>(c.variables.size()));
    ASSERT_EQ(api.MatlabOpenFile(&open), 0) << open.message;
    ASSERT_EQ(open.variableCount, static_cast<int32_t>(c.variables.size()));
    int32_t counted = 0;
    int64_t bytes = 0;
    for (std::size_t i = 0; i < c.variables.size(); ++i) {
        SCOPED_TRACE(i);
        MatArrayRecord r;
        std::memset(&r, 0, sizeof r);
        const int read = api.ReadNextArrays(&r);
        if (c.variables[i] != Read) {
            // Refused under its name; the next read gives the next variable.
            EXPECT_EQ(read, 1);
            EXPECT_NE(r.name[0], '\0');
            EXPECT_EQ(std::string(r.message).rfind(std::string("Error reading array ") + r.name + ": ", 0), 0u)
                << r.message;
            EXPECT_EQ(r.realData, nullptr);
            if (c.variables[i] == CountedThenRefused)
                ++counted;
            continue;
        }
        ASSERT_EQ(read, 0) << r.message;
        if (r.classId == 6 && r.dimensionCount <= 6) {
            ++counted;
            uint64_t n = 1;
            for (int64_t d = 0; d < r.dimensionCount; ++d)
                n *= static_cast<uint64_t>(r.sizes[d]);
            bytes += static_cast<int64_t>(n * (r.complexFlag ? 16 : 8));
            ASSERT_NE(r.realData, nullptr);
            const auto* v = static_cast<const double*>(r.realData);
            for (uint64_t k = 0; k < n; ++k)
                ASSERT_EQ(v[k], 1.0 + double(k)) << k;
            // The one complex array of the table stores 20 - k as int16, -241 at k = 5.
            ASSERT_EQ(r.complexFlag != 0, r.imagData != nullptr);
            const auto* im = static_cast<const double*>(r.imagData);
            for (uint64_t k = 0; im && k < n; ++k)
                ASSERT_EQ(im[k], k == 5 ? -241.0 : 20.0 - double(k)) << k;
        }
        EXPECT_EQ(api.CloseArray(), 0);
    }
    EXPECT_EQ(api.MatlabCloseFile(), 0);
    EXPECT_EQ(count.usableCount, counted);
    EXPECT_EQ(count.usableBytes, bytes + c.countedThenRefusedBytes);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileMat, ::testing::ValuesIn(hostileCases()),
    CaseNamer());

// Integer variables whose data are stored as floating point (a file may store data in any
// type): NaN reads as 0 and values past the class's range stop at its limits; the rest are
// cut toward zero, as a plain conversion does.
TEST(StoredTypes, FloatingDataOfAnIntegerClassSaturate)
{
    const auto& api = veskar();
    ASSERT_EQ(api.Init(), 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> stored { nan, 300.f, -300.f, 2.7f, -2.7f, inf, -inf, 127.f };
    Bytes singles(stored.size() * 4);
    std::memcpy(singles.data(), stored.data(), singles.size());
    const Bytes variable = matrix(8, false, { 2, 4 }, "i8", { element(7, singles) }); // int8, miSINGLE
    TempDir dir;
    const Bytes bytes = file({ variable });
    const std::string path = (dir / "stored.mat").string();
    writeFileBytes(path, bytes.data(), bytes.size());
    auto open = openRecord(false, "", path);
    ASSERT_EQ(api.MatlabOpenFile(&open), 0) << open.message;
    MatArrayRecord r;
    std::memset(&r, 0, sizeof r);
    ASSERT_EQ(api.ReadNextArrays(&r), 0) << r.message;
    ASSERT_EQ(r.classId, 8);
    ASSERT_NE(r.realData, nullptr);
    const auto* v = static_cast<const int8_t*>(r.realData);
    const std::vector<int> want { 0, 127, -128, 2, -2, 127, -128, 127 };
    EXPECT_EQ(std::vector<int>(v, v + want.size()), want);
    EXPECT_EQ(api.CloseArray(), 0);
    EXPECT_EQ(api.MatlabCloseFile(), 0);
    EXPECT_EQ(api.Free(), 0);
}

} // namespace
} // namespace qv::test

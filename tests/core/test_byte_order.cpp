// Big- and little-endian readers and byte swapping.

#include "core/byte_order.h"
#include "tests/support/peer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(ByteOrder, BigEndianFromMemory)
{
    const unsigned char b[] = { 0x12, 0x34, 0x56, 0x78, 0xff };
    EXPECT_EQ(GetU16Be(b), 0x1234u);
    EXPECT_EQ(GetU16Be2(b), 0x1234u);
    // Of b and b + 1 at least one is not a multiple of four in memory, so the readers must not
    // rely on alignment.
    EXPECT_EQ(GetU16Be(b + 3), 0x78ffu);
    EXPECT_EQ(GetU32Be(b), 0x12345678u);
    EXPECT_EQ(GetU32Be(b + 1), 0x345678ffu);
    const unsigned char one[] = { 0x3f, 0x80, 0x00, 0x00 };
    const unsigned char minusTwoAndHalf[] = { 0xc0, 0x20, 0x00, 0x00 };
    // 0x3f800000 is 1.0 in IEEE single precision; 0xc0200000 has the sign set, exponent 1 and
    // significand 1.25, which gives -2.5.
    EXPECT_EQ(GetFloatBe(one), 1.0f);
    EXPECT_EQ(GetFloatBe(minusTwoAndHalf), -2.5f);
}

// The readers of formats in either order: the same bytes read both ways, and the order a
// flag names.
TEST(ByteOrder, LittleEndianAndFlaggedFromMemory)
{
    const unsigned char b[] = { 0x12, 0x34, 0x56, 0x78, 0xff };
    EXPECT_EQ(GetU16Le(b), 0x3412u);
    EXPECT_EQ(GetU16Le(b + 3), 0xff78u);
    EXPECT_EQ(GetU32Le(b), 0x78563412u);
    EXPECT_EQ(GetU32Le(b + 1), 0xff785634u);
    const unsigned char minusTwoAndHalf[] = { 0x00, 0x00, 0x20, 0xc0 };
    EXPECT_EQ(GetFloatLe(minusTwoAndHalf), -2.5f);
    for (const bool big : { false, true }) {
        EXPECT_EQ(GetU16(b + 1, big), big ? GetU16Be(b + 1) : GetU16Le(b + 1));
        EXPECT_EQ(GetU32(b + 1, big), big ? GetU32Be(b + 1) : GetU32Le(b + 1));
        // Read big-endian, these bytes are 0x000020c0, a tiny subnormal and not a NaN, so
        // comparing for equality works in both orders.
        EXPECT_EQ(GetFloat(minusTwoAndHalf, big),
            big ? GetFloatBe(minusTwoAndHalf) : GetFloatLe(minusTwoAndHalf));
    }
}

// Python's struct module packs big-endian values independently of this code.
TEST(ByteOrder, ReadsWhatPythonPacks)
{
    qv::test::TempDir dir;
    const auto path = dir / "be.bin";
    // The '>' also turns padding off: the values take 2 + 4 + 4 bytes, with the 32-bit integer
    // directly at offset 2.
    const auto r = qv::test::runPython(
        "import struct,sys\n"
        "open(sys.argv[1],'wb').write(struct.pack('>HIf', 0xBEEF, 0xDEADBEEF, 3.14159))\n",
        { path.string() });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Each read moves the stream on, so the calls must keep the order in which the values were
    // packed.
    EXPECT_EQ(ReadU16Be(f), 0xBEEFu);
    EXPECT_EQ(ReadU32Be(f), 0xDEADBEEFu);
    EXPECT_EQ(ReadFloatBe(f), 3.14159f);
    std::fclose(f);
}

TEST(ByteOrder, ReadingPastTheEndThrows)
{
    qv::test::TempDir dir;
    const auto path = dir / "short.bin";
    const unsigned char bytes[] = { 0x01, 0x02, 0x03 };
    qv::test::writeFileBytes(path, bytes, sizeof bytes);

    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadU16Be(f), 0x0102u);
    EXPECT_THROW(ReadU16Be(f), const char*); // one byte left
    std::fclose(f);

    // The file is opened anew for each reader, so both start with three bytes, one fewer than they
    // need.
    for (int which = 0; which < 2; ++which) {
        f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        try {
            if (which == 0)
                ReadU32Be(f);
            else
                ReadFloatBe(f);
            // Reached only when the read returned normally.
            ADD_FAILURE() << "no throw";
        } catch (const char* text) {
            EXPECT_STREQ(text, "unexpected end of file");
        }
        std::fclose(f);
    }
    // A null stream is reported by the same kind of exception as a short one.
    EXPECT_THROW(ReadU32Be(nullptr), const char*);
}

// The bytes 1 to n, distinct up to n = 255, so that a result shows where each byte came from.
std::vector<unsigned char> seq(int n)
{
    std::vector<unsigned char> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>(i + 1);
    return v;
}

// Sizes are in bytes, and a remainder smaller than one unit stays as it is: of five bytes, two
// pairs are swapped and the fifth keeps its place.
TEST(ByteOrder, SwapsWholeUnitsOnly)
{
    auto b = seq(5);
    SwapBytes2(b.data(), b.size());
    EXPECT_EQ(b, (std::vector<unsigned char> { 2, 1, 4, 3, 5 }));

    b = seq(6);
    SwapBytes4(b.data(), b.size());
    EXPECT_EQ(b, (std::vector<unsigned char> { 4, 3, 2, 1, 5, 6 }));

    b = seq(3);
    SwapBytes4(b.data(), b.size());
    EXPECT_EQ(b, seq(3));

    b = seq(19);
    // Eighteen bytes hold two units of eight: 2..9 and 10..17 are reversed, while 1 before the
    // start and 18 and 19 after the last unit must not change.
    SwapBytes8(b.data() + 1, 18); // unaligned start
    EXPECT_EQ(b,
        (std::vector<unsigned char> {
            1, 9, 8, 7, 6, 5, 4, 3, 2, 17, 16, 15, 14, 13, 12, 11, 10, 18, 19 }));

    // A null buffer is accepted even with a size other than zero, and a size of zero touches
    // nothing.
    SwapBytes2(nullptr, 8);
    SwapBytes8(b.data(), 0);
}

TEST(ByteOrder, SwappingTwiceRestoresLargeBuffers)
{
    std::vector<unsigned char> v(1 << 16);
    // 31 is odd, so any 256 consecutive bytes differ from one another and a misplaced byte shows.
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<unsigned char>(i * 31 + 7);
    const auto original = v;
    SwapBytes4(v.data(), v.size());
    std::uint32_t first;
    std::memcpy(&first, v.data(), 4);
    // On a little-endian host, the swapped word loaded natively equals the original bytes read as
    // big-endian.
    EXPECT_EQ(first, GetU32Be(original.data()));
    SwapBytes4(v.data(), v.size());
    EXPECT_EQ(v, original);
}

} // namespace

// The desktop's plain rules: units, icons, the space text, the preferences block, allocating
// rows and the rename checks.

#include "shell/desk/model/desk_model.h"

#include "core/element_type.h"
#include "core/option_reader.h"
#include "tests/support/peer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace qv::test {
namespace {

using namespace qv::desk;

TEST(DeskUnits, BytesAreRoundedInTheUnitAndStay64Bit)
{
    // Halves round up: 1536 bytes are 1.5 kbytes and show as 2, 1535 stay at 1, and 3.5 mbytes
    // show as 4. Unit 0 is bytes, 1 kbytes and 2 mbytes.
    struct Case {
        std::uint64_t bytes;
        int unit;
        std::int64_t shown;
    } cases[] = {
        { 1536, 1, 2 }, // 1.5 kbytes rounds up
        { 1535, 1, 1 },
        { 1536, 0, 1536 },
        { 3 * 1048576ull + 524288, 2, 4 },
        { 5ull << 31, 0, 10737418240ll }, // 10 GiB: no 32-bit wrap
        { 5ull << 31, 1, 10485760 },
        { 0, 2, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(BytesInUnit(c.bytes, c.unit), c.shown) << c.bytes << " unit " << c.unit;
    EXPECT_STREQ(BytesTitle(1), "kbytes");
    EXPECT_STREQ(UndoBytesTitle(2), "undo mbytes");
    EXPECT_STREQ(BytesTitle(0), "bytes");
}

TEST(DeskIcons, ViewFlagsUnderTheKindMask)
{
    // The mask is applied to the flags before the icon is chosen. Flags 4 | 8 under the full mask
    // leave two kinds and give the shared icon 12; under mask 4 only one kind is left and gives
    // icon 3; under mask 1 nothing is left, and -1 keeps the array off the list.
    struct Case {
        int flags;
        unsigned mask;
        const char* name;
        int icon;
    } cases[] = {
        { 4 | 8, 0x1FF, "a", 12 }, // 2-D view and x of an XY plot
        { 4 | 8, 4, "a", 3 },
        { 4 | 8, 8, "a", 5 },
        { 4 | 8, 1, "a", -1 }, // not listed
        { 0x10, 0x1FF, "a", 6 },
        { 0x20, 0x1FF, "a", 8 },
        { 0x40, 0x1FF, "a", 9 },
        { 0x80, 0x1FF, "a", 10 },
        { 0x100, 0x1FF, "a", 11 },
        { 2, 0x1FF, "a", 2 },
        { 1, 0x1FF, "a", 1 },
        { 1, 0x1FF, "roi_mask", 0 }, // a reserved working array
        { 1, 0x1FE, "a", -1 },
        { 2 | 0x100, 0x1FF, "a", 12 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IconFor(c.flags, c.mask, c.name), c.icon)
            << std::hex << c.flags << " mask " << c.mask;
}

TEST(DeskSpace, SumsBytesAndUndoBytesInTheUnit)
{
    CDataSpace space;
    space.InitReservedData();
    space.SetUniqueNames();
    ASSERT_TRUE(space.NewData(8, 512, 1, 1, 1, 1, 1, "a")); // r4: 2048 bytes
    COstData* b = space.NewData(8, 256, 1, 1, 1, 1, 1, "b"); // 1024 bytes
    ASSERT_TRUE(b);
    COstData* copy = space.NewData(8, 256, 1, 1, 1, 1, 1, "copy");
    ASSERT_TRUE(copy);
    // The undo of "b" takes 1024 bytes, while "copy" goes on counting as an array of its own.
    b->NewUndo("step", copy);
    ASSERT_EQ(GetElementSizeOf(8), 4);
    // The arrays add up to 2048 + 1024 + 1024 = 4096 bytes, and the one undo brings the total to
    // 5120. In kbytes these are 4, 1 and 5.
    EXPECT_EQ(SpaceText(space, 0), "data space 4096; undo space 1024; total bytes 5120");
    EXPECT_EQ(SpaceText(space, 1), "data space 4; undo space 1; total bytes 5");
    EXPECT_EQ(SpaceText(space, 1, "total space"), "data space 4; undo space 1; total space 5");
}

// Returns the exact text that Printf produces, caught in a memory stream so that no file is
// needed.
std::string written(const DesktopSettings& s)
{
    char* buf = nullptr;
    std::size_t len = 0;
    std::FILE* f = open_memstream(&buf, &len);
    s.Printf(f);
    // The buffer pointer and the length are dependable only after the stream is flushed or closed,
    // so the string is built after this call. The buffer then belongs to the caller, hence the
    // free.
    std::fclose(f);
    std::string text(buf, len);
    std::free(buf);
    return text;
}

// Feeds the text to Scanf one token at a time, as long as the reader finds another. An int thrown
// on the way ends the reading, and the settings gathered up to then are returned.
DesktopSettings readBack(const std::string& text)
{
    DesktopSettings s;
    // The cast only satisfies the signature of fmemopen: mode "r" never writes to the string's
    // characters.
    std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    OptionReader reader(f, 1);
    try {
        while (reader.NextToken(1))
            s.Scanf(reader);
    } catch (int) {
    }
    std::fclose(f);
    return s;
}

TEST(DeskPreferences, BlockIsWrittenInItsFormatsAndReadBack)
{
    DesktopSettings s;
    s.displayed = 1;
    s.minimized = 1;
    s.top = 10, s.left = 20, s.bottom = 300, s.right = 700;
    s.details = 0;
    s.unit = 2;
    s.channel = 1;
    // With npath at 2 only the first two paths are written. The third is set below to show that it
    // stays out of the text and comes back empty.
    s.npath = 2;
    s.selpath = 1;
    s.paths[0] = "/data/one";
    s.paths[1] = "/data/two words";
    s.paths[2] = "/not/written";
    s.editor = "/usr/bin/editor";
    EXPECT_EQ(written(s),
        "\n// desktop options\nview_desktop= 1\ndesktop_minimized= 1\n"
        "desktop_loc= 10 20 300 700\ndesktop_details= 0\ndesktop_bytes= 2\ndesktop_iqmp= 1\n"
        "desktop_npath= 2\ndesktop_selpath= 1\ndesktop_path0= /data/one\n"
        "desktop_path1= /data/two words\ndesktop_script_editor= /usr/bin/editor\n");
    DesktopSettings r = readBack(written(s));
    // The open state is set in displayed before writing but checked in viewFlag after reading.
    EXPECT_EQ(r.viewFlag, 1);
    EXPECT_EQ(r.minimized, 1);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.bottom, 300);
    EXPECT_EQ(r.right, 700);
    EXPECT_EQ(r.details, 0);
    EXPECT_EQ(r.unit, 2);
    EXPECT_EQ(r.channel, 1);
    EXPECT_EQ(r.npath, 2);
    EXPECT_EQ(r.selpath, 1);
    EXPECT_EQ(r.paths[0], "/data/one");
    // A path runs to the end of its line, so the space inside it survives the round trip.
    EXPECT_EQ(r.paths[1], "/data/two words");
    EXPECT_EQ(r.paths[2], "");
    EXPECT_EQ(r.editor, "/usr/bin/editor");
}

TEST(DeskPreferences, HostileValuesAreClamped)
{
    std::string longPath(1000, 'p');
    // Each number lies outside its range and must come back as the nearest limit: 99 paths become
    // 5, the selected path 42 becomes index 4, unit 7 becomes 2 and channel -3 becomes 0. The
    // paths of 1000 characters must end up no longer than kPathChars.
    DesktopSettings r = readBack("desktop_npath= 99\ndesktop_selpath= 42\ndesktop_bytes= 7\n"
                                 "desktop_iqmp= -3\ndesktop_path0= "
        + longPath + "\ndesktop_script_editor= " + longPath + "\n");
    EXPECT_EQ(r.npath, 5);
    EXPECT_EQ(r.selpath, 4);
    EXPECT_EQ(r.unit, 2);
    EXPECT_EQ(r.channel, 0);
    EXPECT_LE(r.paths[0].size(), DesktopSettings::kPathChars);
    EXPECT_LE(r.editor.size(), DesktopSettings::kPathChars);
    // The selected path also depends on the count: 3 is a valid index by itself, but with no paths
    // it falls back to 0.
    DesktopSettings none = readBack("desktop_npath= -1\ndesktop_selpath= 3\n");
    EXPECT_EQ(none.npath, 0);
    EXPECT_EQ(none.selpath, 0);
    // The writer never indexes past the five paths, whatever was set.
    DesktopSettings wild;
    wild.npath = 1000;
    EXPECT_NE(written(wild).find("desktop_npath= 5\n"), std::string::npos);
}

// Gives each test a data space of its own and five default rows, so the global space plays no
// part. A row holds a name, the x, y, z and t sizes and the element type; rows a test leaves alone
// make no array.
class DeskAlloc : public ::testing::Test {
protected:
    DeskAlloc()
    {
        space.InitReservedData();
        space.SetUniqueNames();
    }
    CDataSpace space;
    AllocRow rows[5];
};

TEST_F(DeskAlloc, EmptyRowsAllocateNothingAndSucceed)
{
    EXPECT_EQ(AllocateRows(space, rows, 5), "allocate successful");
    // Success here means only that no row failed, so a call with nothing to do reports it too.
    EXPECT_EQ(space.GetCount(), 0);
}

TEST_F(DeskAlloc, RowsMakeZeroedArraysOfTheirTypeAndSizes)
{
    rows[1] = { "m", 3, 2, 4, 5, 8 };
    rows[3] = { "m", 2, 1, 1, 1, 4 }; // taken: gets "m."
    ASSERT_EQ(AllocateRows(space, rows, 5), "allocate successful");
    COstData* m = space.FindData("m");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->GetType(), 8);
    // 3 * 2 * 4 * 5 = 120 elements of 4 bytes make 480 bytes.
    EXPECT_EQ(m->GetBytes(), 3u * 2 * 4 * 5 * 4);
    std::string dims;
    m->GetDims(dims);
    EXPECT_NE(dims.find('3'), std::string::npos);
    const auto* bytes = static_cast<const unsigned char*>(m->GetBuffer());
    for (std::uint64_t i = 0; i < m->GetBytes(); ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    COstData* m2 = space.FindData("m.");
    ASSERT_TRUE(m2);
    EXPECT_EQ(m2->GetType(), 4);
}

// A zero size is no error: the array exists under its name but has no buffer, so code that uses
// such an array has to expect a null pointer.
TEST_F(DeskAlloc, SizeZeroGivesAnArrayWithoutBuffer)
{
    rows[0] = { "z", 0, 4, 1, 1, 4 };
    ASSERT_EQ(AllocateRows(space, rows, 5), "allocate successful");
    COstData* z = space.FindData("z");
    ASSERT_TRUE(z);
    EXPECT_EQ(z->GetBuffer(), nullptr);
}

TEST_F(DeskAlloc, NegativeOrOverflowingSizesFailAndKeepEarlierRows)
{
    // Besides the two negative sizes, 2^62 elements of 4 bytes need 2^64 bytes, and 2^40 * 2^40
    // elements already pass 64 bits by themselves.
    struct Case {
        std::int64_t x, y;
    } cases[] = { { -1, 1 }, { 1, -1 }, { std::int64_t(1) << 62, 1 },
        { std::int64_t(1) << 40, std::int64_t(1) << 40 } };
    for (const auto& c : cases) {
        // A new space for each case keeps the "first" of an earlier case from satisfying the check
        // below.
        CDataSpace local;
        local.InitReservedData();
        local.SetUniqueNames();
        AllocRow r[3];
        r[0] = { "first", 2, 1, 1, 1, 4 };
        r[1] = { "bad", c.x, c.y, 1, 1, 8 };
        r[2] = { "last", 2, 1, 1, 1, 4 };
        // Rows are handled in order and the first failure ends the call: "first" stays, "bad"
        // leaves no array behind, and "last" is never reached.
        EXPECT_EQ(AllocateRows(local, r, 3), "alloc failed") << c.x << " " << c.y;
        EXPECT_TRUE(local.FindData("first"));
        EXPECT_FALSE(local.FindData("bad"));
        EXPECT_FALSE(local.FindData("last"));
    }
}

TEST(DeskRename, WindowNamesAreCutAtACharacterBoundary)
{
    EXPECT_EQ(CutWindowName("short"), "short");
    std::string ascii(200, 'a');
    // The limit is 127 bytes, not characters.
    EXPECT_EQ(CutWindowName(ascii).size(), 127u);
    // 126 ASCII bytes then a two-byte character: keeping byte 127 would split it.
    std::string mixed = std::string(126, 'a') + "\xC3\xA9" + "tail";
    EXPECT_EQ(CutWindowName(mixed), std::string(126, 'a'));
    // Here 125 bytes plus the two-byte character come to exactly 127, so the character is kept
    // whole.
    std::string exact = std::string(125, 'a') + "\xC3\xA9" + "tail";
    EXPECT_EQ(CutWindowName(exact), std::string(125, 'a') + "\xC3\xA9");
}

TEST(DeskRename, ScriptNamesMayNotLeaveTheFolder)
{
    for (const char* bad : { "", ".", "..", "../x", "a/b", "a\\b", "/abs" })
        EXPECT_FALSE(IsSafeScriptName(bad)) << bad;
    // Dots are refused only when the whole name is "." or "..", so "..x" passes; a slash or
    // backslash anywhere rules a name out.
    for (const char* good : { "x", "a.b", "..x", "script 1" })
        EXPECT_TRUE(IsSafeScriptName(good)) << good;
}

TEST(DeskRename, ScriptFileMovesButNeverOverwrites)
{
    TempDir top;
    // The scripts lie one level below the temporary folder, so a move to "../x" would land in a
    // place the test can look at.
    const std::filesystem::path folderPath = top / "scripts";
    std::filesystem::create_directory(folderPath);
    auto put = [&](const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the next call.
        std::ofstream(folderPath / name) << text;
    };
    auto get = [&](const std::string& name) {
        std::ifstream in(folderPath / name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string folder = folderPath.string();
    put("s", "body");
    put("taken", "keep me");
    // An empty result means the file was moved; a failure returns a text that is not empty.
    EXPECT_EQ(MoveScriptFile(folder, "s", "sa"), "");
    EXPECT_EQ(get("sa"), "body");
    EXPECT_FALSE(std::filesystem::exists(folderPath / "s"));
    // A refused move must leave both files as they were, so the source is read again as well as
    // the target.
    EXPECT_NE(MoveScriptFile(folder, "sa", "taken"), "");
    EXPECT_EQ(get("taken"), "keep me");
    EXPECT_EQ(get("sa"), "body");
    EXPECT_NE(MoveScriptFile(folder, "sa", "../x"), "");
    EXPECT_FALSE(std::filesystem::exists(top / "x"));
    EXPECT_EQ(get("sa"), "body");
    EXPECT_NE(MoveScriptFile(folder, "missing", "y"), "");
}

} // namespace
} // namespace qv::test

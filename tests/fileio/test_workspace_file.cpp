// The workspace file: round trips that lose nothing, the file as written byte for byte,
// older files, the crash-file prologue and hostile files.

#include "tests/fileio/workspace_test_util.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace qv::test {
namespace {

// Tests saving and loading a workspace: arrays, history lines and view sections go out through
// WorkspaceFile::Write and come back through Read, while OpenInfo gives a summary line and
// RecoverCrashFile asks before it loads. Arrays come from and go into the global CDataSpace of the
// moment; ScopedGlobalDataSpace puts a fresh one there, so loaded arrays can be compared with the
// originals still held in the fixture's space. History and questions pass through the fake host,
// and views through the object that setWorkspaceViews installed last. Old and broken files are
// written as raw text and bytes.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Binary mode keeps line ends and zero bytes as given. The unnamed stream is closed at the end of
// the statement, so the contents are written out before the caller opens the file.
void spit(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// An array whose bytes count up from a seed, so that swapped or shifted bytes show.
COstData* filled(CDataSpace& space, const char* name, ElementType type,
    std::array<std::uint64_t, 6> res, unsigned seed)
{
    COstData* a = space.NewData(type, res[0], res[1], res[2], res[3], res[4], res[5], name);
    // A fatal ASSERT is not possible here: it returns without a value, and this function returns a
    // pointer.
    EXPECT_NE(a, nullptr);
    auto* p = static_cast<unsigned char*>(a->GetBuffer());
    // Steps of 7 wrap around at 256 and, as 7 is odd, take 256 bytes to repeat, so a shift by
    // fewer bytes than that changes the contents.
    for (std::uint64_t i = 0; i < a->GetBytes(); ++i)
        p[i] = static_cast<unsigned char>(seed + i * 7);
    return a;
}

std::string bytesOf(const COstData& a)
{
    return std::string(static_cast<const char*>(a.GetBuffer()), a.GetBytes());
}

TEST_F(WorkspaceTest, RoundTripKeepsEveryTypeSizeSpacingAndHistory)
{
    const std::string longName(127, 'q');
    for (int t = 0; t < kTypeCount; ++t) {
        char name[16];
        std::snprintf(name, sizeof name, "t%d", t);
        COstData* a = filled(space, name, t, { 3, 2, 1, 1, 1, 1 }, t);
        a->SetSpacing(0.1f + t, 1.0f / 3.0f, 1e-7f, 12345.678f, 2.5f, 1.0f);
    }
    COstData* six = filled(space, longName.c_str(), 12, { 2, 3, 4, 5, 1, 2 }, 99);
    // 6.0000005f is the float right after 6; printed with six decimals it would come back as plain
    // 6.
    six->SetSpacing(1, 2, 3, 4, 5, 6.0000005f);
    space.NewData(8, 0, 4, 1, 1, 1, 1, "empty"); // zero bytes: left out
    // The empty line in the middle must keep its place, and the 140-character line comes back cut
    // to 127.
    host.lines = { "first line", "", std::string(140, 'h') };

    WorkspaceFile out(file("a.ost"));
    ASSERT_EQ(out.Write(), 1);
    const std::string text = slurp(file("a.ost"));
    EXPECT_EQ(text.find("empty"), std::string::npos);
    // 20 element types plus the long-named array make 21; the zero-byte array is not counted
    // either.
    EXPECT_NE(text.find("ncount= 21\n"), std::string::npos);

    CDataSpace fresh;
    fresh.InitReservedData();
    fresh.SetUniqueNames();
    // From here to the end of the test the global space is the fresh one, so Read fills it while
    // the originals stay in space for comparison.
    ScopedGlobalDataSpace scope(fresh);
    host.history.clear();
    WorkspaceFile in(file("a.ost"));
    // Read answers 0 on success and 1 on failure, the reverse of Write and OpenInfo, which answer
    // 1 when they succeed.
    ASSERT_EQ(in.Read(), 0) << in.Message();
    EXPECT_EQ(in.Message(), "read complete");
    ASSERT_EQ(fresh.GetCount(), 21);
    for (int t = 0; t < kTypeCount; ++t) {
        char name[16];
        std::snprintf(name, sizeof name, "t%d", t);
        SCOPED_TRACE(name);
        COstData* a = fresh.FindData(name);
        COstData* b = space.FindData(name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->GetType(), t);
        EXPECT_EQ(bytesOf(*a), bytesOf(*b));
        for (int axis = 0; axis < 6; ++axis) {
            EXPECT_EQ(a->GetRes(axis), b->GetRes(axis));
            EXPECT_EQ(a->GetSpacingOf(axis), b->GetSpacingOf(axis)) << axis;
        }
    }
    COstData* back = fresh.FindData(longName.c_str());
    ASSERT_NE(back, nullptr);
    for (int axis = 0; axis < 6; ++axis)
        EXPECT_EQ(back->GetRes(axis), six->GetRes(axis));
    EXPECT_EQ(back->GetSpacingOf(5), 6.0000005f);
    EXPECT_EQ(bytesOf(*back), bytesOf(*six));
    ASSERT_GE(host.history.size(), 5u);
    // The stored lines are replayed into the history first, each with a carriage return and line
    // feed, and only then come the reader's own messages.
    EXPECT_EQ(host.history[0], "first line\r\n");
    EXPECT_EQ(host.history[1], "\r\n");
    EXPECT_EQ(host.history[2], std::string(127, 'h') + "\r\n");
    EXPECT_EQ(host.history[3], "reading " + file("a.ost") + "\r\n");
    EXPECT_EQ(host.history.back(), "read complete\r\n");
}

// Six decimals are used when they parse back to the same float, otherwise nine significant digits,
// which are enough to identify a float. So 12345.678f stays 12345.677734, while 1.234e-4f would
// shrink to 0.000123 and is written as 0.000123399994.
TEST_F(WorkspaceTest, SpacingTextIsShortWhenExactElseFull)
{
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        { 1.0f, "1.000000" },
        { 0.5f, "0.500000" },
        { -2.25f, "-2.250000" },
        { 0.1f, "0.100000" },
        { 1e-7f, "1.00000001e-07" },
        { 1.0f / 3.0f, "0.333333343" },
        { 12345.678f, "12345.677734" },
        { 1e-3f, "0.001000" },
        { 1.234e-4f, "0.000123399994" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WorkspaceSpacingText(c.value), c.text) << c.value;
        EXPECT_EQ(std::strtof(WorkspaceSpacingText(c.value).c_str(), nullptr), c.value);
    }
}

TEST_F(WorkspaceTest, SmallWorkspaceByteForByte)
{
    COstData* a = space.NewData(1, 2, 1, 1, 1, 1, 1, "ab");
    // 258 is 0x0102 and -2 is 0xfffe, so the two samples appear in the file as the little-endian
    // bytes 02 01 fe ff.
    const std::int16_t values[2] = { 258, -2 };
    std::memcpy(a->GetBuffer(), values, 4);
    a->SetSpacing(0.5f, 1, 1, 1, 1, 1);
    host.lines = { "x=1" };
    WorkspaceViewOut v;
    v.kind = kWorkspaceKind1d;
    v.arrays[0] = "ab";
    v.caption = "ab plot";
    v.z = 0;
    v.top = 10;
    v.left = 20;
    v.bottom = 110;
    v.right = 220;
    v.look = "look= \nendlook \n";
    views.out.push_back(v);
    ASSERT_EQ(WorkspaceFile(file("s.ost")).Write(), 1);
    // Counted texts carry their length in front: 2 for the type name i2, 7 for the caption.
    // window_loc lists top, left, bottom and right in that order.
    std::string expected = std::string("ostrel win99\nnbytes= 4\nncount= 1\nhistory= 1\nx=1\n"
                                       "end \nview_data= ab\ntypen= 2 i2\n"
                                       "res6= 2 1 1 1 1 1\n"
                                       "mm6= 0.500000 1.000000 1.000000 1.000000 1.000000 "
                                       "1.000000\ndata=\n");
    expected.append("\x02\x01\xfe\xff", 4);
    // The section key follows the data directly, with no line end between them, so a reader has to
    // find the end of the data from type and sizes alone: 2 elements of 2 bytes.
    expected += "DPY1D= ab\ncaption= 7 ab plot\npage= 0\npages= 0 0 0 0\nminimized= 0\n"
                "window_loc= 10 20 110 220\nlook= \nendlook \nend1d \n";
    EXPECT_EQ(slurp(file("s.ost")), expected);
}

TEST_F(WorkspaceTest, EmptyWorkspaceIsHeaderAndHistory)
{
    host.lines = { "only" };
    ASSERT_EQ(WorkspaceFile(file("e.ost")).Write(), 1);
    EXPECT_EQ(slurp(file("e.ost")), "ostrel win99\nnbytes= 0\nncount= 0\nhistory= 1\nonly\nend \n");
    WorkspaceFile info(file("e.ost"));
    // A workspace without arrays is still a valid file; OpenInfo accepts it and leaves the message
    // empty.
    EXPECT_EQ(info.OpenInfo(), 1);
    EXPECT_EQ(info.Message(), "");
    WorkspaceFile in(file("e.ost"));
    EXPECT_EQ(in.Read(), 0);
    EXPECT_EQ(in.Message(), "read complete");
}

TEST_F(WorkspaceTest, EveryViewKindRoundTripsThroughTheViewSide)
{
    filled(space, "x", 8, { 5, 1, 1, 1, 1, 1 }, 1);
    filled(space, "y", 8, { 5, 1, 1, 1, 1, 1 }, 2);
    filled(space, "img", 4, { 4, 3, 2, 1, 1, 1 }, 3);
    space.NewData(4, 0, 3, 1, 1, 1, 1, "gone"); // zero bytes: its view is dropped on reading
    // The reader refuses a single word of 300 characters, yet a caption of that length has to
    // survive, because it is read by its count.
    const std::string longCaption(300, 'c');
    WorkspaceViewOut one;
    one.kind = kWorkspaceKind1d;
    one.arrays[0] = "x";
    // The caption contains the closing word of its own section. Its character count lets the
    // reader take it whole instead of stopping at end1d.
    one.caption = "caption with end1d inside";
    one.z = 0;
    one.look = "look= \ncolor= 255\nendlook \n";
    WorkspaceViewOut two;
    two.kind = kWorkspaceKind2d;
    two.arrays[0] = "img";
    two.name = "img window";
    two.caption = longCaption;
    two.z = 1;
    two.t = 0;
    two.minimized = true;
    two.top = 5;
    two.left = 6;
    two.bottom = 305;
    two.right = 406;
    two.look = "look= \npalette= grey\nendlook \n";
    WorkspaceViewOut rgb;
    rgb.kind = kWorkspaceKindRgb;
    rgb.arrays[0] = "img";
    rgb.arrays[2] = "y";
    rgb.caption = "colours";
    rgb.look = "look= \nendlook \n";
    WorkspaceViewOut xy;
    xy.kind = kWorkspaceKindXy;
    xy.arrays[0] = "x";
    xy.arrays[1] = "y";
    xy.caption = "";
    xy.look = "look= \nendlook \n";
    WorkspaceViewOut lost = one;
    lost.arrays[0] = "gone";
    views.out = { one, two, rgb, xy, lost };
    ASSERT_EQ(WorkspaceFile(file("v.ost")).Write(), 1);

    CDataSpace fresh;
    fresh.InitReservedData();
    fresh.SetUniqueNames();
    ScopedGlobalDataSpace scope(fresh);
    FakeViews reading;
    // Restored views go to a separate recorder. It is a local object, so the fixture's own is
    // installed again before this one goes out of scope.
    setWorkspaceViews(&reading);
    WorkspaceFile in(file("v.ost"));
    ASSERT_EQ(in.Read(), 0) << in.Message();
    setWorkspaceViews(&views);
    // The RGB and XY views find their arrays shown already by the first two and are skipped.
    ASSERT_EQ(reading.restored.size(), 2u);
    const RestoredView& r1 = reading.restored[0];
    EXPECT_EQ(r1.section.kind, kWorkspaceKind1d);
    EXPECT_EQ(r1.section.arrays[0], fresh.FindData("x"));
    EXPECT_EQ(r1.section.caption, "caption with end1d inside");
    EXPECT_EQ(r1.lookWords, (std::vector<std::string> { "color=", "255" }));
    const RestoredView& r2 = reading.restored[1];
    EXPECT_EQ(r2.section.kind, kWorkspaceKind2d);
    EXPECT_EQ(r2.section.arrays[0], fresh.FindData("img"));
    EXPECT_EQ(r2.section.name, "img window");
    EXPECT_EQ(r2.section.caption, longCaption);
    EXPECT_EQ(r2.section.z, 1);
    EXPECT_TRUE(r2.section.minimized);
    EXPECT_EQ(r2.section.top, 5);
    EXPECT_EQ(r2.section.left, 6);
    EXPECT_EQ(r2.section.bottom, 305);
    EXPECT_EQ(r2.section.right, 406);
    EXPECT_EQ(r2.lookWords, (std::vector<std::string> { "palette=", "grey" }));
}

TEST_F(WorkspaceTest, RgbAndXyRestoreWithAMissingChannel)
{
    filled(space, "r", 4, { 2, 2, 1, 1, 1, 1 }, 1);
    filled(space, "b", 4, { 2, 2, 1, 1, 1, 1 }, 2);
    filled(space, "px", 8, { 3, 1, 1, 1, 1, 1 }, 3);
    filled(space, "py", 8, { 3, 1, 1, 1, 1, 1 }, 4);
    WorkspaceViewOut rgb;
    rgb.kind = kWorkspaceKindRgb;
    rgb.arrays[0] = "r";
    // Slot 1 is left unset. On reading it has to come back as null, while b stays in slot 2 and
    // does not move up.
    rgb.arrays[2] = "b";
    rgb.caption = "rgb";
    rgb.z = 0;
    rgb.look = "look= \nendlook \n";
    WorkspaceViewOut xy;
    xy.kind = kWorkspaceKindXy;
    xy.arrays[0] = "px";
    xy.arrays[1] = "py";
    xy.caption = "plot";
    xy.look = "look= \nendlook \n";
    views.out = { rgb, xy };
    ASSERT_EQ(WorkspaceFile(file("c.ost")).Write(), 1);
    CDataSpace fresh;
    fresh.InitReservedData();
    ScopedGlobalDataSpace scope(fresh);
    FakeViews reading;
    setWorkspaceViews(&reading);
    ASSERT_EQ(WorkspaceFile(file("c.ost")).Read(), 0);
    setWorkspaceViews(&views);
    // No earlier section shows these arrays, so here both views are restored.
    ASSERT_EQ(reading.restored.size(), 2u);
    EXPECT_EQ(reading.restored[0].section.arrays[0], fresh.FindData("r"));
    EXPECT_EQ(reading.restored[0].section.arrays[1], nullptr);
    EXPECT_EQ(reading.restored[0].section.arrays[2], fresh.FindData("b"));
    EXPECT_EQ(reading.restored[1].section.arrays[0], fresh.FindData("px"));
    EXPECT_EQ(reading.restored[1].section.arrays[1], fresh.FindData("py"));
}

TEST_F(WorkspaceTest, SecondReadReplacesWithUndoAndSkipsShownViews)
{
    COstData* a = filled(space, "a", 2, { 3, 2, 1, 1, 1, 1 }, 5);
    WorkspaceViewOut v;
    v.kind = kWorkspaceKind2d;
    v.arrays[0] = "a";
    v.name = "a";
    v.look = "look= \nendlook \n";
    views.out = { v };
    ASSERT_EQ(WorkspaceFile(file("w.ost")).Write(), 1);
    const std::string written = bytesOf(*a);
    // This reads into the space that still holds the array. No view of it has been restored yet,
    // so the section is taken.
    ASSERT_EQ(WorkspaceFile(file("w.ost")).Read(), 0);
    ASSERT_EQ(views.restored.size(), 1u);
    // Change the array, then read again: contents come back, the change is the undo.
    std::memset(a->GetBuffer(), 0, a->GetBytes());
    ASSERT_EQ(WorkspaceFile(file("w.ost")).Read(), 0);
    EXPECT_EQ(space.GetCount(), 1);
    COstData* again = space.FindData("a");
    // The same object is reused: a pointer taken before the read still leads to the array, and no
    // second one appears under another name.
    ASSERT_EQ(again, a);
    EXPECT_EQ(bytesOf(*a), written);
    EXPECT_EQ(std::string(a->GetUndoText()), "undo open");
    // Still one: the second read finds the array shown by the view from the first and adds none.
    EXPECT_EQ(views.restored.size(), 1u);
}

TEST_F(WorkspaceTest, OldFilesRead)
{
    // A big-endian file: three sizes, split type words, four spacings, a 2-D "dpy=" section
    // with the old section keys.
    std::string big = "ostrel sun4\nnbytes= 12\nncount= 1\nhistory= 0\nend \n"
                      "view_data= old one\ntype= complex i2\nres= 3 1 1\nmm= 0.5 2 3 4\ndata=\n";
    // The explicit length is needed because the data begins with a zero byte. Three complex i2
    // elements take 3 * 4 = 12 bytes, stored high byte first: 01 00 is 256 and ff fe is -2.
    big += std::string("\x00\x01\x00\x02\x01\x00\xff\xfe\x00\x00\x7f\xff", 12);
    big += "dpy= 2 zoom= 2 3 pan= 4 5 iqmp= 2 window= 100 level= 50 look= \nw 1\nendlook \n"
           "end2d\n";
    spit(file("old.ost"), big);
    WorkspaceFile in(file("old.ost"));
    ASSERT_EQ(in.Read(), 0) << in.Message();
    COstData* a = space.FindData("old one");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetType(), 11);
    EXPECT_EQ(a->GetRes(0), 3u);
    EXPECT_EQ(a->GetRes(1), 1u);
    // The file gives three sizes and four spacings; the axes after them get 1.
    EXPECT_EQ(a->GetRes(3), 1u);
    EXPECT_EQ(a->GetSpacingOf(0), 0.5f);
    EXPECT_EQ(a->GetSpacingOf(3), 4.0f);
    EXPECT_EQ(a->GetSpacingOf(4), 1.0f);
    const auto* v = static_cast<const std::int16_t*>(a->GetBuffer());
    const std::int16_t expected[6] = { 1, 2, 256, -2, 0, 32767 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(v[i], expected[i]) << i;
    ASSERT_EQ(views.restored.size(), 1u);
    const RestoredView& r = views.restored[0];
    EXPECT_EQ(r.section.kind, kWorkspaceKind2d);
    EXPECT_TRUE(r.section.hasZoom);
    EXPECT_EQ(r.section.zoomX, 2.0f);
    EXPECT_EQ(r.section.zoomY, 3.0f);
    EXPECT_EQ(r.section.panY, 5);
    EXPECT_EQ(r.section.iqmp, 2);
    EXPECT_EQ(r.window, 100.0f);
    EXPECT_EQ(r.level, 50.0f);

    // A little-endian older file: four sizes, 64-bit types by the fallback rule.
    std::string le = "ostrel win95\nend \nview_data= n\ntypen= 10 complex n8\nres= 1 1 1 2\n"
                     "data=\n";
    // Two complex n8 elements of 16 bytes each make 32 bytes. This header consists of its first
    // line and end alone, so the count lines are optional on reading.
    le.append(32, '\x01');
    le += "view_data= m\ntypen= 2 i8\nres6= 1 1 1 1 1 1\ndata=\n";
    le.append(8, '\x02');
    spit(file("le.ost"), le);
    ASSERT_EQ(WorkspaceFile(file("le.ost")).Read(), 0);
    ASSERT_NE(space.FindData("n"), nullptr);
    EXPECT_EQ(space.FindData("n")->GetType(), 17);
    EXPECT_EQ(space.FindData("n")->GetRes(3), 2u);
    EXPECT_EQ(space.FindData("m")->GetType(), 3);
}

TEST_F(WorkspaceTest, HostileFilesFailCleanly)
{
    // The prefix stops after the name of an array, and the texts added to it carry on from there.
    const std::string head = "ostrel win99\nend \nview_data= h\n";
    // The message tells where reading stopped: a wrong first line gives invalid header, an unknown
    // type name alloc error, and a file that ends inside the header block or a counted type name
    // ostrel load failed. The product of four sizes of 2147483647 is near 2 to the 124th, so an
    // unchecked 64-bit multiplication would wrap to a wrong byte count. In the two section cases
    // the data is the single byte k, with DPY1D right behind it.
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        { "not a workspace", "hello world\n", "invalid header" },
        { "short header", "ostre", "invalid header" },
        { "header block ends", "ostrel win99\nnbytes= 3\nhistory= 5\na\n", "ostrel load failed" },
        { "negative size", head + "typen= 2 r4\nres6= 4 -1 1 1 1 1\ndata=\n", "read error" },
        { "product overflows",
            head
                + "typen= 10 complex r8\nres6= 2147483647 2147483647 2147483647 2147483647 1 "
                  "1\ndata=\n",
            "read error" },
        { "data past the end", head + "typen= 2 r8\nres6= 1000 1000 1 1 1 1\ndata=\n1234",
            "read error" },
        { "few bytes", head + "typen= 2 r4\nres6= 2 1 1 1 1 1\ndata=\nabc", "read error" },
        { "unknown type", head + "typen= 4 blob\nres6= 1 1 1 1 1 1\ndata=\nabcd", "alloc error" },
        { "huge counted type", head + "typen= 99999999999 r4", "ostrel load failed" },
        { "size line short", head + "typen= 2 r4\nres6= 1 x\n", "read error" },
        { "stray word", head + "bogus\n", "read error" },
        { "dpy without number", head + "dpy= zz\n", "read error" },
        { "section never ends",
            head
                + "typen= 2 i1\nres6= 1 1 1 1 1 1\ndata=\nkDPY1D= h\n"
                  "caption= 2 ab\npage= 0\n",
            "read error" },
        { "caption count past the end",
            head + "typen= 2 i1\nres6= 1 1 1 1 1 1\ndata=\nkDPY1D= h\ncaption= 2000000000 a",
            "read error" },
        { "word too long", "ostrel win99\nend \n" + std::string(300, 'w'), "read error" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDataSpace fresh;
        fresh.InitReservedData();
        ScopedGlobalDataSpace scope(fresh);
        spit(file("h.ost"), c.text);
        WorkspaceFile in(file("h.ost"));
        EXPECT_EQ(in.Read(), 1);
        EXPECT_EQ(in.Message(), c.message);
    }
    WorkspaceFile missing(file("nothing.ost"));
    EXPECT_EQ(missing.Read(), 1);
    // The two calls word the same cause differently: Read breaks the text over three lines,
    // OpenInfo keeps it on one.
    EXPECT_EQ(missing.Message(), "can't open file\n'" + file("nothing.ost") + "'\nfor reading");
    EXPECT_EQ(missing.OpenInfo(), 0);
    EXPECT_EQ(missing.Message(), "can't open file '" + file("nothing.ost") + "' for reading");
}

TEST_F(WorkspaceTest, FailuresAfterTheHeaderKeepWhatWasRead)
{
    // The first record is complete, and its two bytes AB run straight into the next key. The
    // second asks for 9 bytes and has one, so the read fails after the first array has been
    // stored.
    spit(file("p.ost"),
        "ostrel win99\nend \nview_data= good\ntypen= 2 n1\nres6= 2 1 1 1 1 1\ndata=\nAB"
        "view_data= bad\ntypen= 2 n1\nres6= 9 1 1 1 1 1\ndata=\nA");
    WorkspaceFile in(file("p.ost"));
    EXPECT_EQ(in.Read(), 1);
    EXPECT_EQ(in.Message(), "read error");
    ASSERT_NE(space.FindData("good"), nullptr);
    EXPECT_EQ(bytesOf(*space.FindData("good")), "AB");
    EXPECT_TRUE(host.historyContains("read failed"));
}

TEST_F(WorkspaceTest, AFileCutInsideAnArrayRecordFailsAndKeepsTheArraysBeforeIt)
{
    COstData* first = filled(space, "first", kTypeI2, { 3, 2, 1, 1, 1, 1 }, 5);
    first->SetSpacing(0.5f, 2, 3, 4, 5, 6);
    const std::string firstBytes = bytesOf(*first);
    COstData* second = filled(space, "second", kTypeR4, { 2, 2, 1, 1, 1, 1 }, 40);
    second->SetSpacing(0.25f, 1.5f, 1, 1, 1, 1);
    ASSERT_EQ(WorkspaceFile(file("whole.ost")).Write(), 1);
    const std::string whole = slurp(file("whole.ost"));
    // The second record is found by its name line, and the later searches start there, since the
    // first record holds the same keys.
    const std::size_t record = whole.find("view_data= second");
    ASSERT_NE(record, std::string::npos);
    // The text of the second record up to its data, then its 16 data bytes.
    auto inside
        = [&](const char* text, std::size_t into) { return whole.find(text, record) + into; };
    struct Case {
        const char* what;
        std::size_t cut;
        const char* message;
    };
    // Each cut is the number of bytes kept. Nine characters into the type line the count is left
    // without its name. For the data, the key and its line end take 6 bytes, so 6 + 9 keeps 9 of
    // the 16 data bytes.
    const Case cases[] = {
        { "in the key of the name line", record + 4, "ostrel load failed" },
        { "in the name", inside("second", 3), "ostrel load failed" },
        { "after the name line", inside("typen=", 0), "ostrel load failed" },
        { "in the type text", inside("typen=", 9), "ostrel load failed" },
        { "in the sizes", inside("res6=", 9), "ostrel load failed" },
        { "after the sizes", inside("mm6=", 0), "ostrel load failed" },
        { "in the spacings", inside("mm6=", 12), "ostrel load failed" },
        { "after the spacings", inside("data=", 0), "ostrel load failed" },
        { "in the data key", inside("data=", 3), "ostrel load failed" },
        // Fewer data bytes than the sizes ask for is the data's own failure.
        { "in the data", inside("data=\n", 6 + 9), "read error" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDataSpace fresh;
        fresh.InitReservedData();
        ScopedGlobalDataSpace scope(fresh);
        host.history.clear();
        spit(file("cut.ost"), whole.substr(0, c.cut));
        WorkspaceFile in(file("cut.ost"));
        EXPECT_EQ(in.Read(), 1);
        EXPECT_EQ(in.Message(), c.message);
        // A read error is logged as read failed, while the other message goes into the history
        // unchanged.
        EXPECT_TRUE(host.historyContains(
            std::string(c.message) == "read error" ? "read failed" : c.message));
        EXPECT_FALSE(host.historyContains("read complete"));
        // The array completed before the cut stays with its data and spacings, although the read
        // as a whole reports failure.
        const COstData* kept = fresh.FindData("first");
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(bytesOf(*kept), firstBytes);
        EXPECT_FLOAT_EQ(kept->GetSpacingOf(0), 0.5f);
        EXPECT_FLOAT_EQ(kept->GetSpacingOf(5), 6.0f);
    }
    // Cut after the last record's data the file is whole.
    spit(file("cut.ost"), whole);
    EXPECT_EQ(WorkspaceFile(file("cut.ost")).Read(), 0);
}

TEST_F(WorkspaceTest, OpenInfoLine)
{
    // 5,000,000,000 does not fit in 32 bits, so the byte count needs a 64-bit value. A header that
    // ends before ncount is refused, and so is a first word in capitals.
    struct Case {
        std::string text;
        int result;
        const char* message;
    } cases[] = {
        { "ostrel win99\nnbytes= 5000000000\nncount= 3\n", 1, "5000000000 bytes in 3 data sets" },
        { "ostrel win99\nnbytes= 0\nncount= 0\nhistory= 0\nend \n", 1, "" },
        { "ostrel x\nnbytes= 12\n", 0, "" },
        { "OSTREL win99\n", 0, "invalid header" },
    };
    for (const Case& c : cases) {
        spit(file("i.ost"), c.text);
        WorkspaceFile info(file("i.ost"));
        EXPECT_EQ(info.OpenInfo(), c.result) << c.text;
        // For the header without ncount, where the result is 0 and the expected text empty, the
        // message is not compared.
        if (c.result || std::strlen(c.message)) {
            EXPECT_EQ(info.Message(), c.message);
        }
    }
}

TEST_F(WorkspaceTest, WriteFailsRatherThanWritingANegativeSize)
{
    static char buffer[16];
    COstData* a = space.NewData("big");
    // 2147483648 is one more than a signed 32-bit integer holds and would turn into -2147483648.
    // Only 16 bytes stand behind this size, so Write has to refuse before it reads the data.
    a->SetTypeResBuffer(0, 2147483648ull, 1, 1, 1, 1, 1, buffer);
    EXPECT_EQ(WorkspaceFile(file("big.ost")).Write(), 0);
    EXPECT_EQ(host.warnings, (std::vector<std::string> { "write failed" }));
    // With type -1, no sizes and no buffer the oversized array no longer stops the next Write,
    // which then fails on the folder that does not exist.
    a->SetTypeResBuffer(-1, 0, 0, 0, 0, 0, 0, nullptr);
    EXPECT_EQ(WorkspaceFile(dir.path().string() + "/no/such/folder.ost").Write(), 0);
    EXPECT_EQ(host.warnings.back(), "file create failed");
}

TEST_F(WorkspaceTest, CrashFilePrologue)
{
    filled(space, "kept", 4, { 2, 2, 1, 1, 1, 1 }, 9);
    const std::string path = file("quilvar_crash.ost");
    ASSERT_EQ(WorkspaceFile(path).Write(), 1);
    // No: nothing read, the file stays; the questions come again.
    host.answers = { false, false };
    CDataSpace fresh;
    fresh.InitReservedData();
    {
        ScopedGlobalDataSpace scope(fresh);
        // A call asks first whether to read the file and then whether to delete it, hence two
        // answers each time. After two refusals the file remains for the next call.
        WorkspaceFile(path).RecoverCrashFile();
        EXPECT_EQ(fresh.GetCount(), 0);
        EXPECT_TRUE(std::filesystem::exists(path));
        // Yes, yes: read back whole, then deleted.
        host.answers = { true, true };
        WorkspaceFile(path).RecoverCrashFile();
        ASSERT_NE(fresh.FindData("kept"), nullptr);
        EXPECT_EQ(bytesOf(*fresh.FindData("kept")), bytesOf(*space.FindData("kept")));
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // Two calls with two questions each. The first text includes the same summary that OpenInfo
    // gives: 2 x 2 elements of one byte are 4 bytes.
    ASSERT_EQ(host.questions.size(), 4u);
    EXPECT_EQ(host.questions[0], "read crash file\n4 bytes in 1 data sets");
    EXPECT_EQ(host.questions[1], "delete crash file");
    // No file: nothing is asked.
    WorkspaceFile(path).RecoverCrashFile();
    EXPECT_EQ(host.questions.size(), 4u);
}

} // namespace
} // namespace qv::test

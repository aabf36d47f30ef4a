// Palettes: built-in tables, arrays, palette files, the menu and the 8-bit header.

#include "tests/views/model/model_fixture.h"

#include "tests/support/peer.h"
#include "views/model/palette.h"

#include <sys/stat.h>

#include <fstream>
#include <vector>

namespace {

using Rgb = std::array<std::uint8_t, 3>;

class PaletteTest : public qv::test::ViewsModelTest {
protected:
    qv::test::TempDir dir;

    std::string writeFile(const std::string& name, const std::vector<unsigned char>& bytes)
    {
        const auto path = dir / name;
        qv::test::writeFileBytes(path, bytes.data(), bytes.size());
        return path.string();
    }
    static Rgb entry(const CPal& p, int k)
    {
        const PaletteEntry& e = p.Entries()[std::size_t(k)];
        return { e.red, e.green, e.blue };
    }
    static Rgb rgb(int r, int g, int b)
    {
        return { std::uint8_t(r), std::uint8_t(g), std::uint8_t(b) };
    }
    // Bytes of the n1 array as (r, g, b) of entry k.
    static Rgb arrayEntry(const COstData& a, int k)
    {
        const auto* p = static_cast<const std::uint8_t*>(a.GetBuffer());
        return { p[k], p[256 + k], p[512 + k] };
    }
};

TEST_F(PaletteTest, BuiltinRowsAndFormulas)
{
    struct Case {
        const char* name;
        int k;
        Rgb expected;
    } cases[] = {
        { "grey", 77, rgb(77, 77, 77) },
        { "spectrum", 0, rgb(255, 0, 255) },
        { "spectrum", 101, rgb(0, 251, 255) }, // the one row off the formula
        { "spectrum", 100, rgb(0, 245, 255) },
        { "spectrum", 130, rgb(0, 255, 115) },
        { "spectrum", 180, rgb(135, 255, 0) },
        { "spectrum", 255, rgb(255, 0, 0) },
        { "black body yellow", 100, rgb(255, 45, 0) },
        { "black body red", 100, rgb(255, 0, 45) },
        { "black body green", 100, rgb(0, 255, 45) },
        { "black body blue", 100, rgb(0, 45, 255) },
        { "black body yellow", 200, rgb(255, 255, 90) },
        // rows every 16 and the rows 127 and 255 exactly as listed
        { "awave", 0, rgb(255, 255, 0) },
        { "awave", 96, rgb(247, 0, 0) },
        { "awave", 127, rgb(0, 0, 0) },
        { "awave", 255, rgb(0, 255, 255) },
        { "aaasmo", 112, rgb(0, 170, 13) },
        { "aaasmo", 128, rgb(31, 229, 0) },
        { "thallium", 64, rgb(6, 46, 204) },
        { "thallium", 255, rgb(250, 2, 4) },
        { "jet", 0, rgb(0, 0, 131) },
        { "jet", 160, rgb(255, 255, 0) },
        { "jet", 240, rgb(187, 0, 0) },
        // linear between listed rows
        { "jet", 8, rgb(0, 0, 163) },
        { "awave", 120, rgb(56, 0, 0) },
        { "no such palette", 10, rgb(10, 10, 10) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " row " + std::to_string(c.k));
        CPal p;
        p.SelectByName(c.name);
        EXPECT_EQ(entry(p, c.k), c.expected);
    }
}

TEST_F(PaletteTest, ChannelMaskClearsChannels)
{
    CPal p;
    p.m_channelMask = 5; // red and blue
    p.SelectByName("grey");
    EXPECT_EQ(entry(p, 200), rgb(200, 0, 200));
    EXPECT_EQ(p.Clone()->m_channelMask, 5);
    EXPECT_EQ(entry(*p.Clone(), 200), rgb(200, 0, 200));
}

TEST_F(PaletteTest, ArrayPalettesInterleavedAndPlanar)
{
    // 3 x 256 r4, values 0..767: interleaved triples.
    COstData* inter = data.NewData(8, 3, 256, 1, 1, 1, 1, "mypal");
    auto* f = static_cast<float*>(inter->GetBuffer());
    for (int i = 0; i < 768; ++i)
        f[i] = float(i);
    CPal p;
    p.SelectByName("mypal");
    EXPECT_EQ(p.GetName(), "mypal");
    EXPECT_EQ(entry(p, 1), rgb(3, 4, 5));
    EXPECT_EQ(entry(p, 100), rgb(300 & 255, 301 & 255, 302 & 255));
    // Planar 256 x 3 n2.
    COstData* planar = data.NewData(5, 256, 3, 1, 1, 1, 1, "planar");
    auto* s = static_cast<std::uint16_t*>(planar->GetBuffer());
    for (int i = 0; i < 768; ++i)
        s[i] = std::uint16_t(i * 7);
    CPal q;
    q.SelectByName("planar");
    EXPECT_EQ(entry(q, 2), rgb(14, ((256 + 2) * 7) & 255, ((512 + 2) * 7) & 255));
    // A 256 x 4 array is no palette: the entries stay grey.
    data.NewData(4, 256, 4, 1, 1, 1, 1, "wide");
    CPal w;
    w.SelectByName("wide");
    EXPECT_EQ(entry(w, 9), rgb(9, 9, 9));
    // Deleting the array gives the built-in name back.
    data.DelData(inter);
    EXPECT_EQ(p.GetName(), "grey");
    // A new array at the same address is not the palette's array.
    data.NewData(8, 3, 256, 1, 1, 1, 1, "mypal");
    EXPECT_EQ(p.GetName(), "grey");
}

TEST_F(PaletteTest, MenuListsPaletteShapedArrays)
{
    data.NewData(4, 256, 3, 1, 1, 1, 1, "tall");
    data.NewData(4, 256, 4, 1, 1, 1, 1, "wide");
    data.NewData(8, 3, 256, 1, 1, 1, 1, "triples");
    const auto items = CPal::PaletteMenu(1045);
    ASSERT_EQ(items.size(), 13u);
    EXPECT_EQ(items[3].text, "yellow");
    EXPECT_EQ(items[3].popup, "black body");
    EXPECT_EQ(items[3].id, 1048);
    EXPECT_EQ(items[10].text, "load from file...");
    EXPECT_EQ(items[10].id, 1056);
    EXPECT_EQ(items[11].text, "tall");
    EXPECT_EQ(items[11].id, 1057);
    EXPECT_EQ(items[12].text, "triples");
    EXPECT_EQ(CPal::PaletteFromMenu(9, "jet", {}), "jet");
    EXPECT_EQ(CPal::PaletteFromMenu(12, "tall", {}), "tall");
    EXPECT_EQ(CPal::PaletteFromMenu(13, "gone", {}), "grey");
    EXPECT_EQ(CPal::PaletteFromMenu(11, "load from file...", [] { return std::string(); }), "grey");
}

TEST_F(PaletteTest, PaletteFiles)
{
    std::vector<unsigned char> bytes(768);
    for (int i = 0; i < 768; ++i)
        bytes[std::size_t(i)] = static_cast<unsigned char>(i * 5 + 1);
    // .act in any case: interleaved triples; .pal: planar.
    COstData* act = CPal::LoadPaletteFile(writeFile("x.AcT", bytes).c_str(), "act");
    ASSERT_TRUE(act);
    EXPECT_EQ(act->GetType(), 4);
    EXPECT_EQ(act->GetRes(0), 256u);
    EXPECT_EQ(act->GetRes(1), 3u);
    EXPECT_EQ(arrayEntry(*act, 2), rgb(6 * 5 + 1, 7 * 5 + 1, 8 * 5 + 1));
    COstData* pal = CPal::LoadPaletteFile(writeFile("x.pal", bytes).c_str(), "pal");
    ASSERT_TRUE(pal);
    EXPECT_EQ(arrayEntry(*pal, 2), rgb(2 * 5 + 1, ((256 + 2) * 5 + 1) & 255, ((512 + 2) * 5 + 1) & 255));
    EXPECT_EQ(rec->viewUpdates, 2);

    // 3072 bytes: twelve-byte text records.
    std::string text;
    for (int k = 0; k < 256; ++k) {
        char record[32];
        std::snprintf(record, sizeof record, "%3d %3d %3d", (k == 0 ? 255 : k) % 1000, k == 0 ? 0 : 300, 7);
        text.append(record, 12); // eleven characters and the terminator
    }
    COstData* txt = CPal::LoadPaletteFile(
        writeFile("t.txt", std::vector<unsigned char>(text.begin(), text.end())).c_str(), "txt");
    ASSERT_TRUE(txt);
    EXPECT_EQ(arrayEntry(*txt, 0), rgb(255, 0, 7));
    EXPECT_EQ(arrayEntry(*txt, 9), rgb(9, 300 & 255, 7));

    // 1024 bytes: the first 256 are a header.
    std::vector<unsigned char> withHeader(1024, 0xee);
    for (int i = 0; i < 768; ++i)
        withHeader[std::size_t(256 + i)] = static_cast<unsigned char>(i / 3);
    COstData* hdr = CPal::LoadPaletteFile(writeFile("h.bin", withHeader).c_str(), "hdr");
    ASSERT_TRUE(hdr);
    EXPECT_EQ(arrayEntry(*hdr, 0), rgb(0, 256 / 3, 512 / 3));

    // Too short for any layout: refused without a message (800 is past 768 but has no room
    // for a header and a table).
    const std::size_t before = rec->warnings.size();
    for (std::size_t n : { std::size_t(100), std::size_t(767), std::size_t(769), std::size_t(800), std::size_t(1023) }) {
        SCOPED_TRACE(n);
        EXPECT_EQ(CPal::LoadPaletteFile(writeFile("short.pal", std::vector<unsigned char>(n, 1)).c_str(), "s"), nullptr);
    }
    EXPECT_EQ(rec->warnings.size(), before);
    EXPECT_EQ(CPal::LoadPaletteFile((dir / "missing.pal").c_str(), "m"), nullptr);
    ASSERT_EQ(rec->warnings.size(), before + 1);
    EXPECT_EQ(rec->warnings.back(), "can not open file");
    // A pipe that nobody writes would wait for ever, a device never ends: neither is read,
    // and the warning says why.
    ASSERT_EQ(mkfifo((dir / "pipe.pal").c_str(), 0600), 0);
    const std::pair<std::string, const char*> specials[] = {
        { (dir / "pipe.pal").string(), "a pipe" },
        { "/dev/zero", "a device" },
    };
    for (const auto& [special, kind] : specials) {
        EXPECT_EQ(CPal::LoadPaletteFile(special.c_str(), "x"), nullptr) << special;
        EXPECT_EQ(rec->warnings.back(), "can not open file: " + special + " is " + kind) << special;
    }

    // The loaded array serves as a palette by its name; the menu path loads under the file's
    // base name.
    const std::string path = writeFile("ramp.act", bytes);
    const std::string name = CPal::PaletteFromMenu(11, "load from file...", [&] { return path; });
    EXPECT_EQ(name, "ramp");
    CPal p;
    p.SelectByName(name.c_str());
    EXPECT_EQ(entry(p, 1), rgb(16, 21, 26));
}

TEST_F(PaletteTest, BitmapHeaderOfEightBits)
{
    CPal p;
    p.SelectByName("jet");
    auto info = NewBitmapInfo8(p, 101, 7);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->header.headerSize, 40u);
    EXPECT_EQ(info->header.width, 101);
    EXPECT_EQ(info->header.height, 7);
    EXPECT_EQ(info->header.bitCount, 8);
    EXPECT_EQ(info->header.imageSize, 7u * 104u);
    EXPECT_EQ(info->header.colorsUsed, 256u);
    // blue, green, red, 0
    EXPECT_EQ(info->colors[0][0], 131);
    EXPECT_EQ(info->colors[0][2], 0);
    EXPECT_EQ(info->colors[255][2], 128);
    EXPECT_EQ(info->colors[255][3], 0);
    EXPECT_FALSE(NewBitmapInfo8(p, 0, 7));
    EXPECT_FALSE(NewBitmapInfo8(p, 5, 0));
    EXPECT_FALSE(NewBitmapInfo8(p, 2147483647, 3));
}

} // namespace

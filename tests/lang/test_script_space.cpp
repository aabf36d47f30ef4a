// The script store: listing a folder, unique names, prefix lookup and selections.

#include "core/host.h"
#include "lang/script_space.h"
#include "tests/support/peer.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qv::test {
namespace {

void writeText(const std::filesystem::path& file, const std::string& text)
{
    // Binary mode writes the line ends unchanged, so the byte sizes expected below hold exactly.
    std::ofstream(file, std::ios::binary) << text;
}

std::vector<std::string> names(CScriptSpace& s)
{
    // Names come out in the store's own index order, duplicates included, so comparing this list
    // also checks the ordering.
    std::vector<std::string> out;
    for (int i = 0; i < s.GetCount(); ++i)
        out.push_back(s.GetData(i)->name);
    return out;
}

TEST(ScriptSpace, ListsAFolderInByteOrderWithSizesAndFirstLines)
{
    TempDir dir;
    writeText(dir / "b.txt", "lower b\nsecond\n");
    writeText(dir / "a.txt", "first a\r\nrest");
    writeText(dir / "B.txt", "no line feed");
    // 250 characters and a line feed make 251 bytes, well past the 199 characters that are kept of
    // a first line.
    writeText(dir / "long.txt", std::string(250, 'x') + "\n");
    std::filesystem::create_directory(dir / "sub");

    CScriptSpace s;
    s.ReadDirectory(dir.path().string());
    // In byte order 'B' (66) sorts before 'a' (97), which a comparison ignoring case would not
    // give. The subfolder is listed among the files.
    EXPECT_EQ(names(s), (std::vector<std::string>{"B.txt", "a.txt", "b.txt", "long.txt", "sub"}));

    struct Row {
        const char* name;
        int size;
        std::string firstLine;
    };
    // "first a\r\nrest" counts 7 + 2 + 4 = 13 bytes, yet its first line ends in a plain "\n". A
    // line feed is kept when there is one and not added when there is none; the cut line loses its
    // own.
    const Row rows[] = {
        {"B.txt", 12, "no line feed"},
        {"a.txt", 13, "first a\n"},
        {"b.txt", 15, "lower b\n"},
        {"long.txt", 251, std::string(199, 'x')},
        {"sub", 0, ""},
    };
    for (const Row& r : rows) {
        CScriptItem* item = s.FindData(r.name);
        ASSERT_NE(item, nullptr) << r.name;
        EXPECT_EQ(item->size, r.size) << r.name;
        EXPECT_EQ(item->firstLine, r.firstLine) << r.name;
    }
    EXPECT_EQ(s.GetBytes(), 12 + 13 + 15 + 251);
    EXPECT_EQ(s.GetData(s.GetCount()), nullptr);
    EXPECT_EQ(s.GetData(-1), nullptr);

    // Emptied first, so that the count of 0 after the missing folder shows that nothing was added.
    s.DelAllImages();
    EXPECT_EQ(s.GetCount(), 0);
    s.ReadDirectory((dir / "missing").string());
    EXPECT_EQ(s.GetCount(), 0);
}

// A folder of the kernel's files (chosen as the script folder by mistake) is listed without
// reading them: a file such as /proc/kmsg waits for ever when read.
TEST(ScriptSpace, KernelFilesAreListedUnread)
{
    CScriptSpace s;
    s.ReadDirectory("/proc/self");
    CScriptItem* status = s.FindData("status");
    ASSERT_NE(status, nullptr);
    // The kernel's status file has text when read, so an empty first line shows that it was not
    // opened for its content.
    EXPECT_EQ(status->firstLine, "");
}

TEST(ScriptSpace, UniqueNamesAppendNewOnlyWhenTheFlagIsSet)
{
    CScriptSpace s;
    s.NewData("x");
    s.NewData("x");
    EXPECT_EQ(names(s), (std::vector<std::string>{"x", "x"}));

    CScriptSpace u;
    u.SetUniqueNames();
    // The third "x" finds both "x" and "x.new" taken, so the suffix is appended once more.
    for (int i = 0; i < 3; ++i)
        u.NewData("x");
    u.NewData("y");
    EXPECT_EQ(names(u), (std::vector<std::string>{"x", "x.new", "x.new.new", "y"}));
    u.SortList();
    EXPECT_EQ(names(u), (std::vector<std::string>{"x", "x.new", "x.new.new", "y"}));
    // Index 1 is "x.new"; the entries after it move down by one.
    u.DelData(1);
    EXPECT_EQ(names(u), (std::vector<std::string>{"x", "x.new.new", "y"}));
    // The freed name is the first free candidate again.
    EXPECT_EQ(u.NewData("x")->name, "x.new");
}

TEST(ScriptSpace, LongestPrefixFindAndValidity)
{
    CScriptSpace s;
    s.NewData("run");
    s.NewData("run.txt");
    // An empty name is a prefix of any text, but it must neither count as a match nor be found by
    // FindData("").
    s.NewData("");
    CScriptItem* item = nullptr;
    // Both "run" and "run.txt" begin this text; the longer one wins, and the result is its length.
    EXPECT_EQ(s.GetLongestData("run.txt(a)", &item), 7);
    EXPECT_EQ(item, s.FindData("run.txt"));
    EXPECT_EQ(s.GetLongestData("runner", &item), 3);
    EXPECT_EQ(item, s.FindData("run"));
    CScriptItem* untouched = item;
    // Without a match the result is 0 and the output pointer keeps its old value, so a caller has
    // to test the length before using the item.
    EXPECT_EQ(s.GetLongestData("ru", &item), 0);
    EXPECT_EQ(item, untouched);
    EXPECT_EQ(s.FindData(""), nullptr);
    EXPECT_EQ(s.FindData(nullptr), nullptr);
    EXPECT_TRUE(s.IsDataValid(s.GetData(1)));
    // A live item that the store does not hold: validity means membership, not merely a non-null
    // pointer.
    CScriptItem stray;
    EXPECT_FALSE(s.IsDataValid(&stray));
    EXPECT_FALSE(s.IsDataValid(nullptr));
}

TEST(ScriptSpace, SelectionsByMask)
{
    CScriptSpace s;
    for (const char* n : {"a", "b", "c", "d"})
        s.NewData(n);
    // The selection is a set of bits: "c" with 3 belongs to both masks, and "d" is left in
    // neither.
    s.GetData(0)->selection = 1;
    s.GetData(1)->selection = 2;
    s.GetData(2)->selection = 3;
    EXPECT_EQ(s.CountSel(1), 2);
    EXPECT_EQ(s.CountSel(2), 2);
    // The second argument counts from 0 among the matching items only: mask 1 matches "a" and "c",
    // so position 1 is "c".
    EXPECT_EQ(s.GetSel(1, 1)->name, "c");
    EXPECT_EQ(s.GetSel(2, 0)->name, "b");
    EXPECT_EQ(s.GetSel(1, 2), nullptr);
    // Only the given bit is cleared, so the 3 of "c" becomes 2.
    s.ClearSel(1);
    EXPECT_EQ(s.CountSel(1), 0);
    EXPECT_EQ(s.GetData(2)->selection, 2);
}

class FolderHost final : public Host {
public:
    std::string current, standard;
    std::string appPath(Path which) override
    {
        return which == Path::CurrentScriptFolder ? current
            : which == Path::ScriptFolder         ? standard
                                                  : std::string();
    }
};

TEST(ScriptSpace, ScriptsReadFromTheCurrentFolderOrElseTheDefaultOne)
{
    FolderHost h;
    // Declared after h, so the guard ends before the host it refers to.
    ScopedHost guard(h);
    h.standard = "/scripts/default";
    EXPECT_EQ(ScriptFolder(), "/scripts/default");
    // The second call must see this change, so the folder chosen by the first call may not be
    // remembered.
    h.current = "/scripts/mine";
    EXPECT_EQ(ScriptFolder(), "/scripts/mine");
}

} // namespace
} // namespace qv::test

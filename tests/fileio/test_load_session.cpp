// The load session: naming of new arrays, the stack of several files, loading one, all or a
// stack of binary files, and what the open dialog reads back from the first record.

#include "fileio/formats/fileio_hooks.h"
#include "tests/fileio/fileio_test_util.h"

namespace qv::test {
namespace {

// Drives LoadSession over records that have been through the binary header step, or that are
// filled in by hand where only names or sizes matter. Init picks the array name, then LoadOne,
// Skip, LoadAll, LoadInStack or Quit move through the records. The tests read the outcome from the
// data space, from the status fields of the records and from the views that the display hooks
// collect. The load options and the hooks are shared by the whole process, so the fixture starts
// from default ones and puts the options back at the end.
class LoadSessionTest : public FileioTest {
protected:
    LoadSessionTest()
    {
        saved_ = loadOptions();
        loadOptions() = CLoad {};
        fileioHooks() = FileioHooks {};
        // The hooks only note each call and answer true, so a test can count the views and see
        // which array they were given.
        fileioHooks().display1d = [this](COstData* d, int component, int overlay) {
            views.push_back({ 1, d, component, overlay });
            return true;
        };
        fileioHooks().display2d = [this](COstData* d, int component, int zoom) {
            views.push_back({ 2, d, component, zoom });
            return true;
        };
    }
    ~LoadSessionTest() override
    {
        loadOptions() = saved_;
        // The hooks hold a pointer to this fixture and must not outlive it.
        fileioHooks() = FileioHooks {};
    }

    // n binary files of nx x ny int16 values k * 1000 + x + 10 y; their records after the
    // header step.
    std::vector<OpenFileInfo> binaryFiles(int n, int nx, int ny, int nz = 1)
    {
        std::vector<OpenFileInfo> records(n);
        // 16 characters hold any 32-bit int with its sign and the closing zero.
        char res[3][16];
        std::snprintf(res[0], 16, "%d", nx);
        std::snprintf(res[1], 16, "%d", ny);
        std::snprintf(res[2], 16, "%d", nz);
        COpen o = panel(kTypeI2, { res[0], res[1], res[2], "1", "1", "1" });
        for (int k = 0; k < n; ++k) {
            // The row i / nx goes on counting through the planes when nz is above 1. In file 2, x
            // = 3 and y = 1 give 2013.
            std::vector<std::int16_t> v(static_cast<std::size_t>(nx * ny * nz));
            for (std::size_t i = 0; i < v.size(); ++i)
                v[i] = static_cast<std::int16_t>(k * 1000 + int(i % nx) + 10 * int(i / nx));
            const std::string path = file("f" + std::to_string(k) + ".bin");
            writeFileBytes(path, v.data(), v.size() * 2);
            records[k].path = path;
            records[k].name = FileNameOfPath(path);
            // The header step is done here, so a test may damage or delete a file afterwards and
            // make only the data step fail.
            HeaderContext context { o, 3 };
            EXPECT_EQ(ReadBinaryHeader(context, records[k]), 1);
        }
        return records;
    }

    // Kind is 1 for the 1d hook and 2 for the 2d hook; flag holds the overlay of the first or the
    // zoom of the second.
    struct View {
        int kind;
        COstData* data;
        int component;
        int flag;
    };
    std::vector<View> views;

private:
    CLoad saved_;
};

TEST_F(LoadSessionTest, UseFormatNamesFollowTheCount)
{
    std::vector<OpenFileInfo> records = binaryFiles(2, 3, 2);
    // Choice 3 builds the name from the format and the count: 7 gives "d07".
    loadOptions().nameIsFile = 3;
    loadOptions().count = 7;
    LoadSession s(3, records.data(), 2);
    s.Init();
    EXPECT_EQ(s.data_name, "d07");
    EXPECT_TRUE(s.FormatEditsEnabled());
    EXPECT_FALSE(s.NameEditEnabled());
    s.LoadOne();
    EXPECT_NE(space.FindData("d07"), nullptr);
    // The count goes up after a load, and the name for the next file is made from the new count.
    EXPECT_EQ(loadOptions().count, 8u);
    EXPECT_EQ(s.Current(), 1);
    EXPECT_EQ(s.data_name, "d08");
    s.LoadOne();
    EXPECT_NE(space.FindData("d08"), nullptr);
    EXPECT_TRUE(s.Ended());
    EXPECT_EQ(records[0].read_exit, 0);
    EXPECT_EQ(records[0].failed, 0);
}

TEST_F(LoadSessionTest, NameChoicesAndUnsafeFormats)
{
    std::vector<OpenFileInfo> records = binaryFiles(1, 3, 2);
    records[0].exam = 4;
    records[0].series = 12;
    records[0].image = 3;
    struct Case {
        int openType;
        int choice;
        // The format is text from the user. Passed to a printf call, "%s%n" would use arguments
        // that are not there, so any format without exactly one integer conversion becomes the
        // name as it stands.
        const char* format;
        unsigned count;
        const char* name;
        // Choice 2 falls back to 1 for open type 3, and the option itself is changed, not just the
        // name.
        int choiceAfter;
    } cases[] = {
        { 3, 1, "d%02d", 0, "f0.bin", 1 },
        { 3, 2, "d%02d", 0, "f0.bin", 1 }, // binary files have no scanner numbers
        { 1, 2, "d%02d", 0, "e4s012i003", 2 },
        { 3, 3, "slice_%03u", 42, "slice_042", 3 },
        { 3, 3, "%s%n", 1, "%s%n", 3 }, // not one integer conversion: the format itself
        { 3, 3, "a%db%d", 1, "a%db%d", 3 },
        { 3, 3, "plain", 5, "plain", 3 },
        { 3, 4, "d%02d", 0, "typed", 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.openType) + " " + std::to_string(c.choice) + " " + c.format);
        loadOptions().nameIsFile = c.choice;
        loadOptions().dataFormat = c.format;
        loadOptions().count = c.count;
        LoadSession s(c.openType, records.data(), 1);
        // Set before Init, which takes the name from this text under choice 4.
        s.nameEdit = "typed";
        s.Init();
        EXPECT_EQ(s.data_name, c.name);
        EXPECT_EQ(loadOptions().nameIsFile, c.choiceAfter);
    }
    // A volume's exam name leaves the image number out.
    records[0].desc.SetRes(3, 2, 5, 1, 1, 1);
    loadOptions().nameIsFile = 2;
    LoadSession s(1, records.data(), 1);
    s.Init();
    EXPECT_EQ(s.data_name, "e4s012");
}

TEST_F(LoadSessionTest, StackAxisFollowsTheFirstFile)
{
    // The files are stacked along the first axis after the last one in use, counted from 0 and
    // never below 2. If the last axis is already in use, the stack extends it: 2 files of 3 make
    // 6.
    struct Case {
        const char* what;
        int n;
        std::array<std::uint64_t, 6> res;
        int axis;
        std::array<std::uint64_t, 6> stack;
    } cases[] = {
        { "20 images", 20, { 256, 256, 1, 1, 1, 1 }, 2, { 256, 256, 20, 1, 1, 1 } },
        { "4 volumes", 4, { 128, 128, 30, 1, 1, 1 }, 3, { 128, 128, 30, 4, 1, 1 } },
        { "3 series", 3, { 8, 6, 5, 4, 1, 1 }, 4, { 8, 6, 5, 4, 3, 1 } },
        { "2 blocks", 2, { 8, 6, 1, 1, 1, 3 }, 5, { 8, 6, 1, 1, 1, 6 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<OpenFileInfo> records(c.n);
        for (OpenFileInfo& r : records)
            r.desc.SetTypeRes(kTypeI2, c.res[0], c.res[1], c.res[2], c.res[3], c.res[4], c.res[5]);
        LoadSession s(1, records.data(), c.n);
        s.ComputeStack();
        EXPECT_EQ(s.StackAxis(), c.axis);
        for (int a = 0; a < 6; ++a)
            EXPECT_EQ(s.StackRes(a), c.stack[a]) << a;
        EXPECT_EQ(s.StackRun(), c.n);
    }
    // A file of other x-y sizes ends the run.
    std::vector<OpenFileInfo> records(4);
    // The x sizes are 64, 64, 32, 64. The run ends at the third file, and the fourth is not picked
    // up again although it fits.
    for (int k = 0; k < 4; ++k)
        records[k].desc.SetTypeRes(kTypeI2, k == 2 ? 32 : 64, 64, 1, 1, 1, 1);
    LoadSession s(3, records.data(), 4);
    s.ComputeStack();
    EXPECT_EQ(s.StackRun(), 2);
    EXPECT_EQ(s.StackRes(2), 2u);
}

TEST_F(LoadSessionTest, ThreeFilesInStackMakeOneArrayAndOneView)
{
    std::vector<OpenFileInfo> records = binaryFiles(3, 64, 64);
    loadOptions().display[0] = 0;
    loadOptions().display[1] = 1;
    loadOptions().report = 1;
    LoadSession s(3, records.data(), 3);
    s.Init();
    ASSERT_TRUE(s.StackEnabled());
    s.LoadInStack();
    COstData* a = space.FindData("f0.bin");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(space.GetCount(), 1);
    EXPECT_EQ(a->GetRes(0), 64u);
    EXPECT_EQ(a->GetRes(1), 64u);
    EXPECT_EQ(a->GetRes(2), 3u);
    const std::vector<double> v = values(*a);
    // A plane has 64 * 64 = 4096 samples, so x = 9, y = 5 of file 1 is element 4096 + 320 + 9 =
    // 4425 with the value 1059.
    for (int k = 0; k < 3; ++k)
        for (int y : { 0, 5, 63 })
            for (int x : { 0, 9, 63 })
                EXPECT_EQ(v[static_cast<std::size_t>(k * 4096 + y * 64 + x)],
                    double(std::int16_t(k * 1000 + x + 10 * y)));
    // The stack is shown once as a whole, not once for each file.
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].kind, 1);
    EXPECT_EQ(views[0].data, a);
    EXPECT_EQ(views[0].component, 0);
    EXPECT_EQ(views[0].flag, 1);
    EXPECT_EQ(records[0].failed, 0);
    EXPECT_EQ(records[0].read_exit, 0);
    EXPECT_TRUE(s.Ended());
    EXPECT_TRUE(host->historyContains(records[2].path));
}

TEST_F(LoadSessionTest, StackLoadsOnlyTheMatchingRunAndReportsTheRest)
{
    std::vector<OpenFileInfo> records = binaryFiles(3, 16, 8);
    // The copy keeps a valid path, so its sizes alone keep it out of the stack.
    records.push_back(records[0]);
    records.back().desc.SetRes(8, 8, 1, 1, 1, 1); // other x size: after the run
    records.back().name = "extra";
    LoadSession s(3, records.data(), 4);
    s.Init();
    s.LoadInStack();
    COstData* a = space.FindData("f0.bin");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetRes(2), 3u);
    EXPECT_EQ(records[0].failed, 0);
    EXPECT_EQ(records[3].failed, 1);
    EXPECT_EQ(records[3].status, "not loaded: its sizes do not fit the stack");
    EXPECT_TRUE(host->historyContains("not loaded in stack"));
}

TEST_F(LoadSessionTest, FailedFileInStackRemovesTheStack)
{
    std::vector<OpenFileInfo> records = binaryFiles(3, 4, 4);
    // The record still describes 4 x 4 int16 samples, 32 bytes, but only 10 are left, so the
    // failure comes while the stack is being filled.
    std::filesystem::resize_file(records[1].path, 10);
    LoadSession s(3, records.data(), 3);
    s.Init();
    s.LoadInStack();
    EXPECT_EQ(space.GetCount(), 0);
    // The first record stands for the whole stack: it is marked failed and names the file at
    // fault, although its own data were readable.
    EXPECT_EQ(records[0].failed, 1);
    EXPECT_EQ(records[1].status, "read failed");
    EXPECT_EQ(records[0].status, "read failed: " + records[1].name);
    EXPECT_TRUE(views.empty());
}

TEST_F(LoadSessionTest, LoadAllGoesOnAfterAFailureAndQuitMarksReadExit)
{
    std::vector<OpenFileInfo> records = binaryFiles(3, 4, 4);
    std::filesystem::remove(records[1].path);
    loadOptions().display[0] = 0;
    loadOptions().display[2] = 1;
    LoadSession s(3, records.data(), 3);
    s.Init();
    s.LoadAll();
    // The missing second file costs only its own array; the files before and after it are loaded
    // and shown.
    EXPECT_EQ(space.GetCount(), 2);
    EXPECT_EQ(records[1].failed, 1);
    EXPECT_EQ(records[1].status, "can't open file 'f1.bin' for reading");
    EXPECT_EQ(records[2].failed, 0);
    EXPECT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].kind, 2);
    EXPECT_EQ(views[0].flag, 100);
    EXPECT_TRUE(s.Ended());

    LoadSession q(3, records.data(), 3);
    q.Init();
    // Skip moves on to the next file without loading the current one.
    q.Skip();
    EXPECT_EQ(q.Current(), 1);
    EXPECT_FALSE(q.Ended());
    q.Quit();
    EXPECT_TRUE(q.Ended());
    // Quit leaves its mark in the first record, although the session already stood at the second.
    EXPECT_EQ(records[0].read_exit, 1);
}

TEST_F(LoadSessionTest, AnEmptySelectionDoesNothing)
{
    // With a null record pointer and a count of 0, no call may touch a record; each has to return
    // without effect.
    LoadSession s(3, nullptr, 0);
    s.Init();
    s.LoadOne();
    s.Skip();
    s.LoadAll();
    s.LoadInStack();
    s.SetNameChoice(3);
    EXPECT_EQ(s.NextFile(), 0);
    EXPECT_EQ(space.GetCount(), 0);
    EXPECT_TRUE(views.empty());
}

TEST_F(LoadSessionTest, TextFilesCannotStack)
{
    // Default records will do, since the test asks only whether open type 4 allows a stack and
    // loads nothing.
    std::vector<OpenFileInfo> records(2);
    LoadSession s(4, records.data(), 2);
    s.Init();
    EXPECT_FALSE(s.StackEnabled());
}

} // namespace
} // namespace qv::test

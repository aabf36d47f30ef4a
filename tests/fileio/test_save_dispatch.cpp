// The dispatch of one Save by save type: chosen arrays written one per Save, nothing chosen,
// the workspace, and the type table.

#include "core/window_space.h"
#include "fileio/formats/save_dispatch.h"
#include "fileio/formats/save_options.h"
#include "tests/fileio/fileio_test_util.h"

#include <filesystem>

namespace qv::test {
namespace {

// Checks how one WriteFiles call turns selection marks into a single write. A test puts arrays or
// a window into the fixture's spaces, marks what is to be saved and passes a CSaveAs with a
// SaveDispatch. The save type picks the path: chosen arrays go out one per call while the
// SaveDispatch tells what comes next, a window goes to the windowWriter callback, and the
// workspace needs no mark.
class SaveDispatchTest : public FileioTest {
protected:
    SaveDispatchTest()
        : windowScope_(windows)
    {
    }
    // The values are first and -first, so the 8 bytes of a file tell which array was saved: beta
    // gives 2 and -2.
    COstData* array(const char* name, float first)
    {
        COstData* a = space.NewData(kTypeR4, 2, 1, 1, 1, 1, 1, name);
        static_cast<float*>(a->GetBuffer())[0] = first;
        static_cast<float*>(a->GetBuffer())[1] = -first;
        return a;
    }
    // Adds the save bit and keeps the other selection bits.
    static void choose(COstData* a) { a->SetSelection(a->GetSelection() | kSaveSelectionBit); }

    // Must stay declared before windowScope_, which is built from it: members are destroyed in
    // reverse order, so the space outlives the scope.
    CWindowSpace windows;

private:
    ScopedGlobalWindowSpace windowScope_;
};

TEST_F(SaveDispatchTest, ThreeChosenArraysAreWrittenOnePerSave)
{
    COstData* a = array("alpha", 1);
    COstData* b = array("beta", 2);
    COstData* c = array("gamma", 3);
    array("delta", 4); // not chosen
    choose(a);
    choose(b);
    choose(c);
    CSaveAs o;
    o.iqmp = 0;
    o.dtype = kTypeR4;
    SaveDispatch d;
    // The dots stand for further arrays after the named one: after alpha, both beta and gamma
    // wait; after beta, only gamma does. The last entry is not compared, since nothing is left to
    // name.
    const char* next[3] = { "beta ...", "gamma", "" };
    const bool more[3] = { true, true, false };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const char* names[3] = { "f0", "f1", "f2" };
        const std::string path = file(names[i]);
        ASSERT_EQ(WriteFiles(o, d, path), 1);
        EXPECT_EQ(d.moreToSave, more[i]);
        if (more[i]) {
            EXPECT_EQ(d.nameText, next[i]);
        }
        const std::vector<char> bytes = readFileBytes(path);
        ASSERT_EQ(bytes.size(), 8u);
        float v[2];
        std::memcpy(v, bytes.data(), 8);
        EXPECT_EQ(v[0], static_cast<float>(i + 1)); // alpha, beta, gamma in turn
        EXPECT_EQ(v[1], -static_cast<float>(i + 1));
    }
    // Three marks were set and one remains, so the last save does not leave the selection empty.
    EXPECT_EQ(space.CountSel(kSaveSelectionBit), 1);
}

TEST_F(SaveDispatchTest, NothingChosenFindsNoData)
{
    array("alpha", 1);
    CSaveAs o;
    SaveDispatch d;
    for (int type : { 0, 1, 4, 6 }) {
        // Cleared per type, so that the count of one below belongs to this call alone.
        host->warnings.clear();
        o.ftype = type;
        EXPECT_EQ(WriteFiles(o, d, file("x")), 0);
        ASSERT_EQ(host->warnings.size(), 1u);
        EXPECT_EQ(host->warnings[0], "can not find data");
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));
    // Window types without a window writer write nothing.
    o.ftype = 2;
    EXPECT_EQ(WriteFiles(o, d, file("x.bmp")), 0);
}

TEST_F(SaveDispatchTest, WindowWriterGetsTheFirstChosenWindow)
{
    WindowItem* w = windows.NewData();
    std::snprintf(w->name, sizeof w->name, "%s", "img");
    w->selection = static_cast<int>(kSaveSelectionBit);
    CSaveAs o;
    o.ftype = 2;
    SaveDispatch d;
    // No window type is -1, so the check for 2 also proves that the callback ran.
    int seenType = -1;
    std::string seenPath, seenName;
    d.windowWriter = [&](int type, const std::string& path, const std::string& name) {
        seenType = type;
        seenPath = path;
        seenName = name;
        return 1;
    };
    EXPECT_EQ(WriteFiles(o, d, "p.png"), 1);
    EXPECT_EQ(seenType, 2);
    EXPECT_EQ(seenPath, "p.png");
    EXPECT_EQ(seenName, "img");
}

TEST_F(SaveDispatchTest, WorkspaceTypeWritesTheWorkspace)
{
    array("alpha", 1);
    CSaveAs o;
    o.ftype = 5;
    SaveDispatch d;
    EXPECT_EQ(WriteFiles(o, d, file("w.ost")), 1);
    EXPECT_GT(std::filesystem::file_size(dir / "w.ost"), 0u);
}

TEST(SaveTypes, TableAndKinds)
{
    EXPECT_STREQ(kSaveTypes[2].filter, "windows bmp (*.bmp,*.jpg,*.gif,*.png)");
    // Types 2 and 3 select among windows and type 5, the workspace, selects nothing.
    const int kinds[7] = { 0x1FF, 0x1FF, 0xF0000, 0xF0000, 0x1FF, 0, 0x1FF };
    for (int t = 0; t < 7; ++t)
        EXPECT_EQ(SaveKindOf(t), kinds[t]) << t;
    EXPECT_EQ(SaveKindOf(7), 0);
}

} // namespace
} // namespace qv::test

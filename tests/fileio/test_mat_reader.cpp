// Version 7.3 MAT files read in the reader's child process, through the open dialog's header
// and data steps: damaged files (damaged_7_3.h) end in a refusal that names the variable or
// the file and the reason, with the other variables read; a reader that crashes, hangs,
// answers out of step or runs out of its memory on one variable costs that variable alone.

#include "core/data_space.h"
#include "fileio/formats/mat_reader_child.h"
#include "fileio/formats/matlab_files.h"
#include "fileio/formats/open_file_info.h"
#include "fileio/formats/open_options.h"
#include "tests/fileio/fileio_test_util.h"
#include "tests/support/peer.h"
#include "tests/support/recording_host.h"
#include "tests/veskar/damaged_7_3.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace qv::test {
namespace {

// The element type of a class read (real form).
ElementType typeOfClass(int32_t classId)
{
    static constexpr ElementType kTypes[] = { 9, 8, 0, 4, 1, 5, 2, 6 };
    return kTypes[classId - 6];
}

// The array the described variable became, with the library's test values.
::testing::AssertionResult readAsWritten(const CDataSpace& space, const ArraySpec& spec)
{
    const COstData* a = const_cast<CDataSpace&>(space).FindData(spec.name.c_str());
    if (!a)
        return ::testing::AssertionFailure() << spec.name << " not read";
    const ElementType type = typeOfClass(spec.classId) + (spec.complex ? 10 : 0);
    if (a->GetType() != type)
        return ::testing::AssertionFailure() << spec.name << " has type " << a->GetType();
    for (int d = 0; d < 6; ++d) {
        const uint64_t want = d < int(spec.dims.size()) ? uint64_t(spec.dims[d]) : 1;
        if (a->GetRes(d) != want)
            return ::testing::AssertionFailure()
                << spec.name << " size " << d << " is " << a->GetRes(d);
    }
    for (uint64_t i = 0; i < spec.elements(); ++i)
        for (int c = 0; c < (spec.complex ? 2 : 1); ++c)
            if (componentAt(*a, i, c) != expectedValue(spec.classId, i, c == 1))
                return ::testing::AssertionFailure()
                    << spec.name << " element " << i << " part " << c;
    return ::testing::AssertionSuccess();
}

class MatReaderTest : public ::testing::Test {
protected:
    MatReaderTest()
        : spaceScope_(space)
    {
        space.InitReservedData();
        space.SetUniqueNames();
        saved_ = matReaderSettings();
    }
    ~MatReaderTest() override
    {
        matReaderSettings() = saved_;
        unsetenv("QV_FAKE_READER");
    }

    // The open dialog's header step, then its data step; the statuses they leave.
    std::pair<std::string, std::string> open(const std::string& path)
    {
        COpen options;
        OpenFileInfo record;
        record.path = path;
        record.name = "f.mat";
        HeaderContext context { options, 5, {}, nullptr };
        MatlabFiles::OpenInfo(context, record);
        std::string status;
        MatlabFiles::ReadSelected(status, &record, 1, 0, {});
        return { context.status, status };
    }

    // Through the stand-in reader with the fault chosen, quick to give up on a silent one.
    void fake(const char* fault, int failures = 5)
    {
        matReaderSettings().program = QV_FAKE_VESKAR_READER;
        matReaderSettings().limits.wait = { 10, 100 };
        matReaderSettings().limits.failures = failures;
        setenv("QV_FAKE_READER", fault, 1);
    }

    CDataSpace space;
    RecordingHostScope host;
    TempDir dir;
    std::string status;

private:
    ScopedGlobalDataSpace spaceScope_;
    MatReaderSettings saved_;
};

class MatReaderDamage : public MatReaderTest, public ::testing::WithParamInterface<Damage> { };

TEST_P(MatReaderDamage, EndsInANamedRefusalWithTheOtherVariablesRead)
{
    const Damage& d = GetParam();
    const std::string path = (dir / "damaged.mat").string();
    ASSERT_TRUE(writeDamagedFile(path, d));
    const int before = space.GetCount();
    const auto [counted, read] = open(path);

    if (!d.variable) {
        const std::string reason = std::string(" (") + d.reason;
        EXPECT_EQ(counted.rfind("Error opening file: " + path + reason, 0), 0u) << counted;
        EXPECT_EQ(read.rfind("Error opening file: " + path + reason, 0), 0u) << read;
        EXPECT_EQ(space.GetCount(), before);
        return;
    }
    uint64_t bytes = 0;
    for (const ArraySpec& s : damageFixtureSpecs())
        if (s.name != d.variable)
            bytes += s.elements() * classBytes(s.classId) * (s.complex ? 2 : 1);
    EXPECT_EQ(counted, std::to_string(bytes) + " bytes in 4 out of 5 compatible array(s)");
    const std::string head = "Error reading array " + std::string(d.variable) + ": ";
    EXPECT_EQ(read.rfind(head + (d.reason ? d.reason : ""), 0), 0u) << read;
    const std::string tail = " (1 of 5 array(s) could not be read)";
    EXPECT_TRUE(read.size() > tail.size()
        && read.compare(read.size() - tail.size(), tail.size(), tail) == 0)
        << read;
    EXPECT_EQ(space.FindData(d.variable), nullptr);
    for (const ArraySpec& s : damageFixtureSpecs()) {
        if (s.name != d.variable) {
            EXPECT_TRUE(readAsWritten(space, s));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MatReaderDamage, ::testing::ValuesIn(damages()), CaseNamer());

// Every damage of the chunk index of a variable kept in chunks (chunks moved off their place,
// outside the array, onto each other, left out; their sizes, filters and addresses changed),
// for s (one dimension of chunks) and t (two): the open dialog's data step either names that
// variable as not read, or reads it exactly as written where the damage changed nothing HDF5
// reads; every other variable reads as written. Never a value other than the one written (the
// fill value of a chunk HDF5 can't find).
class MatReaderChunkIndex : public MatReaderTest,
                            public ::testing::WithParamInterface<const char*> { };

TEST_P(MatReaderChunkIndex, EveryDamageNamesItsVariableOrReadsItExactly)
{
    const std::string path = (dir / "chunks.mat").string();
    ASSERT_TRUE(writeChunkIndexFixture(path));
    const std::vector<char> sound = readFileBytes(path);
    const auto& specs = chunkIndexFixtureSpecs();
    auto clear = [&] {
        for (const ArraySpec& s : specs)
            if (COstData* a = space.FindData(s.name.c_str()))
                space.DelData(a);
    };
    ASSERT_EQ(open(path),
        std::make_pair(std::string("512 bytes in 4 out of 4 compatible array(s)"),
            std::string("reading complete")));
    for (const ArraySpec& s : specs)
        EXPECT_TRUE(readAsWritten(space, s));
    clear();

    const std::vector<ChunkIndexDamage> damages = chunkIndexDamages(sound, GetParam());
    ASSERT_GT(damages.size(), 300u);
    for (const ChunkIndexDamage& d : damages) {
        SCOPED_TRACE(d.what());
        const std::vector<char> bytes = damaged(sound, d);
        writeFileBytes(path, bytes.data(), bytes.size());
        MatlabFiles files(path, status);
        const bool refused = files.ReadFile(0) != 0;
        if (refused) {
            const std::string head = "Error reading array " + d.variable + ": ";
            const std::string tail = " (1 of 4 array(s) could not be read)";
            EXPECT_EQ(status.rfind(head, 0), 0u) << status;
            EXPECT_TRUE(status.size() > tail.size()
                && status.compare(status.size() - tail.size(), tail.size(), tail) == 0)
                << status;
            EXPECT_EQ(space.FindData(d.variable.c_str()), nullptr);
        } else {
            EXPECT_EQ(status, "reading complete");
        }
        for (const ArraySpec& s : specs) {
            if (!refused || s.name != d.variable) {
                EXPECT_TRUE(readAsWritten(space, s));
            }
        }
        clear();
    }
}

INSTANTIATE_TEST_SUITE_P(Variables, MatReaderChunkIndex, ::testing::Values("s", "t"),
    [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_F(MatReaderTest, AReaderThatFailsOnOneVariableCostsThatVariableAlone)
{
    struct Case {
        const char* fault;
        const char* reason; // after "the reader of PATH "
    };
    const Case cases[] = {
        // While the reader checks big, after the listing (as HDF5 fails on a damaged header).
        { "crash_header", "ended on signal 11 (Segmentation fault)" },
        { "hang_header", "gave no answer for 1 s" },
        // While it reads big's data.
        { "crash_data", "ended on signal 11 (Segmentation fault)" },
        { "hang", "gave no answer for 1 s" },
        { "out_of_step", "answered out of step" },
        { "exit0", "ended with exit code 0" },
    };
    const std::string path = (dir / "any.mat").string();
    ASSERT_TRUE(writeArrays(path, "w7.3", { { "x", 6, false, { 1, 1 } } }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        fake(c.fault);
        MatlabFiles files(path, status);
        EXPECT_EQ(files.ReadFile(0), 1);
        EXPECT_EQ(status,
            "Error reading array big: the reader of " + path + " " + c.reason
                + " (1 of 3 array(s) could not be read)");
        EXPECT_EQ(space.FindData("big"), nullptr);
        const COstData* a = space.FindData("a");
        const COstData* cv = space.FindData("c");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(cv, nullptr);
        EXPECT_EQ(a->GetRes(0), 2u);
        EXPECT_EQ(static_cast<const double*>(a->GetBuffer())[3], 4.0);
        EXPECT_EQ(cv->GetType(), 8);
        EXPECT_EQ(static_cast<const float*>(cv->GetBuffer())[1], 1.5f);
        space.DelData("a");
        space.DelData("c");
    }
}

TEST_F(MatReaderTest, ReadersThatKeepFailingGiveUpTheRestByName)
{
    const std::string path = (dir / "any.mat").string();
    ASSERT_TRUE(writeArrays(path, "w7.3", { { "x", 6, false, { 1, 1 } } }));
    fake("crash_always", 2);
    const int before = space.GetCount();
    MatlabFiles files(path, status);
    EXPECT_EQ(files.ReadFile(0), 1);
    const std::string crashed
        = ": the reader of " + path + " ended on signal 11 (Segmentation fault)";
    EXPECT_EQ(status,
        "Error reading array a" + crashed + "; Error reading array big" + crashed
            + "; Error reading array c: not read: its reader failed 2 times on this file (3 of 3 "
              "array(s) could not be read)");
    EXPECT_EQ(space.GetCount(), before);
}

// A reader that ends while it checks each variable in turn: each is refused with the reason,
// none read, and the read gives up after the failures allowed.
TEST_F(MatReaderTest, ReadersThatEndWhileTheyCheckEveryVariableNameEach)
{
    const std::string path = (dir / "any.mat").string();
    ASSERT_TRUE(writeArrays(path, "w7.3", { { "x", 6, false, { 1, 1 } } }));
    fake("crash_check_always", 5);
    const int before = space.GetCount();
    MatlabFiles files(path, status);
    EXPECT_EQ(files.ReadFile(0), 1);
    const std::string crashed
        = ": the reader of " + path + " ended on signal 11 (Segmentation fault)";
    EXPECT_EQ(status,
        "Error reading array a" + crashed + "; Error reading array big" + crashed
            + "; Error reading array c" + crashed + " (3 of 3 array(s) could not be read)");
    EXPECT_EQ(space.GetCount(), before);
}

TEST_F(MatReaderTest, AReaderThatCanNotListOrStartRefusesTheFile)
{
    const std::string path = (dir / "any.mat").string();
    ASSERT_TRUE(writeArrays(path, "w7.3", { { "x", 6, false, { 1, 1 } } }));
    fake("hang_listing");
    EXPECT_EQ(open(path),
        std::make_pair(
            "Error reading directory of file: " + path + " (its reader gave no answer for 1 s)",
            "Error reading directory of file: " + path + " (its reader gave no answer for 1 s)"));

    matReaderSettings().program = (dir / "no_such_reader").string();
    EXPECT_EQ(open(path).second,
        "Error opening file: " + path
            + " (its reader can not be started: CreateProcess: No such file or directory)");
    EXPECT_EQ(space.FindData("x"), nullptr);
}

// Files of many variables (an empty one among them) and of many chunks, complex ones too, read
// through the reader in runs of data: every value as written, and with the xy swap every
// plane turned.
TEST_F(MatReaderTest, ManyVariablesAndManyChunksReadAsWritten)
{
    const std::string many = (dir / "many.mat").string();
    const std::string chunks = (dir / "chunks.mat").string();
    ASSERT_TRUE(writeArrays(many, "w7.3", manyVariablesSpecs()));
    ASSERT_TRUE(writeArrays(chunks, "w7.3", manyChunksSpecs()));
    for (const auto& [path, specs] :
        { std::pair { many, &manyVariablesSpecs() }, std::pair { chunks, &manyChunksSpecs() } }) {
        MatlabFiles files(path, status);
        EXPECT_EQ(files.ReadFile(0), 0) << status;
        for (const ArraySpec& spec : *specs)
            EXPECT_TRUE(readAsWritten(space, spec));
    }
    space.DelData("w");
    MatlabFiles swapped(chunks, status);
    EXPECT_EQ(swapped.ReadFile(1), 0) << status;
    // w is 100 x 70 x 3 in the file: the array is 70 x 100 x 3, (x, y) from the file's (y, x).
    const COstData* w = space.FindData("w");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->GetType(), 19);
    ASSERT_EQ(w->GetRes(0), 70u);
    ASSERT_EQ(w->GetRes(1), 100u);
    ASSERT_EQ(w->GetRes(2), 3u);
    int wrong = 0;
    for (uint64_t z = 0; z < 3; ++z)
        for (uint64_t y = 0; y < 100; ++y)
            for (uint64_t x = 0; x < 70; ++x)
                for (int c = 0; c < 2; ++c)
                    wrong += componentAt(*w, x + 70 * (y + 100 * z), c)
                        != expectedValue(6, y + 100 * (x + 70 * z), c == 1);
    EXPECT_EQ(wrong, 0);
}

// "read success" only when something was read: a file of 64-bit integers alone (written, not
// read) or of nothing at all is a failure that says so, in every version.
TEST_F(MatReaderTest, AFileOfWhichNothingIsReadIsNoSuccess)
{
    struct Case {
        const char* mode;
        std::vector<ArraySpec> specs;
        const char* status;
    };
    const Case cases[] = {
        { "w7.3", { { "n", 14, false, { 2, 2 } }, { "u", 15, false, { 3, 1 } } },
            "nothing read: 0 out of 2 compatible array(s)" },
        { "wL", { { "n", 14, false, { 2, 2 } } }, "nothing read: 0 out of 1 compatible array(s)" },
        { "wL", {}, "nothing read: 0 out of 0 compatible array(s)" },
    };
    const int before = space.GetCount();
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const std::string path = (dir / ("none" + std::to_string(k++) + ".mat")).string();
        ASSERT_TRUE(writeArrays(path, c.mode, c.specs));
        EXPECT_EQ(open(path).second, c.status);
        EXPECT_EQ(space.GetCount(), before);
    }
}

TEST_F(MatReaderTest, AVariableThatNeedsMoreThanTheReadersMemoryIsRefused)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the reader runs without its memory limit under the address sanitizer";
#endif
    // 1024 x 4096 doubles, stored in chunks of 4096 x 1: a run of its data can't be less than
    // 4096 x 1024 elements (32 MiB), and the reader keeps two.
    const std::string path = (dir / "big.mat").string();
    ASSERT_TRUE(writeArrays(
        path, "w7.3", { { "v", 6, false, { 1024, 4096 } }, { "w", 12, false, { 3, 2 } } }));
    matReaderSettings().limits.dataLimit = std::uint64_t(48) << 20;
    MatlabFiles files(path, status);
    EXPECT_EQ(files.ReadFile(0), 1);
    EXPECT_EQ(status,
        "Error reading array v: it needs more memory than the reader may use (1 of 2 array(s) "
        "could "
        "not be read)");
    EXPECT_EQ(space.FindData("v"), nullptr);
    EXPECT_TRUE(readAsWritten(space, { "w", 12, false, { 3, 2 } }));

    // With the usual limit the same file reads whole.
    matReaderSettings().limits.dataLimit = 0;
    MatlabFiles again(path, status);
    EXPECT_EQ(again.ReadFile(0), 0) << status;
    EXPECT_TRUE(readAsWritten(space, { "v", 6, false, { 1024, 4096 } }));
}

} // namespace
} // namespace qv::test

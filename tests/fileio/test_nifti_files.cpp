// NIfTI files written by nibabel, read through the running converter by the header step
// (with its preview plane) and the data step: element types, 1 to 6 dimensions, spacings,
// scaling, colour, gzip, NIfTI-2, payloads over 64 KiB and 1 MiB, NaN and infinities.

#include "tests/fileio/nifti_test_util.h"
#include "tests/tessmar/nifti_case_list.h"

#include <cerrno>
#include <cstring>

#include <sys/wait.h>

namespace qv::test {
namespace {

class NiftiFiles : public NiftiTest {
protected:
    void makeCases(bool big = true)
    {
        const PeerResult r = runPython(
            "import runpy, sys; sys.argv = sys.argv[1:]; runpy.run_path(sys.argv[0], run_name='__main__')",
            { std::string(QV_TESSMAR_TESTS_DIR) + "/nifti_cases.py", dir.path().string(), big ? "big" : "" });
        ASSERT_EQ(r.exitCode, 0) << r.err;
        cases = ReadNiftiCases(dir.path());
        ASSERT_FALSE(cases.empty());
    }
    std::vector<NiftiCase> cases;
};

std::vector<char> Bytes(const COstData& d)
{
    const char* p = static_cast<const char*>(d.GetBuffer());
    return std::vector<char>(p, p + d.GetBytes());
}

TEST_F(NiftiFiles, EveryFileThroughOneConverterPerDialog)
{
    makeCases();
    // One converter for all header steps and one for all data steps, as in a load of many
    // files.
    std::string startStatus;
    NiftiReaderUse openUse(openDialogNifti(), startStatus, true);
    NiftiReaderUse loadUse(loadDialogNifti(), startStatus, true);
    for (const NiftiCase& c : cases) {
        SCOPED_TRACE(c.name);
        OpenFileInfo record;
        COstData plane;
        ASSERT_EQ(header(record, c.file, true, &plane), 1) << status;
        EXPECT_EQ(status, "header success");
        EXPECT_EQ(record.failed, 0);
        EXPECT_EQ(record.desc.GetType(), c.type);
        EXPECT_EQ(record.rgb, c.rgb);
        for (int a = 0; a < 6; ++a) {
            EXPECT_EQ(record.desc.GetRes(a), static_cast<std::uint64_t>(c.sizes[a]));
            EXPECT_FLOAT_EQ(record.desc.GetSpacingOf(a), c.spacings[a]);
        }
        if (!c.rgb) {
            ASSERT_NE(plane.GetBuffer(), nullptr);
            EXPECT_EQ(plane.GetRes(0), static_cast<std::uint64_t>(c.sizes[0]));
            EXPECT_EQ(plane.GetRes(2), 1u);
            const std::vector<char> got = Bytes(plane);
            ASSERT_LE(got.size(), c.expect.size());
            EXPECT_TRUE(std::equal(got.begin(), got.end(), c.expect.begin()));
        }
        plane.FreeData();

        LoadSession* session = nullptr;
        ASSERT_EQ(data(record, session), 1) << record.status;
        EXPECT_EQ(record.status, "read complete");
        if (c.rgb) {
            COstData* parts[3] = { space.FindData("a.r"), space.FindData("a.g"), space.FindData("a.b") };
            for (int k = 0; k < 3; ++k) {
                ASSERT_NE(parts[k], nullptr);
                EXPECT_EQ(parts[k]->GetType(), kTypeN1);
                const std::vector<char> got = Bytes(*parts[k]);
                ASSERT_EQ(got.size() * 3, c.expect.size());
                for (std::size_t i = 0; i < got.size(); ++i)
                    ASSERT_EQ(got[i], c.expect[3 * i + k]) << "part " << k << " element " << i;
                EXPECT_FLOAT_EQ(parts[k]->GetSpacingOf(1), c.spacings[1]);
                space.DelData(parts[k]);
            }
        } else {
            COstData* a = space.FindData("a");
            ASSERT_NE(a, nullptr);
            ASSERT_EQ(session->target, a);
            EXPECT_EQ(a->GetType(), c.type);
            for (int k = 0; k < 6; ++k) {
                EXPECT_EQ(a->GetRes(k), static_cast<std::uint64_t>(c.sizes[k]));
                EXPECT_FLOAT_EQ(a->GetSpacingOf(k), c.spacings[k]);
            }
            // Byte equality: NaN and infinities arrive as stored.
            EXPECT_TRUE(Bytes(*a) == c.expect);
            space.DelData(a);
        }
    }
}

TEST_F(NiftiFiles, HeaderOnlyWithoutPreviewAndAFailedFileBetweenGoodOnes)
{
    makeCases(false);
    RecordingHost& h = *host;
    std::string startStatus;
    NiftiReaderUse use(openDialogNifti(), startStatus, true);
    const NiftiCase& c = cases.front();
    OpenFileInfo record;
    // Preview off: no data reply, so the next request follows the header directly.
    ASSERT_EQ(header(record, c.file, false), 1) << status;
    EXPECT_EQ(record.desc.GetRes(0), static_cast<std::uint64_t>(c.sizes[0]));
    // A file the converter can't read: its text, and the converter serves the next file.
    OpenFileInfo missing;
    EXPECT_EQ(header(missing, file("no_such.nii"), true), 0);
    EXPECT_NE(status.find("can't read NIfTI header"), std::string::npos) << status;
    EXPECT_EQ(missing.failed, 1);
    EXPECT_EQ(missing.desc.GetRes(0), 0u);
    OpenFileInfo again;
    ASSERT_EQ(header(again, c.file, true), 1) << status;
    // The library's diagnostic reached the history through the converter's error pipe, and
    // the start line named the program.
    StopNiftiReader(openDialogNifti());
    EXPECT_TRUE(h.historyContains("tessmar: ")) << h.historyLog();
    EXPECT_TRUE(h.historyContains("no_such.nii"));
    EXPECT_TRUE(h.historyContains(QV_TESSMAR_PROGRAM));
}

TEST_F(NiftiFiles, MissingProgramGivesTheSystemText)
{
    niftiReaderSettings().program = file("no_converter_here");
    OpenFileInfo record;
    EXPECT_EQ(header(record, file("x.nii"), true), 0);
    EXPECT_EQ(status, "CreateProcess: " + std::string(std::strerror(ENOENT)));
    std::string startStatus;
    EXPECT_THROW(StartNiftiReader(openDialogNifti(), startStatus), int);
    EXPECT_EQ(startStatus, status);
    EXPECT_EQ(openDialogNifti(), nullptr);
    LoadSession* session = nullptr;
    EXPECT_EQ(data(record, session), 0);
    EXPECT_EQ(record.status, status);
    EXPECT_EQ(space.FindData("a"), nullptr);
}

TEST_F(NiftiFiles, StopReapsTheConverter)
{
    std::string startStatus;
    StartNiftiReader(loadDialogNifti(), startStatus);
    const pid_t pid = loadDialogNifti()->Pid();
    ASSERT_GT(pid, 0);
    StopNiftiReader(loadDialogNifti());
    // No zombie is left: the child is gone from the process table.
    errno = 0;
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

} // namespace
} // namespace qv::test

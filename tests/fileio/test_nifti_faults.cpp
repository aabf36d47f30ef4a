// The pipe reader against a converter that misbehaves: wrong magic numbers, truncated
// replies, lying byte counts, a stall, exit code 1 and noise on standard error give the
// reader's texts without a crash, later requests to the same reader fail, and a slow but
// steady payload over 64 KiB never times out.

#include "tests/fileio/nifti_test_util.h"

#include <cstdlib>

namespace qv::test {
namespace {

class NiftiFaults : public NiftiTest {
protected:
    NiftiFaults()
        : NiftiTest(QV_FAKE_TESSMAR)
    {
        // A quick time-out: 150 polls of 10 ms without new bytes (long enough for a start
        // on a busy machine).
        niftiReaderSettings().limits = { 10, 150 };
    }
    void fault(const char* name) { setenv("QV_FAKE_TESSMAR", name, 1); }
};

TEST_F(NiftiFaults, HeaderStepTextsAndTheNextRequestFails)
{
    struct Case {
        const char* fault;
        const char* text;
    };
    const Case cases[] = {
        { "magic", "pipe magic number error" },
        { "truncated", "pipe timeout" },
        { "lying", "pipe data size error" },
        { "short_data", "pipe timeout" },
        { "data_magic", "pipe magic number error" },
        { "exit1", "reader error exit" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        fault(c.fault);
        std::string startStatus;
        NiftiReaderUse use(openDialogNifti(), startStatus, true);
        OpenFileInfo record;
        COstData plane;
        EXPECT_EQ(header(record, file("f.nii"), true, &plane), 0);
        EXPECT_EQ(status, c.text);
        EXPECT_EQ(record.failed, 1);
        EXPECT_EQ(plane.GetBuffer(), nullptr);
        // The converter was ended; its reader stays until stopped, and every later request
        // through it fails (the write fails, or the wait finds the converter gone).
        OpenFileInfo next;
        EXPECT_EQ(header(next, file("g.nii"), true, &plane), 0);
        EXPECT_TRUE(status == "WriteFile(file_path) error" || status == "reader error exit") << status;
    }
}

TEST_F(NiftiFaults, DataStepTextsLeaveNoArray)
{
    struct Case {
        const char* fault;
        const char* text;
    };
    const Case cases[] = {
        { "magic", "pipe magic number error" },
        { "lying", "pipe data size error" },
        { "short_data", "pipe timeout" },
        { "data_magic", "pipe magic number error" },
        { "exit1", "reader error exit" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        fault(c.fault);
        std::string startStatus;
        NiftiReaderUse use(loadDialogNifti(), startStatus, true);
        OpenFileInfo record;
        LoadSession* session = nullptr;
        EXPECT_EQ(data(record, session), 0);
        EXPECT_EQ(record.status, c.text);
        EXPECT_EQ(record.failed, 1);
        EXPECT_EQ(space.FindData("a"), nullptr);
        EXPECT_EQ(session->target, nullptr);
        // A later request on the same reader: the write fails as "pipe error", or the reply
        // wait finds the converter gone.
        EXPECT_EQ(data(record, session), 0);
        EXPECT_TRUE(record.status == "pipe error" || record.status == "reader error exit") << record.status;
    }
}

TEST_F(NiftiFaults, ErrorOutputGoesToTheHistoryNotIntoTheReply)
{
    fault("noise");
    OpenFileInfo record;
    COstData plane;
    ASSERT_EQ(header(record, file("f.nii"), true, &plane), 1) << status;
    ASSERT_NE(plane.GetBuffer(), nullptr);
    EXPECT_EQ(static_cast<float*>(plane.GetBuffer())[11], 16.5f);
    EXPECT_FLOAT_EQ(record.desc.GetSpacingOf(1), 2.0f);
    plane.FreeData();
    EXPECT_TRUE(host->historyContains("tessmar: fake diagnostic 0"));
    EXPECT_TRUE(host->historyContains("tessmar: fake diagnostic 49"));
}

TEST_F(NiftiFaults, SlowSteadyPayloadNeverTimesOut)
{
    fault("slow");
    std::string startStatus;
    NiftiReaderUse use(loadDialogNifti(), startStatus, true);
    NiftiPipeReader& reader = *loadDialogNifti();
    // A header-only request first, so that the converter is up and waiting.
    char message[256] = {};
    reader.SendRequest(file("f.nii"), message, sizeof message, 1, 0);
    NiftiPipeHeader first;
    reader.ReadHeader(first);
    ASSERT_EQ(first.error, 0) << first.text;
    // 64 pieces 10 ms apart, with an idle limit of 25 polls of 2 ms: the whole transfer
    // takes far longer than the limit, but bytes keep coming.
    reader.limits = { 2, 25 };
    OpenFileInfo record;
    LoadSession* session = nullptr;
    ASSERT_EQ(data(record, session), 1) << record.status;
    COstData* a = space.FindData("a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->GetCount(), 65536u);
    const float* v = static_cast<const float*>(a->GetBuffer());
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[65535], 1.5f * 65535);
    EXPECT_EQ(v[4097], 1.5f * 4097);
}

TEST_F(NiftiFaults, ReaderCallsOnADeadConverterRaiseNoSignal)
{
    fault("exit1");
    NiftiPipeReader reader;
    reader.program = QV_FAKE_TESSMAR;
    reader.limits = { 10, 150 };
    char message[256] = {};
    reader.Start(message, sizeof message);
    reader.SendRequest("/x.nii", message, sizeof message, 1, 2);
    EXPECT_THROW(
        try { reader.WaitForData(328); } catch (const NiftiPipeError& e) {
            EXPECT_STREQ(e.what(), "reader error exit");
            throw;
        },
        NiftiPipeError);
    // The converter is gone: the write fails with a message instead of ending this program.
    EXPECT_THROW(reader.SendRequest("/y.nii", message, sizeof message, 1, 2), NiftiPipeError);
    EXPECT_STREQ(message, "WriteFile(file_path) error");
    reader.Stop();
    EXPECT_FALSE(reader.Running());
    // Requests after Stop fail cleanly too.
    EXPECT_THROW(reader.SendRequest("/z.nii", message, sizeof message, 1, 2), NiftiPipeError);
}

} // namespace
} // namespace qv::test

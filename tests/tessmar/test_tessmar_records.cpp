// tessmar as a program: request records in on standard input, the reply records' bytes out
// on standard output, diagnostics on standard error only, and the exit codes.

#include "tests/support/peer.h"
#include "tests/support/special_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qv::test {
namespace {

std::string U32(std::uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

std::string Request(int command, int mode, const std::string& path, std::uint32_t magic = 0x5dad2f32u)
{
    return U32(magic) + U32(static_cast<std::uint32_t>(command)) + U32(static_cast<std::uint32_t>(mode))
        + U32(static_cast<std::uint32_t>(path.size())) + path;
}

std::string Stop()
{
    return Request(0, 0, "");
}

std::uint32_t At(const std::vector<char>& b, std::size_t offset)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(b.at(offset + i));
    return v;
}

float FloatAt(const std::vector<char>& b, std::size_t offset)
{
    const std::uint32_t bits = At(b, offset);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

std::string TextAt(const std::vector<char>& b, std::size_t offset)
{
    return std::string(b.data() + offset + 72);
}

struct ProgramRun {
    int exitCode = -1;
    std::vector<char> out;
    std::string err;
};

// Runs tessmar with the requests as its standard input; its standard output is a file, or a
// pipe (as the program gives it) read here to its end.
ProgramRun RunTessmar(const TempDir& dir, const std::string& requests, bool pipeOut = false)
{
    writeFileBytes(dir / "in", requests.data(), requests.size());
    const std::string in = (dir / "in").string(), out = (dir / "out").string(), err = (dir / "err").string();
    int replies[2] = { -1, -1 };
    if (pipeOut && pipe2(replies, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    if (pipeOut)
        posix_spawn_file_actions_adddup2(&actions, replies[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = QV_TESSMAR_PROGRAM;
    char* argv[] = { program.data(), nullptr };
    pid_t pid = -1;
    ProgramRun run;
    const bool started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (pipeOut) {
        close(replies[1]);
        char bytes[4096];
        for (ssize_t got; started && (got = read(replies[0], bytes, sizeof bytes)) != 0;) {
            if (got > 0)
                run.out.insert(run.out.end(), bytes, bytes + got);
            else if (errno != EINTR)
                break;
        }
        close(replies[0]);
    }
    if (started) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (!pipeOut)
        run.out = readFileBytes(dir / "out");
    const std::vector<char> e = readFileBytes(dir / "err");
    run.err.assign(e.begin(), e.end());
    return run;
}

class TessmarRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        // int16, 4 x 3 x 2, spacings 0.5, 1.25, 2; value = x + 10 y + 100 z - 7.
        const PeerResult r = runPython(R"(
import sys, numpy as np, nibabel as nb
z, y, x = np.indices((2, 3, 4))
a = np.ascontiguousarray((x + 10 * y + 100 * z - 7).astype(np.int16).transpose(2, 1, 0))
img = nb.Nifti1Image(a, np.eye(4), dtype=np.int16)
img.header.set_zooms((0.5, 1.25, 2.0))
nb.save(img, sys.argv[1] + '/v.nii')
)", { dir.path().string() });
        ASSERT_EQ(r.exitCode, 0) << r.err;
        file = (dir / "v.nii").string();
    }
    static std::int16_t Value(int x, int y, int z) { return static_cast<std::int16_t>(x + 10 * y + 100 * z - 7); }

    TempDir dir;
    std::string file;
};

TEST_F(TessmarRecords, HeaderAndDataReplyBytes)
{
    const ProgramRun run = RunTessmar(dir, Request(1, 2, file) + Stop());
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.out.size(), 328u + 4 + 48);
    EXPECT_EQ(At(run.out, 0), 0x3fff2d85u);
    const std::uint32_t sizes[6] = { 4, 3, 2, 1, 1, 1 };
    const float spacings[6] = { 0.5f, 1.25f, 2.0f, 1, 1, 1 };
    for (int a = 0; a < 6; ++a) {
        EXPECT_EQ(At(run.out, 4 + 4 * a), sizes[a]);
        EXPECT_EQ(FloatAt(run.out, 28 + 4 * a), spacings[a]);
    }
    EXPECT_EQ(At(run.out, 52), 1u); // i2
    EXPECT_EQ(At(run.out, 60), 48u); // data bytes
    EXPECT_EQ(At(run.out, 64), 0u); // rgb
    EXPECT_EQ(At(run.out, 68), 0u); // error
    EXPECT_EQ(run.out[72], 0);
    EXPECT_EQ(At(run.out, 328), 0x363dc24au);
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                std::int16_t v;
                std::memcpy(&v, run.out.data() + 332 + 2 * (x + 4 * y + 12 * z), 2);
                EXPECT_EQ(v, Value(x, y, z)) << x << "," << y << "," << z;
            }
}

// Into a pipe a plain file's data goes from the file to the pipe without passing through the
// program: the replies must be the bytes the program writes itself into a file, for every
// mode.
TEST_F(TessmarRecords, RepliesIntoAPipeAreTheSame)
{
    const std::string requests = Request(1, 2, file) + Request(1, 1, file) + Request(1, 0, file) + Stop();
    const ProgramRun written = RunTessmar(dir, requests);
    const ProgramRun piped = RunTessmar(dir, requests, true);
    EXPECT_EQ(written.exitCode, 0);
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.out.size(), 2 * (328u + 4) + 48 + 24 + 328); // data, first plane, header
    EXPECT_EQ(piped.out, written.out);
}

TEST_F(TessmarRecords, ModesFailuresAndTheNextRequest)
{
    // Header only, a missing file, an unknown mode, the preview plane, then the end of the
    // input without a stop record.
    const std::string missing = (dir / "missing.nii").string();
    const ProgramRun run = RunTessmar(dir, Request(1, 0, file) + Request(1, 1, missing) + Request(1, 7, file)
            + Request(1, 1, file));
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.out.size(), 4 * 328u + 4 + 24);
    // Mode 0: the next reply follows the header directly.
    EXPECT_EQ(At(run.out, 60), 48u);
    EXPECT_EQ(At(run.out, 68), 0u);
    EXPECT_EQ(At(run.out, 328), 0x3fff2d85u);
    EXPECT_EQ(At(run.out, 328 + 68), 1u);
    EXPECT_NE(TextAt(run.out, 328).find("missing.nii"), std::string::npos);
    EXPECT_EQ(At(run.out, 656 + 68), 1u);
    EXPECT_EQ(TextAt(run.out, 656), "bad request mode");
    // Mode 1: the first x-y plane (12 values), while the header keeps all sizes.
    EXPECT_EQ(At(run.out, 984 + 12), 2u);
    EXPECT_EQ(At(run.out, 984 + 60), 24u);
    EXPECT_EQ(At(run.out, 1312), 0x363dc24au);
    std::int16_t last;
    std::memcpy(&last, run.out.data() + 1316 + 22, 2);
    EXPECT_EQ(last, Value(3, 2, 0));
    // The library's complaint about the missing file went to standard error only.
    EXPECT_NE(run.err.find("missing.nii"), std::string::npos);
}

TEST_F(TessmarRecords, BrokenRequestsEndTheProgramWithCode1)
{
    struct Case {
        const char* what;
        std::string requests;
        const char* text;
    };
    const Case cases[] = {
        { "wrong magic", Request(1, 2, file, 0x5dad2f33u) + Request(1, 2, file), "request magic number error" },
        { "unknown command", Request(3, 2, file) + Request(1, 2, file), "unknown request command" },
        { "empty path", Request(1, 2, "") + Request(1, 2, file), "bad request path length" },
        { "path beyond PATH_MAX", Request(1, 2, std::string(PATH_MAX + 1, 'a')), "bad request path length" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = RunTessmar(dir, c.requests);
        EXPECT_EQ(run.exitCode, 1);
        ASSERT_EQ(run.out.size(), 328u); // one error reply, nothing served after it
        EXPECT_EQ(At(run.out, 68), 1u);
        EXPECT_EQ(TextAt(run.out, 0), c.text);
    }
    // A truncated path: the input ends inside the request.
    const std::string cut = Request(1, 2, file).substr(0, 20);
    const ProgramRun run = RunTessmar(dir, cut);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.empty());
}

TEST_F(TessmarRecords, AShortFileIsAnErrorReplyBeforeAnyData)
{
    // The same file with its last value cut off: the header promises 48 bytes the file does
    // not hold, so the reply says so instead of starting a data reply it can't finish.
    std::vector<char> bytes = readFileBytes(file);
    bytes.resize(bytes.size() - 2);
    const std::string shortFile = (dir / "short.nii").string();
    writeFileBytes(shortFile, bytes.data(), bytes.size());
    const ProgramRun run = RunTessmar(dir, Request(1, 2, shortFile) + Request(1, 1, shortFile) + Stop());
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.out.size(), 328u + 328 + 4 + 24);
    EXPECT_EQ(At(run.out, 68), 1u);
    EXPECT_EQ(TextAt(run.out, 0), "the file holds less data than its header gives");
    // The first plane is all there: the preview of the same file still works.
    EXPECT_EQ(At(run.out, 328 + 68), 0u);
    EXPECT_EQ(At(run.out, 656), 0x363dc24au);
}

// A single file's data offset inside its header (the library would read from the header's end
// instead, the image shifted), at or past the end of the file, or not a number is refused with
// the reason, as nibabel refuses such a file; the header's own offset (352) reads. Version 2
// headers alike (their data start at 544 at the earliest).
TEST_F(TessmarRecords, ADataOffsetInsideTheHeaderOrPastTheFileIsRefused)
{
    const PeerResult made = runPython(R"(
import sys, numpy as np, nibabel as nb
a = np.arange(12, dtype=np.float32).reshape(3, 4, order='F')
nb.save(nb.Nifti2Image(a, np.eye(4)), sys.argv[1] + '/v2.nii')
)", { dir.path().string() });
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::vector<char> one = readFileBytes(file), two = readFileBytes(dir / "v2.nii");
    ASSERT_EQ(one.size(), 352u + 48);
    ASSERT_EQ(two.size(), 544u + 48);
    float offset1 = 0;
    std::int64_t offset2 = 0;
    std::memcpy(&offset1, one.data() + 108, 4);
    std::memcpy(&offset2, two.data() + 168, 8);
    ASSERT_EQ(offset1, 352.0f);
    ASSERT_EQ(offset2, 544);
    struct Case {
        bool version2;
        double offset;
        const char* says; // "" when the file reads
    };
    const Case cases[] = {
        { false, 352, "" },
        { false, -352, "the NIfTI data offset -352 is inside the header (the data of a single file start at 352)" },
        { false, 0, "the NIfTI data offset 0 is inside the header (the data of a single file start at 352)" },
        { false, 351, "the NIfTI data offset 351 is inside the header (the data of a single file start at 352)" },
        { false, 348, "the NIfTI data offset 348 is inside the header (the data of a single file start at 352)" },
        { false, 400, "the NIfTI data offset 400 is past the end of the file (400 bytes)" },
        { false, 1e6, "the NIfTI data offset 1000000 is past the end of the file (400 bytes)" },
        { false, NAN, "the NIfTI data offset is not a number" },
        { true, 544, "" },
        { true, 540, "the NIfTI data offset 540 is inside the header (the data of a single file start at 544)" },
        { true, -544, "the NIfTI data offset -544 is inside the header (the data of a single file start at 544)" },
        { true, 592, "the NIfTI data offset 592 is past the end of the file (592 bytes)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + (c.version2 ? " (version 2)" : ""));
        std::vector<char> bytes = c.version2 ? two : one;
        if (c.version2) {
            const auto v = static_cast<std::int64_t>(c.offset);
            std::memcpy(bytes.data() + 168, &v, 8);
        } else {
            const auto v = static_cast<float>(c.offset);
            std::memcpy(bytes.data() + 108, &v, 4);
        }
        const std::string patched = (dir / "patched.nii").string();
        writeFileBytes(patched, bytes.data(), bytes.size());
        const ProgramRun run = RunTessmar(dir, Request(1, 2, patched) + Stop());
        EXPECT_EQ(run.exitCode, 0);
        ASSERT_GE(run.out.size(), 328u);
        EXPECT_EQ(At(run.out, 68), *c.says ? 1u : 0u);
        EXPECT_EQ(TextAt(run.out, 0), c.says);
        if (*c.says) {
            EXPECT_EQ(run.out.size(), 328u); // no data reply
        } else {
            // The data: the file's bytes from the offset on, the last element included.
            ASSERT_EQ(run.out.size(), 328u + 4 + 48);
            EXPECT_TRUE(std::equal(run.out.begin() + 332, run.out.end(),
                bytes.begin() + static_cast<std::ptrdiff_t>(c.offset)));
        }
    }
}

// A pipe, a device or a kernel file under a header's name, or under the image half of a
// header/image pair, is refused at once with its name and kind, and the next request is
// served; nothing waits on the pipe (a wait would end by the test's time limit).
TEST_F(TessmarRecords, PipesDevicesAndKernelFilesAreRefusedWithTheirName)
{
    const PeerResult r = runPython(R"(
import sys, numpy as np, nibabel as nb
a = np.arange(24, dtype=np.int16).reshape(4, 3, 2)
nb.save(nb.Nifti1Pair(a, np.eye(4)), sys.argv[1] + '/pair.hdr')
nb.save(nb.Nifti1Pair(a, np.eye(4)), sys.argv[1] + '/good.hdr')
)", { dir.path().string() });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::filesystem::remove(dir / "pair.img");
    ASSERT_EQ(mkfifo((dir / "pair.img").c_str(), 0600), 0);
    ASSERT_EQ(MakeSpecialFiles(dir.path(), ".nii").size(), 3u);
    const std::string d = dir.path().string() + "/";
    struct Case {
        std::string path;
        std::string text;
    };
    const Case cases[] = {
        { d + "pair.hdr", d + "pair.img is a pipe: not read" },
        { d + "pipe.nii", d + "pipe.nii is a pipe: not read" },
        { d + "null.nii", d + "null.nii is a device: not read" },
        { d + "status.nii", d + "status.nii is a kernel file: not read" },
    };
    std::string requests;
    for (const Case& c : cases)
        requests += Request(1, 2, c.path);
    const ProgramRun run = RunTessmar(dir, requests + Request(1, 2, d + "good.hdr") + Stop());
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.out.size(), 5 * 328u + 4 + 48);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(At(run.out, 328 * i + 68), 1u) << cases[i].path;
        EXPECT_EQ(TextAt(run.out, 328 * i), cases[i].text);
    }
    EXPECT_EQ(At(run.out, 328 * 4 + 68), 0u);
    EXPECT_EQ(At(run.out, 328 * 5), 0x363dc24au);
}

TEST_F(TessmarRecords, StopRecordEndsTheWork)
{
    const ProgramRun run = RunTessmar(dir, Stop() + Request(1, 2, file));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.empty());
}

} // namespace
} // namespace qv::test

/*
 * Writes arbitrary bytes to a temporary file, reads that file as a workspace and aborts the
 * process as soon as a result breaks one of the checks. WorkspaceFile is given nothing but the
 * path, so the host, the data space and the views are installed around it before Read runs. The
 * stub views accept each section and the stub look skips its own text, so reading can go on to
 * what follows. After the read the arrays left in the space are examined, then a second reader
 * runs the info path over the same file.
 */
#include "tests/fileio/fuzz/workspace_input.h"

#include "core/data_space.h"
#include "core/host.h"
#include "core/option_reader.h"
#include "fileio/formats/workspace_file.h"
#include "fileio/formats/workspace_views.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace qv::test {
namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

class SkippingLook : public WorkspaceLook {
public:
    void ScanfLook(OptionReader& reader) override
    {
        // Takes a token before the first test, so the key current on entry is passed over.
        do
            reader.NextToken(1);
        while (!reader.IsKey("endlook"));
    }
    int ScanfWindowLevel(OptionReader& reader) override
    {
        float value = 0;
        return reader.ScanFloat("window=", value);
    }
};

class AcceptingViews : public WorkspaceViews {
public:
    int ViewCount() override { return 0; }
    bool ViewRecord(int, WorkspaceViewOut&) override { return false; }
    bool IsShown(const COstData*) override { return false; }
    std::unique_ptr<WorkspaceLook> NewLook(int) override
    {
        return std::make_unique<SkippingLook>();
    }
    bool Display(const WorkspaceViewIn& section, std::unique_ptr<WorkspaceLook>) override
    {
        // Entries may be null; asking the others for their type makes a dangling pointer show
        // under a memory checker.
        for (COstData* a : section.arrays)
            if (a)
                check(a->GetType() >= 0);
        return true;
    }
};

} // namespace

void RunWorkspaceInput(const std::uint8_t* data, std::size_t size)
{
    char path[] = "/tmp/qv_workspace_input_XXXXXX";
    const int fd = mkstemp(path);
    check(fd >= 0);
    std::FILE* f = fdopen(fd, "wb");
    check(f != nullptr);
    // An empty input skips fwrite, so data may be null when size is 0.
    check(size == 0 || std::fwrite(data, 1, size, f) == size);
    // Closing flushes the buffered bytes, which must be in the file before the reader opens it by
    // name.
    std::fclose(f);

    Host quiet;
    ScopedHost hostScope(quiet);
    CDataSpace space;
    space.InitReservedData();
    space.SetUniqueNames();
    ScopedGlobalDataSpace spaceScope(space);
    AcceptingViews views;
    WorkspaceViews* previous = setWorkspaceViews(&views);

    WorkspaceFile file(path);
    const int result = file.Read();
    check(result == 0 || result == 1);
    static const char* const kMessages[]
        = { "read complete", "invalid header", "alloc error", "read error", "ostrel load failed" };
    bool known = false;
    for (const char* m : kMessages)
        known = known || file.Message() == m;
    check(known);
    for (int i = 0; i < space.GetCount(); ++i) {
        COstData* a = space.GetData(i);
        check(a && (a->GetBytes() == 0 || a->GetBuffer() != nullptr));
        // Touch the last byte: the buffer must hold what the sizes say.
        if (a->GetBytes())
            static_cast<volatile char*>(a->GetBuffer())[a->GetBytes() - 1] = 0;
    }
    WorkspaceFile info(path);
    const int header = info.OpenInfo();
    check(header == 0 || header == 1);

    // views is a local, so the earlier pointer has to be back before this function returns.
    setWorkspaceViews(previous);
    std::remove(path);
}

} // namespace qv::test

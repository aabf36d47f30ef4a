/*
 * Gives a workspace test its own data space, host and view side, installed for the life of the
 * fixture. FakeViews answers ViewCount and ViewRecord from out, which a test fills beforehand.
 * NewLook hands out a FakeLook, and Display files what that look scanned in restored and adds the
 * section's arrays to shown, so IsShown reports them from then on.
 */
#pragma once
// Shared set-up of the workspace tests: a fresh data space, a recording host that also holds
// history lines, and a fake view side that keeps what the workspace writes and restores.

#include "core/data_space.h"
#include "core/option_reader.h"
#include "fileio/formats/workspace_file.h"
#include "fileio/formats/workspace_views.h"
#include "tests/support/peer.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qv::test {

class HistoryHost : public RecordingHost {
public:
    std::vector<std::string> lines;
    int historyLineCount() override { return static_cast<int>(lines.size()); }
    // at() throws on an index outside lines, so a wrong index ends the test instead of reading
    // past the end.
    std::string historyLine(int index) override { return lines.at(index); }
};

// A look that keeps the words of its block and the old window-level keys it was given.
class FakeLook : public WorkspaceLook {
public:
    std::vector<std::string> words;
    float window = 0, level = 0;
    void ScanfLook(OptionReader& reader) override
    {
        // endlook is the only way out, so a block given to this look must contain it; the key
        // itself is not kept.
        for (;;) {
            reader.NextToken(1);
            if (reader.IsKey("endlook"))
                return;
            words.emplace_back(reader.GetToken());
        }
    }
    int ScanfWindowLevel(OptionReader& reader) override
    {
        // The second scan runs only when the first finds no window= key, so one call takes at most
        // one of the two.
        return reader.ScanFloat("window=", window) || reader.ScanFloat("level=", level);
    }
};

struct RestoredView {
    WorkspaceViewIn section;
    std::vector<std::string> lookWords;
    float window = 0, level = 0;
};

class FakeViews : public WorkspaceViews {
public:
    std::vector<WorkspaceViewOut> out; // what the writer asks for
    std::vector<RestoredView> restored;
    std::vector<const COstData*> shown;
    bool failLooks = false;

    int ViewCount() override { return static_cast<int>(out.size()); }
    bool ViewRecord(int index, WorkspaceViewOut& record) override
    {
        record = out.at(index);
        return true;
    }
    bool IsShown(const COstData* array) override
    {
        for (const COstData* a : shown)
            if (a == array)
                return true;
        return false;
    }
    std::unique_ptr<WorkspaceLook> NewLook(int) override
    {
        if (failLooks)
            return nullptr;
        return std::make_unique<FakeLook>();
    }
    bool Display(const WorkspaceViewIn& section, std::unique_ptr<WorkspaceLook> look) override
    {
        // The look must be one made by NewLook and not null. It dies with this call, so its words
        // are copied out first.
        auto* fake = static_cast<FakeLook*>(look.get());
        restored.push_back({ section, fake->words, fake->window, fake->level });
        for (COstData* a : section.arrays)
            if (a)
                shown.push_back(a);
        return true;
    }
};

class WorkspaceTest : public ::testing::Test {
protected:
    WorkspaceTest()
        : hostScope_(host)
        , spaceScope_(space)
    {
        space.InitReservedData();
        space.SetUniqueNames();
        previousViews_ = setWorkspaceViews(&views);
    }
    // Runs before the members are destroyed, so views is withdrawn while it still exists.
    ~WorkspaceTest() override { setWorkspaceViews(previousViews_); }

    std::string file(const std::string& name) const { return (dir / name).string(); }

    HistoryHost host;
    CDataSpace space;
    FakeViews views;
    TempDir dir;

private:
    // Declared after host and space, so these scopes end before the objects they refer to.
    ScopedHost hostScope_;
    ScopedGlobalDataSpace spaceScope_;
    WorkspaceViews* previousViews_ = nullptr;
};

} // namespace qv::test

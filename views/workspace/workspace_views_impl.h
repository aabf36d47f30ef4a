#pragma once
// The views' side of the workspace file: the 1-D, 2-D, x-y and RGB windows of the window
// space written as view records, and sections read back opened as windows of their kind
// with the look, placement, stack position and (2-D) window/level of the file.

#include "fileio/formats/workspace_views.h"

namespace qv::views {

class WorkspaceViewsImpl : public WorkspaceViews {
public:
    int ViewCount() override;
    bool ViewRecord(int index, WorkspaceViewOut& out) override;
    bool IsShown(const COstData* array) override;
    std::unique_ptr<WorkspaceLook> NewLook(int kind) override;
    bool Display(const WorkspaceViewIn& section, std::unique_ptr<WorkspaceLook> look) override;
};

// The program's instance (installed with setWorkspaceViews at start-up).
WorkspaceViewsImpl& workspaceViewsImpl();

} // namespace qv::views

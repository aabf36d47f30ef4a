// The views' calls into the tools, the main frame's broadcasts and the file dialogs, joined
// in one place: the link installed at start-up.

#include "app/program_wiring.h"

#include "fileio/dialogs/copy_dialog.h"
#include "fileio/dialogs/save_dialog.h"
#include "shell/modal.h"
#include "shell/model/tool_slots.h"
#include "tools/display/axis.h"
#include "tools/display/format.h"
#include "tools/display/print/print.h"
#include "tools/display/winlev.h"
#include "tools/display/zoom.h"
#include "tools/processing/direction/form_wavedir.h"
#include "tools/processing/pipe/form_pipe.h"
#include "views/edit/view_edit.h"
#include "views/oned/view1d.h"
#include "views/tool_hooks.h"
#include "views/xy/viewxy.h"

namespace qv {
namespace {

// Forwards the calls that the views make on their tool link to the free broadcast functions, the
// single tools, the print owner, the plot windows and the modal dialogs. The class keeps no state
// of its own: each override looks up its target when it is called. WireToolLink hands the one
// instance from ProgramToolLink to the views, and this has to happen before a view uses the link.
class WiredToolLink final : public views::ToolLink {
public:
    // The broadcasts visit every tool in the fixed order of the tool slots.
    void SetToolSource(int kind, int quiet) override { qv::SetToolSource(kind, quiet); }
    // The qv:: prefix is required in these forwards: the bare name would find the member itself
    // and recurse without end.
    void SetToolData(COstData* array, int quiet) override { qv::SetToolData(array, quiet); }
    void ForgetWindow(WindowItem* item) override { qv::ForgetWindow(item); }
    void ForgetData(COstData* array) override { qv::ForgetData(array); }
    void UpdateAll() override { qv::UpdateAll(); }

    void RefreshZoomTool() override
    {
        // While the zoom tool is not displayed, the call does nothing.
        if (zoomTool().IsDisplayed())
            zoomTool().Document().UpdateAllViews();
    }
    void Pipe(const std::string& record, const double* values, int count) override
    {
        pipeTool().Write(record, values, count);
    }
    void WaveDirOverlay(QPainter& painter, const COstData* array, float sx, float sy) override
    {
        waveDirTool().DrawOverlay(painter, array, sx, sy);
    }
    void WaveDirCursor(const COstData* array, std::uint64_t x, std::uint64_t y) override
    {
        waveDirTool().SetCursorPoint(array, x, y);
    }
    void MouseWindowLevel(WindowItem* item, int dx, int dy) override
    {
        winLevTool().MouseWindowLevel(item, static_cast<float>(dx), static_cast<float>(dy));
        // The form shows the dragged window and level.
        winLevTool().Refresh();
    }
    void PrintWindow(WindowItem* item) override { printOwner().DisplayWindow(item); }
    // Profiles and through-plane curves of the 2-D view open as 1-D plots.
    WindowItem* OpenPlot1d(COstData* array, int component) override
    {
        // The 1 is passed where the file steps' display1d hook passes its overlay argument. When
        // no frame comes back, the caller gets a null item.
        CFrame1d* frame = C1d::DisplayWindow(array, component, 1);
        return frame ? frame->m_item : nullptr;
    }
    bool OpenXy(COstData* x, COstData* y, const std::string& name) override
    {
        return CXy::DisplayWindow(x, y, 0, name) != nullptr;
    }
    void CopyView(CMdiView& view) override
    {
        // The dialog lives on the stack for the length of the modal run, and its result is
        // dropped, so the view does not learn how it ended.
        CDialogCopy dialog(&view);
        execModal(dialog);
    }
    void SaveView(CMdiView& view) override
    {
        CDialogSaveAs dialog(view.m_item);
        execModal(dialog);
    }
    void EditData(COstData* array) override { CMdiEdit::DisplayWindow(array); }
    void OpenAxisTool(CStaticPlot* plot) override
    {
        GAxis& tool = axisTool();
        // The plot is handed over first, so the tool already has it when it opens.
        tool.SetPlot(plot);
        tool.OpenTool();
    }
    void OpenFormatTool(CMdiView*) override { formatTool().OpenTool(); }
};

} // namespace

views::ToolLink& ProgramToolLink()
{
    // Built on the first call and kept until the program exits, so the pointer given to
    // SetToolLink outlives the views' use of it.
    static WiredToolLink link;
    return link;
}

void WireToolLink()
{
    views::SetToolLink(&ProgramToolLink());
}

} // namespace qv

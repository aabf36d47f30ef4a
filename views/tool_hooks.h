#pragma once
// What the views call in the tools and the file dialogs. The tools are not all there yet: each
// sets its entry when it lands, and until then an empty entry means the call does nothing.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class COstData;
class CMdiView;
class QPainter;
struct WindowItem;

namespace qv::views {

struct ToolHooks {
    // The selected windows became the tools' source (source kind 2).
    std::function<void()> setToolSource;
    // A window or array goes away: the tools forget it.
    std::function<void(WindowItem*)> forgetWindow;
    std::function<void(COstData*)> forgetData;
    // Every open tool refreshes (after a ROI change).
    std::function<void()> updateAll;
    // The zoom tool shows the current zoom.
    std::function<void()> refreshZoomTool;
    // Pipe records of the read-outs and statistics: the record's name and its numbers.
    std::function<void(const std::string& record, const double* values, int count)> pipe;
    // The wave-direction tool: its overlay (mode 14) and the pixel under the cursor.
    std::function<void(QPainter&, const COstData*, float sx, float sy)> waveDirOverlay;
    std::function<void(const COstData*, std::uint64_t x, std::uint64_t y)> waveDirCursor;
    // The window/level tool's mouse drag (window entry, dx, dy).
    std::function<void(WindowItem*, int dx, int dy)> mouseWindowLevel;
    // "&print...": opens the print composer with the view's window in its current cell.
    std::function<void(WindowItem*)> printWindow;
    // Opens an array as a 1-D plot showing a component with the plot's overlay; the new
    // window's entry, or null when none opened.
    std::function<WindowItem*(COstData* array, int component)> openPlot1d;
    // Opens an x-y plot of y against x titled name (the x-y kind installs it); false when
    // none opened.
    std::function<bool(COstData* x, COstData* y, const std::string& name)> openXy;
    // Copying and saving what a view shows.
    std::function<void(CMdiView&)> copyView;
    std::function<void(CMdiView&)> saveView;
    // "edit data": an edit grid on the array (the edit kind installs it).
    std::function<void(COstData*)> editData;
};

// The one table; tools fill their entries at start-up.
ToolHooks& toolHooks();

// Sends a pipe record with its numbers, when a tool takes them.
inline void pipeRecord(const char* record, std::initializer_list<double> values)
{
    if (auto& hooks = toolHooks(); hooks.pipe) {
        std::vector<double> v(values);
        hooks.pipe(record, v.data(), int(v.size()));
    }
}

} // namespace qv::views

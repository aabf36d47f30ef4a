#pragma once
// What the views and the plots call in the tools, the main frame's broadcasts and the file
// dialogs: one interface, installed once by the program's wiring at start-up
// (app/program_wiring; its registry is views/model/tool_link.cpp). Every entry must be
// answered; tests install a double, and a test that reaches a call with none installed
// fails.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class COstData;
class CMdiView;
class CStaticPlot;
class QPainter;
struct WindowItem;

namespace qv::views {

class ToolLink {
public:
    ToolLink() = default;
    ToolLink(const ToolLink&) = delete;
    ToolLink& operator=(const ToolLink&) = delete;
    virtual ~ToolLink() = default;

    // The broadcasts to every tool. The selected windows (or the desktop, or the script list)
    // became the tools' source; a data view got the focus with its first array; a window or
    // an array goes away; every open tool and view refreshes.
    virtual void SetToolSource(int kind, int quiet) = 0;
    virtual void SetToolData(COstData* array, int quiet) = 0;
    virtual void ForgetWindow(WindowItem* item) = 0;
    virtual void ForgetData(COstData* array) = 0;
    virtual void UpdateAll() = 0;

    // The zoom tool shows the current zoom.
    virtual void RefreshZoomTool() = 0;
    // Pipe records of the read-outs and statistics: the record's name and its numbers.
    virtual void Pipe(const std::string& record, const double* values, int count) = 0;
    // The wave-direction tool: its overlay (mode 14) and the pixel under the cursor.
    virtual void WaveDirOverlay(QPainter& painter, const COstData* array, float sx, float sy) = 0;
    virtual void WaveDirCursor(const COstData* array, std::uint64_t x, std::uint64_t y) = 0;
    // The window/level tool's mouse drag (window entry, dx, dy).
    virtual void MouseWindowLevel(WindowItem* item, int dx, int dy) = 0;
    // "&print...": opens the print composer with the view's window in its current cell.
    virtual void PrintWindow(WindowItem* item) = 0;
    // Opens an array as a 1-D plot showing a component with the plot's overlay; the new
    // window's entry, or null when none opened.
    virtual WindowItem* OpenPlot1d(COstData* array, int component) = 0;
    // Opens an x-y plot of y against x titled name; false when none opened.
    virtual bool OpenXy(COstData* x, COstData* y, const std::string& name) = 0;
    // Copying and saving what a view shows.
    virtual void CopyView(CMdiView& view) = 0;
    virtual void SaveView(CMdiView& view) = 0;
    // "edit data": an edit grid on the array.
    virtual void EditData(COstData* array) = 0;
    // "axis..." of a plot: the axis tool takes the plot as its target and opens.
    virtual void OpenAxisTool(CStaticPlot* plot) = 0;
    // "format..." of an edit view: the number-format tool opens.
    virtual void OpenFormatTool(CMdiView* view) = 0;
};

// The installed link; std::logic_error when none is (the program refuses to start without
// one, and the test programs install one that fails the test on any call).
ToolLink& toolLink();
bool HasToolLink();
// Installs a link (null: none); returns the one installed before, or null.
ToolLink* SetToolLink(ToolLink* link);

// A link installed for one scope (tests), the previous one put back after.
class ScopedToolLink {
public:
    explicit ScopedToolLink(ToolLink& link) : m_previous(SetToolLink(&link)) { }
    ScopedToolLink(const ScopedToolLink&) = delete;
    ScopedToolLink& operator=(const ScopedToolLink&) = delete;
    ~ScopedToolLink() { SetToolLink(m_previous); }

private:
    ToolLink* m_previous;
};

// Sends a pipe record with its numbers.
inline void pipeRecord(const char* record, std::initializer_list<double> values)
{
    std::vector<double> v(values);
    toolLink().Pipe(record, v.data(), int(v.size()));
}

} // namespace qv::views

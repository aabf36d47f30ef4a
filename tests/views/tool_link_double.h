/*
 * Stands in for the tool side while views are tested, by implementing the link interface the views
 * call. Notifications end in public vectors and a counter that a test reads afterwards, while
 * requests are forwarded to callbacks the test may assign. Requests with a result answer null or
 * false when no callback is set. The scope struct at the end ties the double to its installation,
 * so the object outlives the time it is reachable through the link.
 */
#pragma once
// A link between the views and the tools for tests that run without the program's wiring: it
// counts the broadcasts, and a test scripts the entries it needs (an entry left empty does
// nothing and opens nothing).

#include "views/tool_hooks.h"

#include <functional>
#include <string>
#include <vector>

namespace qv::test {

class ToolLinkDouble : public qv::views::ToolLink {
public:
    // What the broadcasts carried, in call order.
    std::vector<int> sourceKinds;
    // Pointers are stored as received and not followed here; the double owns none of them, so a
    // test may compare them even after the object is gone.
    std::vector<COstData*> dataShown;
    std::vector<WindowItem*> windowsForgotten;
    std::vector<COstData*> dataForgotten;
    int updates = 0;

    std::function<void()> refreshZoomTool;
    std::function<void(const std::string&, const double*, int)> pipe;
    std::function<void(QPainter&, const COstData*, float, float)> waveDirOverlay;
    std::function<void(const COstData*, std::uint64_t, std::uint64_t)> waveDirCursor;
    std::function<void(WindowItem*, int, int)> mouseWindowLevel;
    std::function<void(WindowItem*)> printWindow;
    // The test's callback supplies the result; when it is empty, the caller sees null, as if no
    // window had opened.
    std::function<WindowItem*(COstData*, int)> openPlot1d;
    std::function<bool(COstData*, COstData*, const std::string&)> openXy;
    std::function<void(CMdiView&)> copyView;
    std::function<void(CMdiView&)> saveView;
    std::function<void(COstData*)> editData;
    std::function<void(CStaticPlot*)> openAxisTool;
    std::function<void(CMdiView*)> openFormatTool;

    // Only the kind is recorded; the second argument is dropped, so a test cannot check it here.
    void SetToolSource(int kind, int) override { sourceKinds.push_back(kind); }
    void SetToolData(COstData* array, int) override { dataShown.push_back(array); }
    void ForgetWindow(WindowItem* item) override { windowsForgotten.push_back(item); }
    void ForgetData(COstData* array) override { dataForgotten.push_back(array); }
    void UpdateAll() override { ++updates; }
    void RefreshZoomTool() override { call(refreshZoomTool); }
    void Pipe(const std::string& record, const double* values, int count) override
    {
        call(pipe, record, values, count);
    }
    void WaveDirOverlay(QPainter& painter, const COstData* array, float sx, float sy) override
    {
        call(waveDirOverlay, painter, array, sx, sy);
    }
    void WaveDirCursor(const COstData* array, std::uint64_t x, std::uint64_t y) override
    {
        call(waveDirCursor, array, x, y);
    }
    void MouseWindowLevel(WindowItem* item, int dx, int dy) override
    {
        call(mouseWindowLevel, item, dx, dy);
    }
    void PrintWindow(WindowItem* item) override { call(printWindow, item); }
    WindowItem* OpenPlot1d(COstData* array, int component) override
    {
        // The two entries with a result test their callback themselves, because call() returns
        // nothing.
        return openPlot1d ? openPlot1d(array, component) : nullptr;
    }
    bool OpenXy(COstData* x, COstData* y, const std::string& name) override
    {
        return openXy ? openXy(x, y, name) : false;
    }
    void CopyView(CMdiView& view) override { call(copyView, view); }
    void SaveView(CMdiView& view) override { call(saveView, view); }
    void EditData(COstData* array) override { call(editData, array); }
    void OpenAxisTool(CStaticPlot* plot) override { call(openAxisTool, plot); }
    void OpenFormatTool(CMdiView* view) override { call(openFormatTool, view); }

private:
    // Calling an empty std::function throws, so the check lets a test leave entries unset.
    // Forwarding keeps references as references, so a painter or view reaches the callback as the
    // same object, not a copy.
    template <class F, class... A> static void call(const F& f, A&&... args)
    {
        if (f)
            f(std::forward<A>(args)...);
    }
};

// The double installed for the life of a fixture.
struct ToolLinkScope {
    // The order of these members matters: the link is built first and destroyed last, so the
    // installed scope never refers to a dead object.
    ToolLinkDouble link;
    qv::views::ScopedToolLink scope { link };
};

} // namespace qv::test

#include "views/model/display_options.h"

#include <cstring>

qv::FontRecord qv::views::DefaultFont()
{
    FontRecord f;
    f.height = -12;
    f.weight = 400;
    f.outPrecision = 3;
    f.clipPrecision = 2;
    f.quality = 1;
    f.pitchAndFamily = 0x22;
    std::strcpy(f.faceName, "arial");
    return f;
}

CNew1d& CNew1d::Instance()
{
    static CNew1d record;
    return record;
}

CNewXy::CNewXy()
{
    std::strcpy(nameformat, "xy%02d");
    linecolor = linecolor2 = axiscolor = qv::views::kWindowTextColor;
    backcolor = qv::views::kWindowColor;
}

CNewXy& CNewXy::Instance()
{
    static CNewXy record;
    return record;
}

CNew2d& CNew2d::Instance()
{
    static CNew2d record;
    return record;
}

CNewRgb& CNewRgb::Instance()
{
    static CNewRgb record;
    return record;
}

#include "views/tool_hooks.h"

namespace {

// The link in place while none is installed: every call is dropped.
class NoToolLink final : public qv::views::ToolLink {
public:
    void SetToolSource(int, int) override { }
    void SetToolData(COstData*, int) override { }
    void ForgetWindow(WindowItem*) override { }
    void ForgetData(COstData*) override { }
    void UpdateAll() override { }
    void RefreshZoomTool() override { }
    void Pipe(const std::string&, const double*, int) override { }
    void WaveDirOverlay(QPainter&, const COstData*, float, float) override { }
    void WaveDirCursor(const COstData*, std::uint64_t, std::uint64_t) override { }
    void MouseWindowLevel(WindowItem*, int, int) override { }
    void PrintWindow(WindowItem*) override { }
    WindowItem* OpenPlot1d(COstData*, int) override { return nullptr; }
    bool OpenXy(COstData*, COstData*, const std::string&) override { return false; }
    void CopyView(CMdiView&) override { }
    void SaveView(CMdiView&) override { }
    void EditData(COstData*) override { }
};

qv::views::ToolLink* g_toolLink = nullptr;

} // namespace

qv::views::ToolLink& qv::views::toolLink()
{
    static NoToolLink none;
    return g_toolLink ? *g_toolLink : none;
}

qv::views::ToolLink* qv::views::SetToolLink(ToolLink* link)
{
    ToolLink* previous = g_toolLink;
    g_toolLink = link;
    return previous;
}

// Compiled into every test program that links the views: while the tests run, the link in
// place when no other is installed fails the current test on any call. The program's own
// wiring installs the real link at start-up; a test installs a double or the wiring.

#include "views/tool_hooks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class FailingToolLink final : public qv::views::ToolLink {
public:
    void SetToolSource(int, int) override { fail("SetToolSource"); }
    void SetToolData(COstData*, int) override { fail("SetToolData"); }
    void ForgetWindow(WindowItem*) override { fail("ForgetWindow"); }
    void ForgetData(COstData*) override { fail("ForgetData"); }
    void UpdateAll() override { fail("UpdateAll"); }
    void RefreshZoomTool() override { fail("RefreshZoomTool"); }
    void Pipe(const std::string& record, const double*, int) override
    {
        fail("Pipe \"" + record + "\"");
    }
    void WaveDirOverlay(QPainter&, const COstData*, float, float) override
    {
        fail("WaveDirOverlay");
    }
    void WaveDirCursor(const COstData*, std::uint64_t, std::uint64_t) override
    {
        fail("WaveDirCursor");
    }
    void MouseWindowLevel(WindowItem*, int, int) override { fail("MouseWindowLevel"); }
    void PrintWindow(WindowItem*) override { fail("PrintWindow"); }
    WindowItem* OpenPlot1d(COstData*, int) override
    {
        fail("OpenPlot1d");
        return nullptr;
    }
    bool OpenXy(COstData*, COstData*, const std::string&) override
    {
        fail("OpenXy");
        return false;
    }
    void CopyView(CMdiView&) override { fail("CopyView"); }
    void SaveView(CMdiView&) override { fail("SaveView"); }
    void EditData(COstData*) override { fail("EditData"); }
    void OpenAxisTool(CStaticPlot*) override { fail("OpenAxisTool"); }
    void OpenFormatTool(CMdiView*) override { fail("OpenFormatTool"); }

private:
    static void fail(const std::string& call)
    {
        ADD_FAILURE() << "a view called " << call << " with no tool link installed";
    }
};

class FailingToolLinkToolLinkCheck : public ::testing::Environment {
public:
    void SetUp() override { previous_ = qv::views::SetToolLink(&link_); }
    void TearDown() override { qv::views::SetToolLink(previous_); }

private:
    FailingToolLink link_;
    qv::views::ToolLink* previous_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const kToolLinkCheck
    = ::testing::AddGlobalTestEnvironment(new FailingToolLinkToolLinkCheck);

} // namespace

#pragma once
// The ROI tests' setting: a fresh global data space and window space, a recording host, the
// views' mouse modes at pointer and no composite; a small fake data view; ROI arrays made
// from value lists; masks as row texts ("#" inside, "." outside, rows joined by "|").

#include "arrayops/frame/worker_frame.h"
#include "arrayops/roi/roi_model.h"
#include "core/data_space.h"
#include "core/mdi_view.h"
#include "core/window_space.h"
#include "frame_test_util.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace qv::test {

// A data view without a window: kind, one array, positions and a display component per plot
// line; it counts redraws and mouse-mode notices.
class FakeView : public CMdiView {
public:
    FakeView(int kind, COstData* array)
        : CMdiView(kind)
    {
        m_data[0] = array;
    }
    std::vector<int> iqmp { 0 }; // component of plot line n (modulo the count)
    int redraws = 0;
    int modeNotices = 0;

    int GetIqmp(int n) override
    {
        if (iqmp.empty())
            return 0;
        return iqmp[std::size_t(n) % iqmp.size()];
    }
    void Redraw(bool, bool) override { ++redraws; }
    void MouseModeChanged() override { ++modeNotices; }
};

class RoiTest : public ::testing::Test {
protected:
    RoiTest()
        : dataScope_(space_)
        , windowScope_(windows_)
    {
        space_.InitReservedData();
        space_.SetUniqueNames();
        for (int kind : { CMdiView::kKind1d, CMdiView::kKind2d, CMdiView::kKindRgb })
            CMdiView::SetMouseMode(kind, 0);
        qv::roiModel().ClearComposite();
        eval_err_message.clear();
    }
    ~RoiTest() override
    {
        qv::roiModel().FreeData();
        for (int kind : { CMdiView::kKind1d, CMdiView::kKind2d, CMdiView::kKindRgb })
            CMdiView::SetMouseMode(kind, 0);
    }

    // A named array of the global space with the values (real parts, or re, im pairs).
    COstData* Put(const char* name, ElementType type, Shape n, const std::vector<double>& values)
    {
        COstData* old = space_.FindData(name);
        if (old)
            space_.DelData(old);
        COstData* a = space_.NewData(type, n[0], n[1], n[2], n[3], n[4], n[5], name);
        EXPECT_NE(a, nullptr);
        COstData scratch;
        Fill(scratch, type, n, values);
        std::memcpy(a->GetBuffer(), scratch.GetBuffer(), std::size_t(a->GetBytes()));
        return a;
    }
    // Corner pairs as complex i4 [2].
    COstData* Corners(const char* name, int xa, int ya, int xb, int yb)
    {
        return Put(name, qv::kTypeComplexI4, { 2, 1, 1, 1, 1, 1 },
            { double(xa), double(ya), double(xb), double(yb) });
    }

    CDataSpace space_;
    CWindowSpace windows_;
    RecordingHostScope host_;

private:
    qv::ScopedGlobalDataSpace dataScope_;
    qv::ScopedGlobalWindowSpace windowScope_;
};

inline std::string MaskText(const qv::PlaneMask& m)
{
    std::string s;
    for (std::uint64_t y = 0; y < m.ny; ++y) {
        if (y)
            s += '|';
        for (std::uint64_t x = 0; x < m.nx; ++x)
            s += m.at(x, y) ? '#' : '.';
    }
    return s;
}

// A plane array (r4) of nx x ny with nothing in it, for asking masks.
inline void Plane(COstData& a, std::uint64_t nx, std::uint64_t ny)
{
    Fill(a, qv::kTypeR4, { nx, ny, 1, 1, 1, 1 });
}

} // namespace qv::test

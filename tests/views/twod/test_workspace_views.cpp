// The views' side of the workspace file: a workspace written with 1-D, 2-D, x-y and RGB
// windows open and read back after they were closed opens them again with their look, place, stack
// position and window/level.

#include "tests/support/peer.h"
#include "tests/views/views_fixture.h"

#include "fileio/formats/workspace_file.h"
#include "views/base/mdi_doc.h"
#include "views/oned/view1d.h"
#include "views/rgb/viewrgb.h"
#include "views/workspace/workspace_views_impl.h"
#include "views/xy/viewxy.h"

#include <QMdiSubWindow>

namespace qv::test {
namespace {

class WorkspaceViewsTest : public ViewsWidgetTest {
protected:
    void SetUp() override
    {
        ViewsWidgetTest::SetUp();
        previous_ = setWorkspaceViews(&qv::views::workspaceViewsImpl());
    }
    void TearDown() override
    {
        setWorkspaceViews(previous_);
        ViewsWidgetTest::TearDown();
    }
    struct Seen {
        int kind;
        std::string arrays[3];
        std::string name, suffix;
        QRect geometry;
        std::uint64_t z, t;
    };
    std::vector<Seen> seen()
    {
        std::vector<Seen> out;
        for (int i = 0; i < windows.GetCount(); ++i) {
            WindowItem* item = windows.GetData(i);
            auto* v = dynamic_cast<CViewBase*>(item->view);
            if (!v)
                continue;
            Seen s { item->kind, {}, item->name, v->Document() ? v->Document()->m_suffix : "",
                v->Frame()->geometry(), v->m_position[0], v->m_position[1] };
            for (int k = 0; k < 3; ++k)
                s.arrays[k] = v->m_data[k] ? v->m_data[k]->GetName() : "";
            out.push_back(s);
        }
        return out;
    }
    TempDir dir;

private:
    WorkspaceViews* previous_ = nullptr;
};

TEST_F(WorkspaceViewsTest, WindowsWrittenOpenComeBackAfterTheyWereClosed)
{
    COstData* a = floats("a", 7, 2, 1, [](std::uint64_t i) { return float(i % 5); });
    COstData* b = floats("b", 6, 4, 3, [](std::uint64_t i) { return float(i) * 0.5f; }, 2);
    COstData* x = floats("x", 5, 1, 1, [](std::uint64_t i) { return float(i); });
    COstData* y = floats("y", 5, 1, 1, [](std::uint64_t i) { return float(i * i); });
    // The composite has red and blue only; blue is complex so its channel can show phase.
    COstData* r = floats("r", 9, 5, 2, [](std::uint64_t i) { return float(i % 11); });
    COstData* bl = data.NewData(kTypeComplexR4, 9, 5, 2, 1, 1, 1, "bl");
    ASSERT_TRUE(bl);
    auto* pb = static_cast<float*>(bl->GetBuffer());
    for (std::uint64_t i = 0; i < 2 * bl->GetCount(); ++i)
        pb[i] = float(i % 7) - 3.0f;
    CFrame1d* f1 = C1d::DisplayWindow(a, -1, -1);
    CFrame2d* f2 = C2d::DisplayWindow(b, 2, 100.0f, 1);
    CFrameXy* fxy = CXy::DisplayWindow(x, y, 0, "parabola");
    CFrameRgb* frgb = CRgb::DisplayWindow(r, nullptr, bl, "mix");
    ASSERT_TRUE(f1 && f2 && fxy && frgb);
    flush();
    // Distinct, non-square places; the 2-D view at plane 2 of time 1 with its own window.
    f1->setGeometry(10, 20, 300, 170);
    f2->setGeometry(330, 15, 260, 310);
    fxy->setGeometry(40, 400, 350, 200);
    frgb->setGeometry(420, 360, 240, 180);
    f2->SetPosition(2, 1, 0, 0);
    frgb->SetPosition(1, 0, 0, 0);
    auto* vrgb = static_cast<CViewRgb*>(frgb->GetView());
    vrgb->Plane(2).component = 3;
    vrgb->Look()->roiColor = 0x0000ff;
    CView2d* v2 = viewOf(f2);
    v2->Look()->PalPlane().wl.window = 3.25f;
    v2->Look()->PalPlane().wl.level = 1.5f;
    v2->Look()->PalPlane().component = 3;
    v2->Look()->roiColor = 0x00ff00;
    flush();
    const std::vector<Seen> before = seen();
    ASSERT_EQ(before.size(), 4u);

    const std::string path = (dir / "views.ost").string();
    ASSERT_EQ(WorkspaceFile(path).Write(), 1);
    area.closeAllSubWindows();
    flush();
    ASSERT_EQ(windows.GetCount(), 0);

    WorkspaceFile reader(path);
    ASSERT_EQ(reader.Read(), 0) << reader.Message();
    flush();
    const std::vector<Seen> after = seen();
    ASSERT_EQ(after.size(), before.size());
    for (const Seen& want : before) {
        const Seen* got = nullptr;
        for (const Seen& s : after)
            if (s.kind == want.kind)
                got = &s;
        ASSERT_TRUE(got) << want.kind;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(got->arrays[k], want.arrays[k]) << want.kind;
        EXPECT_EQ(got->suffix, want.suffix) << want.kind;
        EXPECT_EQ(got->geometry, want.geometry) << want.kind;
        EXPECT_EQ(got->z, want.z) << want.kind;
        EXPECT_EQ(got->t, want.t) << want.kind;
        if (want.kind == CMdiView::kKind2d) {
            EXPECT_EQ(got->name, want.name);
        }
    }
    // Closing the windows sent their arrays to the recycle bin, so the read made new ones:
    // the 2-D view is found through the array now named "b", not the pointer held before.
    COstData* bBack = data.FindData("b");
    ASSERT_TRUE(bBack);
    auto* back = dynamic_cast<CView2d*>(windows.FindView(bBack, 0x100000));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->m_kind, CMdiView::kKind2d);
    EXPECT_EQ(back->Look()->PalPlane().wl.window, 3.25f);
    EXPECT_EQ(back->Look()->PalPlane().wl.level, 1.5f);
    EXPECT_EQ(back->Look()->PalPlane().component, 3);
    EXPECT_EQ(back->Look()->roiColor, 0x00ff00u);

    auto* backRgb = dynamic_cast<CViewRgb*>(windows.FindView(data.FindData("r"), 0x100000));
    ASSERT_TRUE(backRgb);
    EXPECT_EQ(backRgb->m_data[1], nullptr);
    EXPECT_EQ(backRgb->Plane(2).component, 3);
    EXPECT_EQ(backRgb->Plane(0).component, 0);
    EXPECT_EQ(backRgb->Look()->roiColor, 0x0000ffu);

    // A second read finds every array shown and opens nothing more.
    ASSERT_EQ(WorkspaceFile(path).Read(), 0);
    flush();
    EXPECT_EQ(windows.GetCount(), 4);
}

TEST_F(WorkspaceViewsTest, RecordsTheOpenWindowsAndRefusesWhatItCannotOpen)
{
    COstData* a = floats("a", 4, 3, 1, [](std::uint64_t i) { return float(i); });
    ASSERT_TRUE(C2d::DisplayWindow(a, 2, 100.0f, 1));
    flush();
    qv::views::WorkspaceViewsImpl& impl = qv::views::workspaceViewsImpl();
    EXPECT_EQ(impl.ViewCount(), 1);
    WorkspaceViewOut out;
    ASSERT_TRUE(impl.ViewRecord(0, out));
    EXPECT_EQ(out.kind, kWorkspaceKind2d);
    EXPECT_EQ(out.look.rfind("look= \n", 0), 0u);
    EXPECT_FALSE(impl.ViewRecord(1, out));
    EXPECT_TRUE(impl.IsShown(a));
    // A kind that is no data view has no look; a section without a look of ours, and an RGB
    // section without any channel, open nothing.
    EXPECT_EQ(impl.NewLook(0x100000), nullptr);
    WorkspaceViewIn in;
    in.kind = kWorkspaceKindRgb;
    EXPECT_FALSE(impl.Display(in, impl.NewLook(kWorkspaceKindRgb)));
    in.arrays[0] = a;
    EXPECT_FALSE(impl.Display(in, nullptr));
    EXPECT_EQ(windows.GetCount(), 1);
}

} // namespace
} // namespace qv::test

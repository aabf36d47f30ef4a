// Smaller things seen around data windows in the whole program: the status bar's data pane
// empties with its window, switching the wave-direction tool's view after a failed analysis
// paints cleanly, the zoom limit holds on every plane of an RGB image and a fitted picture
// keeps at least one pixel, printing writes no debugging lines into the history, the
// ROI's "this slice" line names the slice shown, and the desktop's line counts the bytes of
// the arrays and their undo copies after every way the user makes, changes and frees them.

#include "tests/tools/lifetime_fixture.h"

#include "core/window_space.h"
#include "resources/command_ids.h"
#include "shell/controls/controls.h"
#include "shell/desk/desktop.h"
#include "tools/display/print/form_print.h"
#include "tools/display/print/print.h"
#include "tools/display/zoom.h"
#include "tools/processing/direction/form_wavedir.h"
#include "views/base/view_base.h"
#include "views/model/twod_model.h"
#include "views/rgb/viewrgb.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>

#include <climits>
#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <string>

namespace qv::test {
namespace {

class WindowDetails : public LifetimeProgram { };

TEST_F(WindowDetails, TheDataPaneEmptiesWithItsWindow)
{
    // The wave-direction tool redraws the views while the window closes (its filter view).
    struct Case {
        WindowKind kind;
        int tool;
    } cases[]
        = { { WindowKind::kRgb, 0 }, { WindowKind::k2d, 0 }, { WindowKind::k2d, CmdToolWaveDir } };
    for (const Case& c : cases)
        for (Going going : { Going::kTickClose, Going::kFrameClose, Going::kFree }) {
            const WindowKind kind = c.kind;
            SCOPED_TRACE(std::string(KindName(kind)) + ", " + GoingName(going)
                + (c.tool ? ", a tool open" : ""));
            const Shown shown = show(kind, "pane" + std::to_string(++serial));
            if (c.tool) {
                ASSERT_TRUE(command(shown.frame, c.tool));
            }
            // The desktop closed: no other window takes over the panes.
            ASSERT_TRUE(frame().RunCommand(CmdViewDesktop));
            settle();
            ASSERT_FALSE(qv::desktop().Form() && qv::desktop().Form()->isVisible());
            click(shown.frame);
            frame().UpdateViews();
            ASSERT_FALSE(frame().StatusPaneText(2).isEmpty()) << "the pane shows the window's data";
            makeGo(shown, going, 0);
            EXPECT_EQ(frame().StatusPaneText(2).toStdString(), "");
            EXPECT_EQ(frame().StatusPaneText(1).trimmed().toStdString(), "")
                << "no scroll mode either";
            closeEverything();
            ASSERT_TRUE(frame().RunCommand(CmdViewDesktop));
            settle();
        }
}

TEST_F(WindowDetails, WaveDirectionViewsSwitchCleanlyAfterAFailedAnalysis)
{
    // One plane analysed as a time series: the analysis fails ("select 3d data ...").
    type("flat=(r4)rand({24,16})");
    desktopCommand("flat", 25187);
    QMdiSubWindow* image = nullptr;
    for (QMdiSubWindow* w : frame().MdiArea()->subWindowList())
        if (qobject_cast<CViewBase*>(w->widget()))
            image = w;
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(command(image, CmdToolWaveDir));
    auto* form = qobject_cast<CFormWaveDir*>(toolWindow("CWaveDir")->widget());
    ASSERT_NE(form, nullptr);
    // The view modes chosen from the view button's menu, one after another (a paint warning
    // fails the test).
    for (const char* mode : { "view cursor", "view overlay", "view filter", "view cursor",
             "no view", "view overlay", "view cursor" }) {
        controls::SetMenuRunner([mode](QMenu& menu, const QPoint&) -> QAction* {
            for (QAction* a : menu.actions())
                if (a->text() == mode)
                    return a;
            return nullptr;
        });
        QTest::mouseClick(form->viewButton, Qt::LeftButton);
        settle();
        image->repaint();
        form->repaint();
        settle();
        EXPECT_EQ(form->viewLabel->text(), mode);
    }
    EXPECT_EQ(form->statusLabel->text(), "select 3d data for phase input");
}

TEST_F(WindowDetails, RgbZoomStaysInsideTheLimitOnEveryPlaneAndAFittedPictureKeepsAPixel)
{
    for (bool fit : { false, true }) {
        SCOPED_TRACE(fit ? "window to fit" : "no fit");
        const Shown shown = show(WindowKind::kRgb, "zoomed" + std::to_string(++serial));
        ASSERT_TRUE(command(shown.frame, CmdToolZoom));
        auto* form = qobject_cast<CFormZoom*>(toolWindow("CZoom")->widget());
        ASSERT_NE(form, nullptr);
        if (form->fit->isChecked() != fit)
            QTest::mouseClick(form->fit, Qt::LeftButton);
        // x zoom 1e10, y zoom 100.
        if (!form->yEdit->isEnabled()) // x and y linked: the link button parts them
            QTest::mouseClick(form->link, Qt::LeftButton);
        ASSERT_TRUE(form->yEdit->isEnabled());
        for (auto [edit, text] :
            { std::pair { form->xEdit, "1e10" }, std::pair { form->yEdit, "100" } }) {
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, text);
        }
        QTest::mouseClick(form->zoomIt, Qt::LeftButton);
        settle();
        auto* view = qobject_cast<CViewRgb*>(viewOf(shown));
        ASSERT_NE(view, nullptr);
        const std::uint64_t nx = view->SizeX(), ny = view->SizeY();
        for (int c = 0; c < 3; ++c) {
            const CLookPlane& p = view->Plane(c);
            EXPECT_LE(views::DisplayedSize(nx, p.zoomX), std::int64_t(INT_MAX / 2))
                << "plane " << c;
            EXPECT_LE(views::DisplayedSize(ny, p.zoomY), std::int64_t(INT_MAX / 2))
                << "plane " << c;
        }
        EXPECT_GE(views::DisplayedSize(ny, view->Plane(0).zoomY), 1)
            << "the picture is a pixel tall";
        EXPECT_GE(views::DisplayedSize(nx, view->Plane(0).zoomX), 1);
        closeEverything();
    }
}

TEST_F(WindowDetails, PrintPreviewWritesNoDebuggingLines)
{
    const Shown shown = show(WindowKind::k2d, "printed");
    ASSERT_TRUE(command(shown.frame, CmdFilePrint)); // "&print...": the composer
    ASSERT_NE(printOwner().Frame(), nullptr);
    QPushButton* preview = nullptr;
    for (QPushButton* b : printOwner().Frame()->findChildren<QPushButton*>())
        if (b->text() == "print preview")
            preview = b;
    ASSERT_NE(preview, nullptr);
    bool drawn = false;
    onDialog = [&](QDialog& d) {
        if (auto* p = qobject_cast<QPrintPreviewDialog*>(&d))
            for (QPrintPreviewWidget* w : p->findChildren<QPrintPreviewWidget*>()) {
                w->updatePreview();
                drawn = true;
            }
    };
    const std::string before = historyText();
    QTest::mouseClick(preview, Qt::LeftButton);
    settle();
    onDialog = nullptr;
    EXPECT_TRUE(drawn) << "the preview drew its page";
    EXPECT_EQ(historyText().find("in Draw()", before.size() > 0 ? before.size() - 1 : 0),
        std::string::npos);
}

TEST_F(WindowDetails, RoiThisSliceNamesTheSliceShown)
{
    const Shown shown = show(WindowKind::k2d, "slices"); // 12 x 8 x 3
    click(shown.frame);
    QWidget* view = shown.frame->widget();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier); // the whole image as ROI
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(command(shown.frame, CmdScrollNext)); // to slice 2
    ASSERT_EQ(viewOf(shown)->m_position[0], 2u);
    const std::size_t before = historyText().size();
    QTest::keyClick(view, Qt::Key_Return); // mean and std in this slice
    settle();
    const std::string added = historyText().substr(before);
    EXPECT_NE(added.find("[][][2] "), std::string::npos) << added;
    EXPECT_EQ(added.find("[][][0] "), std::string::npos) << added;
}

// What the desktop's line must read: the element bytes and the undo bytes of the arrays the
// user has, each array's sizes and element width known from the step that made it.
class DesktopLine : public WindowDetails {
protected:
    struct Bytes {
        std::uint64_t data = 0, undo = 0;
    };
    std::map<std::string, Bytes> arrays;

    std::string expected() const
    {
        std::uint64_t data = 0, undo = 0;
        for (const auto& [name, b] : arrays) {
            data += b.data;
            undo += b.undo;
        }
        return "data space " + std::to_string(data) + "; undo space " + std::to_string(undo)
            + "; total bytes " + std::to_string(data + undo);
    }
    static std::string shown()
    {
        CFormDesktop* form = qv::desktop().Form();
        return form ? form->StatusText().toStdString() : "no desktop";
    }
    // A typed line giving name a new value of nx x ny x nz elements of bytes each; the old
    // value (when the name had one) becomes its undo copy.
    void assign(const std::string& name, const char* element, int bytes, int nx, int ny, int nz)
    {
        type(name + " = (" + std::string(element) + ")rand({" + std::to_string(nx) + "," + std::to_string(ny)
            + "," + std::to_string(nz) + "});");
        const auto old = arrays.find(name);
        Bytes b;
        b.data = std::uint64_t(bytes) * nx * ny * nz;
        b.undo = old == arrays.end() ? 0 : old->second.data;
        arrays[name] = b;
    }
    // File > Open of a workspace holding one r4 array of 6 x 2 elements (open type 6).
    void openWorkspace(const std::string& name)
    {
        std::string text = "ostrel win99\nnbytes= 48\nncount= 1\nhistory= 0\nend \n";
        text += "view_data= " + name + "\ntypen= 2 r4\nres6= 6 2 1 1 1 1\nmm6= 1 1 1 1 1 1\ndata=\n";
        for (int i = 0; i < 12; ++i) {
            const float v = float(i) * 0.5f;
            text.append(reinterpret_cast<const char*>(&v), sizeof v);
        }
        const std::string path = (dir / (name + ".ost")).string();
        std::ofstream(path, std::ios::binary) << text;
        fileOpen(path);
        arrays[name] = { 48, 0 };
    }
};

// The user's steps of the report, then a seeded walk of typed lines, desktop buttons and file
// opens: after each the desktop's line reads the bytes of the arrays and their undo copies.
TEST_F(DesktopLine, FollowsEveryArrayMadeChangedAndFreed)
{
    EXPECT_EQ(shown(), expected()) << "at the start";
    type("qq = ramp(\"x\",0,1,200000);");
    arrays["qq"] = { 800000, 0 };
    EXPECT_EQ(shown(), expected()) << "a typed ramp";
    type("qq = qq*2;");
    arrays["qq"] = { 800000, 800000 };
    EXPECT_EQ(shown(), expected()) << "qq changed, its old value the undo copy";
    openWorkspace("opened");
    EXPECT_EQ(shown(), expected()) << "a file opened";
    desktopCommand("qq", 25180);
    for (auto& [name, b] : arrays)
        b.undo = 0;
    EXPECT_EQ(shown(), expected()) << "free undo buffers";
    desktopCommand("qq", 25179);
    arrays.erase("qq");
    EXPECT_EQ(shown(), expected()) << "qq freed from the desktop";

    struct Type {
        const char* name;
        int bytes;
    };
    const Type types[] = { { "i1", 1 }, { "n2", 2 }, { "i4", 4 }, { "r4", 4 }, { "r8", 8 },
        { "i8", 8 } };
    const unsigned seed = 20260612;
    std::mt19937 random(seed);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    for (int step = 0; step < 60; ++step) {
        std::string what;
        const int op = arrays.empty() ? 0 : pick(6);
        auto it = arrays.begin();
        std::advance(it, arrays.empty() ? 0 : pick(int(arrays.size())));
        const std::string some = arrays.empty() ? "" : it->first;
        if (op <= 1) {
            const Type& t = types[pick(6)];
            const std::string name = op == 0 ? "w" + std::to_string(step) : some;
            const int nx = 1 + pick(70), ny = 1 + pick(30), nz = 1 + pick(3);
            what = name + " made " + t.name + " " + std::to_string(nx) + "x"
                + std::to_string(ny) + "x" + std::to_string(nz);
            assign(name, t.name, t.bytes, nx, ny, nz);
        } else if (op == 2) {
            what = "free(" + some + ") typed";
            type("free(" + some + ")");
            arrays.erase(some);
        } else if (op == 3) {
            what = some + " freed from the desktop";
            desktopCommand(some, 25179);
            arrays.erase(some);
        } else if (op == 4) {
            what = "free undo buffers";
            desktopCommand(some, 25180);
            for (auto& [name, b] : arrays)
                b.undo = 0;
        } else {
            what = "file opened";
            openWorkspace("f" + std::to_string(step));
        }
        ASSERT_EQ(shown(), expected()) << "seed " << seed << ", step " << step << ": " << what;
    }
}

} // namespace
} // namespace qv::test

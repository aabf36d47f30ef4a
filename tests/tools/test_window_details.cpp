// Smaller things seen around data windows in the whole program: the status bar's data pane
// empties with its window, switching the wave-direction tool's view after a failed analysis
// paints cleanly, the zoom limit holds on every plane of an RGB image and a fitted picture
// keeps at least one pixel, printing writes no debugging lines into the history, and the
// ROI's "this slice" line names the slice shown.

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

} // namespace
} // namespace qv::test

// The tools inside the whole program, registered as it starts: every tool window, form page
// and dialog it opens, at its own size, in a table (no two visible controls overlap, each lies
// inside its parent, no text is cut and no toolbar hides a button in its overflow), and the
// window/level drag on an image.

#include "tests/tools/whole_program.h"

#include "core/data_space.h"
#include "core/ost_data.h"
#include "fileio/dialogs/fileio_install.h"
#include "inversion/pages/inversion_install.h"
#include "resources/command_ids.h"
#include "shell/desk/desk_install.h"
#include "tools/display/display_install.h"
#include "tools/display/winlev.h"
#include "tools/processing/processing_install.h"
#include "views/edit/view_edit.h"
#include "views/oned/view1d.h"
#include "views/rgb/viewrgb.h"
#include "views/twod/view2d.h"
#include "views/xy/viewxy.h"

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <cmath>

#include <map>
#include <set>

namespace qv::test {
namespace {

TEST(LayoutCheck, FindsOverlapsOverhangsCutTextsAndOverflow)
{
    // The faults the table looks for, each made once on purpose.
    QWidget form;
    form.resize(200, 100);
    auto* bar = new QToolBar(&form);
    bar->setGeometry(4, 4, 40, 30);
    for (const char* t : { "i", "q", "mag", "phase" })
        bar->addAction(t);
    auto* plus = new QPushButton("+", &form);
    plus->setGeometry(20, 20, 18, 11); // under the bar
    auto* label = new QLabel("a label far too long for its box", &form);
    label->setGeometry(60, 40, 30, 20);
    auto* out = new QCheckBox("out", &form);
    out->setGeometry(150, 80, 80, 30);
    form.show();
    QApplication::processEvents();
    const std::vector<std::string> faults = LayoutFaults(&form);
    auto has = [&](const char* what) {
        return std::any_of(faults.begin(), faults.end(), [&](const std::string& f) { return f.find(what) != std::string::npos; });
    };
    EXPECT_TRUE(has("overlaps"));
    EXPECT_TRUE(has("cuts its text"));
    EXPECT_TRUE(has("reaches out of"));
    EXPECT_TRUE(has("in its overflow"));
}

TEST_F(WholeProgram, NoWindowOverlapsCutsOrHidesItsControls)
{
    // Data windows of each kind, so that the tools open on a current window.
    COstData* a = ramp("img", 24, 16, 3);
    ramp("line", 40, 2);
    ASSERT_TRUE(C2d::DisplayWindow(a, 0, 100.0f, 0));
    ASSERT_TRUE(C1d::DisplayWindow(globalDataSpace().FindData("line"), 0, 1));
    ASSERT_TRUE(CRgb::DisplayWindow(a, a, a, "rgb"));
    QApplication::processEvents();

    // Dialogs are looked at while they are up, then cancelled.
    std::map<std::string, std::vector<std::string>> found;
    dialogResult = QDialog::Rejected;
    onDialog = [&](QDialog& d) {
        d.show();
        QApplication::processEvents();
        const std::string name = std::string("dialog ") + d.metaObject()->className() + " " + d.windowTitle().toStdString();
        for (const std::string& f : faultsOf(&d))
            found[name].push_back(f);
        d.hide();
    };
    struct Opener {
        const char* name;
        int command;
    };
    const Opener openers[] = {
        { "axis", CmdToolAxis }, { "caption", CmdToolCaption }, { "filter", CmdToolFilter },
        { "format", CmdToolFormat }, { "ft", CmdToolFt }, { "lines", CmdToolLines },
        { "pipe", CmdToolPipe }, { "rename", CmdToolRename }, { "resolution", CmdToolResolution },
        { "scroll", CmdToolScroll }, { "shift", CmdToolShift }, { "units", CmdToolUnits },
        { "unwrap", CmdToolUnwrap }, { "window/level", CmdToolWindow }, { "zoom", CmdToolZoom },
        { "wave direction", CmdToolWaveDir }, { "display 1d", CmdView1d }, { "display 2d", CmdView2d },
        { "display rgb", CmdViewRgb }, { "scatter xy", CmdViewXy }, { "allocate", CmdAllocate },
        { "wave inversion", CmdWaveInversion }, { "data desktop", CmdViewDesktop },
        { "script list", CmdViewScript }, { "file open", CmdFileOpen }, { "file save", CmdFileSave },
        { "print", CmdFilePrint }, { "about", CmdHelpAbout },
    };
    for (const Opener& o : openers) {
        frame().RunCommand(o.command);
        QApplication::processEvents();
    }
    std::set<QMdiSubWindow*> seen;
    for (QMdiSubWindow* w : frame().MdiArea()->subWindowList()) {
        if (!w->isVisible() || !w->widget() || !seen.insert(w).second)
            continue;
        const std::string name = w->windowTitle().toStdString();
        for (const std::string& f : faultsOf(w->widget()))
            found[name].push_back(f);
    }
    EXPECT_GE(seen.size(), 20u) << "tool windows opened";
    EXPECT_GE(dialogs.size(), 2u) << "dialogs looked at";
    for (const auto& [window, faults] : found)
        for (const std::string& f : faults)
            ADD_FAILURE() << window << ": " << f;
}

TEST_F(WholeProgram, AWindowLevelDragOnAnImageChangesItsLevelAndTheForm)
{
    COstData* a = ramp("img", 40, 30);
    CFrame2d* f = C2d::DisplayWindow(a, 0, 400.0f, 0);
    ASSERT_TRUE(f);
    frame().MdiArea()->setActiveSubWindow(f);
    QApplication::processEvents();
    auto* view = static_cast<CView2d*>(f->widget());
    // "window..." opens the tool and puts the views into window/level mode.
    ASSERT_TRUE(frame().RunCommand(CmdToolWindow));
    QApplication::processEvents();
    const WindowLevel before = view->Look()->PalPlane().wl;
    // Up by two image pixels (zoom 4): the level rises, the window stays.
    const QPoint from = view->rect().center();
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, from + QPoint(0, -4));
    QTest::mouseMove(view, from + QPoint(0, -8));
    QTest::mouseRelease(view, Qt::LeftButton, {}, from + QPoint(0, -8));
    QApplication::processEvents();
    const WindowLevel after = view->Look()->PalPlane().wl;
    EXPECT_GT(after.level, before.level);
    EXPECT_FLOAT_EQ(after.window, before.window);
    EXPECT_NE(frame().StatusPaneText(0).indexOf("level="), -1) << frame().StatusPaneText(0).toStdString();
    auto* form = qobject_cast<CFormWL*>(winLevTool().Frame() ? winLevTool().Frame()->widget() : nullptr);
    ASSERT_NE(form, nullptr);
    EXPECT_NEAR(form->levelEdit->text().toFloat(), after.level, 1e-3f * std::max(1.0f, std::fabs(after.level)));
}

} // namespace
} // namespace qv::test

// Small faults seen by a new user, each through the whole program as the user meets it: a
// binary copy pasted into an image with another number of planes, the script list's keys
// while its window is active, the wave-direction analysis of a loud wave, the unwrap tool on
// an array without elements, and the wave-direction tool's channels after it opened again.

#include "tests/tools/lifetime_fixture.h"

#include "core/data_space.h"
#include "core/window_space.h"
#include "fileio/dialogs/copy_dialog.h"
#include "lang/script_space.h"
#include "resources/command_ids.h"
#include "resources/menu_tables.h"
#include "shell/controls/control_model.h"
#include "shell/controls/controls.h"
#include "shell/controls/plot_controls.h"
#include "tools/processing/direction/form_wavedir.h"
#include "tools/processing/script/form_script.h"
#include "tools/processing/unwrap/form_unwrap.h"
#include "views/base/mdi_frame.h"
#include "views/base/view_base.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace qv::test {
namespace {

class Mends : public LifetimeProgram {
protected:
    // The array as floats (empty when it is missing or has no buffer).
    static std::vector<float> valuesOf(const char* name)
    {
        const COstData* a = globalDataSpace().FindData(name);
        std::vector<float> out;
        if (!a || !a->GetBuffer() || a->GetType() != kTypeR4)
            return out;
        const auto* p = static_cast<const float*>(a->GetBuffer());
        out.assign(p, p + a->GetCount());
        return out;
    }
    // The array's 2-D window, opened from the desktop's "display as 2d image" button.
    QMdiSubWindow* open2d(const std::string& name)
    {
        desktopCommand(name, 25187);
        const COstData* a = globalDataSpace().FindData(name.c_str());
        CWindowSpace& windows = globalWindowSpace();
        for (int i = 0; i < windows.GetCount(); ++i) {
            WindowItem* item = windows.GetData(i);
            auto* view = item ? dynamic_cast<CViewBase*>(item->view) : nullptr;
            if (view && a && item->kind == CMdiView::kKind2d && view->m_data[0] == a)
                return view->Frame();
        }
        return nullptr;
    }
    // Ctrl+C in the window; the copy dialog answered with "binary" and, where it is offered,
    // "all z", then OK.
    void binaryCopy(QMdiSubWindow* window)
    {
        bool answered = false;
        onDialog = [&](QDialog& d) {
            auto* copy = qobject_cast<CDialogCopy*>(&d);
            ASSERT_NE(copy, nullptr);
            QTest::mouseClick(copy->FormButton(0), Qt::LeftButton, Qt::NoModifier,
                QPoint(8, copy->FormButton(0)->height() / 2));
            ASSERT_TRUE(copy->FormButton(0)->isChecked());
            if (copy->AllZCheck()->isEnabled() && !copy->AllZCheck()->isChecked())
                QTest::mouseClick(copy->AllZCheck(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(8, copy->AllZCheck()->height() / 2));
            auto* box = copy->findChild<QDialogButtonBox*>();
            ASSERT_NE(box, nullptr);
            QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
            answered = true;
        };
        click(window);
        QTest::keyClick(window->widget(), Qt::Key_C, Qt::ControlModifier);
        settle();
        onDialog = nullptr;
        EXPECT_TRUE(answered) << "the copy dialog came";
    }
};

// One paste: a source of sx x sy x sz and a target of tx x ty x tz (every value 7), the
// rectangle ROI from (x0, y0) to (x1, y1).
struct PasteCase {
    int sx, sy, sz, tx, ty, tz;
    int x0, y0, x1, y1;
};

std::string describe(const PasteCase& c)
{
    char text[160];
    std::snprintf(text, sizeof text, "source %dx%dx%d, target %dx%dx%d, roi (%d,%d)-(%d,%d)", c.sx,
        c.sy, c.sz, c.tx, c.ty, c.tz, c.x0, c.y0, c.x1, c.y1);
    return text;
}

// The user's steps: both arrays typed, the ROI set by a typed line, the source in a 2-D
// window (Enter, then Ctrl+C "binary" "all z"), the target in a 2-D window, edit > paste.
// Inside the target's part of the ROI box, plane p < min(copy planes, target planes) holds
// the copy's plane p; everything else keeps its value.
class PasteTest : public Mends {
protected:
    void run(const PasteCase& c)
    {
        SCOPED_TRACE(describe(c));
        const auto dims = [](const char* name, int x, int y, int z, const char* tail) {
            return std::string(name) + " = ramp(\"x\",1," + std::to_string(x) + ","
                + std::to_string(x) + ")*ramp(\"y\",1," + std::to_string(y) + ","
                + std::to_string(y) + ")"
                + (z > 1 ? "*ramp(\"z\",1," + std::to_string(z) + "," + std::to_string(z) + ")"
                         : std::string("*1"))
                + tail + ";";
        };
        type(dims("big", c.sx, c.sy, c.sz, ""));
        type(dims("sm", c.tx, c.ty, c.tz, "*0+7"));
        type("set2droi(\"rect\", {iq(" + std::to_string(c.x0) + "," + std::to_string(c.y0)
            + "), iq(" + std::to_string(c.x1) + "," + std::to_string(c.y1) + ")});");
        const std::vector<float> before = valuesOf("sm");
        ASSERT_EQ(valuesOf("big").size(), std::size_t(c.sx) * c.sy * c.sz);
        for (const float v : valuesOf("big"))
            ASSERT_TRUE(std::isfinite(v));
        ASSERT_EQ(before.size(), std::size_t(c.tx) * c.ty * c.tz);
        QMdiSubWindow* big = open2d("big");
        ASSERT_NE(big, nullptr);
        click(big);
        QTest::keyClick(big->widget(), Qt::Key_Return);
        settle();
        binaryCopy(big);
        const COstData* copy = globalDataSpace().FindData("binary_copy");
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(copy->GetBuffer(), nullptr);
        ASSERT_EQ(copy->GetType(), kTypeR4);
        const std::uint64_t bx = copy->GetRes(0), by = copy->GetRes(1), bz = copy->GetRes(2);
        EXPECT_EQ(bz, std::uint64_t(c.sz)) << "every plane copied";
        const std::vector<float> copied = valuesOf("binary_copy");
        QMdiSubWindow* sm = open2d("sm");
        ASSERT_NE(sm, nullptr);
        ASSERT_TRUE(command(sm, CmdEditPaste));
        EXPECT_EQ(frame().StatusPaneText(0).toStdString(), "paste complete");
        const std::vector<float> after = valuesOf("sm");
        ASSERT_EQ(after.size(), before.size());
        const int planes = int(std::min<std::uint64_t>(bz, std::uint64_t(c.tz)));
        int wrong = 0;
        for (int p = 0; p < c.tz; ++p)
            for (int y = 0; y < c.ty; ++y)
                for (int x = 0; x < c.tx; ++x) {
                    const std::size_t at = (std::size_t(p) * c.ty + y) * c.tx + x;
                    const std::uint64_t j = std::uint64_t(x - c.x0), i = std::uint64_t(y - c.y0);
                    const bool inside = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1
                        && j < bx && i < by && p < planes;
                    const float want
                        = inside ? copied[(std::size_t(p) * by + i) * bx + j] : before[at];
                    if (after[at] != want && ++wrong <= 5)
                        ADD_FAILURE() << "(" << x << "," << y << "," << p << ") is " << after[at]
                                      << ", not " << want;
                }
        EXPECT_EQ(wrong, 0);
        closeEverything();
    }
};

TEST_F(PasteTest, AClickedPasteStopsAtTheTargetsPlanes)
{
    // Three planes into two (the case), two into three.
    run({ 64, 48, 3, 10, 8, 2, 2, 1, 30, 20 });
    run({ 10, 8, 2, 64, 48, 3, 2, 1, 30, 20 });
}

TEST_F(PasteTest, PastesOfEveryPlaneCountAndBox)
{
    const unsigned seed = 119;
    std::mt19937 random(seed);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int k = 0; k < 48; ++k) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", case " + std::to_string(k));
        PasteCase c {};
        c.sx = pick(3, 20);
        c.sy = pick(3, 14);
        c.sz = pick(1, 4);
        c.tx = pick(3, 20);
        c.ty = pick(3, 14);
        c.tz = pick(1, 4);
        // A box that begins inside both arrays and may end beyond either.
        c.x0 = pick(0, std::min(c.sx, c.tx) - 1);
        c.y0 = pick(0, std::min(c.sy, c.ty) - 1);
        c.x1 = c.x0 + pick(0, 24);
        c.y1 = c.y0 + pick(0, 16);
        run(c);
        if (HasFatalFailure())
            return;
    }
}

// The messages Qt prints while a test runs (ambiguous keys among them).
class QtMessages {
public:
    QtMessages()
    {
        std::lock_guard<std::mutex> lock(mutex());
        list().clear();
        previous_ = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) {
                std::lock_guard<std::mutex> inner(mutex());
                list().push_back(text.toStdString());
            });
    }
    ~QtMessages() { qInstallMessageHandler(previous_); }
    std::vector<std::string> ambiguous() const
    {
        std::lock_guard<std::mutex> lock(mutex());
        std::vector<std::string> out;
        for (const std::string& m : list())
            if (m.find("Ambiguous shortcut") != std::string::npos)
                out.push_back(m);
        return out;
    }

private:
    static std::vector<std::string>& list()
    {
        static std::vector<std::string> messages;
        return messages;
    }
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    QtMessageHandler previous_ = nullptr;
};

TEST_F(Mends, CtrlDAndCtrlRInTheScriptListReachItsCommands)
{
    namespace fs = std::filesystem;
    QtMessages messages;
    // View > script, "new script", a click on its row.
    ASSERT_TRUE(command(nullptr, CmdViewScript));
    CFormScript* form = scriptList().Form();
    ASSERT_NE(form, nullptr);
    QAction* create = nullptr;
    for (QAction* a : form->toolbar->actions())
        if (a->text() == "new script")
            create = a;
    ASSERT_NE(create, nullptr);
    QTest::mouseClick(form->toolbar->widgetForAction(create), Qt::LeftButton);
    settle();
    const fs::path folder = CScript::CurrentFolder();
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(fs::exists(folder / ".new"));
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < form->list->topLevelItemCount(); ++i)
        if (form->list->topLevelItem(i)->text(0) == ".new")
            row = form->list->topLevelItem(i);
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(form->list->viewport(), Qt::LeftButton, Qt::NoModifier,
        form->list->visualItemRect(row).center());
    settle();
    ASSERT_TRUE(row->isSelected());
    ASSERT_EQ(frame().CurrentMenuResource(), kDesktopResource) << "the script list's menus";

    // Ctrl+D, pressed in the program's window: the first chosen script is copied.
    QWidget* window = form->window();
    ASSERT_EQ(window, &frame());
    QTest::keyClick(window, Qt::Key_D, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(fs::exists(folder / ".new.dup")) << "the copy";
    EXPECT_NE(scriptSpace().FindData(".new.dup"), nullptr) << "listed";
    // Ctrl+R: the rename tool comes.
    ASSERT_EQ(toolWindow("CRename"), nullptr);
    click(scriptList().Frame());
    QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
    settle();
    EXPECT_NE(toolWindow("CRename"), nullptr) << "the rename tool";
    EXPECT_EQ(messages.ambiguous(), std::vector<std::string> {});
}

// Every key bound once among what the user can reach at one time: the main window's keys of
// the active window's resource, and the keys and key actions inside the active window.
TEST_F(Mends, NoTwoReachableCommandsShareAKey)
{
    // Each resource's own table binds a key once.
    for (const int id : { kMainResource, kDesktopResource, kView1dResource, kView2dResource,
             kEditResource, kRgbResource, kXyResource }) {
        std::map<QKeySequence, int> seen;
        for (const KeyEntry& k : MenuResource(id).keys) {
            const QKeySequence key(QString::fromUtf8(k.key));
            EXPECT_FALSE(key.isEmpty()) << id << ": " << k.key;
            const auto [at, fresh] = seen.emplace(key, k.id);
            EXPECT_TRUE(fresh) << "resource " << id << ": " << k.key << " gives " << at->second
                               << " and " << k.id;
        }
    }
    // Every window the user opens, each made active in turn.
    for (const WindowKind kind : kWindowKinds)
        show(kind, std::string("keys") + KindName(kind));
    for (const int id : { CmdToolAxis, CmdToolCaption, CmdToolFilter, CmdToolFormat, CmdToolFt,
             CmdToolLines, CmdToolPipe, CmdToolRename, CmdToolResolution, CmdToolScroll,
             CmdToolShift, CmdToolUnits, CmdToolUnwrap, CmdToolWindow, CmdToolZoom,
             CmdToolWaveDir, CmdView1d, CmdView2d, CmdViewRgb, CmdViewXy, CmdAllocate,
             CmdWaveInversion, CmdViewDesktop, CmdViewScript, CmdViewHistory })
        frame().RunCommand(id);
    settle();
    int windows = 0;
    for (QMdiSubWindow* w : frame().MdiArea()->subWindowList()) {
        if (!w->isVisible() || !w->widget())
            continue;
        ++windows;
        frame().MdiArea()->setActiveSubWindow(w);
        settle();
        const std::string name = w->windowTitle().toStdString();
        std::map<QKeySequence, std::string> keys;
        const auto note = [&](const QKeySequence& key, const std::string& who) {
            if (key.isEmpty())
                return;
            const auto [at, fresh] = keys.emplace(key, who);
            EXPECT_TRUE(fresh) << name << ": " << key.toString().toStdString() << " is "
                               << at->second << " and " << who;
        };
        for (QAction* a : frame().actions())
            if (a->isEnabled())
                note(a->shortcut(), "main key " + std::to_string(a->data().toInt()));
        for (QShortcut* s : w->findChildren<QShortcut*>())
            if (s->isEnabled())
                note(s->key(), "a key of the window");
        for (QAction* a : w->findChildren<QAction*>())
            if (a->isEnabled() && !a->associatedObjects().isEmpty())
                for (const QKeySequence& key : a->shortcuts())
                    note(key, "the window's " + a->text().toStdString());
    }
    EXPECT_GE(windows, 25) << "windows looked at";
}

// The wave (8 cycles along x over 128 pixels, 96 rows, 8 frames of one period) at an
// amplitude in a 2-D window, the wave-direction tool opened on it, the cursor typed as 64 48
// and "view cursor" chosen: quilvar.wave_dir[64][48][k] and whether the glyph was drawn.
class WaveDirTest : public Mends {
protected:
    struct Seen {
        std::vector<float> angles; // the 36 amplitudes at the cursor
        int inked = 0; // pixels of the plot unlike its corner
        std::string status;
    };
    Seen analyse(const std::string& amplitude)
    {
        Seen seen;
        const std::string name = "wv" + std::to_string(++serial);
        type(name + " = cos(ramp(\"x\",0,2*3.14159265*127/16,128) + ramp(\"y\",0,0,96) "
            "- ramp(\"z\",0,2*3.14159265*7/8,8)) * " + amplitude + ";");
        QMdiSubWindow* image = open2d(name);
        EXPECT_NE(image, nullptr);
        if (!image || !command(image, CmdToolWaveDir))
            return seen;
        QMdiSubWindow* tool = toolWindow("CWaveDir");
        auto* form = tool ? qobject_cast<CFormWaveDir*>(tool->widget()) : nullptr;
        EXPECT_NE(form, nullptr);
        if (!form)
            return seen;
        for (auto [edit, text] : { std::pair { form->cursorXEdit, "64" },
                 std::pair { form->cursorYEdit, "48" } }) {
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, text);
            QTest::keyClick(edit, Qt::Key_Return);
            settle();
        }
        controls::SetMenuRunner([](QMenu& menu, const QPoint&) -> QAction* {
            for (QAction* a : menu.actions())
                if (a->text() == "view cursor")
                    return a;
            return nullptr;
        });
        QTest::mouseClick(form->viewButton, Qt::LeftButton);
        controls::SetMenuRunner(nullptr);
        settle();
        form->repaint();
        settle();
        EXPECT_EQ(form->viewLabel->text().toStdString(), "view cursor");
        seen.status = form->statusLabel->text().toStdString();
        const COstData* r = globalDataSpace().FindData("quilvar.wave_dir");
        EXPECT_NE(r, nullptr);
        if (r && r->GetBuffer() && r->GetRes(0) == 128 && r->GetRes(1) == 96) {
            const auto* p = static_cast<const float*>(r->GetBuffer());
            for (std::uint64_t k = 0; k < r->GetRes(2); ++k)
                seen.angles.push_back(p[(k * 96 + 48) * 128 + 64]);
        }
        const QImage& plot = form->plot->GetMemDC();
        for (int y = 0; y < plot.height(); ++y)
            for (int x = 0; x < plot.width(); ++x)
                seen.inked += plot.pixel(x, y) != plot.pixel(0, 0);
        closeEverything();
        return seen;
    }
};

TEST_F(WaveDirTest, ALoudWaveHasTheDirectionsOfAQuietOne)
{
    const Seen unit = analyse("1");
    ASSERT_EQ(unit.angles.size(), 36u);
    const float top = *std::max_element(unit.angles.begin(), unit.angles.end());
    ASSERT_GT(top, 0.5f);
    EXPECT_GT(unit.inked, 20) << "the glyph is drawn";
    for (const char* amplitude :
        { "1e-40", "1e-20", "1e10", "1e34", "1e35", "1e36", "1e37", "1e38", "3e38" }) {
        SCOPED_TRACE(std::string("amplitude ") + amplitude);
        const double a = std::strtod(amplitude, nullptr);
        const Seen s = analyse(amplitude);
        ASSERT_EQ(s.angles.size(), unit.angles.size());
        for (std::size_t k = 0; k < s.angles.size(); ++k)
            EXPECT_TRUE(std::isfinite(s.angles[k])
                && std::fabs(double(s.angles[k]) / a - double(unit.angles[k])) <= 1e-4 * top)
                << "angle " << k << ": " << s.angles[k] << " against " << unit.angles[k];
        EXPECT_EQ(s.status, unit.status);
        EXPECT_GT(s.inked, 20) << "the glyph is drawn";
    }
}

// An image whose array a typed line left without elements, the unwrap tool opened on it
// before, "unwrap" pressed with and without "all planes": the status names the array, and
// the array is as it was.
TEST_F(Mends, TheUnwrapToolNamesAnEmptyPhaseArray)
{
    for (const bool all : { false, true }) {
        SCOPED_TRACE(all ? "all planes" : "the shown plane");
        type("ph = (r4)rand({24,16,2});");
        QMdiSubWindow* image = open2d("ph");
        ASSERT_NE(image, nullptr);
        ASSERT_TRUE(command(image, CmdToolUnwrap));
        auto* form = qobject_cast<CFormUnwrap*>(toolWindow("CUnwrap")->widget());
        ASSERT_NE(form, nullptr);
        if (form->allPlanesBox->isChecked() != all)
            QTest::mouseClick(form->allPlanesBox, Qt::LeftButton, Qt::NoModifier,
                QPoint(8, form->allPlanesBox->height() / 2));
        ASSERT_EQ(form->allPlanesBox->isChecked(), all);
        type("ph = ramp(\"x\",0,1,0);");
        const COstData* a = globalDataSpace().FindData("ph");
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(a->GetCount(), 0u);
        click(toolWindow("CUnwrap"));
        QTest::mouseClick(form->unwrapButton, Qt::LeftButton);
        settle();
        EXPECT_EQ(form->statusLabel->text().toStdString(), "ph has no elements: nothing to unwrap");
        a = globalDataSpace().FindData("ph");
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->GetCount(), 0u);
        EXPECT_EQ(a->GetType(), kTypeR4);
        EXPECT_STRNE(a->GetUndoText(), "undo unwrap");
        closeEverything();
    }
}
// The wave-direction tool's channels chosen on its two bars ("mag" for the phase, "q" for the
// mask), the tool closed by its "close" and opened again from the menu: the new window's bars
// show the channels the tool analyses with.
TEST_F(Mends, TheWaveDirectionToolOpenedAgainShowsTheChannelsItAnalyses)
{
    type("wq = cos(ramp(\"x\",0,2*3.14159265*31/8,32) + ramp(\"y\",0,1,24) "
         "- ramp(\"z\",0,2*3.14159265*7/8,8));");
    QMdiSubWindow* image = open2d("wq");
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(command(image, CmdToolWaveDir));
    auto* form = qobject_cast<CFormWaveDir*>(toolWindow("CWaveDir")->widget());
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->phaseBar->GetChannel(), 0) << "a fresh run analyses the real part";
    if (!form->maskBox->isChecked())
        QTest::mouseClick(
            form->maskBox, Qt::LeftButton, Qt::NoModifier, QPoint(8, form->maskBox->height() / 2));
    settle();
    ASSERT_TRUE(form->maskBar->isVisible()) << "mask on shows the mask's channel bar";
    // kChannelButtons: i, q, mag, phase.
    for (auto [bar, id] : { std::pair { form->phaseBar, controls::kChannelButtons[2] },
             std::pair { form->maskBar, controls::kChannelButtons[1] } }) {
        QWidget* button = bar->widgetForAction(bar->Button(id));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    ASSERT_EQ(form->phaseBar->GetChannel(), 2);
    ASSERT_EQ(form->maskBar->GetChannel(), 1);
    const int phase = waveDirTool().phaseChannel, mask = waveDirTool().maskChannel;
    ASSERT_EQ(phase, 2);
    ASSERT_EQ(mask, 1);

    QPointer<QMdiSubWindow> tool = toolWindow("CWaveDir");
    ASSERT_TRUE(clickClose(form));
    settle();
    ASSERT_FALSE(tool) << "the tool's window closed";

    ASSERT_TRUE(command(image, CmdToolWaveDir));
    form = qobject_cast<CFormWaveDir*>(toolWindow("CWaveDir")->widget());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(waveDirTool().phaseChannel, phase);
    EXPECT_EQ(waveDirTool().maskChannel, mask);
    EXPECT_EQ(form->phaseBar->GetChannel(), phase) << "the phase bar shows the analysed channel";
    EXPECT_EQ(form->maskBar->GetChannel(), mask) << "the mask bar shows the mask's channel";
}
} // namespace
} // namespace qv::test

// The window/level form on real 2-D windows (offscreen): edits, sliders, paste and the colour
// bar, the views' looks read back. The form opens from the main frame's command on the windows
// the user chose by clicks on their title bars.

#include "resources/command_ids.h"
#include "tests/tools/display/display_program.h"
#include "tools/display/axis.h"
#include "tools/display/model/axis_model.h"
#include "tools/display/winlev.h"

#include "shell/controls/controls.h"
#include "shell/controls/plot_controls.h"
#include "shell/mfi_window.h"
#include "views/base/view_base.h"
#include "views/rgb/viewrgb.h"

#include <QAction>
#include <QCheckBox>
#include <QMdiSubWindow>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qv::display;

namespace {

class WinLevForm : public qv::test::DisplayToolsProgram {
protected:
    GWinLev& tool = winLevTool();

    void SetUp() override
    {
        DisplayToolsProgram::SetUp();
        qv::display::WinLevTool& s = tool.state;
        s.wl = WindowLevel();
        s.options = qv::display::WinLevOptions();
        s.startWindow = s.endWindow = s.startLevel = s.endLevel = 0.0f;
        s.rampAxis = 0;
        s.planeMask = 7;
        s.clipboardValid = 0;
        s.clipboardPalette.clear();
    }
    CView2d* open(const char* name, std::uint64_t nx, std::uint64_t ny)
    {
        COstData* a = floats(name, nx, ny, 1, [](std::uint64_t i) { return float(i % 97); });
        CView2d* view = viewOf(C2d::DisplayWindow(a, 0, 100.0f, 0));
        flush();
        // Drawn once: later redraws keep the look's window/level.
        a->ClearChangeFlags();
        return view;
    }
    // A selected window "img" at window 100, level 50 and the given palette cycles (0 leaves
    // the look's).
    CView2d* openSelected(std::uint64_t nx, std::uint64_t ny, int cycles)
    {
        CView2d* view = open("img", nx, ny);
        WindowLevel& wl = view->Look()->PalPlane().wl;
        wl.window = 100.0f;
        wl.level = 50.0f;
        if (cycles != 0)
            wl.wlcycles = cycles;
        select({ view });
        return view;
    }
    // An RGB window on three arrays of different sizes, each channel with its own window.
    CViewRgb* openRgb()
    {
        COstData* r = floats("r", 6, 4, 1, [](std::uint64_t i) { return float(i); });
        COstData* g = floats("g", 5, 4, 1, [](std::uint64_t i) { return float(3 * i); });
        COstData* b = floats("b", 6, 3, 1, [](std::uint64_t i) { return float(7 * i); });
        CFrameRgb* frame = CRgb::DisplayWindow(r, g, b, "rgb");
        auto* view = frame ? static_cast<CViewRgb*>(frame->widget()) : nullptr;
        flush();
        for (COstData* a : { r, g, b })
            a->ClearChangeFlags();
        return view;
    }
    // The user chooses the windows by clicks on their title bars; an open form follows them.
    static void select(std::initializer_list<QWidget*> views) { pick(views); }
    // The user takes the window out of the choice: a click on the tool window, then a
    // Ctrl-click on the window's title bar.
    void deselect(QWidget* view)
    {
        ASSERT_NE(tool.Frame(), nullptr);
        click(tool.Frame());
        click(view, Qt::ControlModifier);
    }
    // The window/level tool opened from the main frame's command.
    CFormWL& openForm()
    {
        CFormWL* form = DisplayToolsProgram::open<CFormWL>(qv::CmdToolWindow, tool);
        EXPECT_NE(form, nullptr);
        if (!form)
            throw std::runtime_error("no window/level form");
        return *form;
    }
};

} // namespace

TEST_F(WinLevForm, TypedWindowSetsWindowRampEndsAndSliderAndKeepsTheText)
{
    CView2d* view = open("img", 7, 5);
    view->Look()->PalPlane().wl.datamax = 90.0f;
    view->Look()->PalPlane().wl.datamin = 10.0f;
    select({ view });
    CFormWL& form = openForm();
    ASSERT_EQ(tool.state.Current(), view->m_item);
    // The sliders' end labels: window 0 .. 2 x range, level min .. max.
    EXPECT_EQ(form.windowEnds[0]->text(), "0");
    EXPECT_EQ(form.windowEnds[1]->text(), "160");
    EXPECT_EQ(form.levelEnds[0]->text(), "10");
    EXPECT_EQ(form.levelEnds[1]->text(), "90");
    form.windowEdit->setText("12.5");
    EXPECT_EQ(tool.state.wl.window, 12.5f);
    EXPECT_EQ(tool.state.startWindow, 12.5f);
    EXPECT_EQ(tool.state.endWindow, 12.5f);
    EXPECT_EQ(view->Look()->PalPlane().wl.window, 12.5f);
    EXPECT_EQ(form.windowSlider->value(), static_cast<int>(12.5 * 50 / 80));
    EXPECT_EQ(form.windowEdit->text(), "12.5");
    // Text that is no number changes nothing.
    form.windowEdit->setText("abc");
    EXPECT_EQ(tool.state.wl.window, 12.5f);
    // Slider 50 gives the data range.
    form.windowSlider->setValue(50);
    form.OnWindowSlider();
    EXPECT_FLOAT_EQ(view->Look()->PalPlane().wl.window, 80.0f);
}

TEST_F(WinLevForm, ExponentEditsFollowTheScale)
{
    CView2d* view = open("img", 4, 6);
    select({ view });
    CFormWL& form = openForm();
    struct Case {
        int scale;
        const char* text;
        float expected;
        const char* ends; // the exponent slider's end labels
    };
    const Case cases[] = { { 1, "1", 2.0f, "2 1000" }, { 2, "500", 100.0f, "1 25" },
        { 2, "0.5", 1.0f, "1 25" }, { 0, "42", 1.0f, "" } };
    for (const Case& c : cases) {
        form.OnLookUpTable(c.scale);
        form.exponentEdit->setText(c.text);
        EXPECT_EQ(view->Look()->PalPlane().wl.nonlin, c.expected) << c.scale << " " << c.text;
        const bool shown = !form.exponentEnds[0]->isHidden();
        const QString ends = form.exponentEnds[0]->text() + " " + form.exponentEnds[1]->text();
        EXPECT_EQ(shown ? ends.toStdString() : std::string(), c.ends) << c.scale;
    }
}

TEST_F(WinLevForm, PasteWithoutPaletteStillPastesTheWindowLevel)
{
    CView2d* first = open("first", 6, 4);
    CView2d* second = open("second", 3, 9);
    first->Look()->PalPlane().wl.window = 33.0f;
    first->Look()->PalPlane().wl.level = -7.0f;
    first->Look()->PalPlane().palette.reset();
    select({ first });
    CFormWL& form = openForm();
    EXPECT_FALSE(form.copyButton->isHidden());
    form.pasteButton->click();
    EXPECT_EQ(form.Status(), "no window and level to paste");
    ASSERT_EQ(tool.state.Current(), first->m_item);
    form.copyButton->click();
    EXPECT_EQ(form.Status(), "window/level and pal copied");
    EXPECT_TRUE(tool.state.clipboardPalette.empty());
    std::string paletteBefore = second->Look()->PalPlane().palette->GetName();
    select({ second });
    form.OnPasteWindowLevel();
    EXPECT_EQ(form.Status(), "paste complete");
    EXPECT_EQ(second->Look()->PalPlane().wl.window, 33.0f);
    EXPECT_EQ(second->Look()->PalPlane().wl.level, -7.0f);
    EXPECT_EQ(second->Look()->PalPlane().palette->GetName(), paletteBefore);
    // Without a current window the copy and paste buttons go.
    deselect(second);
    EXPECT_TRUE(form.copyButton->isHidden());
    EXPECT_TRUE(form.pasteButton->isHidden());
}

QColor colorOf(std::uint32_t c)
{
    return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
}

// The colour bar of the form's last plot read back along its axis: at every axis pixel the
// data value the axis maps it to (label = data x scale + offset) selects the palette entry
// round(v x 511 / 100) mod 256 (window 100 at level 50, 2 cycles) inside 0..100, and
// nothing (the plot's background) outside.
struct BarCheck {
    int inside = 0, outside = 0;
};
BarCheck checkBar(const CFormWL& form, const CStaticPlot& plot, const CLookAxis& axis,
    bool vertical, const std::array<PaletteEntry, CPal::kEntryCount>& entries)
{
    BarCheck count;
    const QImage& image = form.PlotImage();
    const CFormWL::BarGeometry& g = form.ColorBarGeometry();
    const int across = (g.from + g.to) / 2;
    const int step = g.last >= g.first ? 1 : -1;
    for (int pos = g.first;; pos += step) {
        const double a = double(axis.range[0])
            + double(pos - g.first) * (double(axis.range[1]) - axis.range[0]) / (g.last - g.first);
        const double v = (a - axis.tickoff) / axis.tickscale;
        const QColor pixel
            = vertical ? image.pixelColor(across, pos) : image.pixelColor(pos, across);
        if (v < 0.0 || v > 100.0) {
            EXPECT_EQ(pixel, colorOf(plot.m_background)) << pos << " v " << v;
            ++count.outside;
        } else {
            const auto& e = entries[static_cast<std::size_t>(std::lround(v * 511.0 / 100.0) % 256)];
            EXPECT_EQ(pixel, QColor(e.red, e.green, e.blue)) << pos << " v " << v;
            ++count.inside;
        }
        if (pos == g.last)
            break;
    }
    return count;
}

// Whether any pixel of the rectangle differs from the colour.
bool anyOther(const QImage& image, const QRect& rect, const QColor& color)
{
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixelColor(x, y) != color)
                return true;
    return false;
}

TEST_F(WinLevForm, ColourBarsShowThePaletteTwiceAlongTheirLabelledAxes)
{
    CView2d* view = openSelected(8, 3, 2);
    const auto& entries = view->Look()->PalPlane().palette->Entries();
    struct Case {
        int kind;
        bool vertical;
    };
    for (const Case c : { Case { 3, false }, Case { 4, true } }) {
        SCOPED_TRACE(c.kind);
        tool.state.options.plotKind = c.kind;
        CFormWL& form = openForm();
        CStaticPlot& plot = c.vertical ? *form.plotAreaV : *form.plotArea;
        const CLookAxis& axis = *AxisOf(*plot.Look(), c.vertical ? kSideRight : kSideBottom);
        // The axis spans the window (0..100 is already a nice range).
        EXPECT_EQ(axis.range[0], 0.0f);
        EXPECT_EQ(axis.range[1], 100.0f);
        const QImage& image = form.PlotImage();
        ASSERT_EQ(image.size(), plot.size() - QSize(2, 2));
        const CFormWL::BarGeometry& g = form.ColorBarGeometry();
        const BarCheck count = checkBar(form, plot, axis, c.vertical, entries);
        EXPECT_GT(count.inside, (c.vertical ? image.height() : image.width()) / 2);
        EXPECT_EQ(count.outside, 0);
        // Both axis ends carry a tick in the axis colour; the labels lie beyond the ticks,
        // under the horizontal bar and right of the vertical one.
        const QColor axisColor = colorOf(axis.color);
        const QColor back = colorOf(plot.m_background);
        if (c.vertical) {
            for (int y : { g.first, g.last })
                EXPECT_EQ(image.pixelColor(g.axisLine + axis.ticklen[0], y), axisColor) << y;
            const int left = g.axisLine + axis.ticklen[0] + 1;
            EXPECT_TRUE(anyOther(image, QRect(left, g.first - 6, image.width() - left, 12), back));
            EXPECT_TRUE(anyOther(image, QRect(left, g.last - 6, image.width() - left, 12), back));
            // Left of the bar and between bar and axis: nothing.
            EXPECT_FALSE(anyOther(image, QRect(0, 0, g.from, image.height()), back));
            EXPECT_FALSE(
                anyOther(image, QRect(g.to + 1, 0, g.axisLine - g.to - 1, image.height()), back));
        } else {
            for (int x : { g.first, g.last })
                EXPECT_EQ(image.pixelColor(x, g.axisLine + axis.ticklen[1]), axisColor) << x;
            const int top = g.axisLine + axis.ticklen[1] + 1;
            EXPECT_TRUE(anyOther(image, QRect(g.first - 4, top, 8, image.height() - top), back));
            EXPECT_TRUE(anyOther(image, QRect(g.last - 8, top, 16, image.height() - top), back));
            EXPECT_FALSE(
                anyOther(image, QRect(0, g.to + 1, image.width(), g.axisLine - g.to - 1), back));
        }
    }
    tool.state.options.plotKind = 0;
}

TEST_F(WinLevForm, EachClickOnAMenuButtonDropsOneMenu)
{
    // The button shows its menu itself only when its owner does not handle the click: the
    // ramp and plot buttons fill their menus afresh on each click and show them once.
    openSelected(8, 3, 0);
    int shown = 0;
    QString pick;
    qv::controls::SetMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
        ++shown;
        for (QAction* a : menu.actions())
            if (a->text() == pick)
                return a;
        return nullptr;
    });
    struct Restore {
        ~Restore() { qv::controls::SetMenuRunner(nullptr); }
    } restore;
    CFormWL& form = openForm();
    struct Case {
        CButtonMenu* button;
        const char* pick;
    };
    for (const Case& c : { Case { form.plotButton, "plot lut" }, Case { form.plotButton, "no plot" },
             Case { form.rampButton, "spatial ramp" }, Case { form.rampButton, "constant" } }) {
        shown = 0;
        pick = c.pick;
        QTest::mouseClick(c.button, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(shown, 1) << c.pick;
    }
    EXPECT_EQ(tool.state.options.plotKind, 0);
    EXPECT_EQ(tool.state.options.rampMode, 0);
    EXPECT_EQ(form.rampLabel->text(), "constant");
}

TEST_F(WinLevForm, PlotMenuOpensTheAxisToolWhoseEditsMoveTheBar)
{
    CView2d* view = openSelected(8, 3, 2);
    tool.state.options.plotKind = 3;
    GAxis& axisTool_ = axisTool();
    std::vector<std::vector<std::string>> menus;
    std::string pick;
    qv::controls::SetMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
        std::vector<std::string> texts;
        QAction* chosen = nullptr;
        for (QAction* a : menu.actions()) {
            texts.push_back(a->text().toStdString());
            if (!chosen && texts.back() == pick)
                chosen = a;
        }
        menus.push_back(texts);
        return chosen;
    });
    struct Restore {
        ~Restore()
        {
            axisTool().SetPlot(nullptr);
            qv::controls::SetMenuRunner(nullptr);
        }
    } restore;

    CFormWL& form = openForm();
    const std::vector<std::string> items { "axis...", "background...", "copy bitmap", "refresh" };
    for (CStaticPlot* plot : { form.plotAreaV, form.plotArea }) {
        QTest::mouseClick(plot, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
        ASSERT_FALSE(menus.empty());
        EXPECT_EQ(menus.back(), items);
    }
    EXPECT_EQ(axisTool_.Plot(), nullptr);
    pick = "axis...";
    QTest::mouseClick(form.plotArea, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_EQ(axisTool_.Plot(), form.plotArea);

    ASSERT_NE(axisTool_.Frame(), nullptr);
    auto* axisFormOpened = qobject_cast<CFormAxis*>(axisTool_.Frame()->widget());
    ASSERT_NE(axisFormOpened, nullptr);
    CFormAxis& axisForm = *axisFormOpened;
    EXPECT_EQ(axisForm.nameLabel->text(), "window/level");
    const CLookAxis& axis = *AxisOf(*form.plotArea->Look(), kSideBottom);
    const auto& entries = view->Look()->PalPlane().palette->Entries();
    auto type = [](QLineEdit* edit, const char* text) {
        edit->setText(text);
        emit edit->textEdited(edit->text());
    };
    // A wider range: the bar takes the middle half of the axis and nothing either side.
    type(axisForm.Page(kSideBottom)->range, "-50, 150");
    EXPECT_EQ(axis.range[0], -50.0f);
    EXPECT_EQ(axis.range[1], 150.0f);
    BarCheck count = checkBar(form, *form.plotArea, axis, false, entries);
    EXPECT_GT(count.inside, 40);
    EXPECT_GT(count.outside, count.inside / 2);
    // The form's own relayout leaves the edited range alone while the tool edits the plot.
    form.OnPlotMenu(1029);
    EXPECT_EQ(axis.range[0], -50.0f);
    EXPECT_EQ(axis.range[1], 150.0f);
    const QImage before = form.PlotImage().copy();
    const int across = (form.ColorBarGeometry().from + form.ColorBarGeometry().to) / 2;
    // An offset relabels the axis; the bar stays where the data values are.
    type(axisForm.Page(kSideBottom)->offset, "10");
    EXPECT_EQ(axis.tickoff, 10.0f);
    EXPECT_EQ(axis.range[0], -40.0f);
    count = checkBar(form, *form.plotArea, axis, false, entries);
    EXPECT_GT(count.inside, 40);
    for (int x = 0; x < before.width(); ++x)
        EXPECT_EQ(form.PlotImage().pixelColor(x, across), before.pixelColor(x, across)) << x;
    // Once the tool edits no plot the axis follows the window again, in its labels'
    // units (data 0..100 reads 10..110).
    axisTool_.SetPlot(nullptr);
    form.OnPlotMenu(1029);
    EXPECT_LE(axis.range[0], 10.0f);
    EXPECT_GE(axis.range[1], 110.0f);
    EXPECT_LT(axis.range[1] - axis.range[0], 200.0f);
    count = checkBar(form, *form.plotArea, axis, false, entries);
    EXPECT_GT(count.inside, count.outside);
    tool.state.options.plotKind = 0;
}

TEST_F(WinLevForm, SecondActiveWindowReachesTheFirstInWindowLevelMode)
{
    // The view's mouse mode stands in for the 2-D toolbar's; the tool's own hooks come back.
    struct Restore {
        GWinLev& tool;
        qv::display::WinLevHost saved = tool.state.host;
        ~Restore() { tool.state.host = saved; }
    } restore { tool };
    for (int mode : { 1, 0 }) {
        SCOPED_TRACE(mode);
        CView2d* first = open("first", 6, 4);
        CView2d* second = open("second", 3, 9);
        first->Look()->PalPlane().wl.window = 5.0f;
        second->Look()->PalPlane().wl.window = 250.0f;
        tool.state.host.isActive = [second](WindowItem* item) { return item == second->m_item; };
        tool.state.host.mouseMode = [mode] { return mode; };
        (void)openForm();
        select({ first, second });
        EXPECT_EQ(tool.state.Current(), second->m_item);
        EXPECT_EQ(first->Look()->PalPlane().wl.window, mode == 1 ? 250.0f : 5.0f);
        frame().MdiArea()->closeAllSubWindows();
        flush();
        qv::globalDataSpace().DelData("first");
        qv::globalDataSpace().DelData("second");
    }
}

TEST_F(WinLevForm, SpatialRampPublishesTheArraysAndConstantFreesThem)
{
    CView2d* view = open("img", 6, 4);
    WindowLevel& wl = view->Look()->PalPlane().wl;
    wl.window = 40.0f;
    wl.level = 10.0f;
    select({ view });
    CFormWL& form = openForm();
    form.OnRampMenu(1025);
    EXPECT_EQ(tool.state.options.rampMode, 1);
    EXPECT_TRUE(form.startButton->isChecked());
    EXPECT_FALSE(form.startButton->isHidden());
    // Ramp along x: 6 x 1 arrays holding the constant window and level so far.
    COstData* w = qv::globalDataSpace().FindData("img.window");
    COstData* l = qv::globalDataSpace().FindData("img.level");
    ASSERT_TRUE(w && l);
    EXPECT_EQ(w->GetRes(0), 6u);
    EXPECT_EQ(w->GetRes(1), 1u);
    EXPECT_FALSE(form.axisButtons[0]->isHidden());
    EXPECT_FALSE(form.axisButtons[1]->isHidden());
    EXPECT_TRUE(form.axisButtons[2]->isHidden()); // one plane only
    // Along y the arrays are made again with the y size.
    form.OnRampAxis(1);
    w = qv::globalDataSpace().FindData("img.window");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->GetRes(0), 1u);
    EXPECT_EQ(w->GetRes(1), 4u);
    form.levelEdit->setText("30");
    const auto* pl = static_cast<const float*>(qv::globalDataSpace().FindData("img.level")->GetBuffer());
    EXPECT_FLOAT_EQ(pl[0], 30.0f);
    EXPECT_FLOAT_EQ(pl[1], 30.0f - 20.0f / 3.0f);
    EXPECT_FLOAT_EQ(pl[3], 10.0f);
    form.OnRampMenu(1024);
    EXPECT_EQ(tool.state.options.rampMode, 0);
    EXPECT_EQ(qv::globalDataSpace().FindData("img.window"), nullptr);
    EXPECT_EQ(qv::globalDataSpace().FindData("img.level"), nullptr);
    EXPECT_TRUE(form.startButton->isHidden());
    EXPECT_TRUE(form.endButton->isHidden());
    for (QPushButton* b : form.axisButtons)
        EXPECT_TRUE(b->isHidden());
}

TEST_F(WinLevForm, MouseSensitivityEntries)
{
    CView2d* view = open("img", 5, 5);
    select({ view });
    CFormWL& form = openForm();
    struct Case {
        int entry, percent;
        float mouse;
    };
    const Case cases[] = { { 0, 1, 0.01f }, { 8, 0, 0.01f }, { 4, 0, 100.0f } };
    for (const Case& c : cases) {
        form.OnMouseSensitivity(c.entry);
        EXPECT_EQ(tool.state.options.doMouseAsPercent, c.percent) << c.entry;
        EXPECT_EQ(tool.state.options.mouse, c.mouse) << c.entry;
    }
}

TEST_F(WinLevForm, ChannelButtonsSetThePaletteChannelMask)
{
    CView2d* view = open("img", 5, 3);
    select({ view });
    CFormWL& form = openForm();
    ASSERT_EQ(tool.state.planeMask, 7);
    form.OnChannel(2);
    EXPECT_EQ(tool.state.planeMask, 5);
    EXPECT_EQ(view->Look()->PalPlane().palette->m_channelMask, 5);
    EXPECT_TRUE(form.channelButtons[0]->isChecked());
    EXPECT_FALSE(form.channelButtons[1]->isChecked());
    EXPECT_TRUE(form.channelButtons[2]->isChecked());
    form.OnChannel(1);
    EXPECT_EQ(view->Look()->PalPlane().palette->m_channelMask, 4);
}

TEST_F(WinLevForm, RgbWindowKeepsTheRampOffPlotsOnlyTheLutAndWritesTheMaskedPlanes)
{
    CViewRgb* v = openRgb();
    ASSERT_TRUE(v);
    const float windows[3] = { 10.0f, 20.0f, 30.0f };
    for (int c = 0; c < 3; ++c) {
        v->Plane(c).wl.window = windows[c];
        v->Plane(c).wl.level = 100.0f + float(c);
        v->Plane(c).wl.datamin = 0.0f;
        v->Plane(c).wl.datamax = 1000.0f * float(c + 1);
    }
    v->Look()->PalPlane().wl.window = 5.0f;
    qv::display::WinLevTool& s = tool.state;
    s.options.rampMode = 1;
    s.planeMask = 2;
    select({ v });
    CFormWL& form = openForm();
    // Loaded from the green plane, the first enabled plane in use; the ramp is forced off.
    EXPECT_EQ(s.wl.window, 20.0f);
    EXPECT_EQ(s.wl.datamax, 2000.0f);
    EXPECT_EQ(s.options.rampMode, 0);
    EXPECT_TRUE(form.startButton->isHidden());
    EXPECT_TRUE(form.endButton->isHidden());
    EXPECT_FALSE(form.rampButton->isEnabled());
    for (QPushButton* b : form.axisButtons)
        EXPECT_TRUE(b->isHidden());

    // Typed window: palette and green planes only.
    form.windowEdit->setText("12.5");
    EXPECT_EQ(v->Look()->PalPlane().wl.window, 12.5f);
    EXPECT_EQ(v->Plane(1).wl.window, 12.5f);
    EXPECT_EQ(v->Plane(0).wl.window, 10.0f);
    EXPECT_EQ(v->Plane(2).wl.window, 30.0f);
    // A drag in the view steps by the green plane's range (percent on, 0.005 x 2000 = 10).
    tool.MouseWindowLevel(v->m_item, 3.0f, -2.0f);
    EXPECT_FLOAT_EQ(v->Plane(1).wl.window, 42.5f);
    EXPECT_FLOAT_EQ(v->Plane(1).wl.level, 81.0f);
    EXPECT_EQ(v->Plane(0).wl.window, 10.0f);
    // No companion arrays for RGB windows.
    EXPECT_FALSE(qv::globalDataSpace().FindData("rgb.window"));

    // Only the look-up-table plot is drawn for an RGB window.
    for (int kind = 0; kind < 5; ++kind) {
        form.OnPlotMenu(1026 + kind);
        EXPECT_EQ(form.PlotImage().isNull(), kind != 2) << kind;
    }
}

TEST_F(WinLevForm, PlotKindChoosesTheControlAndItsSize)
{
    openSelected(9, 4, 0);
    CFormWL& form = openForm();
    EXPECT_TRUE(form.plotArea->isHidden());
    EXPECT_TRUE(form.plotAreaV->isHidden());
    const int width = form.plotArea->width();
    for (int kind : { 1, 2, 3 }) {
        form.OnPlotMenu(1026 + kind);
        EXPECT_FALSE(form.plotArea->isHidden()) << kind;
        EXPECT_TRUE(form.plotAreaV->isHidden()) << kind;
        EXPECT_EQ(form.PlotImage().size(), form.plotArea->size() - QSize(2, 2)) << kind;
        if (kind != 3) {
            EXPECT_EQ(form.plotArea->height(), width / 3) << kind;
        }
    }
    // The vertical bar: a tall, narrow control; the horizontal one is hidden.
    form.OnPlotMenu(1030);
    EXPECT_TRUE(form.plotArea->isHidden());
    EXPECT_FALSE(form.plotAreaV->isHidden());
    EXPECT_EQ(form.PlotImage().size(), form.plotAreaV->size() - QSize(2, 2));
    EXPECT_GT(form.plotAreaV->height(), form.plotAreaV->width());
    form.OnPlotMenu(1026);
    EXPECT_TRUE(form.plotArea->isHidden());
    EXPECT_TRUE(form.plotAreaV->isHidden());
    EXPECT_TRUE(form.PlotImage().isNull());
}

TEST_F(WinLevForm, ItsFrameGrowsWithThePlotSoNoRowOverlapsIt)
{
    CView2d* view = open("img", 9, 4);
    WindowLevel& wl = view->Look()->PalPlane().wl;
    wl.window = 10.0f;
    wl.level = 6.0f;
    select({ view });
    CFormWL* form = &openForm();
    QMdiSubWindow* frame = tool.Frame();
    const QSize plain = frame->size();
    for (int kind : { 1, 3, 4 }) {
        form->OnPlotMenu(1026 + kind);
        QCoreApplication::processEvents();
        CStaticPlot* plot = kind == 4 ? form->plotAreaV : form->plotArea;
        const QRect edit = form->windowEdit->geometry();
        EXPECT_FALSE(plot->geometry().intersects(edit)) << kind;
        EXPECT_TRUE(form->rect().contains(plot->geometry())) << kind;
        for (QPushButton* button : form->findChildren<QPushButton*>()) {
            if (button->isVisible()) {
                EXPECT_TRUE(form->rect().contains(button->geometry())) << kind;
            }
        }
        EXPECT_EQ(frame->minimumSize(), frame->maximumSize()) << kind;
        if (kind != 4) {
            EXPECT_GT(frame->height(), plain.height()) << kind;
        }
    }
    form->OnPlotMenu(1026);
    QCoreApplication::processEvents();
    EXPECT_LE(frame->height(), plain.height()); // shrinks back: no empty plot rows
    EXPECT_EQ(frame->width(), plain.width());
    tool.state.options.plotKind = 0;
}

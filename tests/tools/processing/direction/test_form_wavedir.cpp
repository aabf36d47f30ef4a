// The wave-direction tool's window on the offscreen platform with a 2-D window as its input:
// the analysis into "quilvar.wave_dir", the cursor glyph and its status, the overlay with
// masked pixels in the fill colour, the up-down controls, the counts' lower bound and the
// views' cursor hook.

#include "tools/processing/direction/form_wavedir.h"
#include "tools/processing/equation/bar_equ.h"
#include "tools/processing/processing_install.h"

#include "core/data_space.h"
#include "core/window_space.h"
#include "mrelib/alloc.h"
#include "mrelib/direction.h"
#include "mrelib/fft.h"
#include "resources/command_ids.h"
#include "shell/controls/controls.h"
#include "shell/controls/plot_controls.h"
#include "shell/model/tool_slots.h"
#include "tests/shell/shell_fixture.h"
#include "tests/shell/program_link.h"
#include "tests/support/menu_choice.h"
#include "tests/support/title_bar.h"
#include "tests/support/window_input.h"
#include "views/model/twod_model.h"
#include "views/tool_hooks.h"
#include "views/twod/view2d.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace qv::test {
namespace {

class WaveDirWindow : public ProgramShellFixture {
protected:
    void SetUp() override
    {
        globals = std::make_unique<AppGlobals>();
        RegisterProcessingTools(globals->app);
        ASSERT_EQ(globals->app.InitInstance(), 1);
    }
    void TearDown() override
    {
        if (CMfiFrame* f = waveDirTool().Frame())
            f->close();
        QApplication::processEvents();
        for (const char* slot : { "CFilter", "CFt", "CPipe", "CRes", "CShift", "CSpin",
                 "CTArrive", "CUnwrap", "CWaveDir" })
            FillToolSlot(slot, nullptr);
        waveDirTool().options = proc::WaveDirOptions();
        C2d::SetOverlay(0);
    }
    // A complex plane wave 64 x 48 in a 2-D window chosen as the tools' source.
    CFormWaveDir* openOnWave()
    {
        wave = globalDataSpace().NewData(kTypeComplexR4, 64, 48, 1, 1, 1, 1, "wave");
        auto* p = static_cast<float*>(wave->GetBuffer());
        for (std::uint64_t y = 0; y < 48; ++y)
            for (std::uint64_t x = 0; x < 64; ++x) {
                const double ph = 2 * M_PI / 8 * (double(x) * 0.8 + double(y) * 0.6);
                p[2 * (y * 64 + x)] = float(std::cos(ph));
                p[2 * (y * 64 + x) + 1] = float(std::sin(ph));
            }
        return openOnInput();
    }
    // The tool opened from the main frame's command on the 2-D window of `wave`, chosen by a
    // click on the window's title bar: the form takes the window and its array.
    CFormWaveDir* openOnInput()
    {
        waveFrame = C2d::DisplayWindow(wave, 2, 100, 0);
        EXPECT_NE(waveFrame, nullptr);
        if (!waveFrame)
            return nullptr;
        QApplication::processEvents();
        ClickTitleBar(waveFrame);
        EXPECT_TRUE(frame().RunCommand(CmdToolWaveDir));
        QApplication::processEvents();
        if (!waveDirTool().Frame())
            return nullptr;
        EXPECT_EQ(waveDirTool().SourceKind(), CMfi::kSourceWindows);
        auto* form = qobject_cast<CFormWaveDir*>(waveDirTool().Frame()->widget());
        if (form) {
            CMdiView* shown = globalWindowSpace().FindView(wave, 0x200000);
            EXPECT_EQ(form->input.get(), wave);
            EXPECT_NE(shown, nullptr);
            EXPECT_EQ(form->inputView.get(), shown);
            form->typeCombo->setCurrentIndex(1); // temporal harmonic
        }
        return form;
    }
    // A view mode chosen from the menu beside the view-mode label.
    static void chooseView(CFormWaveDir* form, const char* item)
    {
        ChooseFromMenu(form->viewButton, item);
    }
    // A field's text replaced as a user does it: a click into the field, ctrl+a and the keys,
    // all through the window that holds it.
    void typeInto(QLineEdit* field, const char* text)
    {
        frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame()));
        ClickThroughWindow(field);
        ASSERT_EQ(QApplication::focusWidget(), field);
        QWindow* window = field->window()->windowHandle();
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(field->selectedText(), field->text());
        for (const char* c = text; *c; ++c)
            QTest::keyClick(window, *c);
    }
    // A line typed into the equation bar and ended with Enter.
    void typeLine(const char* line)
    {
        if (!CBarEqu::IsShown()) {
            EXPECT_TRUE(frame().RunCommand(CmdViewEquationBar));
        }
        CBarEqu* bar = CBarEqu::Instance();
        ASSERT_NE(bar, nullptr);
        QTest::keyClicks(bar->edit, line);
        QTest::keyClick(bar->edit, Qt::Key_Return);
        QApplication::processEvents();
    }
    // The arrays of the data space whose names begin with text.
    static int countNamed(const std::string& text)
    {
        int n = 0;
        CDataSpace& space = globalDataSpace();
        for (int i = 0; i < space.GetCount(); ++i)
            if (const COstData* a = space.GetData(i); a && std::string(a->GetName()).rfind(text, 0) == 0)
                ++n;
        return n;
    }
    COstData* wave = nullptr;
    CFrame2d* waveFrame = nullptr;
};

TEST_F(WaveDirWindow, CursorGlyphOverlayMaskAndCursorControls)
{
    CFormWaveDir* form = openOnWave();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(waveDirTool().Frame()->windowTitle(), "wave direction analysis");
    form->OnViewMode(1026); // view cursor
    EXPECT_EQ(form->viewLabel->text(), "view cursor");
    COstData* result = globalDataSpace().FindData("quilvar.wave_dir");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetRes(0), 64u);
    EXPECT_EQ(result->GetRes(1), 48u);
    EXPECT_EQ(result->GetRes(2), 36u);
    EXPECT_EQ(form->statusLabel->text(), " [0][0]");
    const QImage& glyph = form->plot->GetMemDC();
    EXPECT_EQ(glyph.width() % 4, 0);
    int inked = 0;
    for (int y = 0; y < glyph.height(); ++y)
        for (int x = 0; x < glyph.width(); ++x)
            inked += glyph.pixel(x, y) != glyph.pixel(0, 0);
    EXPECT_GT(inked, 20);

    // The up-down controls step their own axis; x stops at nx - 1.
    form->cursorXEdit->setText("63");
    form->OnCursorEdit();
    // The input view draws its point where the tool's cursor is.
    EXPECT_EQ(views::twoD().wavePoint[0], 63.0f);
    QTest::mouseClick(form->stepButtons[0], Qt::LeftButton);
    EXPECT_EQ(form->cursorX, 63u);
    QTest::mouseClick(form->stepButtons[2], Qt::LeftButton);
    EXPECT_EQ(form->cursorY, 1u);
    EXPECT_EQ(form->cursorX, 63u);
    // The views' cursor hook.
    views::toolLink().WaveDirCursor(wave, 5, 7);
    EXPECT_EQ(form->cursorXEdit->text(), "5");
    EXPECT_EQ(form->cursorYEdit->text(), "7");

    // Overlay with the mask: pixels below the threshold take the fill colour.
    COstData* mag = globalDataSpace().NewData(kTypeR4, 64, 48, 1, 1, 1, 1, "mag");
    auto* m = static_cast<float*>(mag->GetBuffer());
    for (std::uint64_t i = 0; i < 64 * 48; ++i)
        m[i] = i % 64 < 32 ? 5.0f : 50.0f;
    form->magnitude = mag;
    waveDirTool().options.fillColour = 0x0000ff; // red
    form->maskBox->setChecked(true);
    form->OnMaskChange();
    form->OnViewMode(1027); // view overlay
    const QImage& over = form->plot->GetMemDC();
    ASSERT_EQ(over.width(), 64);
    ASSERT_EQ(over.height(), 48);
    EXPECT_EQ(over.pixelColor(0, 47), QColor(255, 0, 0));
    EXPECT_EQ(over.pixelColor(31, 0), QColor(255, 0, 0));
    EXPECT_NE(over.pixelColor(63, 47), QColor(255, 0, 0));
    COstData* waveMask = globalDataSpace().FindData("wave_mask");
    ASSERT_NE(waveMask, nullptr);
    EXPECT_EQ(waveMask->GetType(), kTypeN1);
    // Without a magnitude the overlay says so and shows nothing.
    form->magnitude = nullptr;
    form->OnMaskChange();
    EXPECT_EQ(form->statusLabel->text(), "select magnitude data for mask");
}

TEST_F(WaveDirWindow, CountsStartEndAndTheFilterKeptOut)
{
    CFormWaveDir* form = openOnWave();
    ASSERT_NE(form, nullptr);
    form->stepsEdit->setText("0");
    form->gridXEdit->setText("0");
    form->OnAnalysisChange();
    EXPECT_EQ(waveDirTool().options.angles, 1);
    EXPECT_EQ(waveDirTool().options.gridX, 1);
    EXPECT_EQ(form->stepsEdit->text(), "1");

    // "view filter" draws the filter without storing it as the result.
    form->OnViewMode(1025);
    EXPECT_EQ(globalDataSpace().FindData("quilvar.wave_dir"), nullptr);
    EXPECT_EQ(form->plot->GetMemDC().width(), 64);

    // start = end: no result.
    form->fullCircleBox->setChecked(false);
    form->floatEdits[0]->setText("30");
    form->floatEdits[1]->setText("30");
    form->OnAnalysisChange();
    form->OnViewMode(1026);
    EXPECT_EQ(form->statusLabel->text(), "set: start angle < end angle");
    EXPECT_EQ(globalDataSpace().FindData("quilvar.wave_dir"), nullptr);
}

// A wave of known direction through the tool's window: the temporal harmonic
// U = exp(-i k . r) of a wave travelling at 30 degrees in stored (x, y) (the rows run down),
// with square pixels. "view cursor" analyses it into "quilvar.wave_dir", whose glyph (angles
// counted with y up) peaks at 330, where the wave goes. The library's analysis of the
// harmonic as given peaks at the opposite angle, 150; of its conjugate it gives the tool's
// stack (the tool transforms back on the thread pool through other plans: last bits only).
TEST_F(WaveDirWindow, AWaveOfKnownDirectionPeaksWhereItTravels)
{
    constexpr std::uint64_t nx = 64, ny = 48;
    const double k = 2 * M_PI / 8, t = 30 * M_PI / 180;
    wave = globalDataSpace().NewData(kTypeComplexR4, nx, ny, 1, 1, 1, 1, "travel");
    auto* p = static_cast<float*>(wave->GetBuffer());
    for (std::uint64_t y = 0; y < ny; ++y)
        for (std::uint64_t x = 0; x < nx; ++x) {
            const double ph = k * (double(x) * std::cos(t) + double(y) * std::sin(t));
            p[2 * (y * nx + x)] = float(std::cos(ph));
            p[2 * (y * nx + x) + 1] = float(-std::sin(ph));
        }
    CFormWaveDir* form = openOnInput();
    ASSERT_NE(form, nullptr);
    for (const auto& [edit, text] : { std::pair { 4, "0.064" }, std::pair { 5, "0.048" } }) {
        form->floatEdits[edit]->selectAll();
        QTest::keyClicks(form->floatEdits[edit], text);
    }
    EXPECT_FLOAT_EQ(waveDirTool().options.fovX, 0.064f);
    EXPECT_FLOAT_EQ(waveDirTool().options.fovY, 0.048f);
    const auto runner = controls::SetMenuRunner([](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* a : menu.actions())
            if (a->text() == "view cursor")
                return a;
        return nullptr;
    });
    QTest::mouseClick(form->viewButton, Qt::LeftButton);
    controls::SetMenuRunner(runner);
    EXPECT_EQ(form->viewLabel->text(), "view cursor");
    const COstData* result = globalDataSpace().FindData("quilvar.wave_dir");
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->GetRes(2), 36u);
    const std::uint64_t plane = nx * ny, centre = (ny / 2) * nx + nx / 2;
    // The angle (10 degrees apart from 0) whose plane is largest at the centre.
    const auto peak = [&](const float* stack) {
        int best = 0;
        for (int a = 1; a < 36; ++a)
            if (stack[a * plane + centre] > stack[best * plane + centre])
                best = a;
        return best * 10;
    };
    const auto* shown = static_cast<const float*>(result->GetBuffer());
    EXPECT_EQ(peak(shown), 330);

    const proc::WaveDirOptions& o = waveDirTool().options;
    for (const int conjugate : { 0, 1 }) {
        int made = 0;
        float* lib = wave_direction_analysis(p, 3, int(nx), int(ny), 1, 1, o.fovX, o.fovY, 0.0f,
            350.0f, 0.0f, 36, o.ntheta, o.cutLow, o.cutHigh, o.order, 0, 0, &made, conjugate);
        ASSERT_NE(lib, nullptr);
        ASSERT_EQ(made, 36);
        EXPECT_EQ(peak(lib), conjugate ? 330 : 150);
        if (conjugate) {
            const float top = shown[33 * plane + centre];
            for (std::uint64_t i = 0; i < 36 * plane; ++i)
                ASSERT_NEAR(lib[i], shown[i], 1e-5f * top) << "element " << i;
        }
        mem_release(lib);
    }
    // The end of the library's runs, as the tool ends its own: the cached plans go.
    cvfft_free_buffers();
}

// One sample of the input that is not a number is left out of the analysis: the overlay
// draws every glyph of the clean analysis but the one at that pixel (0 at every angle),
// and the status line says so, also beside the cursor of the cursor view.
TEST_F(WaveDirWindow, ABadSampleIsLeftOutAndTheStatusLineSaysSo)
{
    CFormWaveDir* form = openOnWave();
    ASSERT_NE(form, nullptr);
    auto* p = static_cast<float*>(wave->GetBuffer());
    const std::uint64_t bad = 24 * 64 + 40;
    p[2 * bad] = std::numeric_limits<float>::quiet_NaN();
    const auto choose = [&](const char* item) { chooseView(form, item); };
    choose("view overlay");
    EXPECT_EQ(form->statusLabel->text(), "1 sample left out of wave: not finite");
    const COstData* result = globalDataSpace().FindData("quilvar.wave_dir");
    ASSERT_NE(result, nullptr);
    const auto* stack = static_cast<const float*>(result->GetBuffer());
    const std::uint64_t plane = 64 * 48;
    for (std::uint64_t k = 0; k < 36; ++k) {
        EXPECT_EQ(stack[k * plane + bad], 0.0f) << k;
        for (std::uint64_t i = 0; i < plane; ++i)
            ASSERT_TRUE(std::isfinite(stack[k * plane + i])) << k << " " << i;
    }
    EXPECT_GT(proc::PixelScale(*result, 8, 8), 0.5f);
    choose("view cursor");
    EXPECT_EQ(form->statusLabel->text(), " [0][0]  1 sample left out of wave: not finite");
    // The sample mended: a fresh analysis, nothing to say.
    p[2 * bad] = 0.5f;
    form->OnAnalysisChange();
    EXPECT_EQ(form->statusLabel->text(), " [0][0]");
}

// The float edits show their values in the input's number format; a text the form wrote is
// not read back, so a short format does not round the value it shows.
TEST_F(WaveDirWindow, FloatEditsUseTheInputsNumberFormat)
{
    CFormWaveDir* form = openOnWave();
    ASSERT_NE(form, nullptr);
    wave->SetNumberFormat("%e");
    form->OnDraw();
    EXPECT_EQ(form->floatEdits[2]->text(), "2.500000e-01"); // low cut-off 0.25
    EXPECT_EQ(form->floatEdits[4]->text(), "2.000000e-01"); // fov x 0.2
    EXPECT_EQ(form->floatEdits[1]->text(), "360"); // whole numbers below 10000 stay plain

    wave->SetNumberFormat("%.1f");
    form->OnDraw();
    EXPECT_EQ(form->floatEdits[2]->text(), "0.2");
    form->OnAnalysisChange();
    EXPECT_EQ(waveDirTool().options.cutLow, 0.25f);
    form->floatEdits[2]->setText("0.3"); // typed by the user: taken
    form->floatEdits[3]->setText("12.5");
    form->OnAnalysisChange();
    EXPECT_EQ(waveDirTool().options.cutLow, 0.3f);
    EXPECT_EQ(waveDirTool().options.cutHigh, 12.5f);
}

// The overlay's glyphs are drawn in the input's 2-D view, which repaints while the analysis
// shows its status line: that repaint does not start a second analysis, so one pass makes one
// "quilvar.wave_dir", and the view draws the result it left.
TEST_F(WaveDirWindow, TheOverlaysRepaintDoesNotAnalyseAgain)
{
    CFormWaveDir* form = openOnWave();
    ASSERT_NE(form, nullptr);
    // The 2-D window beside the tool's, where the user sees both.
    ASSERT_NE(waveFrame, nullptr);
    frame().resize(1200, 800);
    waveDirTool().Frame()->move(0, 0);
    waveFrame->move(waveDirTool().Frame()->width() + 10, 0);
    QApplication::processEvents();
    chooseView(form, "view cursor");
    ASSERT_NE(globalDataSpace().FindData("quilvar.wave_dir"), nullptr);
    chooseView(form, "view filter");
    typeLine("free(quilvar.wave_dir);");
    ASSERT_EQ(globalDataSpace().FindData("quilvar.wave_dir"), nullptr);
    chooseView(form, "view overlay");
    QApplication::processEvents();
    EXPECT_EQ(countNamed("quilvar.wave_dir"), 1);
    const COstData* result = globalDataSpace().FindData("quilvar.wave_dir");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetRes(0), 64u);
    EXPECT_EQ(result->GetRes(2), 36u);
    // A second look reuses it.
    chooseView(form, "view cursor");
    chooseView(form, "view overlay");
    EXPECT_EQ(countNamed("quilvar.wave_dir"), 1);
    EXPECT_EQ(globalDataSpace().FindData("quilvar.wave_dir"), result);
}

// The angle (10 degrees apart from 0) whose plane of the result is largest at a pixel.
int PeakAngle(const COstData& result, std::uint64_t x, std::uint64_t y)
{
    const auto* stack = static_cast<const float*>(result.GetBuffer());
    const std::uint64_t plane = result.GetRes(0) * result.GetRes(1), at = y * result.GetRes(0) + x;
    int best = 0;
    for (int a = 1; a < int(result.GetRes(2)); ++a)
        if (stack[std::uint64_t(a) * plane + at] > stack[std::uint64_t(best) * plane + at])
            best = a;
    return best * 10;
}

// The input changed from the equation bar: Enter in the cursor's x edit, with nothing typed,
// analyses the data as they are now. The conjugate wave travels the other way.
TEST_F(WaveDirWindow, EnterInACursorEditAnalysesTheCurrentData)
{
    CFormWaveDir* form = openOnWave();
    ASSERT_NE(form, nullptr);
    form->cursorXEdit->setText("32");
    form->cursorYEdit->setText("24");
    chooseView(form, "view cursor");
    const COstData* result = globalDataSpace().FindData("quilvar.wave_dir");
    ASSERT_NE(result, nullptr);
    const int before = PeakAngle(*result, 32, 24);
    typeLine("wave = conj(wave) * 1;");
    form->cursorXEdit->setFocus();
    QTest::keyClick(form->cursorXEdit, Qt::Key_Return);
    result = globalDataSpace().FindData("quilvar.wave_dir");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ((PeakAngle(*result, 32, 24) - before + 360) % 360, 180) << before;
    EXPECT_EQ(countNamed("quilvar.wave_dir"), 1);
}

// A field of view that is 0, negative or not a finite number is refused with the form's own
// words for a setting to mend; the analysis and the filter view make nothing of it.
TEST_F(WaveDirWindow, AFieldOfViewThatIsNotAPositiveNumberIsRefused)
{
    CFormWaveDir* form = openOnWave();
    ASSERT_NE(form, nullptr);
    struct Case {
        int edit;
        const char* typed;
        const char* status;
    };
    // 1e99 reads as infinity.
    for (const Case& c : { Case { 4, "0", "set: fov x > 0" }, Case { 4, "0.0", "set: fov x > 0" },
             Case { 4, "1e99", "set: fov x > 0" }, Case { 5, "0", "set: fov y > 0" },
             Case { 5, "1e99", "set: fov y > 0" } }) {
        for (const int e : { 4, 5 })
            typeInto(form->floatEdits[e], e == c.edit ? c.typed : "0.2");
        ASSERT_EQ(form->floatEdits[c.edit]->text(), c.typed);
        chooseView(form, "view cursor");
        EXPECT_EQ(form->statusLabel->text(), c.status) << c.typed;
        EXPECT_EQ(globalDataSpace().FindData("quilvar.wave_dir"), nullptr) << c.typed;
        chooseView(form, "view filter");
        EXPECT_EQ(form->statusLabel->text(), c.status) << c.typed;
    }
    // A good field of view again: the analysis runs.
    typeInto(form->floatEdits[4], "0.25");
    typeInto(form->floatEdits[5], "0.15");
    chooseView(form, "view cursor");
    EXPECT_EQ(form->statusLabel->text(), " [0][0]");
    EXPECT_NE(globalDataSpace().FindData("quilvar.wave_dir"), nullptr);
}

// A number typed over a field's text keeps every key from the first on, also while the text so
// far reads as no number ("-", "n") or as another value than the one in effect (a count below
// its least): the field shows what was typed; the next change elsewhere shows the value in
// effect.
TEST_F(WaveDirWindow, TypedNumbersKeepTheirFirstCharacter)
{
    CFormWaveDir* form = openOnWave();
    ASSERT_NE(form, nullptr);
    struct Case {
        QLineEdit* edit;
        const char* typed;
        const char* status;
    };
    for (const Case& c : { Case { form->floatEdits[4], "-0.1", "set: fov x > 0" },
             Case { form->floatEdits[5], "nan", "set: fov y > 0" },
             Case { form->floatEdits[4], "-inf", "set: fov x > 0" } }) {
        for (QLineEdit* e : { form->floatEdits[4], form->floatEdits[5] })
            typeInto(e, e == c.edit ? c.typed : "0.2");
        EXPECT_EQ(c.edit->text(), c.typed);
        chooseView(form, "view cursor");
        EXPECT_EQ(form->statusLabel->text(), c.status) << c.typed;
    }
    // A count typed below its least: the field keeps the keys, the analysis takes the least, and
    // the field shows it once another field is typed in.
    typeInto(form->floatEdits[4], "0.2");
    typeInto(form->stepsEdit, "-5");
    EXPECT_EQ(form->stepsEdit->text(), "-5");
    EXPECT_EQ(waveDirTool().options.angles, 1);
    typeInto(form->orderEdit, "3");
    EXPECT_EQ(form->stepsEdit->text(), "1");
    EXPECT_EQ(form->orderEdit->text(), "3");
    EXPECT_EQ(waveDirTool().options.order, 3);
}

} // namespace
} // namespace qv::test

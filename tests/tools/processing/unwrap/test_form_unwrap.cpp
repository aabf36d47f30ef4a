// The phase-unwrap tool's window on the offscreen platform with a 2-D window as its input:
// in place and into an output array, undo of the array the run changed, the shown plane
// alone, and "cancel" served while the run polls; one far sample among good ones, the
// minimum-discontinuity pass bound, and the smoothed magnitude mask.

#include "tools/processing/processing_install.h"
#include "tools/processing/unwrap/form_unwrap.h"

#include "core/data_space.h"
#include "core/window_space.h"
#include "resources/command_ids.h"
#include "shell/model/tool_slots.h"
#include "tests/shell/shell_fixture.h"
#include "tests/shell/program_link.h"
#include "tests/support/title_bar.h"
#include "tests/support/window_input.h"
#include "arrayops/unwrap/min_discontinuity.h"
#include "shell/controls/controls.h"
#include "views/twod/view2d.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <string>
#include <vector>

namespace qv::test {
namespace {

class UnwrapWindow : public ProgramShellFixture {
protected:
    void SetUp() override
    {
        globals = std::make_unique<AppGlobals>();
        RegisterProcessingTools(globals->app);
        ASSERT_EQ(globals->app.InitInstance(), 1);
    }
    void TearDown() override
    {
        if (CMfiFrame* f = unwrapTool().Frame())
            f->close();
        QApplication::processEvents();
        for (const char* slot :
            { "CFilter", "CFt", "CPipe", "CRes", "CShift", "CSpin", "CTArrive", "CUnwrap" })
            FillToolSlot(slot, nullptr);
        unwrapTool().settings = proc::UnwrapSettings();
    }
    // A wrapped ramp of two planes in a 2-D window chosen as the tools' source, and the form.
    CFormUnwrap* openOnRamp()
    {
        phase = globalDataSpace().NewData(kTypeR4, 12, 8, 2, 1, 1, 1, "phase");
        auto* p = static_cast<float*>(phase->GetBuffer());
        for (std::uint64_t i = 0; i < phase->GetCount(); ++i) {
            const double v = 0.6 * double(i % 12) + 0.25 * double((i / 12) % 8) + double(i / 96);
            p[i] = float(v - 2 * M_PI * std::floor((v + M_PI) / (2 * M_PI)));
        }
        wrapped.assign(p, p + phase->GetCount());
        return openOn(phase);
    }
    // The tool opened from the main frame's command on a 2-D window of the array, chosen by
    // a click on the window's title bar.
    CFormUnwrap* openOn(COstData* array)
    {
        CFrame2d* window = C2d::DisplayWindow(array, 0, 100, 0);
        EXPECT_NE(window, nullptr);
        if (!window)
            return nullptr;
        QApplication::processEvents();
        ClickTitleBar(window);
        EXPECT_TRUE(frame().RunCommand(CmdToolUnwrap));
        QApplication::processEvents();
        if (!unwrapTool().Frame())
            return nullptr;
        EXPECT_EQ(unwrapTool().SourceKind(), CMfi::kSourceWindows);
        auto* form = qobject_cast<CFormUnwrap*>(unwrapTool().Frame()->widget());
        if (form)
            form->OnDraw();
        return form;
    }
    std::vector<float> values(const COstData* a) const
    {
        const float* p = static_cast<const float*>(a->GetBuffer());
        return std::vector<float>(p, p + a->GetCount());
    }
    COstData* phase = nullptr;
    std::vector<float> wrapped;
};

TEST_F(UnwrapWindow, InPlaceThenIntoAnOutputAndUndoOfTheChangedArray)
{
    CFormUnwrap* form = openOnRamp();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(unwrapTool().Frame()->windowTitle(), "unwrap");
    EXPECT_EQ(form->statusLabel->text(), "f7 in data window to unwrap");
    EXPECT_EQ(form->magnitudeLabel->text(), "\"uniform quality\"");
    EXPECT_FALSE(form->applyMaskBox->isEnabled());

    // F7 in the 2-D view runs "unwrap" in the tool's window.
    CView2d* view = nullptr;
    CWindowSpace& windows = globalWindowSpace();
    for (int i = 0; i < windows.GetCount(); ++i)
        if (WindowItem* w = windows.GetData(i); w && w->view && w->view->m_data[0] == phase)
            view = dynamic_cast<CView2d*>(w->view);
    ASSERT_NE(view, nullptr);
    view->handle(25513);
    EXPECT_EQ(form->statusLabel->text(), "complete");
    EXPECT_STREQ(phase->GetUndoText(), "undo unwrap");
    const std::vector<float> unwrapped = values(phase);
    // Along a row the unwrapped ramp rises by 0.6 per pixel, with no jumps of 2 pi.
    for (int x = 1; x < 12; ++x)
        EXPECT_NEAR(unwrapped[std::size_t(12 + x)] - unwrapped[std::size_t(12 + x - 1)], 0.6, 1e-4);

    form->outputEdit->setText("new");
    form->OnOptionChange();
    EXPECT_EQ(form->outputInfo->text(), "new (NULL)");
    QTest::mouseClick(form->unwrapButton, Qt::LeftButton);
    COstData* made = globalDataSpace().FindData("new");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetType(), kTypeR4);
    EXPECT_EQ(made->GetRes(2), 2u);

    COstData* uw = globalDataSpace().NewData(kTypeI2, 3, 3, 1, 1, 1, 1, "uw");
    form->outputEdit->setText("uw");
    form->OnOptionChange();
    QTest::mouseClick(form->unwrapButton, Qt::LeftButton);
    EXPECT_EQ(uw->GetType(), kTypeR4);
    EXPECT_EQ(uw->GetRes(0), 12u);
    // Undo takes back the output run only; the input keeps its unwrapped values.
    QTest::mouseClick(form->undoButton, Qt::LeftButton);
    EXPECT_EQ(uw->GetType(), kTypeI2);
    EXPECT_EQ(uw->GetRes(0), 3u);
    EXPECT_EQ(values(phase), unwrapped);
}

TEST_F(UnwrapWindow, ShownPlaneAloneAndCancel)
{
    CFormUnwrap* form = openOnRamp();
    ASSERT_NE(form, nullptr);
    form->allPlanesBox->setChecked(false);
    form->OnOptionChange();
    QTest::mouseClick(form->unwrapButton, Qt::LeftButton);
    EXPECT_EQ(form->statusLabel->text(), "complete");
    const std::vector<float> after = values(phase);
    int changed = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i >= 96) {
            EXPECT_EQ(after[i], wrapped[i]) << i; // plane 1 is not shown
        } else {
            changed += after[i] != wrapped[i];
        }
    }
    EXPECT_GT(changed, 0);
    form->OnUndo();
    EXPECT_EQ(values(phase), wrapped);

    // "cancel" held down through the window while the first plane is unwrapped: the run
    // stops at that plane's end, before the second, and the data stay.
    form->allPlanesBox->setChecked(true);
    form->OnOptionChange();
    int planes = 0;
    bool enabled = false;
    form->stepHook = [&] {
        if (++planes == 1)
            QTimer::singleShot(0, form, [&] {
                enabled = form->cancelButton->isEnabled();
                PressThroughWindow(form->cancelButton);
            });
    };
    ClickThroughWindow(form->unwrapButton);
    form->stepHook = nullptr;
    ReleaseThroughWindow(form->cancelButton);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(planes, 1);
    EXPECT_EQ(form->statusLabel->text(), "user interupt");
    EXPECT_EQ(values(phase), wrapped);
    EXPECT_STREQ(phase->GetUndoText(), "no undo to do"); // the cancelled run left no step
    EXPECT_TRUE(form->unwrapButton->isEnabled());

    // Presses elsewhere during a run are dropped: "undo" pressed before "cancel" takes
    // nothing back, now or after the run.
    form->OnUndo();
    EXPECT_EQ(values(phase), wrapped);
    QTest::mouseClick(form->unwrapButton, Qt::LeftButton);
    ASSERT_EQ(form->statusLabel->text(), "complete");
    const std::vector<float> unwrapped = values(phase);
    form->stepHook = [&] {
        QTimer::singleShot(0, form, [&] {
            ClickThroughWindow(form->undoButton);
            ClickThroughWindow(form->cancelButton);
        });
    };
    ClickThroughWindow(form->unwrapButton);
    form->stepHook = nullptr;
    QApplication::processEvents();
    EXPECT_EQ(form->statusLabel->text(), "user interupt");
    EXPECT_EQ(values(phase), unwrapped);
}

// A 41 x 31 oblique ramp (radians, wrapped into -pi .. pi) with one sample of 1e6 rad: every
// method gives the ramp at every other pixel, up to one whole turn, and says "complete".
TEST_F(UnwrapWindow, OneFarSampleLeavesTheRampEverywhereElseWithEveryMethod)
{
    const std::uint64_t nx = 41, ny = 31, bad = 12 * nx + 17;
    std::vector<double> ramp(nx * ny);
    for (std::uint64_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 0.9 * double(i % nx) - 0.55 * double(i / nx) + 0.3;
    phase = globalDataSpace().NewData(kTypeR4, nx, ny, 1, 1, 1, 1, "spoilt");
    auto* p = static_cast<float*>(phase->GetBuffer());
    for (std::uint64_t i = 0; i < ramp.size(); ++i)
        p[i] = float(ramp[i] - 2 * M_PI * std::floor((ramp[i] + M_PI) / (2 * M_PI)));
    p[bad] = 1e6f;
    wrapped.assign(p, p + phase->GetCount());
    CFormUnwrap* form = openOn(phase);
    ASSERT_NE(form, nullptr);
    struct Case {
        const char* name;
        int method;
        bool volume;
    };
    for (const Case& c : { Case { "quality guided", 0, false },
             Case { "minimum discontinuity", 1, false }, Case { "graph cut", 2, false },
             Case { "graph cut 3d", 2, true } }) {
        form->methodCombo->setCurrentIndex(c.method);
        if (form->do3dBox->isChecked() != c.volume)
            QTest::mouseClick(form->do3dBox, Qt::LeftButton);
        ASSERT_EQ(unwrapTool().settings.do3d, c.volume ? 1 : 0) << c.name;
        QTest::mouseClick(form->unwrapButton, Qt::LeftButton);
        EXPECT_EQ(form->statusLabel->text(), "complete") << c.name;
        const std::vector<float> out = values(phase);
        double turns = 0.0;
        for (std::uint64_t i = 0; i < out.size(); ++i) {
            if (i == bad) {
                // Given back as a sample that cannot be unwrapped.
                EXPECT_TRUE(std::isnan(out[i]) || std::fabs(out[i] - 1e6f) <= 1.0f)
                    << c.name << ": " << out[i];
                continue;
            }
            const double d = (double(out[i]) - ramp[i]) / (2 * M_PI);
            if (i == 0)
                turns = std::nearbyint(d);
            ASSERT_NEAR(d, turns, 2e-5) << c.name << " at " << i % nx << ", " << i / nx;
        }
        QTest::mouseClick(form->undoButton, Qt::LeftButton);
        ASSERT_EQ(values(phase)[0], wrapped[0]) << c.name;
    }
}

// Minimum discontinuity stopped by its bound on the passes: the run keeps its result, the
// status line and the history say how far it got, never "complete".
TEST_F(UnwrapWindow, MinimumDiscontinuityStoppedAtItsPassBoundSaysSo)
{
    struct Bound {
        explicit Bound(std::uint64_t passes) { UnwrapMinDiscontinuity::defaultMaxPasses = passes; }
        ~Bound() { UnwrapMinDiscontinuity::defaultMaxPasses = UnwrapMinDiscontinuity::kDefaultMaxPasses; }
    };
    CFormUnwrap* form = openOnRamp();
    ASSERT_NE(form, nullptr);
    form->methodCombo->setCurrentIndex(1);
    const std::string line = "minimum discontinuity stopped after 2 passes: the phase may still hold wraps";
    {
        const Bound bound(2);
        QTest::mouseClick(form->unwrapButton, Qt::LeftButton);
    }
    EXPECT_EQ(form->statusLabel->text().toStdString(), line);
    EXPECT_NE(historyText().find(line), std::string::npos);
    EXPECT_STREQ(phase->GetUndoText(), "undo unwrap");
    EXPECT_NE(values(phase), wrapped);
    // With the program's own bound the same planes settle.
    QTest::mouseClick(form->undoButton, Qt::LeftButton);
    QTest::mouseClick(form->unwrapButton, Qt::LeftButton);
    EXPECT_EQ(form->statusLabel->text(), "complete");
}

// The mask from a magnitude threshold with "smooth mask": smoothed twice by the 9 x 9
// majority, for planes and for volumes alike (pixels outside it get the middle of the range,
// 0 for -pi ... +pi).
TEST_F(UnwrapWindow, SmoothMaskIsSmoothedTwiceForPlanesAndVolumes)
{
    const std::uint64_t nx = 40, ny = 36, nz = 2, np = nx * ny;
    COstData* mag = globalDataSpace().NewData(kTypeR4, nx, ny, nz, 1, 1, 1, "mag");
    auto* m = static_cast<float*>(mag->GetBuffer());
    std::vector<std::uint8_t> reference(np * nz), once(np * nz);
    // The reference: each plane's threshold mask, then a pixel stays set only where more than
    // 40 of the 81 pixels of its 9 x 9 window are, a frame of four pixels cleared; twice.
    const auto majority = [&](std::vector<std::uint8_t>& mask) {
        std::vector<std::uint8_t> next(mask.size(), 0);
        for (std::uint64_t z = 0; z < nz; ++z)
            for (std::uint64_t y = 4; y + 4 < ny; ++y)
                for (std::uint64_t x = 4; x + 4 < nx; ++x) {
                    int set = 0;
                    for (std::uint64_t v = y - 4; v <= y + 4; ++v)
                        for (std::uint64_t u = x - 4; u <= x + 4; ++u)
                            set += mask[z * np + v * nx + u];
                    next[z * np + y * nx + x] = set > 40 ? 1 : 0;
                }
        mask = next;
    };
    for (std::uint64_t i = 0; i < np * nz; ++i) {
        const double x = double(i % nx), y = double((i / nx) % ny), z = double(i / np);
        // An ellipse with a thin spur and a scatter of holes; the second plane shifted.
        const bool inside = std::pow((x - 18 - 3 * z) / 13, 2) + std::pow((y - 17) / 11, 2) < 1
            || (y >= 16 && y <= 18 && x > 28);
        const bool hole = (i * 2654435761u) % 7 == 0;
        m[i] = inside && !hole ? 100.0f : 5.0f;
        reference[i] = m[i] >= 30.0f ? 1 : 0;
    }
    majority(reference);
    once = reference;
    majority(reference);
    ASSERT_NE(once, reference); // a second smoothing changes this mask

    phase = globalDataSpace().NewData(kTypeR4, nx, ny, nz, 1, 1, 1, "phase");
    auto* p = static_cast<float*>(phase->GetBuffer());
    for (std::uint64_t i = 0; i < phase->GetCount(); ++i) {
        const double v = 0.45 * double(i % nx) + 0.3 * double((i / nx) % ny) + 0.2 * double(i / np) + 0.1;
        p[i] = float(v - 2 * M_PI * std::floor((v + M_PI) / (2 * M_PI)));
    }
    wrapped.assign(p, p + phase->GetCount());
    CFormUnwrap* form = openOn(phase);
    ASSERT_NE(form, nullptr);
    qv::controls::SetMenuRunner([](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* a : menu.actions())
            if (a->text() == "mag")
                return a;
        return nullptr;
    });
    QTest::mouseClick(form->magnitudeButton, Qt::LeftButton);
    qv::controls::SetMenuRunner(nullptr);
    ASSERT_TRUE(form->applyMaskBox->isEnabled());
    QTest::mouseClick(form->applyMaskBox, Qt::LeftButton);
    QTest::mouseClick(form->smoothBox, Qt::LeftButton);
    form->methodCombo->setCurrentIndex(2);
    for (const bool volume : { false, true }) {
        if (form->do3dBox->isChecked() != volume)
            QTest::mouseClick(form->do3dBox, Qt::LeftButton);
        ASSERT_EQ(unwrapTool().settings.smooth, 1);
        QTest::mouseClick(form->unwrapButton, Qt::LeftButton);
        EXPECT_EQ(form->statusLabel->text(), "complete");
        const std::vector<float> out = values(phase);
        int wrong = 0;
        for (std::uint64_t i = 0; i < out.size(); ++i)
            wrong += (out[i] != 0.0f) != (reference[i] != 0);
        EXPECT_EQ(wrong, 0) << (volume ? "volume" : "planes");
        QTest::mouseClick(form->undoButton, Qt::LeftButton);
    }
}

} // namespace
} // namespace qv::test

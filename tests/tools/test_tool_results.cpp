// A tool's kept result stands only for what it read: the wave-direction tool, opened from the
// menu on a 2-D window of a time series, shows the direction of the values its input holds
// now. A typed line that gives the input other values of the same type and sizes, or that
// writes into the kept result, makes the next look at the cursor analyse again, and the
// global glyph scale follows its result and magnitude; the cursor's up arrow stops at the
// last pixel of the input as it is now.

#include "tests/support/menu_choice.h"
#include "tests/tools/lifetime_fixture.h"

#include "core/data_space.h"
#include "resources/command_ids.h"
#include "shell/controls/controls.h"
#include "tools/processing/direction/form_wavedir.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace qv::test {
namespace {

constexpr std::uint64_t kNx = 64, kNy = 48, kFrames = 8;

class ToolResults : public LifetimeProgram {
protected:
    // The typed line that makes a time series kNx x kNy x kFrames of a plane wave of 8-pixel
    // wavelength travelling towards degrees (counted counter-clockwise with y up; the rows
    // run down), one period over the frames.
    static std::string waveLine(const std::string& name, double degrees)
    {
        const double k = 2 * M_PI / 8, a = degrees * M_PI / 180;
        const double kx = k * std::cos(a), ky = -k * std::sin(a);
        char line[256];
        std::snprintf(line, sizeof line,
            "%s=(r4)cos(ramp(\"x\",0,%.6f,%d)+ramp(\"y\",0,%.6f,%d)+ramp(\"z\",0,%.6f,%d))",
            name.c_str(), kx * double(kNx - 1), int(kNx), ky * double(kNy - 1), int(kNy),
            -2 * M_PI * double(kFrames - 1) / double(kFrames), int(kFrames));
        return line;
    }
    // The angle (10 degrees apart from 0) whose plane of "quilvar.wave_dir" is largest at the
    // pixel: the direction the cursor's glyph points in; -1 without a result.
    static int peakAt(std::uint64_t x, std::uint64_t y)
    {
        const COstData* r = globalDataSpace().FindData("quilvar.wave_dir");
        if (!r || !r->GetBuffer() || r->GetRes(2) != 36 || x >= r->GetRes(0) || y >= r->GetRes(1))
            return -1;
        const auto* s = static_cast<const float*>(r->GetBuffer());
        const std::uint64_t plane = r->GetRes(0) * r->GetRes(1), at = y * r->GetRes(0) + x;
        int best = 0;
        for (int a = 1; a < 36; ++a)
            if (s[std::uint64_t(a) * plane + at] > s[std::uint64_t(best) * plane + at])
                best = a;
        return best * 10;
    }
    // The wave-direction tool opened from the 2-D window's menu, in "view cursor".
    CFormWaveDir* openCursorView(const std::string& name)
    {
        desktopCommand(name, 25187); // display as 2d image
        QMdiSubWindow* image = nullptr;
        for (QMdiSubWindow* w : frame().MdiArea()->subWindowList())
            if (w->windowTitle().startsWith(QString::fromStdString(name)))
                image = w;
        EXPECT_NE(image, nullptr);
        if (!image || !command(image, CmdToolWaveDir) || !toolWindow("CWaveDir"))
            return nullptr;
        auto* form = qobject_cast<CFormWaveDir*>(toolWindow("CWaveDir")->widget());
        if (!form)
            return nullptr;
        // The field of view of one-millimetre pixels.
        for (const auto& [edit, text] : { std::pair { 4, "0.064" }, std::pair { 5, "0.048" } }) {
            form->floatEdits[std::size_t(edit)]->selectAll();
            QTest::keyClicks(form->floatEdits[std::size_t(edit)], text);
        }
        chooseView(form, "view cursor");
        return form;
    }
    void chooseView(CFormWaveDir* form, const char* mode)
    {
        ChooseFromMenu(form->viewButton, mode);
        settle();
    }
    // The user types a number into one of the cursor's edits and presses Enter.
    static void typeInto(QLineEdit* edit, const char* text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        settle();
    }
};

TEST_F(ToolResults, WaveDirectionFollowsNewValuesOfTheSameTypeAndSizes)
{
    type(waveLine("w60", 310));
    type(waveLine("wx", 0));
    type(waveLine("w150", 150));
    CFormWaveDir* form = openCursorView("w60");
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->viewLabel->text(), "view cursor");
    typeInto(form->cursorXEdit, "32");
    typeInto(form->cursorYEdit, "24");
    ASSERT_EQ(form->cursorX, 32u);
    ASSERT_EQ(form->cursorY, 24u);
    EXPECT_EQ(peakAt(32, 24), 310);

    // New values of the same type and sizes: a wave towards +x.
    type("w60 = wx * 1;");
    typeInto(form->cursorXEdit, "33");
    EXPECT_EQ(peakAt(33, 24), 0) << "the analysis of the values w60 holds now";
    EXPECT_TRUE(form->phaseLabel->text().contains("w60[64][48][8]"));

    // Another wave, then one element written.
    type("w60 = w150 * 1;");
    typeInto(form->cursorXEdit, "31");
    EXPECT_EQ(peakAt(31, 24), 150);
    type("w60[0][0][0] = 0.5;");
    QTest::mouseClick(form->stepButtons[0], Qt::LeftButton); // x up
    settle();
    EXPECT_EQ(form->cursorX, 32u);
    COstData* result = globalDataSpace().FindData("quilvar.wave_dir");
    ASSERT_NE(result, nullptr);
    const std::uint64_t stamp = result->GetChangeStamp();
    // Only the cursor moves while nothing it read changed: the result is kept as it is.
    QTest::mouseClick(form->stepButtons[1], Qt::LeftButton); // x down
    settle();
    EXPECT_EQ(form->cursorX, 31u);
    EXPECT_EQ(result->GetChangeStamp(), stamp) << "no new analysis without a change";

    // The kept result changed by a line: the tool analyses its input again.
    type("quilvar.wave_dir = quilvar.wave_dir * 0;");
    typeInto(form->cursorXEdit, "30");
    EXPECT_EQ(peakAt(30, 24), 150) << "the result the tool shows is its own analysis";

    // The overlay: the input view draws the glyph grid of the values its array holds now.
    chooseView(form, "view overlay");
    ASSERT_EQ(form->viewLabel->text(), "view overlay");
    EXPECT_EQ(peakAt(8, 8), 150);
    type("w60 = wx * 1;");
    frame().MdiArea()->repaint();
    settle();
    EXPECT_EQ(peakAt(8, 8), 0) << "the glyphs the view draws after the line";
}

TEST_F(ToolResults, GlobalScaleFollowsItsResultAndMagnitude)
{
    // The wave's amplitude falls from 3 at the left edge to 1 at the right one.
    type(waveLine("w60", 310));
    type("w60 = w60 * ramp(\"x\",3,1,64)");
    type("m60=(r4)rand({64,48})*0+100");
    ASSERT_NE(globalDataSpace().FindData("m60"), nullptr);
    CFormWaveDir* form = openCursorView("w60");
    ASSERT_NE(form, nullptr);
    // Global scale over the masked pixels of the magnitude "m60".
    QTest::mouseClick(form->globalBox, Qt::LeftButton);
    QTest::mouseClick(form->maskBox, Qt::LeftButton);
    settle();
    const auto runner = controls::SetMenuRunner([](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* a : menu.actions())
            if (a->text() == "m60")
                return a;
        return nullptr;
    });
    QTest::mouseClick(form->magnitudeButton, Qt::LeftButton);
    controls::SetMenuRunner(runner);
    settle();
    ASSERT_TRUE(form->magnitudeLabel->text().contains("m60[64][48]"));
    // The largest sample of "quilvar.wave_dir" at every angle of the columns from x0 on.
    const auto largest = [](std::uint64_t x0) {
        const COstData* r = globalDataSpace().FindData("quilvar.wave_dir");
        EXPECT_NE(r, nullptr);
        if (!r || r->GetCount() != 36 * kNx * kNy)
            return -1.0f;
        const auto* s = static_cast<const float*>(r->GetBuffer());
        float top = 0;
        for (std::uint64_t a = 0; a < 36; ++a)
            for (std::uint64_t y = 0; y < kNy; ++y)
                for (std::uint64_t x = x0; x < kNx; ++x)
                    top = std::max(top, s[(a * kNy + y) * kNx + x]);
        return top;
    };
    typeInto(form->cursorXEdit, "20");
    const float all = form->globalScaleValue;
    EXPECT_EQ(all, largest(0));

    // The left half of the magnitude below the threshold: the scale is the largest sample
    // of the right half only, which the tool finds from the magnitude as it is now.
    type("m60[0][0] = (r4)rand({32,48})*0");
    typeInto(form->cursorXEdit, "40");
    const float right = largest(32);
    EXPECT_EQ(form->globalScaleValue, right);
    EXPECT_LT(right, 0.9f * all);

    // The input twice as large: a new result, and the scale of that result.
    type("w60 = w60 * 2");
    typeInto(form->cursorXEdit, "41");
    EXPECT_EQ(form->globalScaleValue, largest(32));
    EXPECT_FLOAT_EQ(form->globalScaleValue, 2 * right);
}

TEST_F(ToolResults, WaveDirectionCursorStepsStopAtTheInputAsItIsNow)
{
    type(waveLine("w60", 310));
    CFormWaveDir* form = openCursorView("w60");
    ASSERT_NE(form, nullptr);
    typeInto(form->cursorXEdit, "63");
    typeInto(form->cursorYEdit, "47");
    ASSERT_EQ(form->cursorX, 63u);
    ASSERT_EQ(form->cursorY, 47u);

    // The input shrinks to 20 x 16: an arrow brings the cursor inside the input and stops at
    // its last pixel.
    type("w60=(r4)rand({20,16,8})");
    ASSERT_EQ(globalDataSpace().FindData("w60")->GetRes(0), 20u);
    ASSERT_NE(form->phaseLabel->text(), "inactive");
    struct Case {
        int button; // x up, x down, y up, y down
        std::uint64_t x, y;
    } cases[] = {
        { 0, 19, 15 },
        { 0, 19, 15 },
        { 1, 18, 15 },
        { 3, 18, 14 },
        { 2, 18, 15 },
        { 2, 18, 15 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("button " + std::to_string(c.button));
        QTest::mouseClick(form->stepButtons[std::size_t(c.button)], Qt::LeftButton);
        settle();
        EXPECT_EQ(form->cursorX, c.x);
        EXPECT_EQ(form->cursorY, c.y);
        EXPECT_EQ(form->cursorXEdit->text().toULongLong(), c.x);
        EXPECT_EQ(form->cursorYEdit->text().toULongLong(), c.y);
    }
}

} // namespace
} // namespace qv::test

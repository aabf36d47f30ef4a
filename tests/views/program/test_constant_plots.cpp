// Constant plots in the whole program: a line of one value, whatever its size (0, 5, 2e7,
// 1e30, -1e10, 3e38), typed into the equation bar and opened with the desktop's 1d button,
// is drawn as the constant 5 is: its y range has width, the line lies across the middle of
// the plot area, the y axis carries several labels that read differently; a zoom drag over it
// zooms. The same for
// x-y plots opened from data > view xy: a constant y over a ramp draws a level line in the
// middle, a constant x under a ramp an upright line in the middle.

#include "tests/tools/lifetime_fixture.h"

#include "core/data_space.h"
#include "resources/command_ids.h"
#include "shell/controls/controls.h"
#include "tools/display/newdisp/data_pages.h"
#include "tools/display/newdisp/forms_new.h"
#include "views/model/look.h"
#include "views/oned/view_plot.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <string>
#include <vector>

namespace qv::test {
namespace {

const char* const kConstants[] = { "0", "5", "2e7", "1e30", "(-1e10)", "3e38" };

double valueOf(const std::string& c)
{
    return std::stod(c.front() == '(' ? c.substr(1) : c);
}

bool isColour(const QImage& image, int x, int y, std::uint32_t colorref)
{
    const QRgb p = image.pixel(x, y);
    return qRed(p) == int(colorref & 0xff) && qGreen(p) == int((colorref >> 8) & 0xff)
        && qBlue(p) == int((colorref >> 16) & 0xff);
}

// Where the plot's line lies: the row (level) or column (upright) inside the plot area holding
// the most pixels of the line's colour, and how many it holds.
struct Trace {
    int at = -1;
    int count = 0;
};
Trace lineTrace(const CViewPlot& v, bool upright)
{
    const QImage& image = v.Image();
    const qv::views::PlotMap& m = v.Map();
    const std::uint32_t colour = v.Look()->lines.at(0).color;
    Trace best;
    const int outer = upright ? m.AW : m.AH;
    const int inner = upright ? m.AH : m.AW;
    // Inside the plot area's edges, where a box or an axis of the same colour may run.
    for (int i = 2; i <= outer - 2; ++i) {
        int n = 0;
        for (int j = 0; j <= inner; ++j) {
            const int x = m.L + (upright ? i : j), y = m.T + (upright ? j : i);
            if (x < image.width() && y < image.height() && isColour(image, x, y, colour))
                ++n;
        }
        if (n > best.count)
            best = { i, n };
    }
    return best;
}

// Whether a pixel of text drawn in colorref over background lies nearer the text's colour than
// the background's: glyphs are smoothed, so a thin stroke may nowhere reach the exact colour
// (how far depends on the fonts the machine has).
bool isInk(const QImage& image, int x, int y, std::uint32_t colorref, QRgb background)
{
    const QRgb p = image.pixel(x, y);
    const int ink[3] = { int(colorref & 0xff), int((colorref >> 8) & 0xff), int((colorref >> 16) & 0xff) };
    const int px[3] = { qRed(p), qGreen(p), qBlue(p) };
    const int bg[3] = { qRed(background), qGreen(background), qBlue(background) };
    long toInk = 0, toBackground = 0;
    for (int k = 0; k < 3; ++k) {
        toInk += long(px[k] - ink[k]) * (px[k] - ink[k]);
        toBackground += long(px[k] - bg[k]) * (px[k] - bg[k]);
    }
    return toInk < toBackground;
}

// The labels of the y axis as drawn: the separate runs of rows in the margin left of the plot
// area holding the axis's ink (its ticks sit right of them), each cut out as a picture.
std::vector<QImage> yLabels(const CViewPlot& v, const CLookAxis& axis)
{
    const QImage& image = v.Image();
    const qv::views::PlotMap& m = v.Map();
    const QRgb background = image.pixel(0, 0); // the margin's corner holds no text
    std::vector<QImage> labels;
    int first = -1;
    for (int y = 0; y <= image.height(); ++y) {
        bool inked = false;
        for (int x = 0; y < image.height() && x + 8 < m.L && !inked; ++x)
            inked = isInk(image, x, y, axis.color, background);
        if (inked && first < 0)
            first = y;
        if (!inked && first >= 0) {
            labels.push_back(image.copy(0, first, m.L - 8, y - first));
            first = -1;
        }
    }
    return labels;
}

// Whether no two labels read alike (as pictures).
bool allDiffer(const std::vector<QImage>& labels)
{
    for (std::size_t i = 0; i < labels.size(); ++i)
        for (std::size_t j = i + 1; j < labels.size(); ++j)
            if (labels[i] == labels[j])
                return false;
    return true;
}

const CLookAxis* shownAxis(const CLook& look, bool x)
{
    for (const auto& a : look.axes)
        if (a && a->show && a->IsX() == x)
            return a.get();
    return nullptr;
}

class ConstantPlots : public LifetimeProgram {
protected:
    CViewPlot* plotOf(QMdiSubWindow* frame) { return frame ? qobject_cast<CViewPlot*>(frame->widget()) : nullptr; }
    // The newest data window.
    QMdiSubWindow* newestWindow()
    {
        QMdiSubWindow* last = nullptr;
        for (QMdiSubWindow* w : frame().MdiArea()->subWindowList(QMdiArea::CreationOrder))
            if (qobject_cast<CViewPlot*>(w->widget()))
                last = w;
        return last;
    }
    // The 1-D plot of "c" from the desktop's 1d button.
    CViewPlot* open1d()
    {
        desktopCommand("c", 25186);
        settle();
        CViewPlot* v = plotOf(newestWindow());
        if (v)
            v->DrawNow();
        return v;
    }
    // data > view xy on "cx" and "cy", then "view new".
    CViewPlot* openXy()
    {
        if (!frame().RunCommand(CmdViewXy))
            return nullptr;
        settle();
        auto* form = qobject_cast<display::CFormNewXy*>(display::NewXyOwner().Form());
        if (!form)
            return nullptr;
        for (int k = 0; k < 2; ++k) {
            form->dataPage[k]->nameEdit->clear();
            QTest::keyClicks(form->dataPage[k]->nameEdit, k == 0 ? "cx" : "cy");
        }
        form->viewButton->click();
        settle();
        CViewPlot* v = plotOf(newestWindow());
        if (v)
            v->DrawNow();
        return v;
    }
    // The value as the plot shows it: its magnitude where the window shows magnitudes (the
    // desktop's channel for new windows).
    static double shown(const CViewPlot& v, double value)
    {
        return v.Look()->lines.at(0).iqmp == 2 ? std::fabs(value) : value;
    }
    // The y (or x) user range holds the value in its middle with a width, as 4 .. 6 holds 5.
    static void expectCentred(const CLook& look, bool x, double value)
    {
        const float* r = x ? look.screen.userX : look.screen.userY;
        ASSERT_TRUE(std::isfinite(r[0]) && std::isfinite(r[1]));
        ASSERT_LT(r[0], r[1]);
        EXPECT_LT(double(r[0]), value);
        EXPECT_GT(double(r[1]), value);
        EXPECT_NEAR((value - double(r[0])) / (double(r[1]) - double(r[0])), 0.5, 0.05);
    }
};

TEST_F(ConstantPlots, AConstantLineOfAnySizeIsDrawnAsTheConstant5Is)
{
    int row5 = -1, labels5 = 0;
    for (const char* c : { "5", "0", "2e7", "1e30", "(-1e10)", "3e38" }) {
        SCOPED_TRACE(c);
        type(std::string("c = ramp(\"x\",0,0,64)+") + c + ";");
        CViewPlot* v = open1d();
        ASSERT_NE(v, nullptr);
        const double value = shown(*v, valueOf(c));
        expectCentred(*v->Look(), false, double(float(value)));
        const Trace t = lineTrace(*v, false);
        EXPECT_GE(t.count, v->Map().AW * 9 / 10); // one level line across the plot area
        const CLookAxis* y = shownAxis(*v->Look(), false);
        ASSERT_NE(y, nullptr);
        EXPECT_GT(y->tick, 0.0f);
        EXPECT_LT(y->range[0], y->range[1]);
        const std::vector<QImage> labels = yLabels(*v, *y);
        if (row5 < 0) {
            row5 = t.at;
            labels5 = int(labels.size());
            EXPECT_NEAR(t.at, v->Map().AH / 2, 2);
            EXPECT_GE(labels5, 2);
        }
        EXPECT_NEAR(t.at, row5, 2);
        EXPECT_GE(int(labels.size()), labels5);
        EXPECT_TRUE(allDiffer(labels)) << labels.size() << " labels"; // each names its own value

        // A zoom drag over the middle of the plot zooms in.
        const qv::views::PlotMap m = v->Map();
        command(newestWindow(), CmdModeZoom);
        const QPoint from(m.L + m.AW / 5, m.T + m.AH / 4), to(m.L + m.AW * 3 / 5, m.T + m.AH * 3 / 4);
        QTest::mousePress(v, Qt::LeftButton, {}, from);
        QTest::mouseMove(v, (from + to) / 2);
        QTest::mouseMove(v, to);
        QTest::mouseRelease(v, Qt::LeftButton, {}, to);
        settle();
        EXPECT_NE(v->StatusText(), "zoomed to less than 1 x point");
        EXPECT_EQ(v->Zoomed(), 1);
        expectCentred(*v->Look(), false, double(float(value)));
        closeEverything();
    }
}

TEST_F(ConstantPlots, AConstantXOrYOfAnySizeIsDrawnInTheMiddleOfAnXyPlot)
{
    for (const char* c : kConstants) {
        SCOPED_TRACE(c);
        const double value = double(float(valueOf(c)));
        for (const bool constantX : { false, true }) {
            SCOPED_TRACE(constantX ? "constant x" : "constant y");
            const std::string ramp = "ramp(\"x\",0,63,64)";
            const std::string constant = std::string("ramp(\"x\",0,0,64)+") + c;
            type("cx = " + (constantX ? constant : ramp) + "; cy = " + (constantX ? ramp : constant) + ";");
            CViewPlot* v = openXy();
            ASSERT_NE(v, nullptr);
            expectCentred(*v->Look(), constantX, shown(*v, value));
            const Trace t = lineTrace(*v, constantX);
            const int across = constantX ? v->Map().AW : v->Map().AH;
            EXPECT_NEAR(t.at, across / 2, 3);
            EXPECT_GE(t.count, (constantX ? v->Map().AH : v->Map().AW) * 8 / 10);
            closeEverything();
        }
    }
}

} // namespace
} // namespace qv::test

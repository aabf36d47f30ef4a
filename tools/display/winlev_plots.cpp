// The window/level form's plot: the control it goes into and its size, and the ramp and
// look-up table plots.

#include "tools/display/winlev.h"

#include "core/mdi_view.h"
#include "core/number_text.h"
#include "core/window_space.h"
#include "shell/color_ref.h"
#include "shell/controls/plot_controls.h"
#include "tools/display/axis.h"
#include "tools/display/model/axis_model.h"
#include "tools/display/winlev_draw.h"
#include "views/model/display_options.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

using namespace qv::display;

// Sizes the window/level form's plot control and draws the chosen plot into its bitmap. relayout
// picks the horizontal or vertical control and fixes its size, and drawPlot then makes a bitmap of
// that size, clears it and hands it to the ramp, look-up table or colour bar code by plotKind.
// relayout has to run first, because the bitmap takes its size from the control and the plots
// inset by the frame sizes stored there. The ramp and table plots share PlotAxis, which picks
// range and ticks, and PlotFrame, which turns values into pixels. m_plotShown records which
// control holds the last plot.
const QImage& CFormWL::PlotImage() const
{
    // Static because a reference is returned: the empty image has to outlive the call.
    static const QImage none;
    return m_plotShown ? m_plotShown->GetMemDC() : none;
}

void CFormWL::relayout()
{
    qv::display::WinLevTool& s = st();
    WindowItem* item = s.Current();
    bool twoD = item && (item->kind & CMdiView::kKind2d);
    bool rgb = item && (item->kind & CMdiView::kKindRgb);
    m_frameWidth = m_frameHeight = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // The colour bar's axis spans the window, unless the axis tool is editing it; its labels
    // size the bar.
    int labelWidth = 0, labelHeight = 0;
    const int kind = s.options.plotKind;
    if (twoD && (kind == 3 || kind == 4)) {
        const bool vertical = kind == 4;
        if (CLookAxis* axis = barAxis(vertical)) {
            if (axisTool().Plot() != (vertical ? plotAreaV : plotArea))
                AutoRangeBarAxis(*axis, s.wl);
            const QFontMetrics fm(qv::controls::FontFromRecord(axis->font));
            labelHeight = fm.height();
            // Measured after the auto-range above, since a new range changes the label texts and
            // so the widest one.
            for (const QString& label : BarAxisLabels(*axis))
                labelWidth = std::max(labelWidth, fm.horizontalAdvance(label));
        }
    }
    qv::display::WinLevLayout layout = qv::display::WinLevPlotLayout(kind, twoD, rgb,
        m_templateWidth, m_templateHeight, labelWidth, labelHeight, m_frameWidth, m_frameHeight);
    // Any layout.control other than 1 or 2 hides both controls.
    plotArea->setVisible(layout.control == 1);
    plotAreaV->setVisible(layout.control == 2);
    if (layout.control == 1)
        plotArea->setFixedSize(layout.width, layout.height);
    else if (layout.control == 2)
        plotAreaV->setFixedSize(layout.width, layout.height);
    FitFrame();
}

void CFormWL::drawPlot()
{
    // Cleared before any early return, so PlotImage gives the empty image when nothing is drawn
    // instead of an older plot.
    m_plotShown = nullptr;
    qv::display::WinLevTool& s = st();
    WindowItem* item = s.Current();
    int kind = s.options.plotKind;
    bool rgb = item && (item->kind & CMdiView::kKindRgb);
    // An RGB item has only the look-up table plot (kind 2); the ramp and both colour bars are
    // skipped for it.
    if (!item || kind < 1 || kind > 4 || (rgb && kind != 2))
        return;
    CStaticPlot* plot = kind == 4 ? plotAreaV : plotArea;
    // The bitmap fills the control inside its one-pixel border.
    const int w = plot->width() - 2, h = plot->height() - 2;
    if (!plot->CreateBitmap(w, h))
        return;
    plot->FillBackground(QRect(0, 0, w, h));
    m_plotShown = plot;
    if (kind == 1)
        drawRampPlot(*plot);
    else if (kind == 2)
        drawLutPlot(*plot);
    else
        drawColorBar(kind == 4);
    // The painters are locals of the draw functions and have ended by now, so the bitmap is
    // complete when it is shown.
    plot->ShowBitmap();
}

namespace {

// One plot axis: its range widened outward to whole tick steps.
struct PlotAxis {
    float lo = 0.0f, hi = 1.0f, step = 1.0f;

    // Takes the ends in either order, so a negative window still gives a rising axis.
    static PlotAxis Nice(float a, float b)
    {
        PlotAxis axis;
        float lo = std::min(a, b), hi = std::max(a, b);
        // Equal ends are opened to a unit range: Nice(5, 5) goes on with 5 to 6, and a ramp of one
        // position with 0 to 1.
        if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) {
            if (!std::isfinite(lo))
                lo = 0.0f;
            hi = lo + 1.0f;
        }
        NiceRange(lo, hi, &axis.lo, &axis.hi, &axis.step);
        // If no rising range with a positive step comes back, the plain ends are used with one
        // step across them, which puts a tick at each end.
        if (!(axis.hi > axis.lo) || !(axis.step > 0.0f)) {
            axis.lo = lo;
            axis.hi = hi;
            axis.step = hi - lo;
        }
        return axis;
    }
    QString Label(float v) const
    {
        std::string text;
        FormatAxisValue(text, v, std::max(std::fabs(lo), std::fabs(hi)), step, "default");
        return QString::fromStdString(text);
    }
    // The tick values (at most a few hundred, whatever the step).
    std::vector<float> Ticks() const
    {
        std::vector<float> ticks;
        for (int k = 0; k <= 400; ++k) {
            // Computed from lo each time, so rounding errors do not add up from tick to tick.
            float v = lo + float(k) * step;
            // The thousandth of a step of slack keeps the last tick when rounding lands it just
            // above hi.
            if (v > hi + step * 1e-3f)
                break;
            ticks.push_back(v);
        }
        return ticks;
    }
};

// The plot frame of two axes inside an area: the inner rectangle and the value-to-pixel maps.
struct PlotFrame {
    QRect inner;
    PlotAxis x, y;

    int X(double v) const
    {
        // Divides by the axis span, so hi must differ from lo. With left 40 and width 200, an axis
        // of 0 to 100 puts 50 at pixel 140.
        return inner.left() + int(std::lround((v - x.lo) / (x.hi - x.lo) * inner.width()));
    }
    int Y(double v) const
    {
        // Subtracted from the bottom because pixel rows grow downward.
        return inner.bottom() - int(std::lround((v - y.lo) / (y.hi - y.lo) * inner.height()));
    }
};

// Draws the bottom and left axes with their labels inside area in colour; top leaves room
// for a legend.
PlotFrame drawPlotAxes(QPainter& p, const QRect& area, const PlotAxis& x, const PlotAxis& y,
    int top, const QColor& color)
{
    const QFontMetrics fm = p.fontMetrics();
    int labelWidth = 0;
    // The widest y label sets the left margin, so it is measured before the frame is placed.
    for (float v : y.Ticks())
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(y.Label(v)));
    // The x labels are centred on their ticks, so half of the last one reaches past the axis end.
    const int xEnd = fm.horizontalAdvance(x.Label(x.hi)) / 2;
    PlotFrame frame { QRect(QPoint(area.left() + labelWidth + 6, top),
                          QPoint(area.right() - xEnd, area.bottom() - fm.height() - 4)),
        x, y };
    p.setPen(color);
    p.drawLine(frame.inner.bottomLeft(), frame.inner.bottomRight());
    p.drawLine(frame.inner.bottomLeft(), frame.inner.topLeft());
    for (float v : x.Ticks()) {
        int px = frame.X(v);
        p.drawLine(px, frame.inner.bottom(), px, frame.inner.bottom() - 4);
        p.drawText(QRect(px - 100, frame.inner.bottom() + 4, 200, fm.height()),
            Qt::AlignHCenter | Qt::AlignTop, x.Label(v));
    }
    for (float v : y.Ticks()) {
        int py = frame.Y(v);
        p.drawLine(frame.inner.left(), py, frame.inner.left() + 4, py);
        p.drawText(QRect(frame.inner.left() - 6 - 200, py - fm.height() / 2, 200, fm.height()),
            Qt::AlignRight | Qt::AlignVCenter, y.Label(v));
    }
    return frame;
}

} // namespace

QRect qv::display::PlotInnerArea(const QImage& image, int frameWidth, int frameHeight)
{
    // With a frame of 3 each side loses 6 pixels, so a 300 pixel wide bitmap leaves 288.
    return QRect(0, 0, image.width(), image.height())
        .adjusted(frameWidth + 3, frameHeight + 3, -(frameWidth + 3), -(frameHeight + 3));
}

void CFormWL::drawRampPlot(CStaticPlot& plot)
{
    qv::display::WinLevTool& s = st();
    int axis = std::clamp(s.rampAxis, 0, 3);
    // At least 1, so that n - 1, the last position on the axis, cannot fall below zero.
    float n = float(std::max<std::uint64_t>(s.rampSize[axis], 1));
    float lo = 0.0f, hi = 0.0f;
    RampPlotBounds(s.startWindow, s.endWindow, s.startLevel, s.endLevel, lo, hi);
    QImage& image = plot.GetMemDC();
    const QRect area = PlotInnerArea(image, m_frameWidth, m_frameHeight);
    QPainter p(&image);
    p.setFont(qv::controls::FontFromRecord(plot.m_axisFont));
    const int legend = p.fontMetrics().height();
    PlotFrame f = drawPlotAxes(p, area, PlotAxis::Nice(0.0f, n - 1.0f), PlotAxis::Nice(lo, hi),
        area.top() + legend + 2, qv::ColorOf(plot.m_axisColor));
    const int x0 = f.X(0.0), x1 = f.X(n - 1.0f);
    p.setPen(qv::ColorOf(plot.m_lineColor));
    // The solid lines are the window's upper and lower edges along the ramp, the dashed one its
    // level. fabs keeps the upper edge on top for a negative window: level 100 with window -40
    // gives 120 and 80.
    p.drawLine(x0, f.Y(s.startLevel + std::fabs(s.startWindow) / 2), x1,
        f.Y(s.endLevel + std::fabs(s.endWindow) / 2));
    p.drawLine(x0, f.Y(s.startLevel - std::fabs(s.startWindow) / 2), x1,
        f.Y(s.endLevel - std::fabs(s.endWindow) / 2));
    p.setPen(QPen(qv::ColorOf(plot.m_fourthColor), 1, Qt::DashLine));
    p.drawLine(x0, f.Y(s.startLevel), x1, f.Y(s.endLevel));
    // Legend at the top centre: "window" in the 1-D views' line colour, "level" in red.
    const int centre = area.center().x();
    p.setPen(qv::ColorOf(CNew1d::Instance().linecolor));
    p.drawText(QRect(area.left(), area.top(), centre - 4 - area.left(), legend),
        Qt::AlignRight | Qt::AlignTop, "window");
    p.setPen(QColor(255, 0, 0));
    p.drawText(QRect(centre + 4, area.top(), area.right() - centre - 4, legend),
        Qt::AlignLeft | Qt::AlignTop, "level");
}

void CFormWL::drawLutPlot(CStaticPlot& plot)
{
    const WindowLevel& wl = st().wl;
    QImage& image = plot.GetMemDC();
    const QRect area = PlotInnerArea(image, m_frameWidth, m_frameHeight);
    QPainter p(&image);
    p.setFont(qv::controls::FontFromRecord(plot.m_axisFont));
    PlotAxis yAxis;
    yAxis.lo = 0.0f;
    yAxis.hi = 256.0f;
    yAxis.step = 128.0f;
    // A negative window puts first to the right of last, so the curve is drawn mirrored.
    const float first = wl.level - wl.window / 2, last = wl.level + wl.window / 2;
    // The top y label is centred on its tick, so half a text height is kept free above the frame.
    PlotFrame f = drawPlotAxes(p, area, PlotAxis::Nice(first, last), yAxis,
        area.top() + p.fontMetrics().height() / 2, qv::ColorOf(plot.m_axisColor));
    p.setPen(qv::ColorOf(plot.m_lineColor));
    if (wl.wscale == 0) {
        p.drawLine(f.X(first), f.Y(0.0), f.X(last), f.Y(255.0));
        return;
    }
    QPoint previous;
    for (int i = 0; i < 256; ++i) {
        // Spreads the 256 indices over the window with both ends included: i = 0 falls on first
        // and i = 255 on last.
        double x = double(first) + double(i) * double(wl.window) / 255.0;
        QPoint point(f.X(x), f.Y(LutIndex(wl.wscale, wl.nonlin, i)));
        if (i > 0)
            p.drawLine(previous, point);
        previous = point;
    }
}

// The window/level form's colour bars: the bar's axis, the palette lines along it and the
// horizontal and vertical bars.

#include "tools/display/winlev.h"

#include "core/number_text.h"
#include "shell/controls/control_model.h"
#include "shell/controls/plot_controls.h"
#include "tools/display/model/axis_model.h"
#include "tools/display/window_look.h"
#include "tools/display/winlev_draw.h"
#include "views/model/look.h"
#include "views/model/palette.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace qv::display;

std::vector<QString> qv::display::BarAxisLabels(const CLookAxis& axis)
{
    std::vector<QString> labels;
    const float min = axis.range[0], max = axis.range[1];
    const auto text = [&](float v) {
        std::string t;
        FormatAxisValue(t, v, max - min, axis.tick, axis.tickformat);
        return QString::fromStdString(t);
    };
    const double n = (double(max) - min) / axis.tick;
    if (axis.tick > 0.0f && !(std::fabs(n) <= 10000.0))
        return { text(min), text(max) };
    for (const auto& t : qv::controls::WalkAxis(0, 1, min, max, axis.tick))
        labels.push_back(text(t.value));
    return labels;
}

void qv::display::AutoRangeBarAxis(CLookAxis& axis, const WindowLevel& wl)
{
    const double scale = axis.tickscale == 0.0f ? 1.0 : double(axis.tickscale);
    double a = (double(wl.level) - double(wl.window) / 2.0) * scale + axis.tickoff;
    double b = (double(wl.level) + double(wl.window) / 2.0) * scale + axis.tickoff;
    double lo = std::min(a, b), hi = std::max(a, b);
    if (!std::isfinite(lo) || !std::isfinite(hi) || std::fabs(lo) > 1e30 || std::fabs(hi) > 1e30)
        return;
    if (!(hi > lo)) {
        // No window: an axis of unit width around the level (the bar stays empty).
        lo -= 0.5;
        hi += 0.5;
    }
    axis.AutoRange(float(lo), float(hi));
}

CLookAxis* CFormWL::barAxis(bool vertical) const
{
    CStaticPlot* plot = vertical ? plotAreaV : plotArea;
    return plot->Look() ? AxisOf(*plot->Look(), vertical ? kSideRight : kSideBottom) : nullptr;
}

void CFormWL::drawBarLines(QPainter& p, const CLookAxis& axis, bool vertical)
{
    const WindowLevel& wl = st().wl;
    CLook* look = LookOf(st().Current());
    if (!look || !look->PalPlane().palette)
        return;
    const auto& entries = look->PalPlane().palette->Entries();
    const int step = m_bar.last >= m_bar.first ? 1 : -1;
    for (int pos = m_bar.first;; pos += step) {
        // Pixel to axis value to data value to palette index (empty outside the window).
        const double a = AxisValueAt(pos, m_bar.first, m_bar.last, axis.range[0], axis.range[1]);
        const int idx = BarIndex(
            AxisToData(a, axis.tickoff, axis.tickscale), wl.window, wl.level, wl.wlcycles, wl.inv);
        if (idx >= 0 && static_cast<std::size_t>(idx) < entries.size()) {
            const auto& e = entries[static_cast<std::size_t>(idx)];
            p.setPen(QColor(e.red, e.green, e.blue));
            if (vertical)
                p.drawLine(m_bar.from, pos, m_bar.to, pos);
            else
                p.drawLine(pos, m_bar.from, pos, m_bar.to);
        }
        if (pos == m_bar.last)
            break;
    }
}

void CFormWL::drawColorBar(bool vertical)
{
    m_bar = BarGeometry();
    CLookAxis* axis = barAxis(vertical);
    CStaticPlot* plot = vertical ? plotAreaV : plotArea;
    QImage& image = plot->GetMemDC();
    if (!axis || image.isNull())
        return;
    const QRect area = PlotInnerArea(image, m_frameWidth, m_frameHeight);
    const QFontMetrics fm(qv::controls::FontFromRecord(axis->font));
    if (vertical) {
        // The axis at 42 pixels plus the frame from the left, labels to its right; min half a
        // label above the bottom, max half a label below the top; the bar ends 8 pixels
        // before the axis.
        const int half = fm.height() / 2;
        m_bar.axisLine = 42 + m_frameWidth;
        m_bar.first = area.bottom() - half;
        m_bar.last = std::min(area.top() + half, m_bar.first);
        m_bar.from = area.left();
        m_bar.to = std::max(m_bar.axisLine - 8, area.left());
    } else {
        // min under the first label's centre, max under the last one's; the labels take the
        // bottom row, the axis line is above them and the bar ends 12 pixels above the row.
        const std::vector<QString> labels = BarAxisLabels(*axis);
        const int labelTop = area.bottom() + 1 - fm.height();
        m_bar.first = area.left() + fm.horizontalAdvance(labels.front()) / 2;
        m_bar.last = std::max(area.right() - fm.horizontalAdvance(labels.back()) / 2, m_bar.first);
        m_bar.axisLine = labelTop - axis->ticklen[1] - 2;
        m_bar.from = area.top();
        m_bar.to = std::max(labelTop - 12, area.top());
    }
    QPainter p(&image);
    if (vertical)
        plot->DrawYAxisFormat(p, *axis, m_bar.axisLine, m_bar.first, m_bar.last);
    else
        plot->DrawXAxisFormat(p, *axis, m_bar.first, m_bar.last, m_bar.axisLine);
    drawBarLines(p, *axis, vertical);
}

// Drawing shared by the plot views: colours, axis fonts and the axes of a look.
#include "views/oned/plot_axes.h"

#include "core/number_text.h"
#include "views/model/look.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace qv::views {

QFont AxisFont(const qv::FontRecord& f, float scale)
{
    QFont font(QString::fromLatin1(f.faceName[0] ? f.faceName : "Sans"));
    // Height 0 falls back to 13 and the sign is dropped, so -12 at scale 2 asks for 24 pixels. The
    // lower limit of 1 on the next line is there because Qt refuses pixel sizes of 0 or less.
    const int h = f.height ? std::abs(f.height) : 13;
    font.setPixelSize(std::max(1, PixelTrunc(float(h) * scale)));
    if (f.weight >= 600)
        font.setBold(true);
    font.setItalic(f.italic != 0);
    return font;
}

TextMeasure AxisTextMeasure()
{
    // Measures at scale 1 whatever the plot scale is, with the same font builder that PaintAxes
    // uses for the labels.
    return [](const std::string& t, const CLookAxis& a, int& w, int& h) {
        const QFontMetrics fm(AxisFont(a.font, 1.0f));
        w = fm.horizontalAdvance(QString::fromStdString(t));
        h = fm.height();
    };
}

// The caller must fill clip with the full plot limits first, since an axis can only tighten them.
// Limits from several clipping axes add up to their intersection.
void PaintAxes(QPainter& p, const CLook& look, const PlotMap& m, float scale, int clip[4])
{
    const float s = scale;
    for (const auto& slot : look.axes) {
        if (!slot || !slot->show)
            continue;
        const CLookAxis& a = *slot;
        // The range is in label units, while the map's X, Y and YTop take data units. With tickoff
        // 10 and tickscale 2, the label 30 lies at data value 10.
        const float lo = (a.range[0] - a.tickoff) / a.tickscale;
        const float hi = (a.range[1] - a.tickoff) / a.tickscale;
        if (a.clip) {
            if (a.IsX()) {
                clip[0] = std::max(clip[0], m.X(lo));
                clip[1] = std::min(clip[1], m.X(hi));
            } else {
                // The upper end of the range gives the top limit, because pixel rows grow
                // downwards.
                clip[2] = std::max(clip[2], m.YTop(hi));
                clip[3] = std::min(clip[3], m.YTop(lo));
            }
        }
        const QColor color = ColorOf(a.color);
        QPen pen(color);
        pen.setWidth(PixelTrunc(float(a.axThick) * s));
        p.setPen(pen);
        // The line: crossat is a data coordinate.
        const bool x = a.IsX();
        // An x axis of kind 3 is placed through YTop and gets its labels above the line; one of
        // kind 1 goes through Y with its labels below.
        const int yLine = a.xyz == 3 ? m.YTop(a.crossat) : m.Y(a.crossat);
        const int xLine = m.X(a.crossat);
        if (x)
            p.drawLine(m.X(lo), yLine, m.X(hi), yLine);
        else
            p.drawLine(xLine, m.Y(lo), xLine, m.Y(hi));
        // The first length points up or right of the axis line, the second down or left. Both are
        // scaled before use.
        const int la = PixelTrunc(float(a.ticklen[0]) * s);
        const int lb = PixelTrunc(float(a.ticklen[1]) * s);
        // A step of 0 would divide by zero in the first tick position below.
        if (a.showtick && a.tick != 0.0f) {
            QPen tp(color);
            tp.setWidth(PixelTrunc(float(a.tkThick) * s));
            const QFont font = AxisFont(a.font, s);
            const QFontMetrics fm(font);
            const float mag = AxisMagnitude(a);
            // A textat other than 0 is used as the label distance as it stands. With 0 the
            // distance follows the tick: for kind 1 with a tick length of 6 at scale 2, it is 12 +
            // 4 = 16 pixels below the line.
            int t = a.textat;
            if (!t) {
                switch (a.xyz) {
                case 1:
                    t = lb + PixelTrunc(2 * s);
                    break;
                case 3:
                    t = -la - PixelTrunc(2 * s);
                    break;
                case 4:
                    t = la + PixelTrunc(5 * s);
                    break;
                default:
                    t = -lb - PixelTrunc(5 * s);
                    break;
                }
            }
            p.setFont(font);
            // Starts at the first multiple of the step inside the range: a range from 0.3 with
            // step 0.25 begins at 0.5.
            ForSteps(
                std::ceil(a.range[0] / a.tick) * a.tick, a.range[1], a.tick, a.tick, [&](float v) {
                    // Set again for every tick, because drawing a label leaves the painter with
                    // the plain text pen.
                    p.setPen(tp);
                    const int pos = x ? m.XAxisValue(v, a) : m.YAxisValue(v, a);
                    if (x)
                        p.drawLine(pos, yLine - la, pos, yLine + lb);
                    else
                        p.drawLine(xLine - lb, pos, xLine + la, pos);
                    if (CLookAxis::LabelTick(look, a, v)) {
                        std::string text;
                        FormatAxisValue(text, v, mag, a.tick, a.tickformat);
                        const QString q = QString::fromStdString(text);
                        const int w = fm.horizontalAdvance(q);
                        p.setPen(color);
                        int tx = 0, ty = 0; // top-left of the text
                        switch (a.xyz) {
                        case 1:
                            tx = pos - w / 2;
                            ty = yLine + t;
                            break;
                        case 3:
                            tx = pos - w / 2;
                            ty = yLine + t - fm.height();
                            break;
                        case 4:
                            tx = xLine + t;
                            ty = pos - fm.height() / 2;
                            break;
                        default:
                            tx = xLine + t - w;
                            ty = pos - fm.height() / 2;
                            break;
                        }
                        // drawText expects the baseline, so the ascent is added to the top of the
                        // text.
                        p.drawText(tx, ty + fm.ascent(), q);
                    }
                    return pos;
                });
        }
        if (a.showmtick && a.minortick != 0.0f) {
            QPen mp(color);
            mp.setWidth(PixelTrunc(float(a.mtkThick) * s));
            p.setPen(mp);
            const int ma = PixelTrunc(float(a.mticklen[0]) * s);
            const int mb = PixelTrunc(float(a.mticklen[1]) * s);
            // Minor ticks are counted from the start of the range itself, without rounding to a
            // multiple of the step.
            ForSteps(a.range[0], a.range[1], a.minortick, a.minortick, [&](float v) {
                const int pos = x ? m.XAxisValue(v, a) : m.YAxisValue(v, a);
                if (x)
                    p.drawLine(pos, yLine - ma, pos, yLine + mb);
                else
                    p.drawLine(xLine - mb, pos, xLine + ma, pos);
                return pos;
            });
        }
    }
}

} // namespace qv::views

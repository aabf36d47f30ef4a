#pragma once
// The drawing the window/level form shares between its plots (winlev_plots.cpp) and its colour
// bars (winlev_bars.cpp).

#include <QImage>
#include <QRect>
#include <QString>

#include <vector>

struct CLookAxis;
struct WindowLevel;

namespace qv::display {

// The area the plots draw in: the bitmap inset by the dialog frame and 3 pixels.
QRect PlotInnerArea(const QImage& image, int frameWidth, int frameHeight);
// The labels an axis record draws, as the plot control makes them (the two ends only when
// its step would give more labels than any plot has pixels).
std::vector<QString> BarAxisLabels(const CLookAxis& axis);
// The axis of a colour bar spans the window (a nice range around it), in the axis's label
// units (label = data x tickscale + tickoff), so a relabelled axis still frames the window.
void AutoRangeBarAxis(CLookAxis& axis, const WindowLevel& wl);

} // namespace qv::display

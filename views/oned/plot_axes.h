#pragma once
// Drawing shared by the plot views (1-D and x-y): colours and axis fonts on Qt, the stepping of
// tick values, and the axes of a look (lines, major ticks with their labels, minor ticks).

#include "core/option_reader.h"
#include "shell/color_ref.h"
#include "views/model/oned_model.h"

#include <QColor>
#include <QFont>

#include <climits>
#include <cmath>
#include <cstdint>

class CLook;
class QPainter;

namespace qv::views {

// A font record as a Qt font at a plot scale; heights are pixel sizes (negative: the
// character height).
QFont AxisFont(const qv::FontRecord& font, float scale);
// Measures label texts in an axis's unscaled font (for SizeBorder).
TextMeasure AxisTextMeasure();

// The shown axes of a look in list order, in plot-area pixels of map at plot scale s; an axis
// with its clip flag narrows clip (left, right, top, bottom) to its range.
void PaintAxes(QPainter& painter, const CLook& look, const PlotMap& map, float scale, int clip[4]);

} // namespace qv::views

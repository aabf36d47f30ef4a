#pragma once
// The window parts shared by the plot views (1-D and x-y): the strip under the plot (from
// the views' base), the frame fitted around the plot size, and the main toolbar's check
// buttons.

#include "views/base/view_strip.h"

class CMdiFrame;
class QLabel;
class QToolBar;
class QWidget;

namespace qv::views {

// The view at (width + 4) x (height + strip + 4) and its frame around it. width and height
// are the window entry's plot size, which the view's resize keeps; a frame held within the
// MDI client gives the plot the size that is left.
void FitFrame(QWidget* view, CMdiFrame* frame, int& width, int& height, int strip);
// Checks (or clears) a button of the main toolbar.
void CheckToolButton(int id, bool on);
// The main toolbar's button of a plot view's mouse mode (x range 2, zoom 9, pan 13, pointer
// 0); 0 for another mode.
int PlotModeButton(int mode);
// The channel commands of the plot views: the component an id chooses (0 I, 1 Q, 2 magnitude,
// 3 phase) and which arrays it is for (0 every array, 1 the x array, 2 the y array); -1 for
// other ids.
int PlotComponentOf(int id, int& which);

} // namespace qv::views

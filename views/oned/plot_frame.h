#pragma once
// The window parts shared by the plot views (1-D and x-y): the view toolbar with its two
// closing buttons and the status text beside it under the plot, the frame fitted around the
// plot size, and the main toolbar's check buttons.

#include <functional>

class CMdiFrame;
class QLabel;
class QToolBar;
class QWidget;

namespace qv::views {

// A toolbar in view with "save data and close" (25516) and "delete data and close" (25515),
// each running command(id).
QToolBar* MakeCloseToolBar(QWidget* view, const std::function<void(int)>& command);
// The height of the strip under the plot: the larger of the toolbar's and the status text's.
int StripHeight(const QToolBar* toolbar, const QLabel* status);
// The toolbar and the status text under a plot of width x height.
void PlaceStrip(QToolBar* toolbar, QLabel* status, int width, int height);
// The view at (width + 4) x (height + strip + 4) and its frame around it. width and height
// are the window entry's plot size, which the view's resize keeps; a frame held within the
// MDI client gives the plot the size that is left.
void FitFrame(QWidget* view, CMdiFrame* frame, int& width, int& height, int strip);
// Checks (or clears) a button of the main toolbar.
void CheckToolButton(int id, bool on);

} // namespace qv::views

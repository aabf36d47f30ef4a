#pragma once
// The strip under a data view: the view toolbar with its two closing buttons and the status
// text beside it.

#include <functional>

class QLabel;
class QToolBar;
class QWidget;

namespace qv::views {

// A toolbar in view with "save data and close" (qv::CmdCloseKeepData) and "delete data and
// close" (qv::CmdCloseDeleteData), each running command(id).
QToolBar* MakeCloseToolBar(QWidget* view, const std::function<void(int)>& command);
// The height of the strip: the larger of the toolbar's and the status text's.
int StripHeight(const QToolBar* toolbar, const QLabel* status);
// The toolbar and the status text under a picture of width x height.
void PlaceStrip(QToolBar* toolbar, QLabel* status, int width, int height);

} // namespace qv::views

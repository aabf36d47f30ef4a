// The window parts shared by the plot views.
#include "views/oned/plot_frame.h"

#include "resources/command_ids.h"
#include "shell/main_frame.h"
#include "views/base/mdi_frame.h"

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QToolBar>

#include <algorithm>

namespace qv::views {

void FitFrame(QWidget* view, CMdiFrame* frame, int& width, int& height, int strip)
{
    // The references may belong to the window entry that the view's resize updates, so the wanted
    // size is copied first and written back after resizing. A 400 x 300 plot with a strip of 20
    // makes a view of 404 x 324.
    const int W = width, H = height;
    const int w = W + 4, h = H + strip + 4;
    view->resize(w, h);
    width = W;
    height = H;
    if (!frame)
        return;
    const QSize inner = frame->widget() ? frame->widget()->size() : QSize(0, 0);
    int borderW = frame->width() - inner.width();
    int borderH = frame->height() - inner.height();
    // A hidden frame has no dependable border sizes yet, so none are added.
    if (!frame->isVisible() || borderW < 0 || borderH < 0)
        borderW = borderH = 0;
    QSize size(w + borderW, h + borderH);
    if (QMdiArea* area = frame->mdiArea()) {
        const QSize client = area->viewport()->size();
        if (client.width() > 0 && client.height() > 0)
            size = size.boundedTo(client);
    }
    frame->resize(size);
}

int PlotComponentOf(int id, int& which)
{
    static const int kFirst[4] = { qv::CmdChannelI, qv::CmdChannelQ, qv::CmdChannelMag, qv::CmdChannelPhase };
    // Each component owns three consecutive ids, and the distance from the first selects the
    // arrays: the second channel's first id plus 2 returns 1 with which = 2. For other ids which
    // is left untouched.
    for (int c = 0; c < 4; ++c)
        if (id >= kFirst[c] && id <= kFirst[c] + 2) {
            which = id - kFirst[c];
            return c;
        }
    return -1;
}

void CheckToolButton(int id, bool on)
{
    if (CMainFrame* frame = CMainFrame::Instance())
        if (QAction* a = frame->Action(id)) {
            // Must come before setChecked, since Qt checks only checkable actions.
            a->setCheckable(true);
            a->setChecked(on);
        }
}

int PlotModeButton(int mode)
{
    switch (mode) {
    case 2:
        return qv::CmdSelectXRange;
    case 9:
        return qv::CmdModeZoom;
    case 13:
        return qv::CmdModePan;
    case 0:
        return qv::CmdPointer;
    default:
        return 0;
    }
}

} // namespace qv::views

// The window parts shared by the plot views.
#include "views/oned/plot_frame.h"

#include "shell/main_frame.h"
#include "views/base/mdi_frame.h"

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QToolBar>

#include <algorithm>

namespace qv::views {

QToolBar* MakeCloseToolBar(QWidget* view, const std::function<void(int)>& command)
{
    auto* toolbar = new QToolBar(view);
    toolbar->setIconSize(QSize(16, 16));
    QAction* keep = toolbar->addAction(QStringLiteral("save"));
    keep->setToolTip(QStringLiteral("save data and close"));
    QObject::connect(keep, &QAction::triggered, view, [command] { command(25516); });
    QAction* drop = toolbar->addAction(QStringLiteral("delete"));
    drop->setToolTip(QStringLiteral("delete data and close"));
    QObject::connect(drop, &QAction::triggered, view, [command] { command(25515); });
    return toolbar;
}

int StripHeight(const QToolBar* toolbar, const QLabel* status)
{
    return std::max(toolbar->sizeHint().height(), status->sizeHint().height());
}

void PlaceStrip(QToolBar* toolbar, QLabel* status, int width, int height)
{
    const int s = StripHeight(toolbar, status);
    const int tw = toolbar->sizeHint().width();
    toolbar->setGeometry(0, height, tw, s);
    status->setGeometry(tw, height, std::max(0, width - tw + 2), s + 2);
}

void FitFrame(QWidget* view, CMdiFrame* frame, int& width, int& height, int strip)
{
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

void CheckToolButton(int id, bool on)
{
    if (CMainFrame* frame = CMainFrame::Instance())
        if (QAction* a = frame->Action(id)) {
            a->setCheckable(true);
            a->setChecked(on);
        }
}

} // namespace qv::views

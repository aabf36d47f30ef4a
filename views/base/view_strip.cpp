/*
 * Builds the closing toolbar of a data view and places it with the status label directly under the
 * picture, sized from the widgets' size hints.
 */
#include "views/base/view_strip.h"

#include "resources/command_ids.h"
#include "shell/controls/command_icon.h"

#include <QAction>
#include <QLabel>
#include <QToolBar>

#include <algorithm>

namespace qv::views {

QToolBar* MakeCloseToolBar(QWidget* view, const std::function<void(int)>& command)
{
    auto* toolbar = new QToolBar(view);
    toolbar->setIconSize(QSize(16, 16));
    QAction* keep = toolbar->addAction(QStringLiteral("save"));
    keep->setToolTip(QStringLiteral("save data and close"));
    // The view is the connection's context object, so this lambda, which holds its own copy of
    // command, is no longer called once the view is gone.
    QObject::connect(keep, &QAction::triggered, view, [command] { command(qv::CmdCloseKeepData); });
    QAction* drop = toolbar->addAction(QStringLiteral("delete"));
    drop->setToolTip(QStringLiteral("delete data and close"));
    QObject::connect(
        drop, &QAction::triggered, view, [command] { command(qv::CmdCloseDeleteData); });
    keep->setData(qv::CmdCloseKeepData);
    drop->setData(qv::CmdCloseDeleteData);
    qv::controls::ApplyCommandIcons(toolbar);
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
    // The label takes what the toolbar leaves, plus 2 pixels: width 300 and tw 60 give 242. A
    // picture narrower than the toolbar gives 0, not a negative width.
    status->setGeometry(tw, height, std::max(0, width - tw + 2), s + 2);
}

} // namespace qv::views

/*
 * Follows child windows in two stages: the filter on the area's viewport sees a child window added
 * and installs itself on that window, whose show and state events then schedule a placement. The
 * placement runs from the event loop and works on the geometry found at that time.
 */
#include "shell/window_placer.h"

#include "shell/model/window_layout.h"

#include <QChildEvent>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

namespace qv {

void PlaceInsideArea(QMdiSubWindow* window)
{
    QMdiArea* area = window ? window->mdiArea() : nullptr;
    // Tested when the timer fires, so a window hidden or minimised since the event is left alone.
    if (!area || window->isMinimized() || window->isMaximized() || !window->isVisible())
        return;
    const QSize room = area->viewport()->size();
    const QRect g = window->geometry();
    const FrameRect placed
        = PlaceInside({ g.left(), g.top(), g.width(), g.height() }, room.width(), room.height());
    const QRect next(placed.left, placed.top, placed.width, placed.height);
    if (next != g)
        window->setGeometry(next);
}

WindowPlacer::WindowPlacer(QMdiArea* area)
    : QObject(area)
{
    area->viewport()->installEventFilter(this);
}

bool WindowPlacer::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (auto* window = qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(event)->child()))
            window->installEventFilter(this);
        break;
    case QEvent::Show:
    case QEvent::WindowStateChange:
        // The area places a new window and a restored one gets its size back after these
        // events: the window is put inside once they are done.
        if (auto* window = qobject_cast<QMdiSubWindow*>(watched))
            placeLater(window);
        break;
    default:
        break;
    }
    // The filter only observes; the events still reach their receivers.
    return QObject::eventFilter(watched, event);
}

void WindowPlacer::placeLater(QMdiSubWindow* window)
{
    // With the window as context, the pending call is dropped if the window is destroyed first.
    QTimer::singleShot(0, window, [w = QPointer<QMdiSubWindow>(window)] { PlaceInsideArea(w); });
}

} // namespace qv

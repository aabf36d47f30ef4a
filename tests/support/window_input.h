#pragma once
// Mouse input the way the platform delivers it: to the top-level window that holds a widget,
// at the widget's place in that window (the window passes it on to the widget under the
// pointer, and every event filter of the application sees it there first).

#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace qv::test {

// The centre of a widget in its top-level window's coordinates.
inline QPoint PlaceInWindow(const QWidget* w) { return w->mapTo(w->window(), w->rect().center()); }

inline void PressThroughWindow(QWidget* w, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(w->window()->windowHandle(), button, {}, PlaceInWindow(w));
}

inline void ReleaseThroughWindow(QWidget* w, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseRelease(w->window()->windowHandle(), button, {}, PlaceInWindow(w));
}

inline void ClickThroughWindow(QWidget* w, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(w->window()->windowHandle(), button, {}, PlaceInWindow(w));
}

} // namespace qv::test

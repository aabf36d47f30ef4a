#pragma once
// A click on a window's title bar, as a user brings a window to the front: the window becomes
// the active one and, with no key held, the only selected window (the tools that take windows
// of its kind follow the choice).

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

namespace qv::test {

inline void ClickTitleBar(QMdiSubWindow* window)
{
    if (QMdiArea* area = window->mdiArea())
        area->setActiveSubWindow(window);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(window->width() / 2, 8));
    QApplication::processEvents();
}

} // namespace qv::test

#pragma once
// Clicks on a window's title bar, as a user brings a window to the front and chooses it: the
// window becomes the active one and, with no key held, the only selected window (the tools
// that take windows of its kind follow the choice).

#include "tests/support/modifier_keys.h"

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

// A click with Ctrl held on the title bar of a window that is not the active one: the window
// becomes the active one and leaves the window choice if it was in it (joins it if not).
inline void CtrlClickTitleBar(QMdiSubWindow* window)
{
    QTest::mouseClick(window, Qt::LeftButton, Qt::ControlModifier, QPoint(window->width() / 2, 8));
    QApplication::processEvents();
    ReleaseModifierKeys(window, Qt::ControlModifier);
}

} // namespace qv::test

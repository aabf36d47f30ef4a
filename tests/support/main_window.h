#pragma once
// The main window shown at a size and made the active window, as the program's is after its
// start: clicks on the title bars of its windows then activate them.

#include <QApplication>
#include <QSize>
#include <QTest>
#include <QWidget>

namespace qv::test {

inline void ShowMainWindow(QWidget& main, QSize size)
{
    main.resize(size);
    main.show();
    main.activateWindow();
    QApplication::setActiveWindow(&main);
    (void)QTest::qWaitForWindowActive(&main);
    QApplication::processEvents();
}

} // namespace qv::test

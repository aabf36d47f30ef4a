#pragma once
// The modifier keys held for a click let go again, as the user lets go of them: the
// application's modifier state goes back to none, so the next window activated (its
// selection follows the keys held) is not taken for a Ctrl or Shift click.

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace qv::test {

inline void ReleaseModifierKeys(QWidget* where, Qt::KeyboardModifiers held)
{
    where = where->window();
    if (held & Qt::ControlModifier)
        QTest::keyRelease(where, Qt::Key_Control);
    if (held & Qt::ShiftModifier)
        QTest::keyRelease(where, Qt::Key_Shift);
    if (held & Qt::AltModifier)
        QTest::keyRelease(where, Qt::Key_Alt);
    QApplication::processEvents();
}

} // namespace qv::test

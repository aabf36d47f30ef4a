#pragma once
// A menu button clicked and the item of that text chosen from the menu it shows, as a user
// picks it (the menu runs through the controls' menu runner, so no menu blocks the test).

#include "shell/controls/controls.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QTest>

namespace qv::test {

inline void ChooseFromMenu(QAbstractButton* button, const char* item)
{
    const auto runner = controls::SetMenuRunner([item](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* a : menu.actions())
            if (a->text() == item)
                return a;
        return nullptr;
    });
    QTest::mouseClick(button, Qt::LeftButton);
    controls::SetMenuRunner(runner);
}

} // namespace qv::test

#pragma once
// A click on the data desktop's row of an array, as a user chooses it: the desktop is then the
// active window and the array its choice (with Ctrl held, one more of its choice). The list is
// brought up to date first, as its paint does. The keys held are let go after the click.

#include "shell/desk/desktop.h"
#include "tests/support/modifier_keys.h"

#include <QApplication>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <string>

namespace qv::test {

inline void ClickDesktopRow(
    const std::string& name, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    CFormDesktop* form = qv::desktop().Form();
    ASSERT_NE(form, nullptr) << "the desktop is open";
    form->repaint();
    QApplication::processEvents();
    QTreeWidget* list = form->List();
    QTreeWidgetItem* row = nullptr;
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        if (list->topLevelItem(r)->text(0).toStdString() == name)
            row = list->topLevelItem(r);
    ASSERT_NE(row, nullptr) << name << " on the desktop";
    list->scrollToItem(row);
    QTest::mouseClick(
        list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(row).center());
    QApplication::processEvents();
    ReleaseModifierKeys(list->viewport(), modifiers);
}

} // namespace qv::test

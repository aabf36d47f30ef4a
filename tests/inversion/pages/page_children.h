#pragma once
// A control of an inversion page by its resource id (each control is named by its id), and
// the user's clicks on the sheet.

#include "inversion/pages/form_mu.h"
#include "inversion/pages/page_mu.h"

#include <QApplication>
#include <QPushButton>
#include <QString>
#include <QTabBar>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace qv::test {

template <class T> T* child(QWidget* w, int id)
{
    return w->findChild<T*>(QString::number(id));
}

// "continue>>" of the page the sheet shows.
inline void clickContinue(CMuSheet& sheet)
{
    CPageMu* p = sheet.PageWidget(sheet.currentIndex());
    ASSERT_NE(p, nullptr);
    QTest::mouseClick(p->ContinueButton(), Qt::LeftButton);
    QApplication::processEvents();
}

// A click on tab i of the sheet.
inline void clickTab(CMuSheet& sheet, int i)
{
    QTabBar* bar = sheet.tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
    QApplication::processEvents();
}

} // namespace qv::test

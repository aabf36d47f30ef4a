#pragma once
// Precompiled for the tests that include Qt: the plain set and the widgets most of them use.
// <QTest> stays out: it reads the test's own build folder from a macro that differs per test.

#include "tests/support/test_pch.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QString>
#include <QToolBar>
#include <QWidget>

#pragma once
// A statement typed into the program's equation bar and entered, as a user enters it; the
// bar is opened from the View menu first when it is hidden. The statement must evaluate
// (the bar empties).

#include "resources/command_ids.h"
#include "shell/controls/controls.h"
#include "shell/main_frame.h"
#include "tools/processing/equation/bar_equ.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace qv::test {

inline void enterStatement(const std::string& text)
{
    CMainFrame& frame = *CMainFrame::Instance();
    if (!CBarEqu::IsShown()) {
        ASSERT_TRUE(frame.RunCommand(CmdViewEquationBar));
    }
    CBarEqu* bar = CBarEqu::Instance();
    ASSERT_NE(bar, nullptr);
    QTest::keyClicks(bar->edit, QString::fromStdString(text));
    QTest::keyClick(bar->edit, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(bar->edit->text().toStdString(), "")
        << text << ": " << frame.StatusPaneText(0).toStdString();
}

} // namespace qv::test

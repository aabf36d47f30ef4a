#include "tests/shell/shell_fixture.h"

#include "resources/command_ids.h"
#include "shell/history.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextDocument>
#include <QTextCursor>

#include <string>
#include <vector>

namespace qv::test {
namespace {

class HistoryWindow : public ShellFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(start());
        history = CHistory::Instance();
        ASSERT_TRUE(history->IsDisplayed());
        control()->clear();
    }
    QPlainTextEdit* control() { return history->Edit().Control(); }
    void select(int from, int to)
    {
        QTextCursor c = control()->textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        control()->setTextCursor(c);
    }
    void caretAt(int pos) { select(pos, pos); }
    int caret() { return control()->textCursor().position(); }

    CHistory* history = nullptr;
};

TEST_F(HistoryWindow, PrintFunctions)
{
    CHistory::PrintText("load(a)\r\n", 0);
    CHistory::PrintNumber(-42, 0);
    CHistory::PrintString(std::string(" 100% done"), 0);
    CHistory::PrintText("\r\n", 0);
    CHistory::PrintText("next\r\n", 1); // already at a line start
    CHistory::PrintText("again", 1);
    CHistory::PrintText(" and on\r\n", 1); // end of the last line: continues there
    EXPECT_EQ(historyText(), "load(a)\n-42 100% done\nnext\nagain and on\n");
    EXPECT_EQ(history->GetLineCount(), 5);
    char buffer[8];
    EXPECT_EQ(history->GetLine(1, buffer, 8), 8);
    EXPECT_EQ(std::string(buffer, 8), "-42 100%");
    EXPECT_EQ(history->GetLine(0, buffer, 8), 7);
    EXPECT_EQ(history->GetLine(4, buffer, 8), 0); // the empty last line
    EXPECT_EQ(history->GetLine(9, buffer, 8), 0); // past the end
    // The libraries print through the host.
    host().historyText("from a library");
    host().historyStartLine();
    host().historyText("x");
    EXPECT_EQ(historyText(), "load(a)\n-42 100% done\nnext\nagain and on\nfrom a libraryx");
    EXPECT_EQ(host().historyLineCount(), 5);
    EXPECT_EQ(host().historyLine(4), "from a libraryx");
}

TEST_F(HistoryWindow, LineCutShortKeepsWholeCharacters)
{
    CHistory::PrintText("first\r\nab\xc3\xa9z", 0);
    char buffer[8];
    EXPECT_EQ(history->GetLine(1, buffer, 3), 2);
    EXPECT_EQ(std::string(buffer, 2), "ab");
    EXPECT_EQ(history->GetLine(1, buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "ab\xc3\xa9");
}

TEST_F(HistoryWindow, NewLineFlagFollowsTheCaret)
{
    control()->setPlainText("abc def\nsecond line\nlast");
    caretAt(2); // middle of a line that has a following line
    CHistory::PrintText("X", 1);
    EXPECT_EQ(historyText(), "abc def\nXsecond line\nlast");

    caretAt(23); // middle of the last line: the text continues at the caret
    CHistory::PrintText("Y", 1);
    EXPECT_EQ(historyText(), "abc def\nXsecond line\nlaYst");

    // A selection is not replaced: the output goes after it.
    select(0, 3);
    CHistory::PrintText("Z", 0);
    EXPECT_EQ(historyText(), "abcZ def\nXsecond line\nlaYst");

    // On a line of its own: a selection inside a line moves the output to the next line's
    // start; on the last line it goes after the selection.
    select(10, 12);
    CHistory::PrintText("V", 1);
    EXPECT_EQ(historyText(), "abcZ def\nXsecond line\nVlaYst");
    select(23, 25);
    CHistory::PrintText("W", 1);
    EXPECT_EQ(historyText(), "abcZ def\nXsecond line\nVlaWYst");
}

TEST_F(HistoryWindow, ClosedHistoryDropsOutputAndKeepsItsText)
{
    CHistory::PrintText("kept\r\n", 0);
    history->ToggleWindow();
    EXPECT_FALSE(history->IsDisplayed());
    EXPECT_EQ(history->GetLineCount(), 0);
    CHistory::PrintText("lost\r\n", 1);
    CHistory::PrintNumber(5, 0);
    history->Edit().AppendText("lost too");
    history->Edit().PrintfInt("%d", 3);
    history->ToggleWindow();
    ASSERT_TRUE(history->IsDisplayed());
    EXPECT_EQ(historyText(), "kept\n");
    // Closing the frame the user's way keeps the text too.
    history->Frame()->close();
    QApplication::processEvents();
    EXPECT_FALSE(history->IsDisplayed());
    history->DisplayWindow();
    EXPECT_EQ(historyText(), "kept\n");
}

TEST_F(HistoryWindow, EditPrintfChecksItsFormat)
{
    history->Edit().PrintfInt2("%d x %d\r\n", 3, 4);
    history->Edit().PrintfFloat("%.2f\r\n", 1.25f);
    history->Edit().PrintfText2("%s=%s\r\n", "a", "b");
    history->Edit().PrintfText("%d %s\r\n", "not an int");
    history->Edit().Pending() = "pending line\r\n";
    history->Edit().FlushText();
    EXPECT_TRUE(history->Edit().Pending().empty());
    EXPECT_EQ(historyText(), "3 x 4\n1.25\na=b\n%d %s\npending line\n");
}

TEST_F(HistoryWindow, CopyCutDeleteAndReturnCommands)
{
    CHistory::PrintText("hello world", 0);
    QClipboard* clip = QGuiApplication::clipboard();
    select(0, 5);
    EXPECT_TRUE(frame().CommandStateOf(CmdEditCopy).enabled);
    EXPECT_TRUE(frame().RunCommand(CmdEditCopy));
    EXPECT_EQ(clip->text().toStdString(), "hello");

    // Delete with nothing selected moves the character after the caret to the clipboard.
    caretAt(5);
    EXPECT_TRUE(frame().RunCommand(CmdDeleteChar));
    EXPECT_EQ(historyText(), "helloworld");
    EXPECT_EQ(clip->text().toStdString(), " ");

    caretAt(5);
    EXPECT_TRUE(frame().RunCommand(CmdReturn));
    EXPECT_EQ(historyText(), "hello\nworld");

    select(6, 11);
    EXPECT_TRUE(frame().RunCommand(CmdEditCut));
    EXPECT_EQ(historyText(), "hello\n");
    EXPECT_TRUE(frame().RunCommand(CmdEditPaste));
    EXPECT_EQ(historyText(), "hello\nworld");
}

TEST_F(HistoryWindow, KeysMoveTheCaretByTheHistoryRules)
{
    CHistory::PrintText("abcdef\r\nxy\r\n\r\nlong line", 0);
    caretAt(15);
    QTest::keyClick(control(), Qt::Key_Up);
    EXPECT_EQ(caret(), 10);
    QTest::keyClick(control(), Qt::Key_Up);
    EXPECT_EQ(caret(), 7);
    QTest::keyClick(control(), Qt::Key_Right);
    EXPECT_EQ(caret(), 8);
    QTest::keyClick(control(), Qt::Key_Down);
    EXPECT_EQ(caret(), 10);
    QTest::keyClick(control(), Qt::Key_Left);
    EXPECT_EQ(caret(), 9);
    QTest::keyClick(control(), Qt::Key_Return);
    EXPECT_EQ(historyText(), "abcdef\nxy\n\n\nlong line");
}

// A paste or a typed character that reaches the limit fills the history up like a print: what
// fits goes in, the message shows, the whole text goes to the clipboard, the rest is lost.
TEST_F(HistoryWindow, PasteAndTypingAtTheLimitFillTheHistoryUp)
{
    const std::string filled = "the history window has filled up\nit's contents wil be copied to the clipboard";
    QClipboard* clip = QGuiApplication::clipboard();
    CHistory::PrintText("0123456789\r\n", 0);
    history->Edit().SetTextLimit(16);
    clip->setText("abcdefgh");
    EXPECT_TRUE(frame().RunCommand(CmdEditPaste));
    EXPECT_EQ(messages, std::vector<std::string> { filled });
    EXPECT_EQ(clip->text().toStdString(), "0123456789\nabcde");
    EXPECT_EQ(historyText(), "");

    // A paste that fits goes in whole.
    clip->setText("0123456789abcdef");
    EXPECT_TRUE(frame().RunCommand(CmdEditPaste));
    EXPECT_EQ(historyText(), "0123456789abcdef");
    EXPECT_EQ(messages.size(), 1u);
    // At the limit a typed character fills it up and is lost.
    control()->setFocus();
    QTest::keyClick(control(), Qt::Key_X);
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(clip->text().toStdString(), "0123456789abcdef");
    EXPECT_EQ(historyText(), "");
    QTest::keyClick(control(), Qt::Key_Y);
    EXPECT_EQ(historyText(), "y");
}

// The caret rules on a long history read only the lines about the caret: the same moves and
// line starts as on a short one, at the end of 20,000 lines.
TEST_F(HistoryWindow, CaretRulesHoldAtTheEndOfALongHistory)
{
    std::string many;
    for (int i = 0; i < 20000; ++i)
        many += "line " + std::to_string(i) + "\r\n";
    CHistory::PrintText(many, 0);
    const int base = int(control()->document()->characterCount()) - 1;
    CHistory::PrintText("abcdef\r\nxy\r\n\r\nlong line", 0);
    caretAt(base + 15);
    QTest::keyClick(control(), Qt::Key_Up);
    EXPECT_EQ(caret(), base + 10);
    QTest::keyClick(control(), Qt::Key_Up);
    EXPECT_EQ(caret(), base + 7);
    QTest::keyClick(control(), Qt::Key_Up);
    EXPECT_EQ(caret(), base);
    QTest::keyClick(control(), Qt::Key_Up);
    EXPECT_EQ(caret(), base - 11); // the start of "line 19999"
    QTest::keyClick(control(), Qt::Key_Right);
    EXPECT_EQ(caret(), base - 10);
    QTest::keyClick(control(), Qt::Key_Down);
    EXPECT_EQ(caret(), base + 1);
    // Printing on a line of its own from the middle of a line goes to the next line's start.
    CHistory::PrintText("note\r\n", 1);
    EXPECT_EQ(historyText().substr(std::size_t(base)), "abcdef\nnote\nxy\n\nlong line");
    EXPECT_EQ(history->GetLineCount(), 20000 + 5);
}

TEST_F(HistoryWindow, PlaceIsSavedAsTheNormalRectangle)
{
    CFrameHistory* f = history->Frame();
    ASSERT_NE(f, nullptr);
    f->setGeometry(50, 60, 300, 150);
    // Maximised or minimised, the frame still stores the rectangle it returns to.
    f->showMaximized();
    ASSERT_TRUE(f->isMaximized());
    history->SaveLocation();
    EXPECT_EQ(history->minimized, 0);
    EXPECT_EQ(history->loc.top, 60);
    EXPECT_EQ(history->loc.left, 50);
    EXPECT_EQ(history->loc.bottom, 210);
    EXPECT_EQ(history->loc.right, 350);
    f->showMinimized();
    ASSERT_TRUE(f->isMinimized());
    history->SaveLocation();
    EXPECT_EQ(history->minimized, 1);
    EXPECT_EQ(history->loc.top, 60);
    EXPECT_EQ(history->loc.right, 350);
}

TEST_F(HistoryWindow, ViewHistoryCommandShowsAndHides)
{
    EXPECT_TRUE(frame().CommandStateOf(CmdViewHistory).checked);
    EXPECT_TRUE(frame().RunCommand(CmdViewHistory));
    EXPECT_FALSE(history->IsDisplayed());
    EXPECT_FALSE(frame().CommandStateOf(CmdViewHistory).checked);
    // Without the history active, its clipboard commands are not offered.
    EXPECT_FALSE(frame().CommandStateOf(CmdEditCopy).enabled);
    EXPECT_TRUE(frame().RunCommand(CmdViewHistory));
    EXPECT_TRUE(history->IsDisplayed());
    EXPECT_TRUE(frame().Action(CmdViewHistory)->isChecked());
}

} // namespace
} // namespace qv::test

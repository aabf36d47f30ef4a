// Keys typed into a text field of a window in the main frame: the field keeps its own
// editing keys; the main window's keys for them act only while no text field has the focus.

#include "tests/shell/shell_fixture.h"

#include "resources/command_ids.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <map>

namespace qv::test {
namespace {

constexpr int kSelectAllKey = 25201; // the main window's ctrl+A

class TextFieldKeys : public ShellFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(start());
        auto* form = new QWidget;
        auto* layout = new QVBoxLayout(form);
        line = new QLineEdit("abc", form);
        note = new QPlainTextEdit("note", form);
        shown = new QPlainTextEdit("shown", form);
        shown->setReadOnly(true);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        combo = new QComboBox(form);
        combo->setEditable(true);
        combo->setEditText("pick");
        spin = new QSpinBox(form);
        spin->setValue(42);
        button = new QPushButton("ok", form);
        for (QWidget* w : std::initializer_list<QWidget*> { line, note, shown, combo, spin, button })
            layout->addWidget(w);
        frame().MdiArea()->addSubWindow(form)->show();
        // A field on a bar of the main window itself, as the equation bar has one.
        auto* bar = frame().addToolBar("fields");
        barField = new QLineEdit("x = 1", bar);
        bar->addWidget(barField);
        frame().show();
        frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame()));
        // Every main-window key of the editing keys counts its runs.
        for (int id : { kSelectAllKey, int(CmdEditCopy), int(CmdEditCut), int(CmdPasteKey),
                 int(CmdEditPaste), int(CmdEditUndo), int(CmdReturn) })
            frame().RegisterCommand(id, [this, id] { ++runs[id]; });
    }
    void focus(QWidget* w)
    {
        w->setFocus();
        ASSERT_TRUE(w->hasFocus());
    }
    void press(QWidget* w, Qt::Key key) { QTest::keyClick(w, key, Qt::ControlModifier); }
    static std::string selectedIn(QWidget* w)
    {
        if (auto* l = qobject_cast<QLineEdit*>(w))
            return l->selectedText().toStdString();
        if (auto* p = qobject_cast<QPlainTextEdit*>(w))
            return p->textCursor().selectedText().toStdString();
        if (auto* c = qobject_cast<QComboBox*>(w))
            return c->lineEdit()->selectedText().toStdString();
        if (auto* s = w->findChild<QLineEdit*>())
            return s->selectedText().toStdString();
        return {};
    }

    QLineEdit* line = nullptr;
    QPlainTextEdit* note = nullptr;
    QPlainTextEdit* shown = nullptr;
    QComboBox* combo = nullptr;
    QSpinBox* spin = nullptr;
    QPushButton* button = nullptr;
    QLineEdit* barField = nullptr;
    std::map<int, int> runs;
};

TEST_F(TextFieldKeys, EveryKindOfFieldSelectsAndCopiesItsOwnText)
{
    const std::pair<QWidget*, const char*> fields[] = { { line, "abc" }, { note, "note" },
        { shown, "shown" }, { combo, "pick" }, { spin, "42" }, { barField, "x = 1" } };
    for (const auto& [w, text] : fields) {
        focus(w);
        press(w, Qt::Key_A);
        EXPECT_EQ(selectedIn(w), text) << text;
        QApplication::clipboard()->clear();
        press(w, Qt::Key_C);
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), text) << text;
    }
    EXPECT_TRUE(runs.empty()) << runs.begin()->first;
}

TEST_F(TextFieldKeys, AnEditableFieldPastesAndUndoesItself)
{
    for (QLineEdit* w : { line, barField }) {
        const std::string before = w->text().toStdString();
        focus(w);
        press(w, Qt::Key_A);
        press(w, Qt::Key_C);
        w->setCursorPosition(int(before.size()));
        press(w, Qt::Key_V);
        EXPECT_EQ(w->text().toStdString(), before + before);
        press(w, Qt::Key_Z);
        EXPECT_EQ(w->text().toStdString(), before);
        press(w, Qt::Key_A);
        press(w, Qt::Key_X);
        EXPECT_EQ(w->text().toStdString(), "");
    }
    EXPECT_TRUE(runs.empty()) << runs.begin()->first;
}

TEST_F(TextFieldKeys, OtherKeysAndKeysWithoutAFocusedFieldAreTheMainWindows)
{
    focus(button);
    press(button, Qt::Key_A);
    press(button, Qt::Key_C);
    press(button, Qt::Key_V);
    press(button, Qt::Key_Z);
    EXPECT_EQ(runs[kSelectAllKey], 1);
    EXPECT_EQ(runs[CmdEditCopy], 1);
    EXPECT_EQ(runs[CmdPasteKey], 1);
    EXPECT_EQ(runs[CmdEditUndo], 1);
    // A read-only field has nothing to paste into: ctrl+V stays the main window's.
    focus(shown);
    press(shown, Qt::Key_V);
    EXPECT_EQ(runs[CmdPasteKey], 2);
    // Keys that are not the field's editing keys stay the window's (forms step with Return).
    focus(line);
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(runs[CmdReturn], 1);
}

} // namespace
} // namespace qv::test

// The equation bar, the function picker and the equation tool on the offscreen platform:
// statements typed and evaluated, errors in the status bar, F1, the bar's toggle kept in the
// preferences, calls inserted by the picker, and a statement evaluated once per array.

#include "tools/processing/equation/bar_equ.h"
#include "tools/processing/equation/dialog_func.h"
#include "tools/processing/equation/form_equ.h"
#include "tools/processing/processing_install.h"
#include "tools/processing/script/form_script.h"

#include "core/data_space.h"
#include "resources/command_ids.h"
#include "shell/controls/controls.h"
#include "shell/desk/desk_install.h"
#include "shell/desk/desktop.h"
#include "shell/history.h"
#include "shell/model/tool_slots.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/desktop_row.h"
#include "tests/support/main_window.h"
#include "tests/support/toolbar_pictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <cstring>

namespace qv::test {
namespace {

// Drives the equation bar, the picker dialog and the equation tool's form with simulated keys and
// clicks, then checks the data space, the history and the status pane. SetUp starts the whole
// program for each test and TearDown takes it down again, so nothing is mocked between the edit
// field and the arrays. Tests make their input in the global data space with floats() and copy
// results out with values(). A dialog handler or menu runner has to be set before the click that
// opens the dialog or menu.
class EquationWindows : public ShellFixture {
protected:
    void SetUp() override { ASSERT_TRUE(startWithTools()); }
    void TearDown() override
    {
        // The frame is null in tests that did not open the tool. An open one is closed, and its
        // pending events handled, while the program still exists; stop() comes after that.
        if (CMfiFrame* f = equTool().Frame())
            f->close();
        QApplication::processEvents();
        stop();
        // Empties the tool's slot so that the next test does not find an entry left from this
        // program.
        FillToolSlot("CEqu", nullptr);
    }
    // The processing tools and the data desktop, which opens at start as in the program.
    bool startWithTools()
    {
        // The settings are reached through functions and are not part of AppGlobals, so they are
        // put back to defaults before each start; otherwise values from an earlier start would
        // carry over.
        scriptList().settings = {};
        scriptList().settings.viewOnStart = 0;
        qv::desktop().settings = {};
        globals = std::make_unique<AppGlobals>();
        // Both registrations come before InitInstance, which has to find the tools and the desktop
        // in place when it starts the program.
        RegisterProcessingTools(globals->app);
        RegisterDesk(globals->app);
        return globals->app.InitInstance() == 1;
    }
    // A click on the array's desktop row (with Ctrl: one more of the choice, or one out of it
    // when it was in it); the desktop is then the active window.
    void clickOnDesktop(const char* name, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // A newly made array has no row until the views are refreshed, so the refresh and its
        // events come before the click.
        frame().UpdateViews();
        QApplication::processEvents();
        ClickDesktopRow(name, modifiers);
        // A fatal failure inside ClickDesktopRow returns only from that function, so it is looked
        // for here before the desktop's state is judged.
        if (::testing::Test::HasFatalFailure())
            return;
        EXPECT_TRUE(qv::desktop().IsActive());
    }
    static COstData* floats(const char* name, std::uint64_t nx, std::uint64_t ny, float first)
    {
        // An r4 array of nx * ny elements that count up from first: floats("a", 3, 2, 1.0f) holds
        // 1 to 6, three to a row.
        COstData* d = globalDataSpace().NewData(kTypeR4, nx, ny, 1, 1, 1, 1, name);
        auto* p = static_cast<float*>(d->GetBuffer());
        for (std::uint64_t i = 0; i < d->GetCount(); ++i)
            p[i] = first + float(i);
        return d;
    }
    static std::vector<float> values(const COstData& a)
    {
        // The buffer is read as float without a type check, so the array must be r4. The result is
        // a copy and stays as it was when later statements change the array.
        const auto* p = static_cast<const float*>(a.GetBuffer());
        return std::vector<float>(p, p + a.GetCount());
    }
    CBarEqu* showBar()
    {
        // The command is a toggle, so it runs only while the bar is hidden; run without this check
        // it would hide a bar that is already shown.
        if (!CBarEqu::IsShown()) {
            EXPECT_TRUE(frame().RunCommand(CmdViewEquationBar));
        }
        return CBarEqu::Instance();
    }
    static int listIndex(const CDialogFunc& d, const char* name)
    {
        // The match is exact on the first column. A name that is not listed gives -1, which
        // callers here hand on to SelectFunction unchecked.
        for (int i = 0; i < d.list->topLevelItemCount(); ++i)
            if (d.list->topLevelItem(i)->text(0) == name)
                return i;
        return -1;
    }
};

// Sees key presses that reach a widget.
class KeySpy : public QObject {
public:
    std::vector<int> keys;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            keys.push_back(static_cast<QKeyEvent*>(event)->key());
        // False lets the event go on to the widget, so the spy records without changing what
        // happens.
        return false;
    }
};

TEST_F(EquationWindows, BarEvaluatesOnEnterAndKeepsAFailingText)
{
    COstData* a = floats("a", 3, 2, 1.0f);
    CBarEqu* bar = showBar();
    ASSERT_NE(bar, nullptr);
    QTest::keyClicks(bar->edit, "b=a*2");
    QTest::keyClick(bar->edit, Qt::Key_Return);
    // An empty field is the sign of success; the failing statement further down keeps its text.
    EXPECT_EQ(bar->edit->text(), "");
    COstData* b = globalDataSpace().FindData("b");
    ASSERT_NE(b, nullptr);
    // The elements 1 to 6 are doubled into the new array b, while a keeps its own values, the last
    // one still 6.
    EXPECT_EQ(values(*b), (std::vector<float> { 2, 4, 6, 8, 10, 12 }));
    EXPECT_EQ(values(*a)[5], 6.0f);
    const std::string log = historyText();
    // The line breaks on both sides of the text require the echo to be a whole line of the
    // history.
    EXPECT_NE(log.find("\nb=a*2\n"), std::string::npos) << log;
    EXPECT_EQ(frame().StatusPaneText(0), "");

    // This pad call fails, and it is sent with the button instead of Enter, so both ways of
    // evaluating are covered.
    QTest::keyClicks(bar->edit, "c=pad(\"x\",a)");
    QTest::mouseClick(bar->evaluateButton, Qt::LeftButton);
    EXPECT_EQ(bar->edit->text(), "c=pad(\"x\",a)");
    const QString error = frame().StatusPaneText(0);
    EXPECT_FALSE(error.startsWith("in file ")) << error.toStdString();
    EXPECT_TRUE(error.contains(" returned '")) << error.toStdString();
    // A failed statement is not echoed to the history and does not create its target array.
    EXPECT_EQ(historyText().find("c=pad"), std::string::npos);
    EXPECT_EQ(globalDataSpace().FindData("c"), nullptr);
}

// A failure that writes its reason to the history leaves the line ended: the next statement's
// echo is a line of its own.
TEST_F(EquationWindows, BarEndsTheHistoryLineOfAFailure)
{
    floats("a", 3, 2, 1.0f);
    CBarEqu* bar = showBar();
    ASSERT_NE(bar, nullptr);
    QTest::keyClicks(bar->edit, "r=rand({0})");
    QTest::keyClick(bar->edit, Qt::Key_Return);
    EXPECT_EQ(frame().StatusPaneText(0).toStdString(),
        "rand() returned 'resolution must be positive'");
    // The failed text is still in the field. Selecting all of it makes the typing replace it;
    // otherwise the new statement would be added to "r=rand({0})".
    QTest::keyClick(bar->edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(bar->edit, "d=a*2");
    QTest::keyClick(bar->edit, Qt::Key_Return);
    const std::string log = historyText();
    // The text to find runs from the reason over one line break to the echo, so both a missing and
    // a doubled line end would fail.
    EXPECT_NE(log.find("resolution must be positive\nd=a*2\n"), std::string::npos) << log;
}

TEST_F(EquationWindows, F1OpensHelpAndPassesTheKeyOn)
{
    CBarEqu* bar = showBar();
    ASSERT_NE(bar, nullptr);
    KeySpy spy;
    // The spy sits on the bar and not on the edit field, so it sees F1 only if the field lets the
    // key travel up after opening the help.
    bar->installEventFilter(&spy);
    bar->edit->setFocus();
    QTest::keyClick(bar->edit, Qt::Key_F1);
    EXPECT_NE(historyText().find("help/ostrel.htm"), std::string::npos) << historyText();
    // One entry means that the key arrived once, neither swallowed nor sent twice.
    EXPECT_EQ(spy.keys, std::vector<int> { Qt::Key_F1 });
}

TEST_F(EquationWindows, ToggleIsKeptInThePreferences)
{
    EXPECT_FALSE(CBarEqu::IsShown());
    EXPECT_FALSE(frame().CommandStateOf(CmdViewEquationBar).checked);
    ASSERT_TRUE(frame().RunCommand(CmdViewEquationBar));
    EXPECT_TRUE(CBarEqu::IsShown());
    EXPECT_TRUE(frame().CommandStateOf(CmdViewEquationBar).checked);
    // The exit writes the preferences, so their text is read after it and before stop() takes the
    // program down.
    EXPECT_TRUE(exitWith(true));
    EXPECT_NE(preferencesText().find("view_equation_bar= 1\r\n"), std::string::npos);
    stop();

    // A second start within the same test: the bar must come back from the stored value alone, as
    // no command is run before the check.
    ASSERT_TRUE(startWithTools());
    EXPECT_TRUE(CBarEqu::IsShown());
    // More height than the toolbar alone shows that the equation bar takes up room in the frame.
    EXPECT_GT(frame().GetBarsHeight(), frame().ToolBar()->height());
    ASSERT_TRUE(frame().RunCommand(CmdViewEquationBar));
    EXPECT_FALSE(CBarEqu::IsShown());
    EXPECT_TRUE(exitWith(true));
    EXPECT_NE(preferencesText().find("view_equation_bar= 0\r\n"), std::string::npos);
}

TEST_F(EquationWindows, PickerAppendsCallsToTheBarText)
{
    CBarEqu* bar = showBar();
    ASSERT_NE(bar, nullptr);
    QTest::keyClicks(bar->edit, "x=");
    // With the cursor in front of "x=", the expected text below holds only if the call is added at
    // the end and not at the cursor.
    bar->edit->setCursorPosition(0);
    // "cat" with "z direction" chosen from the variant menu.
    qv::controls::SetMenuRunner([](QMenu& menu, const QPoint&) -> QAction* {
        // The runner stands in for the user: it returns the action to choose, or null for no
        // choice.
        for (QAction* a : menu.actions())
            if (a->text() == "z direction")
                return a;
        return nullptr;
    });
    onDialog = [this](QDialog& d) {
        auto* picker = qobject_cast<CDialogFunc*>(&d);
        // A fatal assertion in this lambda leaves only the lambda; the test itself goes on after
        // the click.
        ASSERT_NE(picker, nullptr);
        qv::test::ExpectPicturedToolBar(*picker->toolbar);
        picker->SelectFunction(listIndex(*picker, "cat"));
        // isVisibleTo asks whether the button would show along with the picker, so the answer does
        // not depend on the window being on screen.
        EXPECT_TRUE(picker->variantButton->isVisibleTo(picker));
        QTest::mouseClick(picker->variantButton, Qt::LeftButton);
        EXPECT_EQ(picker->variantLabel->text(), "catz");
        EXPECT_EQ(picker->windowTitle(), "concatenate data");
        QTest::mouseClick(picker->insertButton, Qt::LeftButton);
    };
    QTest::mouseClick(bar->functionsButton, Qt::LeftButton);
    // The runner is taken out again so that menus opened later do not get this choice.
    qv::controls::SetMenuRunner({});
    EXPECT_EQ(bar->edit->text(), "x=catz(d0,d1)");

    // An edited argument text goes in as typed; "close" changes nothing.
    onDialog = [this](QDialog& d) {
        auto* picker = qobject_cast<CDialogFunc*>(&d);
        picker->SelectFunction(listIndex(*picker, "="));
        EXPECT_FALSE(picker->variantButton->isVisibleTo(picker));
        // Field 1 is the right-hand side of "d1=d0", so the call becomes "d1=a" and lands behind
        // the ";" already in the bar.
        picker->argEdits[1]->setText("a");
        QTest::mouseClick(picker->insertButton, Qt::LeftButton);
    };
    bar->edit->setText(";");
    QTest::mouseClick(bar->functionsButton, Qt::LeftButton);
    EXPECT_EQ(bar->edit->text(), ";d1=a");
    onDialog = [this](QDialog& d) {
        auto* picker = qobject_cast<CDialogFunc*>(&d);
        picker->SelectFunction(0);
        QTest::mouseClick(picker->closeButton, Qt::LeftButton);
        dialogResult = picker->result();
    };
    QTest::mouseClick(bar->functionsButton, Qt::LeftButton);
    EXPECT_EQ(bar->edit->text(), ";d1=a");
}

TEST_F(EquationWindows, ToolEvaluatesOncePerArrayWithUndo)
{
    // The two arrays differ in size and values, so a result computed for one cannot pass for the
    // other.
    COstData* a = floats("a", 3, 2, 1.0f);
    COstData* c = floats("c", 2, 1, -4.0f);
    ShowMainWindow(frame(), QSize(1200, 900));
    ASSERT_TRUE(frame().RunCommand(CmdEquation));
    QApplication::processEvents();
    ASSERT_NE(equTool().Frame(), nullptr);
    EXPECT_EQ(equTool().Frame()->windowTitle(), "equation");
    auto* form = qobject_cast<CFormEqu*>(equTool().Frame()->widget());
    ASSERT_NE(form, nullptr);
    clickOnDesktop("a");
    // Ctrl adds c to the choice; a plain click would replace a. Bit 0 of the selection marks a
    // chosen array.
    clickOnDesktop("c", Qt::ControlModifier);
    ASSERT_TRUE(a->GetSelection() & 1);
    ASSERT_TRUE(c->GetSelection() & 1);
    EXPECT_EQ(equTool().SourceKind(), CMfi::kSourceDesktop);
    // The form is refreshed by a direct call, so its controls match the new choice before they are
    // checked.
    form->OnDraw();
    EXPECT_TRUE(form->evaluateButton->isEnabled());
    EXPECT_EQ(form->rangeBox->text(), "update range");

    QTest::keyClicks(form->edit, "this*2");
    QTest::mouseClick(form->evaluateButton, Qt::LeftButton);
    EXPECT_EQ(values(*a), (std::vector<float> { 2, 4, 6, 8, 10, 12 }));
    EXPECT_EQ(values(*c), (std::vector<float> { -8, -6 }));
    EXPECT_STREQ(a->GetUndoText(), "undo equation");
    EXPECT_STREQ(c->GetUndoText(), "undo equation");
    // The name "this" exists only during the evaluation and must not stay behind in the data
    // space.
    EXPECT_EQ(globalDataSpace().FindData("this"), nullptr);
    const std::string log = historyText();
    // Each echo puts the array's own name in front of the typed text, one line for each array.
    EXPECT_NE(log.find("\na=this*2\nc=this*2\n"), std::string::npos) << log;
    EXPECT_EQ(form->statusLabel->text(), "");

    // One click undoes both arrays, which also restores the input for the cut below.
    QTest::mouseClick(form->undoButton, Qt::LeftButton);
    EXPECT_EQ(values(*a), (std::vector<float> { 1, 2, 3, 4, 5, 6 }));
    EXPECT_EQ(values(*c), (std::vector<float> { -4, -3 }));

    // A failure for one array leaves it and reports; the loop goes on.
    form->edit->setText("cut(\"x\",this,1,2)");
    QTest::mouseClick(form->evaluateButton, Qt::LeftButton);
    // Columns 1 to 2 of the rows 1 2 3 and 4 5 6 are 2 3 and 5 6. Array c has only columns 0 and
    // 1, so the same cut fails there and c keeps its values.
    EXPECT_EQ(values(*a), (std::vector<float> { 2, 3, 5, 6 }));
    EXPECT_EQ(values(*c), (std::vector<float> { -4, -3 }));
    EXPECT_TRUE(form->statusLabel->text().contains(" returned '"));
    EXPECT_EQ(frame().StatusPaneText(0), form->statusLabel->text());

    // Without arrays the controls are off.
    clickOnDesktop("a", Qt::ControlModifier);
    // A Ctrl click on a chosen row takes it out. The desktop stays the source, now with an empty
    // choice.
    clickOnDesktop("c", Qt::ControlModifier);
    ASSERT_FALSE(a->GetSelection() & 1);
    ASSERT_FALSE(c->GetSelection() & 1);
    EXPECT_EQ(equTool().SourceKind(), CMfi::kSourceDesktop);
    form->OnDraw();
    EXPECT_FALSE(form->evaluateButton->isEnabled());
    EXPECT_EQ(form->rangeBox->text(), "");
}

} // namespace
} // namespace qv::test
